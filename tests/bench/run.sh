#!/usr/bin/env bash
# Whole-process benchmarks of the program beside grep, single-threaded ripgrep and the read floor
# over the same data files, on the demo database, on one 100 times larger and (--x1000) on one
# 1000 times larger (generated once into BUILD_DIR/bench-db-100 and BUILD_DIR/bench-db-1000).
# Usage: tests/bench/run.sh [BUILD_DIR] [--runs N] [--only demo|x100|x1000] [--x1000]
#                           [--baseline OTHER_BUILD]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
shift || true
# GNU time gives the peak memory of each run; ripgrep is the second peer.
bash "$here/../../scripts/install-deps.sh" time ripgrep || echo "no GNU time or ripgrep: their columns stay empty"
exec python3 "$here/bench.py" "$build" "$@"
