"""The real-terminal program under tmux while a country search scans a database 100 times the
demo's (large enough that the scan still runs when the test has seen it start and stops it): a
resize below 80x25 and back, SIGINT, SIGTERM and SIGHUP at a prompt and in the middle of the scan, Ctrl-C typed during the scan; and cursor and function keys at the " more " wait. Each time the terminal is left as it was, and the
output file is whole: CR LF line ends, one byte 26 at its end, and exactly the start of what
the same search writes when nothing disturbs it.

To act in the middle of the scan the test waits for " percent completed: " on the status line
and stops the program there (SIGSTOP), does what the case asks, and lets it go on (SIGCONT);
where the scan must be cut short, a stop that came after the first half is tried again.
"""
import contextlib
import fcntl
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

import headless
from tmux_screen import TmuxSession

BUILD = headless.build_dir()
EXE = os.path.join(headless.db_dir(), "Quorbix.EXE")
GENERATOR = os.path.join(BUILD, "tools", "make_demo_db")
SCALE = 100
PROMPT = " selection: "
SEARCH_KEYS = b"CF\r%s\rFrance\r\r\r"  # country, all years, no second request: the scan starts


def big_db() -> str:
    """The database SCALE times the demo's, generated once into the build directory (under a
    lock: the tests that share it may start at the same time)."""
    path = os.path.join(BUILD, "e2e-db-%d" % SCALE)
    with open(path + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        make_big_db(path)
    return path


def make_big_db(path: str):
    if not os.path.exists(os.path.join(path, "ZEH")):
        tmp = path + ".tmp"
        shutil.rmtree(tmp, ignore_errors=True)
        subprocess.run([GENERATOR, tmp, "--scale", str(SCALE)], check=True,
                       stdout=subprocess.DEVNULL)
        shutil.rmtree(path, ignore_errors=True)
        os.rename(tmp, path)


def check_intact(test: unittest.TestCase, data: bytes, complete: bytes):
    test.assertTrue(data.endswith(b"\x1a"), "the file ends with its end mark")
    body = data[:-1]
    test.assertNotIn(b"\x1a", body)
    test.assertTrue(body == b"" or body.endswith(b"\r\n"), "the last line is whole")
    test.assertEqual(body.count(b"\n"), body.count(b"\r\n"), "every line ends with CR LF")
    test.assertEqual(body.count(b"\r"), body.count(b"\r\n"), "every line ends with CR LF")
    test.assertTrue(complete.startswith(body), "the file holds the start of the search's output")


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
@unittest.skipUnless(os.path.exists(GENERATOR), "the demo database generator is not built")
class RobustnessTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db = big_db()
        # What the search writes when nothing disturbs it, from a headless run.
        with tempfile.TemporaryDirectory(prefix="quorbix-e2e-") as tmp:
            out = os.path.join(tmp, "OUT.TXT")
            run = headless.run(SEARCH_KEYS % out.encode() + b" " * 5 + b"X\r", cwd=cls.db,
                               timeout=600)
            assert run.status == 0, run.stderr
            with open(out, "rb") as f:
                cls.complete = f.read()[:-1]
        assert cls.complete.count(b"\r\n") > 100, "the search finds enough to take a while"

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="quorbix-e2e-")
        self.out = os.path.join(self.tmp.name, "OUT.TXT")

    def tearDown(self):
        self.tmp.cleanup()

    def output(self) -> bytes:
        with open(self.out, "rb") as f:
            return f.read()

    def session(self) -> TmuxSession:
        return TmuxSession([EXE], cwd=self.db, timeout=60)

    def reach_first_request(self, s: TmuxSession):
        """A country search to the output file, waiting at its first request."""
        s.wait_for(PROMPT)
        s.send("CF", enter=True)
        s.wait_for("name for output file")
        s.send(self.out, enter=True)
        s.wait_for("1) country:")

    def start_search(self, s: TmuxSession):
        self.reach_first_request(s)
        s.send("France", enter=True)
        s.send("", enter=True)
        s.wait_for("2) country:")
        s.send("", enter=True)

    def stop_in_scan(self, s: TmuxSession) -> int:
        """Waits until the scan shows its progress and stops the program there."""
        s.wait_until(lambda g: "percent completed:" in g.rows[24], what="the scan's progress")
        pid = s.program_pid()
        os.kill(pid, signal.SIGSTOP)
        return pid

    @contextlib.contextmanager
    def stopped_early_in_scan(self):
        """A session whose program is stopped in the first half of its scan, and its pid: the
        scan takes a fraction of a second, so a stop that came later is tried again afresh."""
        for attempt in range(10):
            with self.session() as s:
                if os.path.exists(self.out):
                    os.remove(self.out)
                self.start_search(s)
                pid = self.stop_in_scan(s)
                shown = re.search(r"percent completed: *([0-9.]+)", s.capture().rows[24])
                if (shown and float(shown.group(1)) < 50) or attempt == 9:
                    yield s, pid
                    return
                os.kill(pid, signal.SIGKILL)

    def finish_after_scan(self, s: TmuxSession):
        """Keys for the " more " prompt, the chart and the menu until the program ends."""
        for _ in range(10):
            if s.exited() is not None:
                break
            grid = s.capture()
            if grid.rows[grid.cursor[0] - 1].rstrip().endswith(PROMPT.rstrip()):
                s.send("X", enter=True)
                break
            s.send(" ")
            s.wait_until(lambda g: g.text() != grid.text() or s.exited() is not None,
                         what="the next screen")

    def test_resize_below_80x25_during_the_scan_and_back(self):
        with self.session() as s:
            self.start_search(s)
            pid = self.stop_in_scan(s)
            s.resize(60, 20)
            os.kill(pid, signal.SIGCONT)
            s.wait_for("needs an 80x25 screen")
            s.resize(80, 25)
            s.wait_until(lambda g: "percent completed:" not in g.rows[24] and
                         "needs an 80x25" not in g.text(), what="the end of the scan")
            self.finish_after_scan(s)
            self.assertEqual(0, s.wait_exit())
            self.assertTrue(s.terminal_restored(), s.pane_modes())
        self.assertEqual(self.complete + b"\x1a", self.output())

    def test_signals_at_a_prompt(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal.Signals(sig).name), self.session() as s:
                if os.path.exists(self.out):
                    os.remove(self.out)
                self.reach_first_request(s)
                s.kill(sig)
                self.assertEqual(128 + sig, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())
                check_intact(self, self.output(), self.complete)

    def test_signals_and_ctrl_c_during_the_scan(self):
        cases = [(name, sig) for name, sig in
                 (("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP))]
        cases.append(("Ctrl-C", None))
        for name, sig in cases:
            with self.subTest(name), self.stopped_early_in_scan() as (s, pid):
                if sig is None:
                    s.key("C-c")  # waits for the key test in the terminal's input
                    sig = signal.SIGINT
                else:
                    os.kill(pid, sig)
                os.kill(pid, signal.SIGCONT)
                self.assertEqual(128 + sig, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())
                data = self.output()
                check_intact(self, data, self.complete)
                self.assertLess(len(data) - 1, len(self.complete), "the scan was cut short")

    def test_cursor_and_function_keys_at_the_more_wait(self):
        # Each of these keys is one key at a single-key wait: the next page follows, and nothing
        # of its escape sequence is left over to be typed at the next prompt.
        keys = ["Up", "F1", "F12", "Escape", "Home", "PPage", "DC", "IC", "C-y", "Left"]
        with self.session() as s:
            s.wait_for(PROMPT)
            s.send("L", enter=True)
            s.wait_for("leading letters of most significant name")
            s.send("SCH", enter=True)
            s.wait_for("leading letters of next name")
            s.send("", enter=True)
            for key in keys:
                grid = s.wait_until(lambda g: "more" in g.rows[24], what="the more prompt")
                before = grid.text()
                s.key(key)
                s.wait_until(lambda g: g.text() != before, what="the page after " + key)
            s.wait_until(lambda g: "more" in g.rows[24], what="the more prompt")
            s.send("n")
            grid = s.wait_for(PROMPT)
            self.assertEqual(PROMPT.rstrip(), grid.rows[grid.cursor[0] - 1].rstrip())
            self.assertEqual(len(PROMPT) + 1, grid.cursor[1], "nothing was typed at the menu")
            s.send("X", enter=True)
            self.assertEqual(0, s.wait_exit())
            self.assertTrue(s.terminal_restored(), s.pane_modes())


if __name__ == "__main__":
    unittest.main()
