"""Whole-process benchmarks of the program, headless, each beside the nearest peers doing the same
work over the same data files: grep, ripgrep on one thread (rg -j1) and on N (rg -jN), and the
read floors (tests/bench/read_floor): read() of every file in 64 KB blocks and nothing more, on
one thread and on N, and the same reading with a count of the line feeds in byte-wide SIMD
lanes. N is the number of cores the benchmark may run on (its affinity), printed first.

    python3 tests/bench/bench.py BUILD_DIR [--runs N] [--only demo|x100|x1000] [--x1000]
                                 [--baseline OTHER_BUILD]

Works measured, on the demo database (BUILD_DIR/db), on one 100 times larger
(BUILD_DIR/bench-db-100) and, with --x1000 or --only x1000, on one 1000 times larger
(BUILD_DIR/bench-db-1000, about 1.5 GB); the large ones are generated once by the demo database
generator and kept:
  start-up     the title screen and menu, then "X"        grep -c -F of a name in one data file
  country      country search for France, output to file   grep -c FR over all 155 files
  source       source extraction of source AB, to file     grep -c -F AB over all 155 files
  phonetic S   phonetic search for SCARBET (code S...)     grep -c ^S over the files SAA to SZZ
  99 names     name search of 99 names spread over the     grep -c -F -f NAMES over the files
               database, output to file                    that hold them
  tmux scan    a country search that prints nothing, in a  the same keys headless (column
               real terminal under tmux, until the pane    "grep ms"; /grep is what the
               shows its end                               terminal adds)
  tmux cpu     the program's own processor time in that    the same
               scan
Then, for each database, the database tool beside the program on one pinned core (medians of
9 runs): `quorbix-db country DIR Japan` into a file against the headless program doing "CF"
for Japan into a file, with the baseline's tool beside them when --baseline is given; the
ratio is the tool over the program.
rg runs the same pattern as grep with -j1 and with -jN; the floors read the same files. Each
figure is the median wall time of several runs, the commands of one row taking turns run by run
so that a busy machine slows them alike; the ratios are ours over grep, over rg -j1, over rg -jN
and over the read floor on one thread. Our program runs one thread. Peak memory is the
largest resident set of one run (GNU time's %M, the ru_maxrss of its child). --baseline runs a
second build's program in the same turns (column "base ms", and "/base", ours over it), for
comparing two builds back to back; the large databases of BUILD_DIR serve both.
"""
import argparse
import bisect
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_CODE = "AB"
COUNTRY_NAME, COUNTRY_CODE = "France", "FR"
PHONETIC_NAME = "SCARBET"
TOOL_COUNTRY = "Japan"


GNU_TIME = "/usr/bin/time"


