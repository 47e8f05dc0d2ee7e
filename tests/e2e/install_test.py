"""The installed program: cmake --install into a DESTDIR, the Debian package, the manual page,
and the quorbix command (no database here, --setup, running the program of a database
directory whatever its cover name, --help and --version anywhere)."""
import gzip
import io
import os
import re
import resource
import shutil
import stat
import struct
import subprocess
import tarfile
import unittest

import headless
from command_line_test import SOURCE_DIR, project_version

BUILD = headless.build_dir()
EXE = os.path.join(headless.db_dir(), "Quorbix.EXE")
PREFIX = "/usr"
SHARE = "usr/share/quorbix"
# Everything installed but the demo database's 155 data files.
INSTALLED = ["usr/bin/quorbix", "usr/bin/quorbix-db", "usr/lib/quorbix/Quorbix.EXE",
             "usr/lib/quorbix/quorbix-settings",
             "usr/share/bash-completion/completions/quorbix",
             "usr/share/bash-completion/completions/quorbix-db",
             "usr/share/doc/quorbix/changelog.Debian.gz", "usr/share/doc/quorbix/copyright",
             "usr/share/lintian/overrides/quorbix",
             "usr/share/man/man1/quorbix-db.1.gz", "usr/share/man/man1/quorbix.1.gz",
             "usr/share/quorbix/HELP.DOC"]
# The floppy data disks a database directory holds: the generator's layout of the demo database.
DISKS = ["360k-1", "360k-2", "360k-3", "360k-4", "360k-5", "720k-1", "720k-2"]


def data_files(directory: str):
    return sorted(n for n in os.listdir(directory) if re.fullmatch("[A-Z]{3}", n))


def elf_sections(path: str):
    """The section names of a little-endian ELF64 file."""
    with open(path, "rb") as f:
        image = f.read()
    shoff, = struct.unpack_from("<Q", image, 0x28)
    entsize, count, names_index = struct.unpack_from("<HHH", image, 0x3A)
    def header(i):
        return struct.unpack_from("<IIQQQQ", image, shoff + i * entsize)
    names_offset = header(names_index)[4]
    sections = set()
    for i in range(count):
        start = names_offset + header(i)[0]
        sections.add(image[start:image.index(b"\0", start)].decode())
    return sections


def render_manual_page(path: str) -> subprocess.CompletedProcess:
    return subprocess.run(["man", "--warnings", "-l", path], capture_output=True, timeout=60,
                          env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", MANPAGER="cat",
                                   PAGER="cat"))


def sanitized_build() -> bool:
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
            return "QUORBIX_SANITIZE:BOOL=ON" in f.read()
    except OSError:
        return False


