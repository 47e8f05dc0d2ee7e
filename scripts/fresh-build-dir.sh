#!/usr/bin/env bash
# Usage: scripts/fresh-build-dir.sh BUILD_DIR
# A build directory copied or moved with its checkout (cp -a, mv) still names the directory
# CMake configured it in, and CMake refuses to use it there. Such a directory loses what CMake
# made (its caches and CMakeFiles, with the objects in them, nested builds included) so that
# the next configuration starts afresh; the demo and benchmark databases in it stay.
set -euo pipefail
dir="$1"
cache="$dir/CMakeCache.txt"
[ -f "$cache" ] || exit 0
here="$(cd "$dir" && pwd -P)"
made_in="$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache")"
if [ -n "$made_in" ] && [ -d "$made_in" ] && [ "$(cd "$made_in" && pwd -P)" = "$here" ]; then
  exit 0
fi
echo "$dir was configured in ${made_in:-another place}: configuring afresh"
find "$dir" \( -name CMakeFiles -type d -prune -exec rm -rf {} + \) -o \
  \( -name CMakeCache.txt -type f -exec rm -f {} + \)