def run_once(argv, cwd, keys: bytes):
    """Wall seconds, peak resident KB and exit status of one process. Its standard output goes
    to a real file: GNU grep stops at its first match when it writes to /dev/null. The peak
    comes from GNU time, a small process whose child's ru_maxrss is the program's own (a child
    started straight from this interpreter would count the interpreter's pages as well); 0
    without GNU time."""
    with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stdout, \
            tempfile.NamedTemporaryFile("r") as report:
        stdin.write(keys)
        stdin.seek(0)
        have_time = os.access(GNU_TIME, os.X_OK)
        wrapper = [GNU_TIME, "-f", "%M", "-o", report.name] if have_time else []
        start = time.perf_counter()
        code = subprocess.call(wrapper + argv, cwd=cwd, stdin=stdin, stdout=stdout,
                               stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        peak = int(report.read().split()[-1]) if have_time else 0
        stdout.seek(0)
        return wall, peak, code, stdout.read()


def measure(argv, cwd, keys: bytes = b"", runs: int = 5, prepare=None, ok=(0,)):
    return measure_turns([(argv, keys, prepare, ok)], cwd, runs)[0]


def measure_turns(commands, cwd, runs):
    """Each command of the list run once per turn, runs turns; for each its median wall time,
    peak memory and last output. A command is (argv, keys, prepare, ok statuses)."""
    walls = [[] for _ in commands]
    peaks = [0] * len(commands)
    outs = [b""] * len(commands)
    for _ in range(runs):
        for i, (argv, keys, prepare, ok) in enumerate(commands):
            if prepare:
                prepare()
            wall, rss, code, outs[i] = run_once(argv, cwd, keys)
            if code not in ok:
                sys.exit("%s ended with status %d" % (argv[0], code))
            walls[i].append(wall)
            peaks[i] = max(peaks[i], rss)
    return [(statistics.median(w), p, o) for w, p, o in zip(walls, peaks, outs)]


def data_codes(db):
    return sorted(n for n in os.listdir(db) if re.fullmatch(r"[A-Z]{3}", n))


def surnames(path):
    with open(path, "rb") as f:
        for line in f:
            s = line.split(b",", 1)[0].strip()
            if s and s.isalpha():
                yield s


def ensure_big_db(build, source_dir, scale):
    big = os.path.join(build, "bench-db-%d" % scale)
    if os.path.isfile(os.path.join(big, "ZEH")):
        return big
    generator = os.path.join(build, "tools", "make_demo_db")
    print("generating the database %d times the demo's into %s (once)" % (scale, big), flush=True)
    shutil.rmtree(big + ".tmp", ignore_errors=True)
    subprocess.run([generator, big + ".tmp", "--scale", str(scale), "--sources",
                    os.path.join(source_dir, "database", "sources.txt")],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(big, ignore_errors=True)
    os.rename(big + ".tmp", big)
    return big


def cpu_ns(pid):
    """The processor time a process has had, in nanoseconds (the scheduler's own count)."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def tmux_scan_seconds(exe, db, timeout=120.0):
    """Wall and processor seconds of a country search that prints nothing (Tibet, 1910 to 1911),
    in a real terminal under tmux: from the last Enter of the request entry to the distribution
    table on the pane, looked for every 2 ms; the processor time is the program's own over the
    same stretch. The same keys headless give the figure beside it, so the ratio is what the
    terminal adds."""
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
    from tmux_screen import TmuxSession
    with TmuxSession([exe], cwd=db, timeout=timeout) as s:
        s.wait_for(" selection: ")
        s.send("C", enter=True)
        s.wait_for("country: ")
        s.send("Tibet", enter=True)
        s.send("10", enter=True)
        s.send("11", enter=True)
        s.wait_for("ending year: 11")
        pid = s.program_pid()
        cpu_before = cpu_ns(pid)
        start = time.perf_counter()
        s.send("", enter=True)
        deadline = start + timeout
        while not any("entry-years =" in r for r in s.capture().rows):
            if time.perf_counter() > deadline:
                sys.exit("the scan under tmux did not finish")
            time.sleep(0.002)
        wall = time.perf_counter() - start
        return wall, (cpu_ns(pid) - cpu_before) / 1e9


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=0,
                    help="runs per figure (default 7 on the demo, 5 on x100, 3 on x1000)")
    ap.add_argument("--only", choices=["demo", "x100", "x1000"])
    ap.add_argument("--x1000", action="store_true",
                    help="also the database 1000 times the demo's (generated once, about 1.5 GB)")
    ap.add_argument("--baseline", help="another build directory whose program runs alongside")
    args = ap.parse_args()
    source_dir = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    build = os.path.abspath(args.build)
    exe = os.path.join(build, "Quorbix.EXE")
    if not os.access(exe, os.X_OK):
        sys.exit("no %s: build first" % exe)
    base_exe = os.path.join(os.path.abspath(args.baseline), "Quorbix.EXE") if args.baseline else None
    if base_exe and not os.access(base_exe, os.X_OK):
        sys.exit("no %s: build the baseline first" % base_exe)
    rg = shutil.which("rg")
    cores = len(os.sched_getaffinity(0))
    floor = os.path.join(build, "tests", "bench", "read_floor")
    if not os.access(floor, os.X_OK):
        sys.exit("no %s: build first" % floor)
    with open(os.path.join(source_dir, "database", "sources.txt"), "rb") as f:
        first_title = f.readline().rstrip(b"\r\n")  # source index 1, code AB

    wanted = [args.only] if args.only else ["demo", "x100"] + (["x1000"] if args.x1000 else [])
    dbs = []
    if "demo" in wanted:
        dbs.append(("demo", os.path.join(build, "db"), args.runs or 7))
    if "x100" in wanted:
        dbs.append(("x100", ensure_big_db(build, source_dir, 100), args.runs or 5))
    if "x1000" in wanted:
        dbs.append(("x1000", ensure_big_db(build, source_dir, 1000), args.runs or 3))

    print("cores: %d (the processes may run on; rg -j%d and the floors on %d threads use them)"
          % (cores, cores, cores))
    threads = "%d" % cores
    header = "%-8s %-10s %8s %9s" % ("database", "work", "MB files", "ours ms")
    if base_exe:
        header += " %9s" % "base ms"
    header += " %9s %9s %9s %9s %9s %9s" % ("grep ms", "rg1 ms", "rg%s ms" % threads, "read ms",
                                            "read%s ms" % threads, "count ms")
    if base_exe:
        header += " %7s" % "/base"
    header += " %7s %7s %7s %7s %9s %9s" % ("/grep", "/rg1", "/rg%s" % threads, "/read",
                                            "ours KB", "grep KB")
    print(header)
    rows = []
    tool_rows = []
    for label, db, runs in dbs:
        codes = data_codes(db)
        files = [os.path.join(db, c) for c in codes]
        size = lambda fs: sum(os.path.getsize(f) for f in fs) / 1e6
        tmp = tempfile.mkdtemp(prefix="quorbix-bench-")
        out = os.path.join(tmp, "OUT.TXT")
        out_b = out.encode()

        def fresh():
            if os.path.exists(out):
                os.remove(out)

        def compare(work, keys, grep_args, data, prepare=None):
            """Ours (and the baseline) with these keys beside grep, rg -j1, rg -jN and the
            floors over data."""
            commands = [([exe], keys, prepare, (0,))]
            if base_exe:
                commands.append(([base_exe], keys, prepare, (0,)))
            commands.append((["grep"] + grep_args + data, b"", None, (0, 1)))
            if rg:
                commands.append(([rg, "-j1"] + grep_args + data, b"", None, (0, 1)))
                commands.append(([rg, "-j%d" % cores] + grep_args + data, b"", None, (0, 1)))
            commands.append(([floor] + data, b"", None, (0,)))
            commands.append(([floor, "--threads", str(cores)] + data, b"", None, (0,)))
            commands.append(([floor, "--count"] + data, b"", None, (0,)))
            results = measure_turns(commands, db, runs)
            ours = results.pop(0)
            base = results.pop(0) if base_exe else None
            grep = results.pop(0)
            rgr = results.pop(0) if rg else None
            rgn = results.pop(0) if rg else None
            low = results.pop(0)
            low_n = results.pop(0)
            count = results.pop(0)
            row(work, ours, base, grep, rgr, low, size([os.path.join(db, c) for c in data]),
                rgn, low_n, count)
            return ours

        def row(work, ours, base, grep, rgr, low, mb, rgn=None, low_n=None, count=None):
            def ms(r):
                return "%9.1f" % (r[0] * 1e3) if r else "%9s" % "-"

            def ratio(a, b):
                return "%7.2f" % (a[0] / b[0]) if a and b and b[0] > 0 else "%7s" % "-"

            rows.append((label, work, mb, ours, base, grep, rgr, low, rgn, low_n, count))
            line = "%-8s %-10s %8.1f %s" % (label, work, mb, ms(ours))
            if base_exe:
                line += " " + ms(base)
            line += " %s %s %s %s %s %s" % (ms(grep), ms(rgr), ms(rgn), ms(low), ms(low_n),
                                            ms(count))
            if base_exe:
                line += " " + ratio(ours, base)
            line += " %s %s %s %s %9d %9s" % (
                ratio(ours, grep), ratio(ours, rgr), ratio(ours, rgn), ratio(ours, low), ours[1],
                "%d" % grep[1] if grep else "")
            print(line, flush=True)

        # Start-up to the menu.
        compare("start-up", b"X\r", ["-c", "-F", "VARLOW"], codes[:1])

        # Country search and source extraction: every file, output to a file, no paging.
        compare("country", b"CF\r" + out_b + b"\r" + COUNTRY_NAME.encode() + b"\r\r\r X\r",
                ["-c", COUNTRY_CODE], codes, prepare=fresh)
        compare("source", b"EF\r" + out_b + b"\r" + first_title + b"\ry\r\r X\r",
                ["-c", "-F", SOURCE_CODE], codes, prepare=fresh)

        # Phonetic search: screen only, a key for every " more " and for the end.
        first = bisect.bisect_right(codes, "SAA") - 1
        last = bisect.bisect_right(codes, "SZZ") - 1
        s_codes = codes[first:last + 1]
        probe = run_once([exe], db, b"P\r" + PHONETIC_NAME.encode() + b"\r" + b" " * 200000)[3]
        pages = probe.count(b" more")  # row 25 without its trailing blanks
        keys = b"P\r" + PHONETIC_NAME.encode() + b"\r" + b" " * (pages + 1) + b"X\r"
        ours = compare("phonetic S", keys, ["-c", "^S"], s_codes)
        if b" search completed" not in ours[2]:
            sys.exit("the phonetic search did not finish")

        # 99 names spread evenly over the sorted database.
        every = sorted({s for f in files for s in surnames(f)})
        names = every[::max(1, len(every) // 99)][:99]
        name_files = sorted({codes[bisect.bisect_right(codes, n.decode("latin-1")) - 1]
                             for n in names})
        keys = b"NF\r" + out_b + b"\r" + b"".join(n + b"\r\r\r" for n in names) + b"x\rX\r"
        names_file = os.path.join(tmp, "names.txt")
        with open(names_file, "wb") as f:
            f.write(b"".join(n + b"," + b"\n" for n in names))
        compare("99 names", keys, ["-c", "-F", "-f", names_file], name_files, prepare=fresh)

        # The scan in a real terminal beside the same scan headless.
        if shutil.which("tmux"):
            tmux_runs, base_runs = [], []
            for _ in range(runs):
                tmux_runs.append(tmux_scan_seconds(exe, db))
                if base_exe:
                    base_runs.append(tmux_scan_seconds(base_exe, db))
            headless = measure([exe], db, b"C\rTibet\r10\r11\r\r X\r", runs)
            for i, work in ((0, "tmux scan"), (1, "tmux cpu")):
                row(work, (statistics.median(r[i] for r in tmux_runs), 0),
                    (statistics.median(r[i] for r in base_runs), 0) if base_exe else None,
                    headless, None, None, size(files))
        tool_rows.append(tool_beside_program(build, args.baseline, db, label, tmp))
        shutil.rmtree(tmp)
    print()
    print("%-8s %-24s %9s %9s %7s" % ("database", "country Japan, to a file", "ms", "KB",
                                      "/prog"))
    for block in tool_rows:
        for line in block:
            print(line)
    return rows


def tool_beside_program(build, baseline, db, label, tmp, runs=9):
    """The tool's country search beside the program's, on one core: lines of the table."""
    out = os.path.join(tmp, "JAPAN.TXT")

    def fresh():
        if os.path.exists(out):
            os.remove(out)

    core = min(os.sched_getaffinity(0))
    pin = ["taskset", "-c", str(core)] if shutil.which("taskset") else []
    keys = b"CF\r" + out.encode() + b"\r" + TOOL_COUNTRY.encode() + b"\r\r\r X\r"
    commands = [(pin + [os.path.join(build, "Quorbix.EXE")], keys, fresh, (0,)),
                (pin + [os.path.join(build, "quorbix-db"), "country", db, TOOL_COUNTRY], b"",
                 None, (0,))]
    names = ["program CF", "quorbix-db country"]
    if baseline:
        commands.append((pin + [os.path.join(os.path.abspath(baseline), "quorbix-db"), "country",
                                db, TOOL_COUNTRY], b"", None, (0,)))
        names.append("base quorbix-db country")
    results = measure_turns(commands, db, runs)
    program = results[0][0]
    return ["%-8s %-24s %9.1f %9d %7.2f" % (label, name, r[0] * 1e3, r[1], r[0] / program)
            for name, r in zip(names, results)]


if __name__ == "__main__":
    main()
