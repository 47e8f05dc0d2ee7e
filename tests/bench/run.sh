#!/usr/bin/env bash
# Whole-process benchmarks of the program beside grep, single-threaded ripgrep and cat over the
# same data files, on the demo database and on one 100 times larger (generated once into
# BUILD_DIR/bench-db-100).
# Usage: tests/bench/run.sh [BUILD_DIR] [--runs N] [--only demo|x100] [--baseline OTHER_BUILD]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
shift || true
# GNU time gives the peak memory of each run; ripgrep is the second peer.
bash "$here/../../scripts/install-deps.sh" time ripgrep || echo "no GNU time or ripgrep: their columns stay empty"
exec python3 "$here/bench.py" "$build" "$@"
