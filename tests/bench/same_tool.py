"""Runs two builds' quorbix-db over the same command lines on the demo database and on hostile
copies of it, and compares everything each command gives byte for byte: standard output,
standard error, the exit status and every file it writes. A change to the tool's commands, its
searches or its output must leave all of it as it was.

    python3 tests/bench/same_tool.py BUILD BASELINE_BUILD [--seeds N] [--db DIR]...

The hostile copies are those of same_screens.py, and on top of them sources fields whose
citations break the record rules in each way the database check names. --db adds a database
directory of your own (the 100x one, say), searched and checked but not rebuilt. Exit status 1
at the first difference, with the command line, the database and the first lines that differ.

The one difference allowed: the searches write each answer as they find it, so where a search
fails on the database (an error on standard error, the same in both builds), a baseline that
wrote nothing before the error may stand beside ours having written the answers found before
it. Such command lines are counted apart.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from same_screens import first_difference, hostile_copy  # noqa: E402

# Sources fields that break the citation rules: no "(", no ")", a second "(", a code of one
# letter or none before the "(", small letters, a code outside AB to MG, odd page lists.
BROKEN_SOURCES = [
    b"KN164-65", b"KN(164-65", b"KN(1(2)", b"A(12)", b"(12)", b"kn(1)", b"ZZ(1)",
    b"KN x(1)", b"KN(1  2)", b"KN(-3)", b"KN(1-)", b"KN(1-2-3)", b"KN()AB(4)", b"KN(1)*",
    b"KN(1)A", b"K", b"KNII(3 4-5)MG(7)",
]


def break_citations(db, seed):
    """Gives some records of three data files a sources field from BROKEN_SOURCES."""
    rng = random.Random(1000 + seed)
    codes = sorted(n for n in os.listdir(db) if len(n) == 3 and n.isupper())
    for code in rng.sample(codes, 3):
        path = os.path.join(db, code)
        with open(path, "rb") as f:
            lines = f.read().split(b"\r\n")
        for i, line in enumerate(lines):
            fields = line.split(b",")
            if len(fields) == 5 and rng.random() < 0.2:
                fields[4] = rng.choice(BROKEN_SOURCES)
                lines[i] = b",".join(fields)
        with open(path, "wb") as f:
            f.write(b"\r\n".join(lines))


def command_lines(db, full):
    """(name, words) of each command line run on db, relative to the working directory; full
    adds those that write a database or disks of their own."""
    searches = [
        ["find", db, "SMITH", "BA?", "JONES,J", "VAN DER BERG,,", "ZZZZ"],
        ["find", "--json", db, "SMITH", "BA?", "ZZZZ"],
        ["find", "--cp437", db, "SMITH", "BA?"],
        ["find", db, "BANAAN"],
        ["country", db, "France", "40", "50"],
        ["country", db, "Japan"],
        ["country", "--json", db, "France", "Italy", "1970", "1980", "nl", "80", "70"],
        ["country", "--cp437", db, "de", "30", "89"],
        ["country", db, "nige"],
        ["country", db, "Narnia"],
        ["country", db, "45"],
        ["country", db, "France", "45"],
        ["country", db, "France", "45", "2045"],
        ["source", db, "AB"],
        ["source", "--json", db, "KN", "1"],
        ["source", "--cp437", db, "MG"],
        ["source", db, "ab", "1", "2"],
        ["source", db, "Zz"],
        ["source", db, "AC", "MAY 1981"],
        ["find", "--json", db, "smith,john", "NOBODY", "VARLOW,TAVIN"],
        ["source", "--json", "--cp437", db, "AB"],
        ["check", db],
        ["check", "--disks", "360", db],
        ["check", "--disks=720", db],
        ["check", "--disks", "999", db],
        ["stats", db],
        ["export", db, "-"],
        ["export", db, "people.csv"],
    ]
    if full:
        searches += [
            ["disks", db, "disks-out"],
            ["disks", "--force", db, "disks-out"],
            ["export", db, "people.csv"],
            ["build", "people.csv", "rebuilt"],
            ["build", "people.csv", "rebuilt"],
            ["build", "--force", "--translit", "people.csv", "rebuilt"],
            ["build", "--with-program", "--program", "people.csv", "--help-doc", "people.csv",
             "people.csv", "rebuilt2"],
            ["check", "rebuilt"],
        ]
    return searches


STANDALONE = [
    [], ["--help"], ["--version"], ["help"], ["help", "build"], ["help", "nothing"],
    ["help", "build", "check"], ["frobnicate"], ["-x"], ["countries"], ["sources"],
    ["countries", "--cp437"], ["sources", "--cp437"], ["countries", "extra"],
    ["check"], ["check", "a", "b"], ["check", "--bogus", "x"], ["check", "--disks"],
    ["stats", "--", "--help"], ["find", "--help"], ["find", "x", "--help"],
    ["find", "x", "--", "--help"], ["find", "x"], ["source", "--json"],
    ["build", "--program"], ["build", "missing.csv", "out"], ["export", "nowhere", "x.csv"],
    ["stats", "nowhere"], ["disks", "nowhere", "x"], ["find", "nowhere", "SMITH"],
] + [[command, "--help"] for command in ("build", "check", "export", "disks", "stats", "find",
                                         "country", "source", "countries", "sources")]


def tree(directory):
    """Every file under directory by its relative path, with its bytes and mode."""
    files = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, directory)] = (f.read(), os.stat(path).st_mode)
    return files


def run_all(exe, work, lines):
    """The results of the command lines in order, each run in work (emptied first of what the
    commands before wrote, but kept between them: build after export reads its table)."""
    for name in os.listdir(work):
        if name not in ("db",):
            path = os.path.join(work, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    results = []
    for words in lines:
        proc = subprocess.run([exe] + words, cwd=work, capture_output=True, timeout=600,
                              stdin=subprocess.DEVNULL)
        results.append({"stdout": proc.stdout, "stderr": proc.stderr, "status": proc.returncode,
                        "files": tree(work)})
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("baseline")
    ap.add_argument("--seeds", type=int, default=10)
    ap.add_argument("--db", action="append", default=[])
    args = ap.parse_args()
    ours = os.path.join(os.path.abspath(args.build), "quorbix-db")
    base = os.path.join(os.path.abspath(args.baseline), "quorbix-db")
    demo = os.path.join(os.path.abspath(args.build), "db")
    tmp = tempfile.mkdtemp(prefix="quorbix-same-tool-")
    compared = 0
    streamed = 0
    try:
        dbs = []
        plain = os.path.join(tmp, "demo")
        shutil.copytree(demo, plain, ignore=shutil.ignore_patterns("disks", "Quorbix.EXE"))
        dbs.append(("demo", plain, True))
        for seed in range(1, args.seeds + 1):
            path = os.path.join(tmp, "hostile-%d" % seed)
            hostile_copy(demo, path, seed)
            if seed % 2 == 0:
                break_citations(path, seed)
            dbs.append(("hostile seed %d" % seed, path, True))
        missing = os.path.join(tmp, "missing")
        shutil.copytree(plain, missing)
        os.remove(os.path.join(missing, sorted(os.listdir(missing))[0]))
        dbs.append(("a data file missing", missing, True))
        dbs += [(os.path.basename(d.rstrip("/")), os.path.abspath(d), False) for d in args.db]
        work = os.path.join(tmp, "work")
        os.mkdir(work)
        runs = [("no database", STANDALONE)]
        for label, db, full in dbs:
            runs.append((label, command_lines(db, full)))
        for label, lines in runs:
            a = run_all(ours, work, lines)
            b = run_all(base, work, lines)
            for words, x, y in zip(lines, a, b):
                if (words and words[0] in ("find", "country", "source") and x["stderr"]
                        and x["stderr"] == y["stderr"] and x["status"] == y["status"]
                        and x["files"] == y["files"] and x["stdout"] and not y["stdout"]):
                    streamed += 1
                    continue
                for part in ("status", "stderr", "stdout", "files"):
                    if x[part] == y[part]:
                        continue
                    if part == "files":
                        names = sorted(set(x[part]) ^ set(y[part])) or sorted(
                            n for n in x[part] if x[part][n] != y[part][n])
                        detail = "first file that differs: %s" % names[0]
                    elif isinstance(x[part], bytes):
                        detail = first_difference(x[part], y[part])
                    else:
                        detail = "%r against %r" % (x[part], y[part])
                    print("DIFFERENT: %s, quorbix-db %s, %s: %s"
                          % (label, " ".join(words), part, detail))
                    return 1
                compared += 1
    finally:
        shutil.rmtree(tmp)
    print("the same in all %d command lines (%d databases); %d searches failed on the database "
          "after the answers before the failure were written" % (compared, len(dbs), streamed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