def install_into(destdir: str, prefix: str = PREFIX):
    env = dict(os.environ, DESTDIR=destdir)
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], env=env, check=True,
                   stdout=subprocess.DEVNULL)


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = headless.temp_dir()
        cls.root = os.path.join(cls.tmp.name, "root")
        install_into(cls.root)
        cls.command = os.path.join(cls.root, "usr/bin/quorbix")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def quorbix(self, *args, cwd, keys=None):
        return subprocess.run([self.command] + list(args), input=keys,
                              stdin=None if keys is not None else subprocess.DEVNULL,
                              capture_output=True, cwd=cwd, timeout=60,
                              env=dict(os.environ, LANG="C.UTF-8", QUORBIX_HEADLESS_ATTRS="1"))

    def work_dir(self) -> str:
        d = headless.temp_dir()
        self.addCleanup(d.cleanup)
        return d.name

    def test_the_installed_tree(self):
        found = sorted(os.path.relpath(os.path.join(d, n), self.root)
                       for d, _, names in os.walk(self.root) for n in names
                       if not d.endswith("/demo"))
        self.assertEqual(INSTALLED, found)
        demo = os.path.join(self.root, SHARE, "demo")
        self.assertEqual(data_files(headless.db_dir()), data_files(demo))
        self.assertEqual(155, len(os.listdir(demo)))
        with open(os.path.join(demo, "BES"), "rb") as a, \
                open(os.path.join(headless.db_dir(), "BES"), "rb") as b:
            self.assertEqual(b.read(), a.read())
        for path in ("usr/bin/quorbix", "usr/bin/quorbix-db", "usr/lib/quorbix/Quorbix.EXE",
                     "usr/lib/quorbix/quorbix-settings"):
            self.assertTrue(os.stat(os.path.join(self.root, path)).st_mode & stat.S_IXOTH, path)

    def test_the_installed_programs_are_stripped_the_program_keeps_its_settings_record(self):
        for built, path in (("Quorbix.EXE", "usr/lib/quorbix/Quorbix.EXE"),
                            ("quorbix-db", "usr/bin/quorbix-db"),
                            ("quorbix-settings", "usr/lib/quorbix/quorbix-settings")):
            with self.subTest(path):
                self.assertIn(".symtab", elf_sections(os.path.join(BUILD, built)))
                installed = elf_sections(os.path.join(self.root, path))
                self.assertNotIn(".symtab", installed)
                self.assertFalse(any(s.startswith(".debug") for s in installed), installed)
        self.assertIn(".appcfg", elf_sections(os.path.join(self.root, "usr/lib/quorbix/Quorbix.EXE")))

    def test_help_and_version_outside_a_database(self):
        cwd = self.work_dir()
        version = self.quorbix("--version", cwd=cwd)
        self.assertEqual((0, b"Quorbix %s\n" % project_version().encode()),
                         (version.returncode, version.stdout))
        usage = self.quorbix("--help", cwd=cwd)
        self.assertEqual(0, usage.returncode)
        self.assertTrue(usage.stdout.startswith(b"Usage: quorbix "))
        short = self.quorbix("-h", cwd=cwd)
        self.assertEqual((0, usage.stdout, b""), (short.returncode, short.stdout, short.stderr))

    def test_help_and_version_never_run_a_program_of_the_directory(self):
        # A planted program file: executable, named *.EXE, carrying the record's marker.
        cwd = self.work_dir()
        planted = os.path.join(cwd, "PLANTED.EXE")
        with open(planted, "w") as f:
            f.write("#!/bin/sh\n# ZX" "ZX\necho planted; touch ran\n")
        os.chmod(planted, 0o755)
        program = os.path.join(self.root, "usr/lib/quorbix/Quorbix.EXE")
        # -h is the launcher's alone: the program file takes it for a surname.
        for option, programs_own in (("--help", "--help"), ("-h", "--help"),
                                     ("--version", "--version")):
            with self.subTest(option):
                proc = self.quorbix(option, cwd=cwd)
                expected = subprocess.run([program, programs_own], capture_output=True).stdout
                self.assertEqual((0, expected, b""), (proc.returncode, proc.stdout, proc.stderr))
                self.assertEqual(["PLANTED.EXE"], os.listdir(cwd))

    def test_options_end_at_the_end_of_options_and_unknown_ones_are_refused(self):
        cwd = self.work_dir()
        self.assertEqual(0, self.quorbix("--setup", "db", cwd=cwd).returncode)
        db = os.path.join(cwd, "db")
        for args in (["-x"], ["--setup-db"], ["-C"], ["-C", ""], ["--show-config", "x"]):
            with self.subTest(args):
                proc = self.quorbix(*args, cwd=db, keys=b"X\r")
                self.assertEqual((1, b""), (proc.returncode, proc.stdout))
                self.assertIn(b"quorbix --help", proc.stderr)
        # After "--" every word is a name, even the program's own --help: the name search for
        # it sorts before the first file code, so the menu follows.
        for args in (["--", "--help"], ["--", "-h"], ["--", "--version"], ["--", "--"],
                     ["--", "-x"]):
            with self.subTest(args):
                run = self.quorbix(*args, cwd=db, keys=b"X\r")
                self.assertEqual(0, run.returncode, run.stderr)
                self.assertIn(" selection:", headless.parse(run.stdout.decode())[0].text())
        found = self.quorbix("--", "VARLOW", "TAVIN", cwd=db, keys=b"")
        self.assertIn("VARLOW  TAVIN", headless.parse(found.stdout.decode())[0].text())

    def test_minus_c_runs_the_program_of_another_directory(self):
        cwd = self.work_dir()
        self.assertEqual(0, self.quorbix("--setup", "db", cwd=cwd).returncode)
        elsewhere = self.work_dir()
        db = os.path.join(cwd, "db")
        found = self.quorbix("-C", db, "VARLOW", "TAVIN", cwd=elsewhere, keys=b"")
        self.assertEqual(0, found.returncode, found.stderr)
        self.assertIn("VARLOW  TAVIN", headless.parse(found.stdout.decode())[0].text())
        # "R" there renames the program of that directory; a relative -C, twice, is taken
        # from each directory in turn.
        renamed = self.quorbix("-C", cwd, "-C", "db", cwd=elsewhere, keys=b"R\rY\rarchive\rN\r1\r")
        self.assertEqual(0, renamed.returncode, renamed.stderr)
        self.assertIn("archive.EXE", os.listdir(db))
        self.assertEqual([], os.listdir(elsewhere))
        shown = self.quorbix("-C", db, "--show-config", cwd=elsewhere)
        self.assertIn(b"cover name: archive\n", shown.stdout)
        missing = self.quorbix("-C", os.path.join(cwd, "none"), cwd=elsewhere)
        self.assertEqual(1, missing.returncode)
        self.assertIn(b"cannot enter the directory", missing.stderr)

    def test_show_config_prints_the_stored_settings_decoded(self):
        cwd = self.work_dir()
        self.assertEqual(0, self.quorbix("--setup", "db", cwd=cwd).returncode)
        db = os.path.join(cwd, "db")
        for keys, name, settings in (
                (None, "Quorbix.EXE", ("Quorbix", "no", "hard disk", "B")),
                (b"R\rY\rarchive\rY\r3\rc\r", "archive.EXE",
                 ("archive", "yes", "3.5 inch 720K floppy (prompts for 2 data disks)", "C")),
                (b"R\rN\rN\r2\r\r", "archive.EXE",
                 ("archive", "no", "5.25 inch 360K floppy (prompts for 5 data disks)", "C"))):
            with self.subTest(settings):
                if keys is not None:
                    self.assertEqual(0, self.quorbix(cwd=db, keys=keys).returncode)
                proc = self.quorbix("--show-config", cwd=db)
                self.assertEqual(0, proc.returncode, proc.stderr)
                self.assertEqual(
                    "program file: %s\ncover name: %s\nreverse video: %s\ndisk type: %s\n"
                    "floppy drive: %s\n" % ((os.path.join(os.path.realpath(db), name),) + settings),
                    proc.stdout.decode())
        empty = self.work_dir()
        proc = self.quorbix("--show-config", cwd=empty)
        self.assertEqual((1, b""), (proc.returncode, proc.stdout))
        self.assertIn(b"no database in", proc.stderr)

    def test_upgrade_puts_the_installed_program_in_keeping_settings_and_name(self):
        cwd = self.work_dir()
        self.assertEqual(0, self.quorbix("--setup", "db", cwd=cwd).returncode)
        db = os.path.join(cwd, "db")
        self.assertEqual(0, self.quorbix(cwd=db, keys=b"R\rY\rarchive\rY\r3\rd\r").returncode)
        # An older program there: the build's own (not stripped), carrying that record.
        old = os.path.join(db, "archive.EXE")
        with open(old, "rb") as f:
            image = f.read()
        record = image[image.index(b"ZX" b"ZX"):][:15]
        with open(EXE, "rb") as f:
            older = f.read()
        at = older.index(b"ZX" b"ZX")
        with open(old, "wb") as f:
            f.write(older[:at] + record + older[at + 15:])
        os.chmod(old, 0o750)
        installed = os.path.join(self.root, "usr/lib/quorbix/Quorbix.EXE")
        with open(installed, "rb") as f:
            new = f.read()
        at = new.index(b"ZX" b"ZX")
        expected = new[:at] + record + new[at + 15:]
        for attempt, says in ((1, b"is now the installed program"), (2, b"already is")):
            with self.subTest(attempt):
                proc = self.quorbix("--upgrade", "db", cwd=cwd)
                self.assertEqual(0, proc.returncode, proc.stderr)
                self.assertIn(says, proc.stdout)
                with open(old, "rb") as f:
                    self.assertTrue(f.read() == expected, "the installed program, the record kept")
                self.assertEqual(0o750, stat.S_IMODE(os.stat(old).st_mode))
                self.assertEqual(sorted(["archive.EXE", "HELP.DOC", "disks"]),
                                 sorted(n for n in os.listdir(db) if len(n) != 3))
        title = headless.parse(self.quorbix(cwd=db, keys=b"X\r").stdout.decode())[0]
        self.assertIn(" archive ", title.rows[3])
        self.assertIn("PC2", title.rows[5])

    @unittest.skipIf(sanitized_build(), "a sanitizer reserves more address space than the limit")
    def test_a_padded_program_file_is_read_only_where_its_record_lies(self):
        # Program files padded to 1 GB and 3 GB (sparse: they take no room) are found, shown
        # and upgraded under `ulimit -v 2000000`, and the shown one costs no more memory than
        # the program as built: only its section table and record window are read.
        limit = 2000000 * 1024

        def limited():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        def run(args, cwd):
            proc = subprocess.Popen([self.command] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    preexec_fn=limited, env=dict(os.environ, LANG="C.UTF-8"))
            out, err = proc.communicate(timeout=120)
            return proc.returncode, out, err, resource.getrusage(resource.RUSAGE_CHILDREN)

        cwd = self.work_dir()
        self.assertEqual(0, self.quorbix("--setup", "db", cwd=cwd).returncode)
        db = os.path.join(cwd, "db")
        self.assertEqual(0, self.quorbix(cwd=db, keys=b"R\rY\rX\rY\r3\rd\r").returncode)
        program = os.path.join(db, "X.EXE")
        size = os.path.getsize(program)
        _, plain, _, _ = run(["--show-config"], db)
        for padded in (1 << 30, 3 << 30):
            with self.subTest(padded):
                os.truncate(program, padded)
                status, out, err, _ = run(["--show-config"], db)
                self.assertEqual((0, b""), (status, err))
                self.assertEqual(plain, out)
                self.assertIn(b"cover name: X\n", out)
                self.assertIn(b"floppy drive: D\n", out)
                status, out, err, _ = run(["--upgrade", "db"], cwd)
                self.assertEqual(0, status, err)
                self.assertIn(b"is now the installed program", out)
                self.assertEqual(["X.EXE"], [n for n in os.listdir(db) if n.endswith(".EXE")])
                self.assertLess(os.path.getsize(program), padded)
                os.truncate(program, size)
        # The largest child's peak: the launcher's own commands and the settings reader alike
        # stay far below a padded file's size.
        os.truncate(program, 1 << 30)
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        status, _, err, usage = run(["--show-config"], db)
        self.assertEqual(0, status, err)
        self.assertLess(max(usage.ru_maxrss, before), 200 * 1024, "peak in kilobytes")

    def test_upgrade_refuses_what_is_not_a_database_and_changes_nothing(self):
        cwd = self.work_dir()
        os.makedirs(os.path.join(cwd, "empty"))
        os.makedirs(os.path.join(cwd, "notes"))
        with open(os.path.join(cwd, "notes", "NOTES.EXE"), "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(os.path.join(cwd, "notes", "NOTES.EXE"), 0o755)
        os.makedirs(os.path.join(cwd, "bare"))  # a program alone, no database beside it
        shutil.copy(EXE, os.path.join(cwd, "bare", "Quorbix.EXE"))
        with open(os.path.join(cwd, "file"), "w") as f:
            f.write("x")
        before = {d: sorted(os.listdir(os.path.join(cwd, d))) for d in ("empty", "notes", "bare")}
        for args in (["--upgrade", "empty"], ["--upgrade", "notes"], ["--upgrade", "bare"],
                     ["--upgrade", "file"], ["--upgrade", "missing"], ["--upgrade"],
                     ["--upgrade", "a", "b"], ["--upgrade", "--"]):
            with self.subTest(args):
                proc = self.quorbix(*args, cwd=cwd)
                self.assertEqual((1, b""), (proc.returncode, proc.stdout))
                self.assertNotEqual(b"", proc.stderr)
        self.assertEqual(before, {d: sorted(os.listdir(os.path.join(cwd, d))) for d in before})
        with open(os.path.join(cwd, "bare", "Quorbix.EXE"), "rb") as a, open(EXE, "rb") as b:
            self.assertTrue(a.read() == b.read())

    def test_setup_checks_everything_before_it_copies_anything(self):
        cwd = self.work_dir()
        for args in (["--setup", "--setup"], ["--setup", "--"], ["--setup", "-db"],
                     ["--setup", "--", "a", "b"]):
            with self.subTest(args):
                proc = self.quorbix(*args, cwd=cwd)
                self.assertEqual((1, b""), (proc.returncode, proc.stdout))
                self.assertIn(b"usage: quorbix --setup DIR", proc.stderr)
                self.assertEqual([], os.listdir(cwd))
        with open(os.path.join(cwd, "file"), "w") as f:
            f.write("x")
        proc = self.quorbix("--setup", "file/db", cwd=cwd)
        self.assertEqual(1, proc.returncode)
        self.assertIn(b"is not a directory; nothing copied", proc.stderr)
        # After "--" the name is a directory, whatever it begins with; the retry works.
        proc = self.quorbix("--setup", "--", "--setup", cwd=cwd)
        self.assertEqual(0, proc.returncode, proc.stderr)
        self.assertIn(b"cd ./--setup && quorbix", proc.stdout)
        self.assertIn("Quorbix.EXE", os.listdir(os.path.join(cwd, "--setup")))
        self.assertEqual(sorted(DISKS), sorted(os.listdir(os.path.join(cwd, "--setup", "disks"))))

    def test_setup_that_fails_halfway_takes_its_copies_back(self):
        # A disk that holds the data files but not the program as well: nothing stays, and the
        # directories it made are gone again.
        cwd = self.work_dir()
        disk = headless.small_disk(self, os.path.join(cwd, "disk"), "2m")
        with open(os.path.join(disk, "mine"), "w") as f:
            f.write("mine")
        proc = self.quorbix("--setup", os.path.join(disk, "new", "db"), cwd=cwd)
        self.assertEqual((1, b""), (proc.returncode, proc.stdout))
        self.assertIn(b"nothing copied", proc.stderr)
        self.assertEqual(["mine"], os.listdir(disk))
        os.mkdir(os.path.join(disk, "db"))
        proc = self.quorbix("--setup", os.path.join(disk, "db"), cwd=cwd)
        self.assertEqual(1, proc.returncode)
        self.assertEqual([], os.listdir(os.path.join(disk, "db")), "a directory it found stays")

    def test_no_database_here_says_how_to_make_one(self):
        cwd = self.work_dir()
        with open(os.path.join(cwd, "NOTES.EXE"), "w") as f:  # an .EXE that is no program of ours
            f.write("#!/bin/sh\necho run\n")
        os.chmod(os.path.join(cwd, "NOTES.EXE"), 0o755)
        for args in ([], ["VARLOW"]):
            proc = self.quorbix(*args, cwd=cwd)
            self.assertEqual(1, proc.returncode)
            self.assertEqual(b"", proc.stdout)
            err = proc.stderr.decode()
            self.assertIn("no database in " + os.path.realpath(cwd), err)
            self.assertIn("quorbix --setup DIR", err)
        self.assertEqual(["NOTES.EXE"], os.listdir(cwd))

    def test_setup_makes_a_database_directory_the_program_runs_in(self):
        cwd = self.work_dir()
        proc = self.quorbix("--setup", "mine/db", cwd=cwd)
        self.assertEqual(0, proc.returncode, proc.stderr)
        db = os.path.join(cwd, "mine/db")
        self.assertIn(b"cd mine/db && quorbix", proc.stdout)
        self.assertEqual(
            sorted(["Quorbix.EXE", "HELP.DOC", "disks"] + data_files(headless.db_dir())),
            sorted(os.listdir(db)))
        program = os.path.join(db, "Quorbix.EXE")
        self.assertEqual(os.getuid(), os.stat(program).st_uid)
        self.assertTrue(os.access(program, os.W_OK | os.X_OK))

        menu = self.quorbix(cwd=db, keys=b"X\r")
        self.assertEqual(0, menu.returncode, menu.stderr)
        self.assertEqual(headless.golden("menu.txt"), headless.parse(menu.stdout.decode())[0].text())
        found = self.quorbix("VARLOW", "TAVIN", cwd=db, keys=b"")
        self.assertIn("VARLOW  TAVIN", headless.parse(found.stdout.decode())[0].text())

        # "R" renames the program and writes its settings into it; quorbix finds it by them.
        renamed = self.quorbix(cwd=db, keys=b"R\rY\rarchive\rY\r1\rX\r")
        self.assertEqual(0, renamed.returncode, renamed.stderr)
        self.assertEqual(sorted(["archive.EXE", "HELP.DOC", "disks"]),
                         sorted(n for n in os.listdir(db) if len(n) != 3))
        title = headless.parse(self.quorbix(cwd=db, keys=b"X\r").stdout.decode())[0]
        self.assertIn(" archive ", title.rows[3])
        self.assertEqual("R" * 27, title.attrs[11][0:27], "reverse video kept")
        found = self.quorbix("BESKIN", cwd=db, keys=b"")
        self.assertIn("BESKIN", headless.parse(found.stdout.decode())[0].text())

    def test_setup_names_the_directory_as_the_shell_reads_it(self):
        for directory, start in (("Bob's db/new one", "cd 'Bob'\\''s db/new one' && quorbix"),
                                 ("-db", "cd ./-db && quorbix")):
            with self.subTest(directory):
                cwd = self.work_dir()
                proc = self.quorbix("--setup", "--", directory, cwd=cwd)
                self.assertEqual(0, proc.returncode, proc.stderr)
                self.assertEqual(start, proc.stdout.decode().splitlines()[1].strip())
                # The line as given, with pwd for the command, takes the shell into the directory.
                went = subprocess.run(["sh", "-c", start[:-len("quorbix")] + "pwd"], cwd=cwd,
                                      capture_output=True, text=True, check=True)
                self.assertEqual(os.path.realpath(os.path.join(cwd, directory)),
                                 os.path.realpath(went.stdout.strip()))

    def test_setup_copies_nothing_over_a_database(self):
        cwd = self.work_dir()
        self.assertEqual(0, self.quorbix("--setup", "db", cwd=cwd).returncode)
        with open(os.path.join(cwd, "db", "AAA"), "ab") as f:
            f.write(b"mine")
        before = {n: os.stat(os.path.join(cwd, "db", n)).st_mtime_ns
                  for n in os.listdir(os.path.join(cwd, "db"))}
        os.makedirs(os.path.join(cwd, "other"))
        with open(os.path.join(cwd, "other", "ZEH"), "wb") as f:
            f.write(b"mine")
        os.makedirs(os.path.join(cwd, "floppies", "disks"))
        for target, holds in (("db", "Quorbix.EXE"), ("other", "ZEH"), ("floppies", "disks")):
            with self.subTest(target):
                proc = self.quorbix("--setup", target, cwd=cwd)
                self.assertEqual(1, proc.returncode)
                self.assertIn("already holds %s; nothing copied" % holds, proc.stderr.decode())
        self.assertEqual(["ZEH"], os.listdir(os.path.join(cwd, "other")))
        self.assertEqual(["disks"], os.listdir(os.path.join(cwd, "floppies")))
        self.assertEqual(before, {n: os.stat(os.path.join(cwd, "db", n)).st_mtime_ns
                                  for n in os.listdir(os.path.join(cwd, "db"))})
        for args in (["--setup"], ["--setup", ""], ["--setup", "a", "b"]):
            self.assertEqual(1, self.quorbix(*args, cwd=cwd).returncode, args)

    def assert_manual_page(self, name, headings, words) -> str:
        """The installed page renders without warnings in 80 columns, names the version, has
        the headings and holds the words (blanks between them as in the text); its text."""
        proc = render_manual_page(os.path.join(self.root, "usr/share/man/man1", name))
        self.assertEqual(0, proc.returncode, proc.stderr)
        self.assertEqual(b"", proc.stderr)
        text = proc.stdout.decode()
        self.assertIn("Quorbix %s" % project_version(), text)
        for heading in headings:
            self.assertRegex(text, "(?m)^%s$" % heading)
        for w in words:
            self.assertIn(w, " ".join(text.split()))
        self.assertTrue(all(len(line) <= 80 for line in text.splitlines()))
        return text

    def test_the_manual_page_renders_without_warnings(self):
        self.assert_manual_page(
            "quorbix.1.gz",
            ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "MENU", "OUTPUT FILES", "PRINTING",
             "FLOPPY DATA DISKS", "RECONFIGURATION", "HEADLESS MODE", "ENVIRONMENT",
             "EXIT STATUS", "FILES"),
            ("--setup", "iconv -f CP437", "drives/X", "LPDEST", "NO_COLOR", "TERM",
             "cups-client", "128+n"))

    def test_the_database_tools_manual_page_renders_without_warnings(self):
        text = self.assert_manual_page(
            "quorbix-db.1.gz",
            ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "THE TABLE OF PEOPLE",
             "OUTPUT", "JSON ANSWERS", "GEDCOM", "EXIT STATUS", "ENVIRONMENT", "FILES",
             "EXAMPLES", "SEE ALSO"),
            ("--force", "--with-program", "--program FILE", "--help-doc FILE", "--gedcom",
             "--chart FILE.svg",
             "--disks 360|720", "--cp437", "surname,next,least,countries,sources", "RFC 4180",
             "code page 437", "CR LF"))
        for command in ("build", "check", "export", "disks", "stats", "find", "country",
                        "source"):
            self.assertRegex(text, "(?m)^       %s [A-Z]" % command, "described under COMMANDS")

    def test_the_manual_pages_name_the_installed_files_and_each_other(self):
        for page, other in (("quorbix.1.gz", "quorbix-db(1)"), ("quorbix-db.1.gz", "quorbix(1)")):
            with self.subTest(page):
                text = render_manual_page(
                    os.path.join(self.root, "usr/share/man/man1", page)).stdout.decode()
                files = text[text.index("\nFILES\n"):]
                for path in ("/usr/lib/quorbix/Quorbix.EXE", "/usr/share/quorbix/HELP.DOC",
                             "/usr/share/quorbix/demo/"):
                    self.assertRegex(files, "(?m)^       %s$" % re.escape(path))
                see_also = text[text.index("\nSEE ALSO\n"):]
                self.assertIn(other, see_also)

    def test_another_prefix_in_the_manual_pages_and_for_setup(self):
        root = self.work_dir()
        install_into(root, "/opt/qx")
        for page in ("quorbix.1.gz", "quorbix-db.1.gz"):
            with self.subTest(page):
                text = render_manual_page(
                    os.path.join(root, "opt/qx/share/man/man1", page)).stdout.decode()
                self.assertIn("\n       /opt/qx/lib/quorbix/Quorbix.EXE\n", text)
                self.assertIn("\n       /opt/qx/share/quorbix/HELP.DOC\n", text)
                self.assertNotIn("/usr/", text)
        cwd = self.work_dir()
        proc = subprocess.run([os.path.join(root, "opt/qx/bin/quorbix"), "--setup", "db"],
                              cwd=cwd, capture_output=True, timeout=60)
        self.assertEqual(0, proc.returncode, proc.stderr)
        self.assertEqual(sorted(DISKS), sorted(os.listdir(os.path.join(cwd, "db", "disks"))))

    def test_setup_lays_out_the_floppy_data_disks_as_hard_links(self):
        cwd = self.work_dir()
        self.assertEqual(0, self.quorbix("--setup", "db", cwd=cwd).returncode)
        db = os.path.join(cwd, "db")
        made = os.path.join(db, "disks")
        self.assertEqual(DISKS, sorted(os.listdir(made)))
        for disk in DISKS:
            with self.subTest(disk):
                files = data_files(os.path.join(made, disk))
                self.assertEqual(data_files(os.path.join(headless.db_dir(), "disks", disk)), files)
                for code in files:
                    self.assertTrue(os.path.samefile(os.path.join(db, code),
                                                     os.path.join(made, disk, code)), code)

    def test_the_demo_runs_in_every_floppy_configuration_after_setup(self):
        # Reconfigured to 360K or 720K disks in drive B, with drives/B a link to the disk the
        # surname's file is on, as the manual page shows; the program asks for it, then finds
        # the name.
        for disk_type, disk, code, prompt in (("2", "360k-3", "KOO", "insert disk 3 in B: drive"),
                                              ("3", "720k-1", "BES", "insert disk 1 in B: drive")):
            with self.subTest(disk):
                cwd = self.work_dir()
                self.assertEqual(0, self.quorbix("--setup", "db", cwd=cwd).returncode)
                db = os.path.join(cwd, "db")
                self.assertEqual(0, self.quorbix(cwd=db, keys=b"R\rN\rN\r%s\rb\r" %
                                                 disk_type.encode()).returncode)
                os.mkdir(os.path.join(db, "drives"))
                os.symlink(os.path.join("..", "disks", disk), os.path.join(db, "drives", "B"))
                with open(os.path.join(db, code), "rb") as f:
                    surname, next_name = f.readline().split(b",")[0:2]
                run = self.quorbix(cwd=db, keys=b"N\r%s\r%s\r\r\r \r" % (surname, next_name))
                self.assertEqual(0, run.returncode, run.stderr)
                screens = headless.parse(run.stdout.decode())
                self.assertTrue(any(prompt in s.text() for s in screens), "asks for the disk")
                done = next(s for s in screens if s.rows[24].rstrip() == " search completed")
                self.assertTrue(any(r.startswith("%s  %s" % (surname.decode(), next_name.decode()))
                                    for r in done.rows), done.text())
                self.assertFalse(any("not found" in r for r in done.rows), done.text())


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class BuildCommandTest(unittest.TestCase):
    """The build's own quorbix, which `make run` starts in build/db."""

    def test_runs_the_program_whatever_its_name_the_newest_of_several(self):
        with headless.temp_dir() as db:
            shutil.copy(EXE, os.path.join(db, "renamed.EXE"))
            command = os.path.join(BUILD, "quorbix")
            proc = subprocess.run([command, "--version"], cwd=db, capture_output=True, timeout=30)
            self.assertEqual(b"Quorbix %s\n" % project_version().encode(), proc.stdout)
            older = os.path.join(db, "older.EXE")
            shutil.copy(EXE, older)
            with open(older, "r+b") as f:  # the same program, its record naming another cover name
                image = f.read()
                f.seek(image.index(b"ZXZXh BQuorbix "))
                f.write(b"ZXZXh Bolder   ")
            os.utime(older, (1, 1))
            proc = subprocess.run([command], cwd=db, input=b"X\r", capture_output=True, timeout=30)
            self.assertEqual(0, proc.returncode, proc.stderr)
            self.assertIn(" Quorbix ", headless.parse(proc.stdout.decode())[0].rows[3])


