"""Feeds the whole program random keys, headless, against a fresh copy of the demo database.

Every run must end by itself once its keys run out: exit status 0, or the fatal end of a
failure the program is designed to end on (status 1 with "Quorbix: <standard message>" on
standard error, followed by ": " and the place when it is known, e.g. a directory given as the
output file). A signal, any other status, a
sanitizer report or a run that does not end within --timeout seconds is a finding; its keys
are saved in --findings.

The keys are a mix of plain random bytes and random walks through the menu with answers the
program knows (valid countries, names, source titles, file names). Bytes that would let a
typed file name leave the copy of the database ('/', '\\' and ':') are never sent, so every
file the program writes stays inside the copy. The printer is a fake `lp` that drops what it
receives.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

# The fatal ends a random walk may reach by design (the failure's standard message).
DESIGNED_FATAL = {
    "Path/File access error",  # a directory (the floppy disks' "DISKS") as output file name
    "Permission denied",
    "File already exists",
    "Bad file name",
}

SELECTIONS = [b"N", b"NF", b"NP", b"NFP", b"L", b"P", b"C", b"CF", b"CP", b"CFP", b"E", b"EF",
              b"EP", b"H", b"R", b"X", b"XP", b"PN", b"LF", b"Q", b"", b"  n"]
ANSWERS = [b"VARLOW", b"VARLOW,TAVIN", b"VARLOW,TAVIN,T", b"KORV?", b"KOR", b"KORVEN", b"SCARBET",
           b"BESKIN", b"SKORBA", b"ZZZZZ", b"AAA", b"1ABC", b"-1", b"0", b"99", b"France",
           b"france", b"Ceylon", b"Italy,45,60", b"Sweden,60,45", b"Nowhere", b"x5", b"A", b"AB",
           b"S", b"Y", b"N", b"y", b"n", b"2", b"1", b"OUT.TXT", b"out.txt", b"HELP.DOC",
           b"DISKS", b"KOO", b"a b", b"\"quoted, text\"", b"", b" ", b"\x1b", b"\x08\x08x"]


def random_bytes(rng: random.Random) -> bytes:
    n = rng.choice([1, 8, 64, 512, 4096])
    return bytes(rng.randrange(256) for _ in range(n))


def random_walk(rng: random.Random, titles) -> bytes:
    keys = bytearray()
    for _ in range(rng.randrange(1, 8)):
        keys += rng.choice(SELECTIONS) + b"\r"
        for _ in range(rng.randrange(0, 12)):
            pick = rng.random()
            if pick < 0.6:
                keys += rng.choice(ANSWERS)
            elif pick < 0.75 and titles:
                title = rng.choice(titles)
                keys += title[: rng.randrange(1, len(title) + 1)]
            elif pick < 0.9:
                keys += bytes(rng.randrange(32, 127) for _ in range(rng.randrange(0, 40)))
            else:
                keys += bytes(rng.randrange(256) for _ in range(rng.randrange(0, 20)))
            keys += rng.choice([b"\r", b"\r\n", b"\n", b" ", b""])
    if rng.random() < 0.1:
        keys += b"Y" * 30 + b"\r" * 30  # a long run of keys for " more " and finish search
    return bytes(keys)


def sanitize(keys: bytes) -> bytes:
    return keys.translate(None, b"/\\:")


def fresh_copy(db: str, exe: str, into: str) -> str:
    for name in os.listdir(db):
        path = os.path.join(db, name)
        if os.path.isfile(path) and name != os.path.basename(exe):
            shutil.copyfile(path, os.path.join(into, name))
    os.makedirs(os.path.join(into, "DISKS"))  # a directory among the files
    target = os.path.join(into, os.path.basename(exe))
    shutil.copy2(exe, target)
    return target


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--db", required=True)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--findings", default=".")
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args()

    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    titles = []
    sources = os.path.join(os.path.dirname(__file__), "..", "..", "database", "sources.txt")
    if os.path.exists(sources):
        with open(sources, "rb") as f:
            titles = [line.rstrip(b"\r\n") for line in f if line.strip()]

    with tempfile.TemporaryDirectory(prefix="quorbix-fuzz-bin-") as bindir:
        lp = os.path.join(bindir, "lp")
        with open(lp, "w") as f:
            f.write("#!/bin/sh\ncat >\"${0%/*}/printed\"\n")
        os.chmod(lp, 0o755)
        env = dict(os.environ)
        env["PATH"] = bindir + os.pathsep + env.get("PATH", "")
        env["TMPDIR"] = bindir  # whatever a print job leaves goes with the directory
        env.pop("QUORBIX_HEADLESS_ATTRS", None)

        runs = fatal = 0
        deadline = time.monotonic() + args.seconds
        while runs == 0 or time.monotonic() < deadline:
            keys = sanitize(random_bytes(rng) if rng.random() < 0.3 else random_walk(rng, titles))
            with tempfile.TemporaryDirectory(prefix="quorbix-fuzz-") as work:
                exe = fresh_copy(args.db, args.exe, work)
                problem = None
                try:
                    proc = subprocess.run([exe], input=keys, cwd=work, env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                          timeout=args.timeout)
                    err = proc.stderr.decode("utf-8", "replace")
                    if "Sanitizer" in err or "runtime error" in err:
                        problem = "sanitizer report"
                    elif proc.returncode == 1 and any(
                            line.startswith("Quorbix: ")
                            and line[9:].split(": ", 1)[0].strip() in DESIGNED_FATAL
                            for line in err.splitlines()):
                        fatal += 1
                    elif proc.returncode != 0:
                        problem = "exit status %d" % proc.returncode
                except subprocess.TimeoutExpired as e:
                    err = (e.stderr or b"").decode("utf-8", "replace")
                    problem = "no end within %gs" % args.timeout
            runs += 1
            if problem:
                path = os.path.join(args.findings, "headless-%d-%d.keys" % (seed, runs))
                with open(path, "wb") as f:
                    f.write(keys)
                print("FOUND: %s; keys in %s" % (problem, path))
                print(err[-4000:])
                return 1
        print("%d runs (seed %d), %d designed fatal ends, no findings" % (runs, seed, fatal))
    return 0


if __name__ == "__main__":
    sys.exit(main())
