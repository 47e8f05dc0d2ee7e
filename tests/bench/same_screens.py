"""Runs two builds' programs over the same sessions on the demo database and on hostile copies of
it, and compares everything they show and write byte for byte: every screen with its
attributes (headless, QUORBIX_HEADLESS_ATTRS=1), standard error, the exit status, the output
file and the print jobs (an lp of its own on PATH; the jobs asked for in code page 437 with
QUORBIX_PRINT_CHARSET=cp437, so that a build from before print jobs became UTF-8 compares byte
for byte). A change that makes a scan or the output path faster must leave all of it as it was.

    python3 tests/bench/same_screens.py BUILD BASELINE_BUILD [--seeds N] [--db DIR]...

The name and leading-letters sessions search surnames taken from each database (and from the
files its hostile copy changed). --db adds a larger database (bench-db-100 of a build, say),
where the name searches find their places by bisection, with hostile copies of its own
(--large-seeds of them).

A hostile copy changes a few of the data files at random (its seed names it): quoted fields
holding commas and line ends, byte 26 inside the text, lone CR and lone LF, bytes 0, extra
and missing commas, bytes from 128 up, lines far longer than a screen row, continuation marks,
and a last file cut off inside a record. Exit status 1 at the first difference, with the
session, the database and the first lines that differ.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

COUNTRY_NAME = b"France"
PHONETIC_NAME = b"SCARBET"


def sessions(first_title, surnames=()):
    """(name, keys) for each session; every session ends with "X" at the menu, and a program
    that stops earlier (a failure) shows the same screens in both builds up to there. surnames,
    taken from the database searched, make name and leading-letters sessions of their own."""
    pages = b" " * 300  # more than the searches on the demo database stop for
    found = []
    if surnames:
        names = list(surnames[:: max(1, len(surnames) // 24)])[:24]
        typed = b"".join(n + b"\r\r\r" for n in names)
        prefixes = b"".join(n[:5] + b"?\r\r\r" for n in names[::6] if len(n) >= 5)
        initials = b"".join(n + b"\r" + n[:1] + b"\r\r" for n in names[1::5])
        middle = names[len(names) // 2]
        found = [
            ("names of the database to file", b"NF\rOUT.TXT\r" + typed + b"x\rX\r"),
            ("names of the database on screen", b"N\r" + typed + b"x\r" + pages + b"X\r"),
            ("prefixes and initials", b"NF\rOUT.TXT\r" + prefixes + initials + b"x\rX\r"),
            ("leading letters of the database", b"L\r" + middle[:4] + b"\r\r" + pages + b"X\r"),
        ]
    return found + [
        ("country to file", b"CF\rOUT.TXT\r" + COUNTRY_NAME + b"\r\r\r X\r"),
        ("country on screen", b"C\r" + COUNTRY_NAME + b"\r\r\r" + pages + b"X\r"),
        ("country abandoned", b"C\rItaly\r70\r80\r  n X\r"),
        ("country, no hit", b"C\rTibet\r10\r11\r\r X\r"),
        ("source to file", b"EF\rOUT.TXT\r" + first_title + b"\ry\r\r X\r"),
        ("source on screen", b"E\r" + first_title + b"\ry\r" + pages + b"X\r"),
        ("phonetic", b"P\r" + PHONETIC_NAME + b"\r" + pages + b"X\r"),
        ("names to file", b"NF\rOUT.TXT\rBANAAN\r\r\rSMITH\r\r\rzz\r\r\rx\rX\r"),
        ("leading letters", b"L\rBA\r" + pages + b"X\r"),
        ("country to printer", b"CP\r" + COUNTRY_NAME + b"\r\r\r X\r"),
        ("source to printer and file", b"EPF\rOUT.TXT\r" + first_title + b"\ry\r\r X\r"),
        ("names on screen", b"N\rSMI?\r\r\rBAN?\r\r\rx\r" + pages + b"X\r"),
        ("names abandoned at more", b"N\rSMI?\r\r\rx\r n X\r"),
        ("names to printer", b"NP\rSMI?\r\r\rx\r\r X\r"),
    ]


def mutate(data: bytearray, rng: random.Random, last: bool) -> bytearray:
    """The file with changes on about one line in ten. A field end added (an extra comma, a
    lone CR) is taken back by a comma dropped a few lines on, so the records between are
    misaligned and the file still holds whole records, unless last cuts it off at the end."""
    lines = bytes(data).split(b"\r\n")
    drop_comma_at = {}
    for i in range(len(lines)):
        line = lines[i]
        r = rng.random()
        if i in drop_comma_at:
            count = drop_comma_at.pop(i)
            if line.count(b",") >= count:
                line = line.replace(b",", b"", count)
            elif i + 1 < len(lines):
                drop_comma_at[i + 1] = drop_comma_at.get(i + 1, 0) + count
        elif r < 0.02:
            fields = line.split(b",")
            if len(fields) > 2:
                fields[1] = b'"' + fields[1] + b',\r\n' + fields[1] + b'"'
            line = b",".join(fields)
        elif r < 0.03 or r < 0.04:
            if r < 0.03:
                line += b"\r"  # a lone CR ends one more field
            else:
                line = line.replace(b",", b",,", 1)
            later = min(len(lines) - 1, i + rng.randrange(1, 6))
            drop_comma_at[later] = drop_comma_at.get(later, 0) + 1
        elif r < 0.05:
            at = rng.randrange(len(line) + 1)
            line = line[:at] + b"\n" + line[at:]  # a lone LF, dropped by the reader
        elif r < 0.06:
            at = rng.randrange(len(line) + 1)
            line = line[:at] + b"\0" + line[at:]
        elif r < 0.07:
            line = line + bytes(rng.randrange(128, 256) for _ in range(rng.randrange(1, 12)))
        elif r < 0.08:
            fields = line.split(b",")
            fields[0] = fields[0] * 9  # a name far past column 80
            if len(fields) == 5:
                fields[4] = fields[4] + b" " + b"x" * 120 + b"(1-2 3)"
            line = b",".join(fields)
        elif r < 0.09 and line.endswith(b")") and i + 3 < len(lines):
            line += b"*"  # the entry continues on the next record
        lines[i] = line
    if rng.random() < 0.1:
        at = rng.randrange(len(lines))
        lines[at] = b"\x1a" + lines[at]  # the text ends at a record's start
    result = bytearray(b"\r\n".join(lines))
    if last:
        result = result[: max(1, len(result) - rng.randrange(3, 40))]
    return result


def hostile_copy(demo, into, seed):
    shutil.copytree(demo, into, ignore=shutil.ignore_patterns("disks", "Quorbix.EXE"))
    rng = random.Random(seed)
    codes = sorted(n for n in os.listdir(into) if len(n) == 3 and n.isupper())
    chosen = rng.sample(codes, 3)
    for code in chosen:
        path = os.path.join(into, code)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        with open(path, "wb") as f:
            f.write(mutate(data, rng, last=code == chosen[-1] and seed % 3 == 0))
    return chosen


def database_surnames(db, codes=None):
    """The plain surnames (capitals only) of the data files of db (or of those of codes),
    sorted, once each."""
    names = set()
    for code in codes or sorted(n for n in os.listdir(db) if len(n) == 3 and n.isupper()):
        with open(os.path.join(db, code), "rb") as f:
            for line in f.read().split(b"\r\n"):
                surname = line.split(b",", 1)[0]
                if surname.isalpha() and surname.isupper() and surname.isascii():
                    names.add(surname)
    return sorted(names)


def hostile_large_copy(big, into, seed):
    """A copy of a large database made of symbolic links to its files but for those that
    mutate() changes (none for seed 0). Returns the codes of the files changed."""
    rng = random.Random(seed)
    codes = sorted(n for n in os.listdir(big) if len(n) == 3 and n.isupper())
    chosen = rng.sample(codes, 3) if seed else []
    os.mkdir(into)
    for code in codes:
        path = os.path.join(into, code)
        if code not in chosen:
            os.symlink(os.path.join(big, code), path)
            continue
        with open(os.path.join(big, code), "rb") as f:
            data = bytearray(f.read())
        with open(path, "wb") as f:
            f.write(mutate(data, rng, last=code == chosen[-1] and seed % 3 == 0))
    return chosen


def fake_lp(bin_dir):
    """An lp of our own first on PATH: each job's bytes appended to the file FAKE_LP_OUT names,
    after a line with its arguments."""
    path = os.path.join(bin_dir, "lp")
    with open(path, "w") as f:
        f.write('#!/bin/sh\necho "job: $@" >> "$FAKE_LP_OUT"\ncat >> "$FAKE_LP_OUT"\n')
    os.chmod(path, 0o755)


def read_and_remove(path):
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def run(exe, db, keys, bin_dir):
    for name in ("OUT.TXT",):
        if os.path.exists(os.path.join(db, name)):
            os.remove(os.path.join(db, name))
    printed = os.path.join(bin_dir, "printed")
    read_and_remove(printed)
    env = dict(os.environ, QUORBIX_HEADLESS_ATTRS="1", FAKE_LP_OUT=printed,
               QUORBIX_PRINT_CHARSET="cp437", PATH=bin_dir + os.pathsep + os.environ["PATH"])
    proc = subprocess.run([exe], cwd=db, input=keys, capture_output=True, env=env, timeout=120)
    out_file = read_and_remove(os.path.join(db, "OUT.TXT"))
    return {"screens": proc.stdout, "stderr": proc.stderr, "status": proc.returncode,
            "output file": out_file, "printer": read_and_remove(printed)}


def first_difference(a: bytes, b: bytes):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return "line %d:\n  ours: %r\n  base: %r" % (i + 1, x, y)
    return "lengths %d and %d lines" % (len(la), len(lb))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("baseline")
    ap.add_argument("--seeds", type=int, default=30)
    ap.add_argument("--db", action="append", default=[],
                    help="a larger database (bench-db-100, say), searched as it is and in "
                         "hostile copies of its own")
    ap.add_argument("--large-seeds", type=int, default=4)
    args = ap.parse_args()
    source_dir = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    ours = os.path.join(os.path.abspath(args.build), "Quorbix.EXE")
    base = os.path.join(os.path.abspath(args.baseline), "Quorbix.EXE")
    demo = os.path.join(os.path.abspath(args.build), "db")
    with open(os.path.join(source_dir, "database", "sources.txt"), "rb") as f:
        first_title = f.readline().rstrip(b"\r\n")
    tmp = tempfile.mkdtemp(prefix="quorbix-same-")
    compared = 0
    try:
        bin_dir = os.path.join(tmp, "bin")
        os.mkdir(bin_dir)
        fake_lp(bin_dir)
        dbs = []  # (label, directory, the codes of the files changed)
        plain = os.path.join(tmp, "demo")
        shutil.copytree(demo, plain, ignore=shutil.ignore_patterns("disks", "Quorbix.EXE"))
        dbs.append(("demo", plain, []))
        for seed in range(1, args.seeds + 1):
            path = os.path.join(tmp, "hostile-%d" % seed)
            dbs.append(("hostile seed %d" % seed, path, hostile_copy(demo, path, seed)))
        # A large database is searched through links in a directory of our own, where the
        # sessions' output file goes.
        for big in args.db:
            big = os.path.abspath(big)
            label = os.path.basename(big.rstrip("/"))
            for seed in range(0, args.large_seeds + 1):
                path = os.path.join(tmp, "%s-%d" % (label, seed))
                chosen = hostile_large_copy(big, path, seed)
                dbs.append(("%s hostile seed %d" % (label, seed) if seed else label, path, chosen))
        for label, db, changed in dbs:
            # Surnames of the whole database, and of the files a hostile copy changed.
            surnames = database_surnames(db)[::7] + (database_surnames(db, changed) if changed else [])
            for name, keys in sessions(first_title, sorted(set(surnames))):
                a = run(ours, db, keys, bin_dir)
                b = run(base, db, keys, bin_dir)
                for part in ("status", "stderr", "screens", "output file", "printer"):
                    if a[part] != b[part]:
                        detail = (first_difference(a[part], b[part]) if isinstance(a[part], bytes)
                                  else "%r against %r" % (a[part], b[part]))
                        print("DIFFERENT: %s, %s, %s: %s" % (label, name, part, detail))
                        return 1
                compared += 1
    finally:
        shutil.rmtree(tmp)
    print("the same in all %d sessions (%d databases)" % (compared, len(dbs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
