"""The installed program: cmake --install into a DESTDIR, the Debian package, the manual page,
and the quorbix command (no database here, --setup, running the program of a database
directory whatever its cover name, --help and --version anywhere)."""
import os
import re
import shutil
import stat
import struct
import subprocess
import unittest

import headless
from command_line_test import project_version

BUILD = headless.build_dir()
EXE = os.path.join(headless.db_dir(), "Quorbix.EXE")
PREFIX = "/usr"
SHARE = "usr/share/quorbix"
# Everything installed but the demo database's 155 data files.
INSTALLED = ["usr/bin/quorbix", "usr/bin/quorbix-db", "usr/lib/quorbix/Quorbix.EXE",
             "usr/share/man/man1/quorbix.1.gz", "usr/share/quorbix/HELP.DOC"]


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


def install_into(destdir: str):
    env = dict(os.environ, DESTDIR=destdir)
    subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], env=env, check=True,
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
        for path in ("usr/bin/quorbix", "usr/bin/quorbix-db", "usr/lib/quorbix/Quorbix.EXE"):
            self.assertTrue(os.stat(os.path.join(self.root, path)).st_mode & stat.S_IXOTH, path)

    def test_the_installed_programs_are_stripped_the_program_keeps_its_settings_record(self):
        for built, path in (("Quorbix.EXE", "usr/lib/quorbix/Quorbix.EXE"),
                            ("quorbix-db", "usr/bin/quorbix-db")):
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
        self.assertEqual(sorted(["Quorbix.EXE", "HELP.DOC"] + data_files(headless.db_dir())),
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
        self.assertEqual(sorted(["archive.EXE", "HELP.DOC"]), sorted(n for n in os.listdir(db)
                                                                   if len(n) != 3))
        title = headless.parse(self.quorbix(cwd=db, keys=b"X\r").stdout.decode())[0]
        self.assertIn(" archive ", title.rows[3])
        self.assertEqual("R" * 27, title.attrs[11][0:27], "reverse video kept")
        found = self.quorbix("BESKIN", cwd=db, keys=b"")
        self.assertIn("BESKIN", headless.parse(found.stdout.decode())[0].text())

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
        for target, holds in (("db", "Quorbix.EXE"), ("other", "ZEH")):
            with self.subTest(target):
                proc = self.quorbix("--setup", target, cwd=cwd)
                self.assertEqual(1, proc.returncode)
                self.assertIn("already holds %s; nothing copied" % holds, proc.stderr.decode())
        self.assertEqual(["ZEH"], os.listdir(os.path.join(cwd, "other")))
        self.assertEqual(before, {n: os.stat(os.path.join(cwd, "db", n)).st_mtime_ns
                                  for n in os.listdir(os.path.join(cwd, "db"))})
        for args in (["--setup"], ["--setup", ""], ["--setup", "a", "b"]):
            self.assertEqual(1, self.quorbix(*args, cwd=cwd).returncode, args)

    def test_the_manual_page_renders_without_warnings(self):
        page = os.path.join(self.root, "usr/share/man/man1/quorbix.1.gz")
        proc = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, timeout=60,
                              env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", MANPAGER="cat",
                                       PAGER="cat"))
        self.assertEqual(0, proc.returncode, proc.stderr)
        self.assertEqual(b"", proc.stderr)
        text = proc.stdout.decode()
        self.assertIn("Quorbix %s" % project_version(), text)
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "MENU", "OUTPUT FILES",
                        "PRINTING", "FLOPPY DATA DISKS", "RECONFIGURATION", "HEADLESS MODE",
                        "ENVIRONMENT", "EXIT STATUS", "FILES"):
            self.assertRegex(text, "(?m)^%s$" % heading)
        for words in ("--setup", "iconv -f CP437", "drives/X", "LPDEST", "NO_COLOR", "TERM",
                      "cups-client", "128+n"):
            self.assertIn(words, text)
        self.assertTrue(all(len(line) <= 80 for line in text.splitlines()))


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


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
@unittest.skipUnless(shutil.which("dpkg-deb"), "dpkg-deb is not installed")
class PackageTest(unittest.TestCase):
    def test_the_debian_package(self):
        with headless.temp_dir() as out:
            proc = subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                                   "-B", out], capture_output=True, text=True)
            self.assertEqual(0, proc.returncode, proc.stdout + proc.stderr)
            arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                  text=True, check=True).stdout.strip()
            deb = os.path.join(out, "quorbix_%s_%s.deb" % (project_version(), arch))
            self.assertTrue(os.path.exists(deb), os.listdir(out))

            info = subprocess.run(["dpkg-deb", "-I", deb], capture_output=True, text=True,
                                  check=True).stdout
            fields = dict(re.findall(r"(?m)^ ([A-Z][A-Za-z-]*): (.*)$", info))
            self.assertEqual("quorbix", fields["Package"])
            self.assertEqual(project_version(), fields["Version"])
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


if __name__ == "__main__":
    unittest.main()