class MaintainerTest(unittest.TestCase):
    """The package's maintainer when the build is not told one: from the environment, as
    Debian's own tools take it."""

    def default_maintainer(self, **env) -> str:
        with headless.temp_dir() as tmp:
            script = os.path.join(tmp, "maintainer.cmake")
            with open(script, "w") as f:
                f.write('include("%s")\nquorbix_default_maintainer(m)\nmessage(NOTICE "${m}")\n'
                        % os.path.join(SOURCE_DIR, "packaging", "maintainer.cmake"))
            clean = {k: v for k, v in os.environ.items()
                     if k not in ("DEBFULLNAME", "DEBEMAIL", "NAME", "EMAIL")}
            proc = subprocess.run(["cmake", "-P", script], capture_output=True, text=True,
                                  env=dict(clean, **env), check=True)
            return proc.stderr.strip()

    def test_maintainer_from_the_environment(self):
        fallback = "Quorbix developers <maintainers@quorbix.invalid>"
        for env, maintainer in (
                ({"DEBFULLNAME": "Ada Lovell", "DEBEMAIL": "ada@example.org"},
                 "Ada Lovell <ada@example.org>"),
                ({"DEBEMAIL": "Ada Lovell <ada@example.org>"}, "Ada Lovell <ada@example.org>"),
                ({"DEBFULLNAME": "A. Lovell", "DEBEMAIL": "Ada Lovell <ada@example.org>"},
                 "A. Lovell <ada@example.org>"),
                ({"NAME": "Bo Strand", "EMAIL": "bo@example.net"}, "Bo Strand <bo@example.net>"),
                ({"DEBFULLNAME": "Ada Lovell", "DEBEMAIL": "ada@example.org",
                  "NAME": "Bo Strand", "EMAIL": "bo@example.net"}, "Ada Lovell <ada@example.org>"),
                ({"DEBEMAIL": "ada@example.org"}, fallback),
                ({"DEBFULLNAME": "Ada Lovell"}, fallback),
                ({}, fallback)):
            with self.subTest(env):
                self.assertEqual(maintainer, self.default_maintainer(**env))


