#!/usr/bin/env bash
# Whole-process benchmarks of the two full scans, the country search and the source extraction,
# on the demo database and on one 100 times larger, each beside `grep -c` of the same code over
# the same 155 files. Output goes to a file; nothing pages. Usage: scans_bench.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
exe="$build/Quorbix.EXE"
small_db="$build/db"
big_db="$build/bench-db-100"

[ -x "$exe" ] || { echo "no $exe: build first" >&2; exit 1; }
[ -d "$small_db" ] || { echo "no demo database in $small_db" >&2; exit 1; }

if [ ! -f "$big_db/ZEH" ]; then
  generator=""
  for candidate in "$build/tools/make_demo_db" "$build/make_demo_db" "$source_dir/tools/make_demo_db" \
                   "$source_dir/tools/make_demo_db.py"; do
    if [ -x "$candidate" ]; then generator="$candidate"; break; fi
  done
  [ -n "$generator" ] || { echo "no make_demo_db generator found" >&2; exit 1; }
  echo "generating the 100-times database into $big_db (once)"
  rm -rf "$big_db.tmp"
  "$generator" "$big_db.tmp" --scale 100 >/dev/null
  rm -rf "$big_db"
  mv "$big_db.tmp" "$big_db"
fi

# Peak memory per process comes from GNU time.
if [ ! -x /usr/bin/time ]; then
  echo "installing GNU time for the peak memory figures"
  sudo -n apt-get install -y time >/dev/null 2>&1 || apt-get install -y time >/dev/null 2>&1 || true
fi

exec python3 - "$exe" "$small_db" "$big_db" "$source_dir" <<'PY'
import os, re, subprocess, sys, tempfile, time

exe, small_db, big_db, source_dir = sys.argv[1:5]
RUNS = 3
HAVE_TIME = os.access("/usr/bin/time", os.X_OK)

with open(os.path.join(source_dir, "database", "sources.txt"), encoding="cp437") as f:
    first_title = f.readline().rstrip("\r\n")   # source index 1, code AB
SOURCE_CODE = "AB"
COUNTRY_NAME, COUNTRY_CODE = "France", "FR"

def data_files(db):
    return sorted(os.path.join(db, n) for n in os.listdir(db) if re.fullmatch(r"[A-Z]{3}", n))

def timed(argv, cwd, stdin_bytes):
    """Wall seconds and peak resident kilobytes of one process (0 without GNU time)."""
    with tempfile.TemporaryFile() as keys, tempfile.NamedTemporaryFile("r") as report:
        keys.write(stdin_bytes)
        keys.seek(0)
        wrapper = ["/usr/bin/time", "-f", "%M", "-o", report.name] if HAVE_TIME else []
        start = time.perf_counter()
        # Standard output goes to a real file: GNU grep stops at its first match when it sees
        # /dev/null there.
        with tempfile.TemporaryFile() as sink:
            code = subprocess.call(wrapper + argv, cwd=cwd, stdin=keys, stdout=sink,
                                   stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        peak = int(report.read().split()[-1]) if HAVE_TIME else 0
    if code not in (0, 1):  # grep -c gives 1 when nothing matched
        raise SystemExit("%s ended with %d" % (argv[0], code))
    return wall, peak

def best(argv, cwd, stdin_bytes=b""):
    runs = [timed(argv, cwd, stdin_bytes) for _ in range(RUNS)]
    return min(r[0] for r in runs), max(r[1] for r in runs)

def size_mb(files):
    return sum(os.path.getsize(f) for f in files) / 1e6

print("%-14s %-8s %8s %10s %10s %7s %10s %10s" % ("database", "scan", "MB", "quorbix s", "grep s",
                                               "ratio", "peak KB", "out lines"))
for label, db in (("demo", small_db), ("demo x100", big_db)):
    files = data_files(db)
    for scan, keys_for, code in (
            ("country", lambda out: b"CF\r" + out + b"\r" + COUNTRY_NAME.encode() + b"\r\r\r X\r",
             COUNTRY_CODE),
            ("source", lambda out: b"EF\r" + out + b"\r" + first_title.encode("cp437") + b"\ry\r\r X\r",
             SOURCE_CODE)):
        with tempfile.TemporaryDirectory(prefix="quorbix-bench-") as tmp:
            out = os.path.join(tmp, "out.txt")
            # Each run starts with no output file, so the file is created afresh.
            walls = []
            peak = 0
            for _ in range(RUNS):
                for name in os.listdir(tmp):
                    os.remove(os.path.join(tmp, name))
                wall, rss = timed([exe], db, keys_for(out.encode()))
                walls.append(wall)
                peak = max(peak, rss)
            # The program names the file in capitals.
            with open(os.path.join(tmp, os.listdir(tmp)[0]), "rb") as f:
                text = f.read()
            lines = text.count(b"\r\n")
        grep_wall, _ = best(["grep", "-c", code] + files, db)
        quorbix_wall = min(walls)
        print("%-14s %-8s %8.1f %10.3f %10.3f %7.2f %10d %10d" % (
            label, scan, size_mb(files), quorbix_wall, grep_wall, quorbix_wall / grep_wall, peak, lines))
PY
