"""What follows a failure, headless on the demo database: the repaired cases (a missing
HELP.DOC, a missing output directory) and the fatal path (a missing data file on a hard disk,
bad output file names, a short HELP.DOC), which must end with the standard message, a non-zero
status and an output file holding every line emitted before. Also two runs appending to one
output file."""
import os
import shutil
import stat
import subprocess
import unittest

import headless
import interactive

NOBODY = 65534


def copy_data_files(to):
    for name in os.listdir(headless.db_dir()):
        if len(name) == 3 and name.isupper():
            shutil.copy(os.path.join(headless.db_dir(), name), to)


def file_of(surname):
    codes = sorted(n for n in os.listdir(headless.db_dir()) if len(n) == 3 and n.isupper())
    return [c for c in codes if c <= surname][-1]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def rows(screen):
    return [r.rstrip() for r in screen.rows]


class RecoveryTest(unittest.TestCase):
    def setUp(self):
        self.tmp = headless.temp_dir()
        self.dir = self.tmp.name

    def tearDown(self):
        for root, dirs, _ in os.walk(self.dir):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        self.tmp.cleanup()

    def name_search_to_file(self, out, *surnames, cwd=None):
        keys = b"NF\r" + out.encode() + b"\r"
        for s in surnames:
            keys += s.encode() + b"\r\r\r"
        return headless.run(keys + b"\r\r", cwd=cwd)

    def test_missing_data_file_on_a_hard_disk_is_fatal_and_the_output_file_complete(self):
        copy_data_files(self.dir)
        os.remove(os.path.join(self.dir, file_of("VARLOW")))
        out = os.path.join(self.dir, "out.txt")
        run = self.name_search_to_file(out, "beskin", "varlow", cwd=self.dir)
        self.assertNotEqual(0, run.status)
        self.assertIn("File not found", rows(run.screens[-1]))
        self.assertIn("File not found", run.stderr)
        # BESKIN sorts first: its lines were emitted before the failure, and all are in the file.
        with headless.temp_dir() as full:
            alone = self.name_search_to_file(os.path.join(full, "o.txt"), "beskin")
            self.assertEqual(0, alone.status, alone.stderr)
            expected = read(os.path.join(full, "O.TXT"))
        self.assertGreater(len(expected), 20)
        self.assertEqual(expected, read(os.path.join(self.dir, "OUT.TXT")))
        self.assertEqual(1, read(os.path.join(self.dir, "OUT.TXT")).count(b"\x1a"))

    def test_fatal_report_names_the_file_and_the_directory_looked_in(self):
        # Started outside its database directory: the report says what was looked for where.
        run = headless.run(b"\rX\r", args=["varlow"], cwd=self.dir)
        self.assertEqual(1, run.status)
        code = file_of("VARLOW")
        place = "%s in %s" % (code, os.path.realpath(self.dir))
        self.assertEqual("Quorbix: File not found: %s\n" % place, run.stderr)
        rows_shown = rows(run.screens[-1])
        at = rows_shown.index("File not found")
        self.assertEqual(place, rows_shown[at + 1])

    def test_a_data_file_that_ends_inside_a_record_is_fatal_and_named(self):
        # A sparse data file of NUL bytes (one field that never ends), as a file system left
        # it after a crash: the report names the file it was reading.
        copy_data_files(self.dir)
        code = file_of("VARLOW")
        with open(os.path.join(self.dir, code), "r+b") as f:
            f.truncate(0)
            f.truncate(4 << 20)
        run = headless.run(b"\rX\r", args=["varlow"], cwd=self.dir)
        self.assertEqual(1, run.status, run.stderr)
        place = "%s in %s" % (code, os.path.realpath(self.dir))
        self.assertEqual("Quorbix: Input past end of file: %s\n" % place, run.stderr)
        rows_shown = rows(run.screens[-1])
        at = rows_shown.index("Input past end of file")
        self.assertEqual(place, rows_shown[at + 1])

    @unittest.skipIf(headless.sanitized_build(), "a sanitizer reserves more address space than the limit")
    def test_a_field_longer_than_the_memory_left_is_fatal_and_named(self):
        # A field has no length limit of its own, so it is held whole: one of 128 MiB of letters
        # under a 64 MiB address-space limit ends the run with the standard message naming the
        # file, the output file closed with its end mark, never with an abort.
        copy_data_files(self.dir)
        code = file_of("VARLOW")
        with open(os.path.join(self.dir, code), "wb") as f:
            for _ in range(128):
                f.write(b"A" * (1 << 20))
        out = os.path.join(self.dir, "out.txt")
        limited = ["sh", "-c", 'ulimit -v 65536 && exec "$@"', "sh"]
        run = headless.run(b"NF\r" + out.encode() + b"\rbeskin\r\r\rvarlow\r\r\r\r\r",
                           cwd=self.dir, wrapper=limited)
        self.assertEqual(1, run.status, run.stderr)
        place = "%s in %s" % (code, os.path.realpath(self.dir))
        self.assertEqual("Quorbix: Out of memory: %s\n" % place, run.stderr)
        rows_shown = rows(run.screens[-1])
        at = rows_shown.index("Out of memory")
        self.assertEqual(place, rows_shown[at + 1])
        written = read(os.path.join(self.dir, "OUT.TXT"))
        self.assertIn(b"BESKIN", written)
        self.assertTrue(written.endswith(b"\x1a"))

    def test_two_runs_append_to_one_file(self):
        out = os.path.join(self.dir, "both.txt")
        first = self.name_search_to_file(out, "beskin")
        second = self.name_search_to_file(out.upper().replace(self.dir.upper(), self.dir), "varlow")
        self.assertEqual((0, 0), (first.status, second.status), first.stderr + second.stderr)
        data = read(os.path.join(self.dir, "BOTH.TXT"))
        self.assertEqual(["BOTH.TXT"], os.listdir(self.dir), "the same file, in any case")
        self.assertEqual(1, data.count(b"\x1a"))
        self.assertTrue(data.endswith(b"\r\n\x1a"))
        lines = data[:-1].decode("latin-1").split("\r\n")
        self.assertTrue(lines[0].startswith("BESKIN"), lines[0])
        self.assertTrue(any(line.startswith("VARLOW") for line in lines))
        varlow = lines.index(next(l for l in lines if l.startswith("VARLOW")))
        self.assertFalse(any(l.startswith("VARLOW") for l in lines[:varlow]))
        self.assertFalse(any(l.startswith("BESKIN") for l in lines[varlow:]), "first run first")

    def test_missing_output_directory_asks_again(self):
        run = headless.run(b"NF\rnodir/x.txt\r\r\r", cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        asked = run.screens[2]
        self.assertTrue(rows(asked)[3].endswith("        path not found"), rows(asked)[3])
        self.assertEqual("(RETURN to repeat last filename; path names may be used)", rows(asked)[5])
        self.assertEqual("name for output file:", rows(asked)[6])
        self.assertNotIn(" FILE ON ", run.screens[3].rows[24], "an empty answer: no file output")

    def test_an_answer_that_cannot_be_written_is_asked_again_with_the_earlier_file_open(self):
        # As an ordinary user (the superuser drops to nobody): each answer is refused with a
        # short message and asked again, nothing is made or changed where it points, and the
        # file opened first stays open, so the empty answer at the end continues it.
        prefix = []
        directory = self.dir
        if os.geteuid() == 0:
            prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
            directory = headless.temp_dir_for_user(self, NOBODY, NOBODY)
        copy_data_files(directory)
        program = os.path.join(directory, "Quorbix.EXE")
        shutil.copy(os.path.join(headless.db_dir(), "Quorbix.EXE"), program)
        os.chmod(directory, 0o755)
        locked = os.path.join(directory, "locked")
        os.mkdir(locked, 0o555)
        readonly = os.path.join(directory, "readonly.txt")
        with open(readonly, "wb") as f:
            f.write(b"theirs")
        os.chmod(readonly, 0o444)
        fifo = os.path.join(directory, "pipe")
        os.mkfifo(fifo, 0o666)
        os.symlink("LOOP", os.path.join(directory, "LOOP"))  # the name the answer becomes
        device = os.path.join(directory, "full")
        answers = [
            ("locked/out.txt", "a directory the user may not write in"),
            ("/etc/q.txt", "a system directory"),
            ("readonly.txt", "a file the user may not write"),
            ("mine", "a directory"),
            (".", "the current directory"),
            ("pipe", "a FIFO, never waited for"),
            ("AAA/", "a data file's name as a directory"),
            ("loop", "a symbolic link loop"),
            ("/proc/self/fd/0", "standard input, a pipe"),
        ]
        if os.geteuid() == 0:
            os.mknod(device, 0o666 | stat.S_IFCHR, os.makedev(1, 7))  # a node of our own
            answers.append(("full", "a character device"))
        mine = os.path.join(directory, "mine")  # where the user may write
        os.mkdir(mine)
        if os.geteuid() == 0:
            os.chown(mine, NOBODY, NOBODY)
        keys = b"NF\rmine/prev.txt\rbeskin\r\r\r\r "
        keys += b"NF\r" + b"".join(a.encode() + b"\r" for a, _ in answers) + b"\r"
        keys += b"varlow\r\r\r\r X\r"
        proc = subprocess.run(prefix + [program], input=keys,
                              capture_output=True, cwd=directory, timeout=60,
                              env=dict(os.environ, LANG="C.UTF-8"))
        self.assertEqual(0, proc.returncode, proc.stderr)
        shown = []
        for screen in headless.parse(proc.stdout.decode()):
            for row in rows(screen):
                if row.startswith("name for output file: ") and row not in shown:
                    shown.append(row)
        expected = ["name for output file: mine/prev.txt        MINE/PREV.TXT opened for append"]
        for answer, why in answers:
            expected.append("name for output file: %s        cannot write there; pick another" % answer)
        expected.append("name for output file:         MINE/PREV.TXT opened for append")
        self.assertEqual(expected, shown)
        out = read(os.path.join(mine, "PREV.TXT"))
        self.assertTrue(out.startswith(b"BESKIN"), out[:40])
        self.assertIn(b"\r\nVARLOW", out)
        self.assertEqual(1, out.count(b"\x1a"))
        self.assertEqual([], os.listdir(locked))
        self.assertEqual(b"theirs", read(readonly))
        self.assertFalse(os.path.exists("/etc/q.txt"))
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))

    def test_missing_help_file_then_present(self):
        session = interactive.Session(cwd=self.dir)
        session.wait_for(interactive.has_row(" selection:"))
        session.type(b"H\r")
        missing = session.wait_for(interactive.has_row("HELP.DOC not found"))
        self.assertEqual("HELP.DOC not found", rows(missing)[1], "on the line after the empty line")
        shutil.copy(os.path.join(headless.db_dir(), "HELP.DOC"), os.path.join(self.dir, "help.doc"))
        session.type(b"\r")
        session.wait_for(interactive.has_row(" selection:"))
        session.type(b"H\r")
        index = session.wait_for(lambda s: "select a number or RETURN:" in s.text())
        self.assertIn("reconfiguration", index.text())
        session.type(b"11\r")
        section = session.wait_for(lambda s: "new number or RETURN:" in s.text())
        self.assertIn("11  reconfiguration", section.rows[0])
        session.type(b"\r\r")
        session.wait_for(interactive.has_row(" selection:"))
        self.assertEqual(0, session.finish())

    def test_short_help_file_is_fatal(self):
        with open(os.path.join(self.dir, "HELP.DOC"), "wb") as f:
            f.write(read(os.path.join(headless.db_dir(), "HELP.DOC"))[:300])
        run = headless.run(b"H\r", cwd=self.dir)
        self.assertNotEqual(0, run.status)
        self.assertIn("Input past end of file", rows(run.screens[-1]))
        place = "HELP.DOC in " + os.path.realpath(self.dir)
        self.assertEqual("Quorbix: Input past end of file: %s\n" % place, run.stderr)
        shown = rows(run.screens[-1])
        self.assertEqual(place, shown[shown.index("Input past end of file") + 1])


if __name__ == "__main__":
    unittest.main()
