#!/usr/bin/env bash
# Whole-process benchmarks of the program beside grep over the same data files, on the demo
# database and on one 100 times larger (generated once into BUILD_DIR/bench-db-100).
# Usage: tests/bench/run.sh [BUILD_DIR] [--runs N] [--only demo|x100]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
shift || true
# GNU time gives the peak memory of each run.
bash "$here/../../scripts/install-deps.sh" time || echo "no GNU time: peak memory shows as 0"
exec python3 "$here/bench.py" "$build" "$@"
