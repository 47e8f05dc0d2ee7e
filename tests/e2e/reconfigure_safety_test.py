"""Reconfiguration leaves nothing behind and keeps what it can, headless, on copies of the built
program: a run ended at any question changes nothing; a rewrite killed at any moment leaves
whole programs, and one program file whatever the moment of the kill; the new files it left
behind are removed at the next one, and nothing else is; two runs at once leave one program
file; the executable keeps its owner and group; an executable cut short inside its record
window is the fatal "Input past end of file" and stays as it was."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import headless
import interactive
from reconfigure_test import appcfg_header, built_exe, read

KEYS = b"R\rN\rN\r1\r"  # no cover name, no reverse video, hard disk: the record is written back
MARKER = b"ZX" + b"ZX"
NEW_COPY = ".quorbix-new-program~"  # the name of a rewrite's new file, before six letters
UNDER_WAY = " reconfiguration under way; try again later"
# The calls by which the rewrite changes the directory or flushes what it wrote.
CHANGING_CALLS = ("fsync", "fdatasync", "rename", "renameat", "renameat2", "link", "linkat",
                  "unlink", "unlinkat")


def strace_works():
    try:
        return subprocess.run(["strace", "-qq", "-o", tempfile.gettempdir() + "/strace-probe",
                               "true"], capture_output=True).returncode == 0
    except OSError:
        return False
    finally:
        try:
            os.remove(tempfile.gettempdir() + "/strace-probe")
        except OSError:
            pass


class ReconfigureSafetyTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        self.exe = os.path.join(self.dir, "Quorbix.EXE")
        shutil.copy2(built_exe(), self.exe)

    def test_copies_left_by_a_killed_rewrite_are_removed(self):
        # Named exactly by the rewrite's own pattern and carrying the record's marker; a user's
        # files stay, however like a copy they are named.
        image = read(self.exe)
        record_at = image.index(MARKER)
        left = {NEW_COPY + "k9Xa2b": image[:record_at + 15],          # killed while writing
                NEW_COPY + "Ab12Cd": image}                           # killed before its rename
        mine = {".Quorbix.EXE.k9Xa2b": image[:len(image) // 3],       # another program's pattern
                ".NOTES.EXE.BACKUP": b"notes",
                NEW_COPY + "Ab12Cd.old": image,
                NEW_COPY + "000000": b"no marker here",
                "notes.txt": b"mine"}
        for name, data in list(left.items()) + list(mine.items()):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        run = headless.run(KEYS, exe=self.exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(sorted(["Quorbix.EXE"] + list(mine)), sorted(os.listdir(self.dir)))
        for name, data in mine.items():
            self.assertEqual(data, read(os.path.join(self.dir, name)), name)

    def test_a_run_ended_at_any_question_changes_nothing_and_r_works_again(self):
        # After a new cover name, each later question in turn, ended by SIGTERM, SIGHUP or a
        # kill -9: the program file stays as it was, under its name, and the next "R" works.
        image = read(self.exe)
        questions = [(b"R\rY\r", "  new name (8 or fewer characters with no extension):"),
                     (b"R\rY\rarchive\r", " do you want reverse video (Y/N)?"),
                     (b"R\rY\rarchive\rY\r", " selection:"),
                     (b"R\rY\rarchive\rY\r3\r",
                      " enter a new drive (A-F) if you wish to change this:")]
        for keys, question in questions:
            for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
                with self.subTest(question=question.strip(), signal=sig.name):
                    session = interactive.Session(exe=self.exe, cwd=self.dir)
                    session.wait_for(interactive.has_row(" selection:"))
                    session.type(keys)
                    session.wait_for(lambda s, q=question: any(r.startswith(q) for r in s.rows))
                    session.proc.send_signal(sig)
                    session.proc.wait(timeout=30)  # ended by the signal, not by the input's end
                    status = session.finish()
                    self.assertEqual(-9 if sig == signal.SIGKILL else 128 + sig, status)
                    self.assertEqual(["Quorbix.EXE"], os.listdir(self.dir))
                    self.assertTrue(image == read(self.exe), "the program file as it was")
        run = headless.run(b"R\rY\rarchive\rY\r3\rc\r", exe=self.exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(["archive.EXE"], os.listdir(self.dir))
        renamed = read(os.path.join(self.dir, "archive.EXE"))
        at = renamed.index(MARKER)
        self.assertEqual(MARKER + b"2rCarchive ", renamed[at:at + 15])

    def test_a_kill_during_the_rewrite_leaves_whole_programs_that_reconfigure(self):
        # A kill -9 at any moment after the last answer: every program file left is whole and
        # holds a record naming it; a new file cut short is removed at the next "R".
        image = read(self.exe)
        for attempt in range(20):
            with self.subTest(attempt=attempt):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                with open(self.exe, "wb") as f:
                    f.write(image)
                os.chmod(self.exe, 0o755)
                proc = subprocess.Popen([self.exe], stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        cwd=self.dir)
                proc.stdin.write(b"R\rY\rarchive\rN\r1\r")
                proc.stdin.flush()
                time.sleep(attempt * 0.0005)
                proc.kill()
                proc.wait()
                proc.stdin.close()
                self.assert_whole_programs(image)
                program = max(self.programs(), key=lambda p: os.stat(p).st_mtime_ns)
                run = headless.run(b"R\rN\rN\r1\r", exe=program, cwd=self.dir)
                self.assertEqual(0, run.status, run.stderr)
                self.assert_whole_programs(image)
                self.assertEqual([], [n for n in os.listdir(self.dir) if n.startswith(NEW_COPY)])

    @unittest.skipUnless(strace_works(), "strace cannot trace here (package strace, ptrace)")
    def test_a_kill_at_each_call_that_changes_the_directory_leaves_one_program_file(self):
        # strace kills the program as it enters the nth call of one kind that changes the
        # directory or flushes (each kind, each n, until the run goes through): the directory
        # then holds exactly one program file, carrying the old settings or the new ones, and
        # "R" back to the old cover name and forth again works from it.
        image = read(self.exe)
        record_at = image.index(MARKER)
        old = image[record_at:record_at + 15]
        trace = headless.temp_dir()
        self.addCleanup(trace.cleanup)
        kills = 0
        for call in CHANGING_CALLS:
            for n in range(1, 20):
                with self.subTest(call=call, n=n):
                    for name in os.listdir(self.dir):
                        os.remove(os.path.join(self.dir, name))
                    shutil.copy2(built_exe(), self.exe)
                    proc = subprocess.run(
                        ["strace", "-f", "-qq", "-o", os.path.join(trace.name, "trace"),
                         "-e", "trace=" + call, "-e", "inject=%s:signal=KILL:when=%d" % (call, n),
                         self.exe], input=b"R\rY\rarchive\rN\r1\r", capture_output=True,
                        cwd=self.dir, timeout=60)
                    programs = [n for n in os.listdir(self.dir) if not n.startswith(NEW_COPY)]
                    self.assertEqual(1, len(programs), os.listdir(self.dir))
                    data = read(os.path.join(self.dir, programs[0]))
                    stored = data[record_at:record_at + 15]
                    self.assertIn((programs[0], stored),
                                  [("Quorbix.EXE", old), ("Quorbix.EXE", MARKER + b"h Barchive "),
                                   ("archive.EXE", MARKER + b"h Barchive ")])
                    self.assert_whole_programs(image, names_may_differ=True)
                    if proc.returncode == 0:
                        self.assertEqual(["archive.EXE"], programs)
                        break
                    kills += 1
                    program = os.path.join(self.dir, programs[0])
                    for keys, name in ((b"R\rY\rQuorbix\rN\r1\r", "Quorbix.EXE"),
                                       (b"R\rY\rarchive\rN\r1\r", "archive.EXE")):
                        run = headless.run(keys, exe=program, cwd=self.dir)
                        self.assertEqual(0, run.status, run.stderr)
                        self.assertEqual([name], os.listdir(self.dir))
                        program = os.path.join(self.dir, name)
                    self.assert_whole_programs(image)
        self.assertGreaterEqual(kills, 4, "the new file's flush, its rename, the directory's "
                                          "flush, the rename to the new name")

    def test_two_runs_at_once_leave_one_program_file(self):
        # Started together, 50 times: whichever gets there first renames the program file; the
        # other is told that a reconfiguration is under way, or finds its file gone.
        image = read(self.exe)
        for attempt in range(50):
            with self.subTest(attempt=attempt):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                shutil.copy2(built_exe(), self.exe)
                env = dict(os.environ, QUORBIX_HEADLESS_ATTRS="1", LANG="C.UTF-8")
                runs = [subprocess.Popen([self.exe], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         cwd=self.dir, env=env) for _ in range(2)]
                for run, name in zip(runs, (b"ONE1", b"TWO1")):
                    run.stdin.write(b"R\rY\r" + name + b"\rN\r1\r\r")
                    run.stdin.close()
                errors = []
                for run in runs:
                    run.stdout.read()
                    errors.append(run.stderr.read())
                    run.stdout.close()
                    run.stderr.close()
                self.assertEqual([0, 0], [run.wait(timeout=60) for run in runs], errors)
                self.assertIn(os.listdir(self.dir), (["ONE1.EXE"], ["TWO1.EXE"]))
                self.assert_whole_programs(image)

    def test_a_run_at_a_question_of_r_holds_off_another_runs_r(self):
        image = read(self.exe)
        first = interactive.Session(exe=self.exe, cwd=self.dir)
        first.wait_for(interactive.has_row(" selection:"))
        first.type(b"R\rY\r")
        first.wait_for(lambda s: any(r.startswith("  new name") for r in s.rows))
        second = headless.run(b"R\rY\rsecond\rN\r1\r", exe=self.exe, cwd=self.dir)
        self.assertEqual(0, second.status, second.stderr)
        told = [s for s in second.screens if s.rows[4].rstrip() == UNDER_WAY]
        self.assertEqual(1, len(told), "the message, at the place of the first question")
        self.assertEqual([""] * 4 + [UNDER_WAY] + [""] * 20, [r.rstrip() for r in told[0].rows])
        self.assertEqual(["Quorbix.EXE"], os.listdir(self.dir))
        self.assertTrue(image == read(self.exe), "nothing changed by the second run")
        first.type(b"first\rN\r1\r")
        self.assertEqual(0, first.finish(), first.stderr)
        self.assertEqual(["first.EXE"], os.listdir(self.dir))

    def test_a_linked_program_file_becomes_a_copy_of_its_own(self):
        # The database directory's program file is a symbolic link to a program elsewhere (as to
        # the installed one): "R" replaces the link by a program file of its own, with or
        # without a new cover name, and the program it led to is never written.
        elsewhere = headless.temp_dir()
        self.addCleanup(elsewhere.cleanup)
        installed = os.path.join(elsewhere.name, "Quorbix.EXE")
        shutil.copy2(built_exe(), installed)
        original = read(installed)
        for keys, name, stored in ((b"R\rN\rY\r1\r", "Quorbix.EXE", b"hrBQuorbix "),
                                   (b"R\rY\rarchive\rN\r1\r", "archive.EXE", b"h Barchive ")):
            with self.subTest(name):
                for entry in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, entry))
                os.symlink(installed, self.exe)
                run = headless.run(keys, exe=self.exe, cwd=self.dir)
                self.assertEqual(0, run.status, run.stderr)
                self.assertEqual([name], os.listdir(self.dir))
                program = os.path.join(self.dir, name)
                self.assertFalse(os.path.islink(program))
                data = read(program)
                at = data.index(MARKER)
                self.assertEqual(MARKER + stored, data[at:at + 15])
                self.assertEqual(0o755, os.stat(program).st_mode & 0o777)
                self.assertTrue(original == read(installed), "the linked program as it was")
                self.assertEqual(["Quorbix.EXE"], os.listdir(elsewhere.name))

    def programs(self):
        return [os.path.join(self.dir, n) for n in os.listdir(self.dir) if n.endswith(".EXE")]

    def assert_whole_programs(self, image, names_may_differ=False):
        """Each program file is the built program with a record whose cover name names it (or,
        with names_may_differ, any record: one a killed rewrite left under its old name)."""
        programs = self.programs()
        self.assertTrue(programs, os.listdir(self.dir))
        record_at = image.index(MARKER)
        for path in programs:
            data = read(path)
            self.assertEqual(len(image), len(data), path)
            self.assertTrue(data[:record_at] == image[:record_at], path)
            self.assertTrue(data[record_at + 15:] == image[record_at + 15:], path)
            cover = data[record_at + 7:record_at + 15].decode().rstrip()
            if not names_may_differ:
                self.assertEqual(cover.upper() + ".EXE", os.path.basename(path).upper())

    @unittest.skipUnless(os.geteuid() == 0, "needs root to give the file another owner")
    def test_owner_and_group_are_kept(self):
        os.chown(self.exe, 1234, 100)
        os.chmod(self.exe, 0o750)
        run = headless.run(KEYS, exe=self.exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        st = os.stat(self.exe)
        self.assertEqual((1234, 100, 0o750), (st.st_uid, st.st_gid, st.st_mode & 0o7777))

    def test_executable_cut_inside_the_window_is_input_past_end(self):
        image = read(self.exe)
        _, window = appcfg_header(image)
        session = interactive.Session(exe=self.exe, cwd=self.dir)
        session.wait_for(interactive.has_row(" selection:"))
        # While the program runs, its file is replaced by one that ends inside the window.
        cut = os.path.join(self.dir, "cut")
        with open(cut, "wb") as f:
            f.write(image[:window + 100])
        os.chmod(cut, 0o755)
        os.rename(cut, self.exe)
        session.type(KEYS)
        self.assertEqual(1, session.finish(), session.stderr)
        self.assertIn("Input past end of file", session.stderr)
        self.assertIn("Input past end of file", [r.rstrip() for r in session.screens[-1].rows])
        self.assertEqual(image[:window + 100], read(self.exe), "the file stays as it was")
        self.assertEqual(["Quorbix.EXE"], os.listdir(self.dir))


    @unittest.skipIf(headless.sanitized_build(), "a sanitizer reserves more address space than the limit")
    def test_a_program_file_larger_than_the_memory_left_is_out_of_memory(self):
        # The rewrite reads the program file whole: padded (sparse) to 256 MiB under a 128 MiB
        # address-space limit, "R" ends with the standard message, never with an abort, and the
        # file stays as it was, the only program file.
        with open(self.exe, "r+b") as f:
            f.truncate(256 << 20)
        before = read(self.exe)
        limited = ["sh", "-c", 'ulimit -v 131072 && exec "$@"', "sh"]
        run = headless.run(KEYS, exe=self.exe, cwd=self.dir, wrapper=limited)
        self.assertEqual(1, run.status, run.stderr)
        self.assertEqual("Quorbix: Out of memory\n", run.stderr)
        self.assertIn("Out of memory", [r.rstrip() for r in run.screens[-1].rows])
        self.assertTrue(before == read(self.exe), "the file stays as it was")
        self.assertEqual(["Quorbix.EXE"], os.listdir(self.dir))

if __name__ == "__main__":
    unittest.main()
