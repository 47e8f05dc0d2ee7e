#!/usr/bin/env bash
# Runs every benchmark script of this directory against one build directory.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
for script in "$here"/*_bench.sh; do
  echo "== $(basename "$script")"
  bash "$script" "$build"
done
