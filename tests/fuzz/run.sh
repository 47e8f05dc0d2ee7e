#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for a bounded time: the record reader with the entry printer, the keyboard entry,
# the whole program fed random keys headless against the demo database, and the program in a
# real terminal under tmux (tests/fuzz/terminal_fuzz.py).
#
# Usage: tests/fuzz/run.sh [BUILD_DIR]     (default build/fuzz)
#   FUZZ_SECONDS   seconds for each fuzzer (default 60)
#   FUZZ_JOBS      build jobs (default nproc)
# Prints one line per fuzzer: seconds, runs, corpus size and what it found. Exits non-zero
# when a fuzzer found a crash, a hang or a sanitizer report; the input that shows it is kept
# in BUILD_DIR/findings.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="${1:-$source_dir/build/fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-$(nproc)}"

# clang and its sanitizer and fuzzer runtimes, installed when missing.
bash "$source_dir/scripts/install-deps.sh" clang libclang-rt-dev

mkdir -p "$build"
build="$(cd "$build" && pwd)"
bash "$source_dir/scripts/fresh-build-dir.sh" "$build"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUORBIX_FUZZ=ON -DQUORBIX_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
# The build shows only its progress: one line that counts up on a terminal, every tenth step
# in a log.
echo "building the fuzzers with clang in $build"
cmake --build "$build" -j "$jobs" --target record_fuzzer keyboard_fuzzer quorbix demo_db 2>&1 |
  tee "$build/build.log" | awk -v tty="$([ -t 1 ] && echo 1 || echo 0)" '
    /^\[ *[0-9]+%\]/ {
      p = substr($0, 2, index($0, "%") - 2) + 0
      if (tty) { printf "\r  %3d%%", p; fflush() }
      else if (p >= shown + 10) { shown = p - p % 10; printf "  %3d%%\n", shown; fflush() }
      next
    }
    /warning|error|Error/ { if (tty) printf "\n"; print; fflush() }
    END { if (tty) printf "\n" }' ||
  { echo "the fuzzer build failed; its output is in $build/build.log"; exit 1; }

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

findings="$build/findings"
mkdir -p "$findings"
failed=0

# Seed corpora: the checked-in cases (the reader's and the prompts' test tables), and for the
# records, slices of the demo database cut at line ends: small ones, and ones that cross the
# 2048-byte buffer.
seed_records() {
  local out="$1"
  mkdir -p "$out"
  cp "$here"/seeds/records/* "$out"/
  python3 - "$build/db" "$out" <<'PY'
import os, sys
db, out = sys.argv[1:3]
codes = sorted(n for n in os.listdir(db) if len(n) == 3 and n.isupper())
for i, code in enumerate(codes[::8]):
    data = open(os.path.join(db, code), "rb").read()
    for size in (400, 2600):
        cut = data.rfind(b"\r\n", 0, size)
        if cut > 0:
            open(os.path.join(out, "demo-%s-%d" % (code, size)), "wb").write(data[:cut + 2] + b"\x1a")
PY
}

# One libFuzzer run: name, time, extra flags; prints its summary line.
run_fuzzer() {
  local name="$1" corpus="$build/corpus/$1" log="$build/$1.log"
  shift
  local start end status=0
  start=$(date +%s)
  "$build/fuzzers/$name" "$corpus" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$findings/$name-" "$@" >"$log" 2>&1 || status=$?
  end=$(date +%s)
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  local files
  files=$(find "$corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    printf '%-16s %4ds  %10s runs  corpus %5d  no findings\n' "$name" $((end - start)) "$runs" "$files"
  else
    printf '%-16s %4ds  %10s runs  corpus %5d  FOUND (status %d), see %s and %s\n' "$name" \
      $((end - start)) "$runs" "$files" "$status" "$log" "$findings"
    grep -m 20 -E 'ERROR|SUMMARY|runtime error|_fuzzer: ' "$log" || true
    failed=1
  fi
}

mkdir -p "$build/corpus/record_fuzzer" "$build/corpus/keyboard_fuzzer"
seed_records "$build/corpus/record_fuzzer"
cp "$here"/seeds/keyboard/* "$build/corpus/keyboard_fuzzer"/

echo "fuzzing ${seconds}s each in $build"
run_fuzzer record_fuzzer -max_len=8192
run_fuzzer keyboard_fuzzer -max_len=4096
# One whole-program fuzzer (a script of this directory): name, then its extra arguments.
run_script() {
  local name="$1" log="$build/$1.log"
  shift
  local start end status=0
  start=$(date +%s)
  python3 "$here/$name.py" --exe "$build/db/Quorbix.EXE" --db "$build/db" \
    --seconds "$seconds" --findings "$findings" "$@" >"$log" 2>&1 || status=$?
  end=$(date +%s)
  if [ "$status" -eq 0 ]; then
    printf '%-16s %4ds  %s\n' "$name" $((end - start)) "$(tail -1 "$log")"
  else
    printf '%-16s %4ds  FOUND, see %s\n' "$name" $((end - start)) "$log"
    tail -30 "$log"
    failed=1
  fi
}

run_script headless_fuzz
# The real terminal's code under tmux: random episodes with resizes, stops with fg, signals and
# killed panes, each under a hard time limit.
run_script terminal_fuzz
exit "$failed"
