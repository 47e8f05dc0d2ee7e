#!/usr/bin/env bash
# Whole-process benchmarks of the program beside grep over the same data files, on the demo
# database and on one 100 times larger (generated once into BUILD_DIR/bench-db-100).
# Usage: tests/bench/run.sh [BUILD_DIR] [--runs N] [--only demo|x100]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
shift || true
# GNU time gives the peak memory of each run.
if [ ! -x /usr/bin/time ]; then
  echo "installing GNU time for the peak memory figures"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends time >/dev/null ||
    echo "no GNU time: peak memory shows as 0"
fi
exec python3 "$here/bench.py" "$build" "$@"
