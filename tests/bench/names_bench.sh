#!/usr/bin/env bash
# Whole-process benchmarks of the name search (99 names typed at once, results to an output
# file so nothing pages) and of the phonetic search for a spelling beginning with S, headless,
# each beside `grep -c` of the first letters' surnames over the same data files.
# Usage: names_bench.sh [BUILD_DIR]. Uses the demo database in BUILD_DIR/db, and also the
# 100-times database BUILD_DIR/bench-db-100 when the scans benchmark has generated it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
exe="$build/Quorbix.EXE"
[ -x "$exe" ] || { echo "no $exe: build first" >&2; exit 1; }
[ -f "$build/db/ZEH" ] || { echo "no demo database in $build/db" >&2; exit 1; }

exec python3 - "$exe" "$build/db" "$build/bench-db-100" <<'PY'
import bisect, os, re, statistics, subprocess, sys, tempfile, time

exe, dbs = sys.argv[1], [d for d in sys.argv[2:] if os.path.isfile(os.path.join(d, "ZEH"))]
RUNS = 5

def codes(db):
    return sorted(n for n in os.listdir(db) if re.fullmatch(r"[A-Z]{3}", n))

def surnames(path):
    with open(path, "rb") as f:
        for line in f:
            s = line.split(b",", 1)[0].strip()
            if s and b'"' not in s and s.isalpha():
                yield s

def median_seconds(cmd, cwd, keys=None):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        # Output to a pipe, not /dev/null: GNU grep stops at its first match when it sees
        # that its output goes to /dev/null.
        proc = subprocess.run(cmd, cwd=cwd, input=keys, capture_output=True)
        times.append(time.perf_counter() - start)
        if proc.returncode not in (0, 1):  # grep -c gives 1 when it counts nothing
            sys.exit(f"{cmd[0]} failed with status {proc.returncode}")
    return statistics.median(times)

def report(name, program, grep):
    print(f"  {name:<34} program {program * 1000:8.1f} ms   grep -c {grep * 1000:8.1f} ms"
          f"   ratio {program / grep:6.2f}")

for db in dbs:
    all_codes = codes(db)
    size = sum(os.path.getsize(os.path.join(db, c)) for c in all_codes)
    print(f"database {db}: {len(all_codes)} files, {size / 1e6:.1f} MB")

    # 99 surnames spread evenly over the sorted database: every name reads part of its file.
    every = sorted({s for c in all_codes for s in surnames(os.path.join(db, c))})
    names = every[::max(1, len(every) // 99)][:99]
    files = sorted({all_codes[bisect.bisect_right(all_codes, n.decode("latin-1")) - 1]
                    for n in names})
    letters = sorted({chr(n[0]) for n in names})
    with tempfile.TemporaryDirectory(prefix="qb") as tmp:
        out = os.path.join(tmp, "BENCH.TXT")
        keys = b"NF\r" + out.encode() + b"\r" + b"".join(n + b"\r\r\r" for n in names)
        keys += b"x\rX\r"
        program = median_seconds([exe], db, keys)
        found = open(out, "rb").read().count(b"\r\n")
        # The same process with 99 names that sort before the first file code: start-up, the
        # typing of 297 answers and the headless screens, but no data file read.
        entry_keys = b"NF\r" + out.encode() + b"\r" + b"".join(
            b"1" + n + b"\r\r\r" for n in names) + b"X\r"
        entry_only = median_seconds([exe], db, entry_keys)
    grep = median_seconds(["grep", "-c", "^[" + "".join(letters) + "]"] + files, db)
    report(f"name search, 99 names ({len(files)} files)", program, grep)
    print(f"    {found} result lines written; the same entry without searching takes"
          f" {entry_only * 1000:.1f} ms")

    # Phonetic search for S: the files from the file of "SAA" to the file of "SZZ".
    first = bisect.bisect_right(all_codes, "SAA") - 1
    last = bisect.bisect_right(all_codes, "SZZ") - 1
    files = all_codes[first:last + 1]
    keys = b"P\rSCARBET\r" + b" " * 200 + b"x\rX\r"  # a key for every " more " and the end
    program = median_seconds([exe], db, keys)
    grep = median_seconds(["grep", "-c", "^S"] + files, db)
    report(f"phonetic search S ({files[0]} to {files[-1]})", program, grep)
PY
