"""The output file against what it must never harm, headless: an answer that reaches a data file,
HELP.DOC or the executable by any spelling is refused and nothing is written to it, in the
hard-disk and the floppy configurations; every line emitted is in the file before the next
wait shows (a kill -9 at " search completed " loses nothing) and a full disk stops the search
before it is called completed; two live runs on one file: the second is told it is in use."""
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import unittest

import headless
import interactive

REFUSED = "reserved name; pick another"
IN_USE = "file in use; pick another"
# The earlier round's spellings of the protected files, from a directory named db.
SPELLINGS = ["AAA.", "./AAA", "../db/AAA", "/proc/self/cwd/zeh", "link", "../hardkoo",
             "HELP.DOC.", "./help.doc", "quorbix.exe", "/proc/self/exe"]
# Disk type, reconfiguration keys, the drive and the disk put in it, the disks of the layout.
CONFIGURATIONS = [
    (0, b"", None, None, []),
    (1, b"R\rN\rN\r2\rb\r", "B", "360k-2", ["360k-%d" % d for d in range(1, 6)]),
    (2, b"R\rN\rN\r3\ra\r", "A", "720k-1", ["720k-1", "720k-2"]),
]


def digest(directory):
    """One digest over every file below directory: names, bytes and sizes."""
    h = hashlib.sha256()
    for root, dirs, files in sorted(os.walk(directory)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if os.path.islink(path):
                continue
            h.update(path.encode())
            with open(path, "rb") as f:
                h.update(f.read())
    return h.hexdigest()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_surnames(count):
    """The first surname of each of the first count data files: names the search finds."""
    names = []
    for code in sorted(n for n in os.listdir(headless.db_dir()) if len(n) == 3 and n.isupper())[:count]:
        with open(os.path.join(headless.db_dir(), code), "rb") as f:
            names.append(f.read().split(b",", 1)[0].strip().strip(b'"'))
    return names


def name_search(out, count=30):
    """A name search with file output: the names, each with empty next and least names."""
    return b"NF\r" + out.encode() + b"\r" + b"".join(n + b"\r\r\r" for n in first_surnames(count)) + b"\r"


def answers_shown(run):
    """The confirmation or refusal after each answer to the output file prompt."""
    shown = []
    for screen in run.screens:
        for row in screen.rows:
            if row.startswith("name for output file: ") and row not in shown:
                shown.append(row)
    return [r[len("name for output file: "):] for r in shown]


def tree(directory):
    """Every name below directory, links and hidden files included."""
    names = []
    for root, dirs, files in os.walk(directory):
        names += [os.path.relpath(os.path.join(root, n), directory) for n in dirs + files]
    return sorted(names)


def data_codes(directory):
    return sorted(n for n in os.listdir(directory) if len(n) == 3 and n.isupper())


def copy_db(test):
    """A copy of the demo database directory of the test's own, with the program in it."""
    tmp = headless.temp_dir()
    test.addCleanup(tmp.cleanup)
    directory = os.path.join(tmp.name, "db")
    shutil.copytree(headless.db_dir(), directory, symlinks=True)
    return tmp.name, directory


class ProtectedFilesTest(unittest.TestCase):
    def setUp(self):
        self.top, self.dir = copy_db(self)
        self.exe = os.path.join(self.dir, "Quorbix.EXE")

    def refuse_all(self, spellings, cwd=None):
        before = digest(self.dir)
        keys = b"NF\r" + b"".join(s.encode() + b"\r" for s in spellings) + b"\r"
        run = headless.run(keys + b"\r\r\r\rX\r", exe=self.exe, cwd=cwd or self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual([s + "        " + REFUSED for s in spellings], answers_shown(run)[:len(spellings)])
        self.assertEqual(before, digest(self.dir), "no file of the database changed")

    def test_hard_disk_spellings(self):
        os.symlink("AAA", os.path.join(self.dir, "link"))
        os.link(os.path.join(self.dir, "KOO"), os.path.join(self.top, "hardkoo"))
        self.refuse_all([
            "AAA.",            # the point is dropped
            "AAA..",           # and so is every point that ends the name
            "zeh...",
            "./AAA",
            "../db/AAA",
            "/proc/self/cwd/zeh",  # from the root
            "link",            # a symbolic link to a data file
            "../hardkoo",      # a hard link to one, outside the directory
            "HELP.DOC.",
            "./help.doc",
            "quorbix.exe",     # the running executable
            "/proc/self/exe",
        ])

    def test_bind_mounts_of_the_protected_files(self):
        # A bind mount reaches a file by a path of its own, with one link: only the identity
        # tells it from a user's file.
        binds = [("ZEH", "z.txt"), ("HELP.DOC", "help.txt"), ("Quorbix.EXE", "program.txt"),
                 ("disks/360k-1/" + data_codes(os.path.join(self.dir, "disks", "360k-1"))[0],
                  "disk.txt")]
        for _, target in binds:
            open(os.path.join(self.top, target), "w").close()
        os.mkdir(os.path.join(self.top, "view"))
        wrapper = headless.bind_mounts(
            self, [(os.path.join(self.dir, s), os.path.join(self.top, t)) for s, t in binds] +
            [(self.dir, os.path.join(self.top, "view"))])
        spellings = ["../" + t for _, t in binds] + ["../view/zeh", "../view/new.txt"]
        before = digest(self.dir)
        keys = b"NF\r" + b"".join(s.encode() + b"\r" for s in spellings) + b"\r\r\r\rX\r"
        run = headless.run(keys, exe=self.exe, cwd=self.dir, wrapper=wrapper)
        self.assertEqual(0, run.status, run.stderr)
        shown = answers_shown(run)
        self.assertEqual([s + "        " + REFUSED for s in spellings[:-1]],
                         shown[:len(spellings) - 1])
        # A file of the user's own in the database directory, by the bind mount: the database
        # directory is no closed one.
        self.assertEqual("../view/new.txt        ../VIEW/NEW.TXT opened for append",
                         shown[len(spellings) - 1])
        os.remove(os.path.join(self.dir, "NEW.TXT"))
        self.assertEqual(before, digest(self.dir), "no file of the database changed")
        for _, target in binds:
            self.assertEqual(b"", read(os.path.join(self.top, target)))

    def test_another_databases_files_are_refused(self):
        # Another database, wherever it lies: a copy of this one, a directory holding only its
        # HELP.DOC (an installed demo before its data files), one holding a single data file.
        other = os.path.join(self.top, "other")
        shutil.copytree(self.dir, other, symlinks=True)
        os.remove(os.path.join(other, "HAP"))
        for name, holds in (("demo", "HELP.DOC"), ("one", "koo")):
            os.mkdir(os.path.join(self.top, name))
            open(os.path.join(self.top, name, holds), "w").close()
        os.mkdir(os.path.join(self.top, "user"))
        os.symlink(other, os.path.join(self.top, "link"))
        os.symlink("../other/AAA", os.path.join(self.top, "user", "soft"))
        spellings = ["../other/zeh", "../other/help.doc", "../other/hap.", "../link/aaa",
                     "../user/soft", "../demo/zeh", "../demo/help.doc", "../one/koo",
                     "../one/aaa"]
        before = digest(self.top)
        keys = b"NF\r" + b"".join(s.encode() + b"\r" for s in spellings)
        run = headless.run(keys + b"../user/aaa\r\r\r\r\rX\r", exe=self.exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual([s + "        " + REFUSED for s in spellings] +
                         ["../user/aaa        ../USER/AAA opened for append"], answers_shown(run))
        # A data file's name where no database is stays the user's.
        self.assertEqual(b"\x1a", read(os.path.join(self.top, "user", "AAA")))
        os.remove(os.path.join(self.top, "user", "AAA"))
        self.assertEqual(before, digest(self.top), "no database's file changed")

    def test_floppy_spellings(self):
        # Both floppy types, each with its own drive letter and a disk of its own in the drive.
        for choice, drive, disk, edition in ((b"2", "b", "360k-2", "  PC5"),
                                             (b"3", "a", "720k-1", "  PC2")):
            with self.subTest(disk):
                run = headless.run(b"R\rN\rN\r" + choice + b"\r" + drive.encode() + b"\r",
                                   exe=self.exe, cwd=self.dir)
                self.assertEqual(edition, run.screens[-1].rows[5][64:69])
                drives = os.path.join(self.dir, "drives")
                shutil.rmtree(drives, ignore_errors=True)
                os.mkdir(drives)
                os.symlink(os.path.join(self.dir, "disks", disk), os.path.join(drives, drive.upper()))
                on_disk_before = sorted(os.listdir(os.path.join(self.dir, "disks", disk)))
                on_disk = on_disk_before[0]
                self.refuse_all([
                    "drives/%s/%s" % (drive, on_disk.lower()),  # the disk in the drive
                    "disks/%s/%s." % (disk, on_disk),           # the same file, by its own disk
                    "./ZEH",                                    # a file of the program disk
                    "quorbix.exe",
                ])
                # A new file on the disk in the drive, named like a data file of another disk,
                # would be read in place of that file once the disk is in the drive for it.
                elsewhere = next(n for n in sorted(os.listdir(self.dir))
                                 if len(n) == 3 and n.isupper() and
                                 not os.path.exists(os.path.join(self.dir, "disks", disk, n)))
                spellings = ["drives/%s/%s" % (drive, elsewhere.lower()), "drives/%s/./new.txt" % drive]
                keys = b"NF\r" + b"".join(s.encode() + b"\r" for s in spellings) + b"\r\r\r\r\rX\r"
                run = headless.run(keys, exe=self.exe, cwd=self.dir)
                self.assertEqual(0, run.status, run.stderr)
                self.assertEqual([s + "        %s: file not allowed" % drive.upper() for s in spellings],
                                 answers_shown(run)[:2])
                self.assertEqual(on_disk_before, sorted(os.listdir(os.path.join(self.dir, "disks", disk))))

    def test_other_files_are_accepted(self):
        os.mkdir(os.path.join(self.dir, "sub"))
        run = headless.run(b"NF\rsub/aaa\rX\r", exe=self.exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(["sub/aaa        SUB/AAA opened for append"], answers_shown(run))
        self.assertEqual(b"\x1a", read(os.path.join(self.dir, "sub", "AAA")))


class HomeDirectoryTest(unittest.TestCase):
    """A typed name that is ~ or begins with ~/ goes from $HOME as it is (a blank in it too);
    the rest is matched in any case, as every typed name is."""

    def setUp(self):
        self.top, self.dir = copy_db(self)
        self.exe = os.path.join(self.dir, "Quorbix.EXE")
        self.home = os.path.join(self.top, "My Home")
        os.makedirs(os.path.join(self.home, "Sub"))
        with open(os.path.join(self.home, "Results.txt"), "wb") as f:
            f.write(b"BEFORE\r\n\x1a")

    def answers(self, typed, home):
        keys = b"NF\r" + b"".join(t.encode() + b"\r" for t in typed) + b"\r\r\r\rX\r"
        run = headless.run(keys, exe=self.exe, cwd=self.dir, env={"HOME": home})
        self.assertEqual(0, run.status, run.stderr)
        return answers_shown(run)

    def test_the_home_directory_is_reached_and_the_name_shown_as_typed(self):
        self.assertEqual(["~/results.txt        ~/RESULTS.TXT opened for append"],
                         self.answers(["~/results.txt"], self.home))
        self.assertEqual(b"BEFORE\r\n\x1a", read(os.path.join(self.home, "Results.txt")))
        self.assertEqual(["~/sub/new.txt        ~/SUB/NEW.TXT opened for append"],
                         self.answers(["~/sub/new.txt"], self.home))
        self.assertEqual(b"\x1a", read(os.path.join(self.home, "Sub", "NEW.TXT")))

    def test_other_tildes_are_names_like_any_other(self):
        os.mkdir(os.path.join(self.dir, "~"))
        os.mkdir(os.path.join(self.dir, "~ann"))
        self.assertEqual(["~ann/a.txt        ~ANN/A.TXT opened for append"],
                         self.answers(["~ann/a.txt"], self.home))
        self.assertEqual(["./~/b.txt        ./~/B.TXT opened for append"],
                         self.answers(["./~/b.txt"], self.home))
        self.assertEqual(["A.TXT"], os.listdir(os.path.join(self.dir, "~ann")))
        self.assertEqual(["B.TXT"], os.listdir(os.path.join(self.dir, "~")))
        # $HOME is not matched in another case, and ~ alone is a directory.
        self.assertEqual(["~/c.txt        path not found", "~        cannot write there; pick another",
                          "./~/c.txt        ./~/C.TXT opened for append"],
                         self.answers(["~/c.txt", "~", "./~/c.txt"], self.home.lower()))

    def test_a_home_that_holds_the_database_keeps_it_safe(self):
        before = digest(self.dir)
        code = data_codes(self.dir)[0].lower()
        self.assertEqual(["~/help.doc        " + REFUSED, f"~/{code}        " + REFUSED],
                         self.answers(["~/help.doc", "~/" + code], self.dir)[:2])
        self.assertEqual(before, digest(self.dir))


class EveryConfigurationTest(unittest.TestCase):
    """In each configuration, laid out as it is used (the floppy ones: the working directory
    holding only the program, HELP.DOC and the program disk's data files, the data disks
    beneath it in disks/ and the drive a link to one of them), every way to a data file, to a
    data file's name on any disk or in the working directory, to HELP.DOC or to the program is
    refused, and nothing anywhere is made or changed."""

    def layout(self, disk_type, disks):
        top, full = copy_db(self)
        if disk_type == 0:
            return top, full
        directory = os.path.join(top, "floppy")
        os.mkdir(directory)
        on_disks = set()
        for disk in disks:
            on_disks.update(os.listdir(os.path.join(full, "disks", disk)))
        for name in os.listdir(full):
            if name not in on_disks:
                os.rename(os.path.join(full, name), os.path.join(directory, name))
        shutil.rmtree(full)
        os.rename(directory, full)
        return top, full

    def test_every_way_to_a_protected_file_in_every_configuration(self):
        for disk_type, reconfigure, drive, in_drive, disks in CONFIGURATIONS:
            with self.subTest(disk_type=disk_type):
                top, directory = self.layout(disk_type, disks)
                exe = os.path.join(directory, "Quorbix.EXE")
                if reconfigure:
                    self.assertEqual(0, headless.run(reconfigure, exe=exe, cwd=directory).status)
                    os.mkdir(os.path.join(directory, "drives"))
                    os.symlink(os.path.join("..", "disks", in_drive), os.path.join(directory, "drives", drive))
                os.symlink("AAA", os.path.join(directory, "link"))
                koo = os.path.join(directory, "KOO")
                if not os.path.exists(koo):
                    koo = os.path.join(directory, "disks", disks[2 if disk_type == 1 else 1], "KOO")
                os.link(koo, os.path.join(top, "hardkoo"))
                answers = [(s, REFUSED) for s in SPELLINGS + ["HAP.", "hap", "Zeh."]]
                for disk in CONFIGURATIONS[1][4] + CONFIGURATIONS[2][4]:
                    here = os.path.join("disks", disk)
                    codes = data_codes(os.path.join(directory, here))
                    missing = "ZEH" if "ZEH" not in codes else "AAA"
                    answers += [(here + "/" + codes[0], REFUSED),
                                (here + "/" + codes[-1].lower() + ".", REFUSED),
                                (here + "/" + missing,
                                 "%s: file not allowed" % drive if disk == in_drive else REFUSED)]
                if drive:
                    code = data_codes(os.path.join(directory, "disks", in_drive))[1]
                    answers += [("drives/%s/%s" % (drive.lower(), code.lower()), REFUSED),
                                ("drives/%s/new.txt" % drive, "%s: file not allowed" % drive),
                                ("%s:new.txt" % drive.lower(), "%s: file not allowed" % drive)]
                before, names = digest(top), tree(top)
                keys = b"NF\r" + b"".join(a.encode() + b"\r" for a, _ in answers) + b"\r"
                run = headless.run(keys + b"\r\r\r\rX\r", exe=exe, cwd=directory)
                self.assertEqual(0, run.status, run.stderr)
                self.assertEqual([a + "        " + m for a, m in answers], answers_shown(run)[:len(answers)])
                self.assertEqual(names, tree(top), "nothing made")
                self.assertEqual(before, digest(top), "nothing changed")


class LinkSwappedInTest(unittest.TestCase):
    """A link to a data file put in place of the answer's name while the program checks and
    opens it, over and over: whatever the program finds there, no byte reaches a data file."""

    SWAPPER = """
import os, sys
os.chdir(sys.argv[1])
while True:
    os.symlink("AAA", "link.tmp")
    os.rename("link.tmp", "RACE.TXT")
    with open("file.tmp", "wb"):
        pass
    os.rename("file.tmp", "RACE.TXT")
"""

    def test_a_link_swapped_in_300_times_reaches_no_data_file(self):
        _, directory = copy_db(self)
        before = digest(directory)
        aaa = read(os.path.join(directory, "AAA"))
        swapper = subprocess.Popen([sys.executable, "-c", self.SWAPPER, directory])
        self.addCleanup(swapper.wait)
        self.addCleanup(swapper.kill)
        while not os.path.lexists(os.path.join(directory, "RACE.TXT")):
            self.assertIsNone(swapper.poll(), "the swapper runs")
        outcomes = set()
        for _ in range(300):
            run = headless.run(b"NF\rrace.txt\r\r\r\rX\r", exe=os.path.join(directory, "Quorbix.EXE"),
                               cwd=directory)
            self.assertEqual(0, run.status, run.stderr)
            shown = answers_shown(run)
            self.assertIn(shown[0], ["race.txt        RACE.TXT opened for append",
                                     "race.txt        reserved name; pick another"])
            outcomes.add(shown[0])
            self.assertEqual(aaa, read(os.path.join(directory, "AAA")))
        # Both outcomes came, or the race was not run.
        self.assertEqual(2, len(outcomes), outcomes)
        swapper.kill()
        swapper.wait()
        for name in ("link.tmp", "file.tmp", "RACE.TXT"):
            if os.path.lexists(os.path.join(directory, name)):
                os.remove(os.path.join(directory, name))
        self.assertEqual(before, digest(directory), "no data file changed")


class HostNamesTest(unittest.TestCase):
    """A typed name is code page 437 inside the program; the host's file name is in the
    locale's encoding: UTF-8 in a UTF-8 locale, the code page bytes otherwise. An existing file
    whose name differs only in the capitals of a to z is the same file."""

    def test_names_in_the_locale_encoding(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        for lang, host_name in (("C.UTF-8", "MüLLER.TXT".encode()), ("C", b"M\x81LLER.TXT")):
            with self.subTest(lang):
                directory = os.path.join(tmp.name, lang)
                os.mkdir(directory)
                run = headless.run("NF\r{0}/müller.txt\r\r\r\rX\r".format(directory).encode(),
                                   env={"LANG": lang, "LC_ALL": ""})
                self.assertEqual(0, run.status, run.stderr)
                self.assertEqual([host_name], os.listdir(directory.encode()))
        # The lower-case letters of an existing UTF-8 name fold onto the typed capitals.
        existing = os.path.join(tmp.name, "C.UTF-8", "müller.txt")
        os.rename(os.path.join(tmp.name, "C.UTF-8", "MüLLER.TXT"), existing)
        run = headless.run("NF\r{0}/Müller.TXT\rVARLOW\r\r\r\r X\r".format(
            os.path.join(tmp.name, "C.UTF-8")).encode(), env={"LANG": "C.UTF-8"})
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(["müller.txt"], os.listdir(os.path.join(tmp.name, "C.UTF-8")))
        self.assertIn(b"VARLOW", read(existing))
        self.assertEqual(1, read(existing).count(b"\x1a"))

    def test_the_directory_the_program_runs_in_is_taken_as_the_host_names_it(self):
        # The rules for typed names (a trailing point dropped, "\\" a separator, capitals) are
        # for what is typed: the directory the program stands in is the host's, whatever its name.
        for name in ("x.", "bs\\q", "d\u00fcr"):
            with self.subTest(name):
                top, directory = copy_db(self)
                odd = os.path.join(top, name)
                os.rename(directory, odd)
                keys = b"NF\rout.txt\rbeskin\r\r\r\r NF\raaa.\r\rvarlow\r\r\r\r X\r"
                run = headless.run(keys, exe=os.path.join(odd, "Quorbix.EXE"), cwd=odd)
                self.assertEqual(0, run.status, run.stderr)
                self.assertEqual(["out.txt        OUT.TXT opened for append", "aaa.        " + REFUSED,
                                  "        OUT.TXT opened for append"], answers_shown(run))
                out = read(os.path.join(odd, "OUT.TXT"))
                self.assertTrue(out.startswith(b"BESKIN"), out[:40])
                self.assertIn(b"\r\nVARLOW", out)


class LinesReachTheFileTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name

    def test_kill_at_search_completed_loses_no_line(self):
        out = os.path.join(self.dir, "OUT.TXT")
        keys = name_search(out)
        complete = headless.run(keys + b" X\r")
        self.assertEqual(0, complete.status, complete.stderr)
        whole = read(out)
        os.remove(out)
        self.assertGreater(whole.count(b"\r\n"), 60)
        session = interactive.Session()
        session.type(keys)
        session.wait_for(lambda s: s.rows[24].rstrip() == " search completed")
        session.proc.kill()
        session.proc.wait()
        session.finish()
        self.assertEqual(whole[:-1], read(out), "every line, no end mark")

    def mount_full_disk(self):
        disk = headless.small_disk(self, os.path.join(self.dir, "disk"), "64k")
        try:
            with open(os.path.join(disk, "filler"), "wb") as f:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
        except OSError:
            pass
        return disk

    def test_full_disk_stops_a_name_search_before_it_is_completed(self):
        disk = self.mount_full_disk()
        out = os.path.join(disk, "OUT.TXT")
        run = headless.run(name_search(out, 3) + b" X\r")
        self.assertEqual(1, run.status, run.stderr)
        self.assertIn("Disk full", run.stderr)
        self.assertFalse([s for s in run.screens if "search completed" in s.rows[24]])
        self.assertIn("Disk full", [r.rstrip() for r in run.screens[-1].rows])

    def test_full_disk_stops_a_country_search_in_its_scan(self):
        disk = self.mount_full_disk()
        out = os.path.join(disk, "OUT.TXT")
        run = headless.run(b"CF\r" + out.encode() + b"\rFrance\r\r\r" + b" " * 5 + b"X\r")
        self.assertEqual(1, run.status, run.stderr)
        self.assertIn("Disk full", run.stderr)
        last = run.screens[-1]
        self.assertIn("percent completed:", last.rows[24], "stopped during the scan")


class TwoRunsTest(unittest.TestCase):
    def test_a_file_in_use_leaves_the_open_file_open(self):
        _, db = copy_db(self)
        first = interactive.Session(cwd=db)
        first.type(b"NF\rSHARED.TXT\r")
        first.wait_for(lambda s: any("opened for append" in r for r in s.rows))
        second = headless.run(b"NF\rmine.txt\rBESKIN\r\r\r\r NF\rshared.txt\r\rVARLOW\r\r\r\r X\r", cwd=db)
        self.assertEqual(0, second.status, second.stderr)
        self.assertEqual(["mine.txt        MINE.TXT opened for append",
                          "shared.txt        " + IN_USE,
                          "        MINE.TXT opened for append"], answers_shown(second))
        first.type(b"\r\r\r\r X\r")
        self.assertEqual(0, first.finish(), first.stderr)
        mine = read(os.path.join(db, "MINE.TXT"))
        self.assertTrue(mine.startswith(b"BESKIN"))
        self.assertIn(b"\r\nVARLOW", mine, "the second command went on in the same file")
        self.assertEqual(b"\x1a", read(os.path.join(db, "SHARED.TXT")))

    def test_second_run_is_told_the_file_is_in_use(self):
        _, db = copy_db(self)
        out = "OUT.TXT"
        first = interactive.Session(cwd=db)
        first.type(b"NF\r" + out.encode() + b"\r")
        first.wait_for(lambda s: any("opened for append" in r for r in s.rows))
        # The first run waits at its name entry, the file open.
        second = headless.run(b"NF\r" + out.encode() + b"\r\rX\r", cwd=db)
        self.assertEqual(0, second.status, second.stderr)
        self.assertEqual([out + "        " + IN_USE], answers_shown(second))
        first.type(b"BESKIN\r\r\r\r ")
        first.wait_for(interactive.has_row(" selection:"))
        first.type(b"X\r")
        self.assertEqual(0, first.finish(), first.stderr)
        out = os.path.join(db, out)
        mine = read(out)
        # Now free: the second run continues the file after the first run's lines.
        again = headless.run(b"NF\r" + out.encode() + b"\rVARLOW\r\r\r\r X\r", cwd=db)
        self.assertEqual(0, again.status, again.stderr)
        both = read(out)
        self.assertTrue(both.startswith(mine[:-1]))
        self.assertGreater(len(both), len(mine))
        self.assertEqual(1, both.count(b"\x1a"))


if __name__ == "__main__":
    unittest.main()