def cache_value(name: str) -> str:
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"(?m)^%s:[A-Z]+=(.*)$" % name, f.read()).group(1)


def debian_version() -> str:
    """The package's version: the program's, then the package's own revision."""
    return "%s-%s" % (project_version(), cache_value("QUORBIX_DEBIAN_REVISION"))


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
@unittest.skipUnless(shutil.which("dpkg-deb"), "dpkg-deb is not installed")
class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = headless.temp_dir()
        cls.out = cls.tmp.name
        cls.cpack = subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                                    "-B", cls.out], capture_output=True, text=True)
        cls.arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                  text=True, check=True).stdout.strip()
        cls.deb = os.path.join(cls.out, "quorbix_%s_%s.deb" % (debian_version(), cls.arch))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.assertEqual(0, self.cpack.returncode, self.cpack.stdout + self.cpack.stderr)
        self.assertTrue(os.path.exists(self.deb), os.listdir(self.out))

    def control(self) -> str:
        return subprocess.run(["dpkg-deb", "-I", self.deb], capture_output=True, text=True,
                              check=True).stdout

    def packed_file(self, path: str) -> bytes:
        tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True,
                             check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(tar)) as archive:
            return archive.extractfile("./" + path).read()

    def test_the_debian_package(self):
        deb, arch, out = self.deb, self.arch, self.out
        fields = dict(re.findall(r"(?m)^ ([A-Z][A-Za-z-]*): (.*)$", self.control()))
        self.assertEqual("quorbix", fields["Package"])
        self.assertEqual(debian_version(), fields["Version"])
        self.assertTrue(fields["Version"].startswith(project_version() + "-"))
        self.assertEqual(arch, fields["Architecture"])
        self.assertRegex(fields["Depends"], r"libncursesw?6")
        self.assertIn("libc6", fields["Depends"])
        self.assertEqual("cups-client", fields["Suggests"])

        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                                 check=True).stdout
        files = sorted(line.split()[-1][2:] for line in listing.splitlines()
                       if not line.startswith("d"))
        self.assertEqual(INSTALLED, [f for f in files if "/demo/" not in f])
        self.assertEqual(155, len([f for f in files if "/demo/" in f]))

        root = os.path.join(out, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        program = os.path.join(root, "usr/lib/quorbix/Quorbix.EXE")
        self.assertNotIn(".symtab", elf_sections(program))
        version = subprocess.run([os.path.join(root, "usr/bin/quorbix"), "--version"],
                                 capture_output=True, stdin=subprocess.DEVNULL, timeout=30)
        self.assertEqual(b"Quorbix %s\n" % project_version().encode(), version.stdout)

    def test_the_control_fields_a_debian_user_reads(self):
        fields = dict(re.findall(r"(?m)^ ([A-Z][A-Za-z-]*): (.*)$", self.control()))
        self.assertEqual("utils", fields["Section"])
        self.assertEqual("optional", fields["Priority"])
        self.assertEqual(cache_value("QUORBIX_MAINTAINER"), fields["Maintainer"])
        self.assertRegex(fields["Maintainer"], r"^[^<>@]*[^ <>@] <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$")
        self.assertNotIn("localhost", fields["Maintainer"])
        # The synopsis, then a long description of whole lines and paragraphs.
        description = self.control().split(" Description: ", 1)[1].split("\n")
        self.assertRegex(description[0], r"^[a-z].{10,78}[^.]$")
        body = []
        for line in description[1:]:
            if not line.startswith("  "):
                break
            body.append(line[2:])
        self.assertGreaterEqual(len(body), 8)
        self.assertIn(".", body, "paragraphs")
        self.assertTrue(all(len(line) <= 79 for line in body), body)
        for words in ("quorbix --setup DIR", "quorbix-db", "demo database"):
            self.assertIn(words, " ".join(body))

    def test_copyright_and_changelog_as_debian_keeps_them(self):
        copyright_text = self.packed_file("usr/share/doc/quorbix/copyright").decode()
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        paragraphs = [dict(re.findall(r"(?m)^([A-Z][A-Za-z-]*): (.*)$", p))
                      for p in copyright_text.strip().split("\n\n")]
        self.assertEqual("Quorbix", paragraphs[0]["Upstream-Name"])
        self.assertEqual("*", paragraphs[1]["Files"])
        self.assertRegex(paragraphs[1]["Copyright"], r"^20[0-9]{2} The Quorbix developers$")
        self.assertIn("License", paragraphs[1])

        packed = self.packed_file("usr/share/doc/quorbix/changelog.Debian.gz")
        self.assertEqual(b"\x1f\x8b", packed[0:2])
        self.assertEqual(b"\0\0\0\0", packed[4:8], "no time stamp in the gzip header")
        changelog = gzip.decompress(packed).decode()
        self.assertEqual("quorbix (%s) unstable; urgency=medium" % debian_version(),
                         changelog.splitlines()[0])
        self.assertRegex(changelog, r"(?m)^ -- %s  [A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} "
                                    r"[0-9]{4} [0-9:]{8} \+0000$"
                         % re.escape(cache_value("QUORBIX_MAINTAINER")))

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_no_errors_or_warnings(self):
        # lintian leaves its ELF cache files in TMPDIR: a directory of the test's own.
        with headless.temp_dir() as tmp:
            proc = subprocess.run(["lintian", "--display-level", ">=warning", self.deb],
                                  capture_output=True, text=True, timeout=300,
                                  env=dict(os.environ, TMPDIR=tmp))
        tags = [line for line in proc.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual([], tags, proc.stdout + proc.stderr)
        self.assertEqual(0, proc.returncode, proc.stdout + proc.stderr)


if __name__ == "__main__":
    unittest.main()
