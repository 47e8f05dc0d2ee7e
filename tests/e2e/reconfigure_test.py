"""Reconfiguration on copies of the built program, headless: the answers written back into the
executable and seen at the next start, the rename to the cover name, the missing executable,
and the cases that must leave the executable exactly as it was."""
import os
import shutil
import stat
import struct
import subprocess
import unittest

import headless
import interactive

MARKER = b"ZX" + b"ZX"
NOT_FOUND = "Quorbix.EXE not found; configuration change not recorded"
NOBODY = 65534


def built_exe():
    return os.path.join(headless.build_dir(), "Quorbix.EXE")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def appcfg_header(image):
    """The file position of the .appcfg section header's sh_offset field and its value."""
    shoff, = struct.unpack_from("<Q", image, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", image, 0x3A)
    names_off, = struct.unpack_from("<Q", image, shoff + shstrndx * shentsize + 0x18)
    for i in range(shnum):
        at = shoff + i * shentsize
        name, = struct.unpack_from("<I", image, at)
        end = image.index(b"\0", names_off + name)
        if image[names_off + name:end] == b".appcfg":
            offset, = struct.unpack_from("<Q", image, at + 0x18)
            return at + 0x18, offset
    raise AssertionError("no .appcfg section")


def as_user():
    """The command that runs a program as an ordinary user: root may write anywhere, whatever
    the modes."""
    if os.geteuid() == 0:
        return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
    return []


def run_as_user(keys, exe, cwd):
    """Runs the program as an ordinary user."""
    prefix = as_user()
    env = dict(os.environ, QUORBIX_HEADLESS_ATTRS="1", LANG="C.UTF-8")
    proc = subprocess.run(prefix + [exe], input=keys, capture_output=True, cwd=cwd, env=env,
                          timeout=60)
    return headless.Run(headless.parse(proc.stdout.decode("utf-8")), proc.returncode,
                        proc.stderr.decode("utf-8", "replace"))


class ReconfigureTest(unittest.TestCase):
    def setUp(self):
        self.tmp = headless.temp_dir()
        self.dir = self.tmp.name
        self.original = read(built_exe())

    def tearDown(self):
        os.chmod(self.dir, 0o755)
        self.tmp.cleanup()

    def copy(self, name="Quorbix.EXE", into=None):
        path = os.path.join(into or self.dir, name)
        shutil.copy2(built_exe(), path)
        return path

    def user_dir(self):
        """A directory for a run as an ordinary user (run_as_user), which that user can reach."""
        if os.geteuid() != 0:
            return self.dir
        return headless.temp_dir_for_user(self, NOBODY, NOBODY)

    def test_the_marker_occurs_once_at_the_start_of_the_window(self):
        _, offset = appcfg_header(self.original)
        self.assertEqual(1, self.original.count(MARKER))
        self.assertEqual(offset, self.original.index(MARKER))

    def test_every_field_changed_then_seen_at_the_next_start(self):
        exe = self.copy()
        mode = os.stat(exe).st_mode
        run = headless.run(b"R\rY\rarchive\rY\r3\rc\r", exe=exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(["archive.EXE"], os.listdir(self.dir), "renamed, no file left behind")
        renamed = os.path.join(self.dir, "archive.EXE")
        self.assertEqual(stat.S_IMODE(mode), stat.S_IMODE(os.stat(renamed).st_mode))
        # Only the 15 record bytes differ (cmp -l lists each differing byte, from 1).
        cmp = subprocess.run(["cmp", "-l", built_exe(), renamed], capture_output=True, text=True)
        differing = [int(line.split()[0]) - 1 for line in cmp.stdout.splitlines()]
        record_at = self.original.index(MARKER)
        self.assertTrue(differing)
        self.assertTrue(all(record_at <= p < record_at + 15 for p in differing), differing)
        self.assertEqual(b"ZXZX2rCarchive ".replace(b"ZXZX", MARKER),
                         read(renamed)[record_at:record_at + 15])
        # The menu after the command already shows the new settings, and so does a new start.
        for screen in (run.screens[-1], headless.run(b"", exe=renamed, cwd=self.dir).screens[0]):
            self.assertEqual("archive ", screen.rows[3][36:44])
            self.assertEqual("  PC2", screen.rows[5][64:69])
            self.assertEqual("." * 8, screen.attrs[3][36:44], "highlight in reverse video")
            self.assertEqual("R" * 27, screen.attrs[11][0:27], "normal colours in reverse video")

    def test_the_program_directory_is_taken_as_the_host_names_it(self):
        # Names the DOS rules would read otherwise: a trailing point, a backslash.
        for name in ("x.", "bs\\q", "a..", "sp ace"):
            with self.subTest(name):
                directory = os.path.join(self.dir, name)
                os.mkdir(directory)
                exe = self.copy(into=directory)
                run = headless.run(b"R\rY\rarchive\rY\r1\r", exe=exe, cwd=directory)
                self.assertEqual(0, run.status, run.stderr)
                self.assertEqual(["archive.EXE"], os.listdir(directory))
                at = self.original.index(MARKER)
                self.assertEqual(MARKER + b"hrBarchive ",
                                 read(os.path.join(directory, "archive.EXE"))[at:at + 15])

    def test_a_file_named_otherwise_than_its_record_takes_the_cover_names_name(self):
        # As an older build left it after a run ended between its rename and its write-back:
        # NEWNAME.EXE holding the record of Quorbix. The next "R" finds the program by itself.
        exe = self.copy("NEWNAME.EXE")
        run = headless.run(b"R\rN\rN\r1\r", exe=exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(["Quorbix.EXE"], os.listdir(self.dir))
        at = self.original.index(MARKER)
        self.assertEqual(MARKER + b"h BQuorbix ",
                         read(os.path.join(self.dir, "Quorbix.EXE"))[at:at + 15])

    def test_cover_name_in_other_capitals_keeps_the_file_name(self):
        exe = self.copy()
        run = headless.run(b"R\rY\rQUORBIX\rN\r\r", exe=exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(["Quorbix.EXE"], os.listdir(self.dir))
        self.assertEqual("QUORBIX ", headless.run(b"", exe=exe, cwd=self.dir).screens[0].rows[3][36:44])

    def test_missing_executable_is_reported_and_nothing_changes(self):
        # The program runs through a name that is gone by the time of "R" (its own file is
        # lost), and no file has the cover name's name: other.EXE, the same file under another
        # name, is none of its business.
        exe = self.copy("other.EXE")
        running = os.path.join(self.dir, "running.EXE")
        for keys in (b"R\rY\rarchive\rN\r1\r\r", b"R\rN\rY\r1\r\r"):  # renamed, kept
            os.link(exe, running)
            session = interactive.Session(exe=running, cwd=self.dir)
            session.wait_for(interactive.has_row(" selection:"))
            os.remove(running)
            session.type(keys)
            status = session.finish()
            self.assertEqual(0, status, session.stderr)
            message = session.screens[-2]
            self.assertIn(NOT_FOUND, [r.rstrip() for r in message.rows], keys)
            self.assertIn(" selection:", session.screens[-1].rows[22], "the main menu follows")
            self.assertEqual(["other.EXE"], os.listdir(self.dir))
            self.assertEqual(self.original, read(exe))

    def test_read_only_directory_is_fatal_and_the_file_unchanged(self):
        directory = self.user_dir()
        exe = self.copy(into=directory)
        os.chown(directory, NOBODY, NOBODY)
        os.chown(exe, NOBODY, NOBODY)
        os.chmod(directory, 0o555)
        self.addCleanup(os.chmod, directory, 0o755)
        real = os.path.realpath(directory)
        # The name kept: the running program's own file cannot be written where it stands. A
        # new name: the directory cannot take it.
        for keys, place in ((b"R\rN\rY\r1\r", "Quorbix.EXE in " + real),
                            (b"R\rY\rarchive\rN\r1\r", "the directory %s cannot be written" % real)):
            with self.subTest(keys):
                run = run_as_user(keys, exe, directory)
                self.assertNotEqual(0, run.status)
                self.assertIn("Permission denied", run.stderr)
                self.assertEqual("Quorbix: Permission denied: %s\n" % place, run.stderr)
                shown = [r.rstrip() for r in run.screens[-1].rows]
                below = shown.index("Permission denied") + 1
                # A long place goes on in the next row.
                self.assertEqual(place, "".join(r.ljust(80) for r in run.screens[-1].rows[below:])
                                 [:len(place)])
                self.assertEqual(["Quorbix.EXE"], os.listdir(directory))
                self.assertEqual(self.original, read(exe))

    def test_read_only_directory_patches_the_record_where_the_file_stands(self):
        # The directory cannot take a new file and the cover name stays: the record goes into
        # the program file itself, one write and nothing else. The kernel refuses to write a
        # running program's own file (above); this one was put in its place meanwhile, as
        # another run's "R" does.
        directory = self.user_dir()
        exe = self.copy(into=directory)
        os.chown(directory, NOBODY, NOBODY)
        os.chown(exe, NOBODY, NOBODY)
        self.addCleanup(os.chmod, directory, 0o755)
        session = interactive.Session(exe=exe, cwd=directory, prefix=as_user())
        session.wait_for(interactive.has_row(" selection:"))
        replacement = self.copy("replacement", into=directory)
        os.chown(replacement, NOBODY, NOBODY)
        os.rename(replacement, exe)
        inode = os.stat(exe).st_ino
        os.chmod(directory, 0o555)
        session.type(b"R\rN\rY\r3\rd\r")
        self.assertEqual(0, session.finish(), session.stderr)
        self.assertEqual("  PC2", session.screens[-1].rows[5][64:69], "the answers in effect")
        self.assertEqual(["Quorbix.EXE"], os.listdir(directory))
        self.assertEqual(inode, os.stat(exe).st_ino, "the same file, written where it stands")
        at = self.original.index(MARKER)
        expected = self.original[:at] + MARKER + b"2rDQuorbix " + self.original[at + 15:]
        self.assertTrue(expected == read(exe), "only the record changed")

    def test_write_protected_executable_is_fatal_and_unchanged(self):
        directory = self.user_dir()
        exe = self.copy(into=directory)
        os.chown(directory, NOBODY, NOBODY)
        os.chown(exe, NOBODY, NOBODY)
        os.chmod(exe, 0o555)
        run = run_as_user(b"R\rN\rY\r1\r", exe, directory)
        self.assertNotEqual(0, run.status)
        self.assertIn("Permission denied", run.stderr)
        self.assertEqual("Quorbix: Permission denied: Quorbix.EXE in %s\n"
                         % os.path.realpath(directory), run.stderr)
        self.assertEqual(self.original, read(exe))
        self.assertEqual(0o555, stat.S_IMODE(os.stat(exe).st_mode))

    def test_full_disk_is_fatal_and_the_file_unchanged(self):
        # A small file system of its own that holds the executable but not a second copy.
        disk = os.path.join(self.dir, "disk")
        os.mkdir(disk)
        size = len(self.original) + (1 << 20)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", disk],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("no tmpfs can be mounted here")
        try:
            exe = os.path.join(disk, "Quorbix.EXE")
            shutil.copy2(built_exe(), exe)
            run = headless.run(b"R\rN\rY\r1\r", exe=exe, cwd=self.dir)
            self.assertNotEqual(0, run.status)
            self.assertIn("Disk full", [r.rstrip() for r in run.screens[-1].rows])
            self.assertEqual(["Quorbix.EXE"], os.listdir(disk), "no partial copy left behind")
            self.assertEqual(self.original, read(exe))
        finally:
            subprocess.run(["umount", disk], capture_output=True)

    def test_marker_outside_the_window_stores_nothing(self):
        # The section table now puts the window 4096 bytes before the record; the program still
        # starts with its record, which then lies outside the window.
        exe = self.copy()
        image = bytearray(self.original)
        field, offset = appcfg_header(image)
        struct.pack_into("<Q", image, field, offset - 4096)
        with open(exe, "wb") as f:
            f.write(image)
        run = headless.run(b"R\rN\rY\r3\r\r", exe=exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual("  PC2", run.screens[-1].rows[5][64:69], "the answers hold for the run")
        self.assertEqual(bytes(image), read(exe), "nothing stored")
        self.assertEqual("XT/AT", headless.run(b"", exe=exe, cwd=self.dir).screens[0].rows[5][64:69])


if __name__ == "__main__":
    unittest.main()
