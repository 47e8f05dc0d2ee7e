"""The window-size request, seen from the terminal's side: the test is the terminal, on a
pseudo-terminal of its own, and reads every byte the program writes. A window smaller than
80x25 at start is asked once (CSI 8;rows;columns t) to grow to at least 80x25, never to shrink;
when the program ends it is asked back to its old size, but only while it is still the size
the program asked for (a terminal that ignored the request, or a user who resized the window
since, is left alone). A window of 80x25 or more is asked nothing."""
import errno
import fcntl
import os
import pty
import re
import select
import signal
import struct
import termios
import time
import unittest

from headless import db_dir

EXE = os.path.join(db_dir(), "Quorbix.EXE")
PROMPT = b" selection:"
NOTICE = b"needs an 80x25 screen"
REQUEST = re.compile(rb"\x1b\[8;(\d+);(\d+)t")


def set_size(fd: int, rows: int, columns: int):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class PtyTerminal:
    """The program on a pseudo-terminal of rows x columns; everything it writes is kept."""

    def __init__(self, rows: int, columns: int):
        pid, fd = pty.fork()
        if pid == 0:  # the child: the pseudo-terminal is its controlling terminal
            try:
                set_size(0, rows, columns)
                os.chdir(db_dir())
                env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8")
                os.execve(EXE, [EXE], env)
            finally:
                os._exit(127)
        self.pid, self.fd, self.output = pid, fd, b""
        self.status = None

    def read_until(self, wanted: bytes, timeout: float = 20) -> bytes:
        deadline = time.monotonic() + timeout
        while wanted not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("%r never came; the output: %r" % (wanted, self.output[-400:]))
            if not self._read(left):
                raise AssertionError("%r never came before the end: %r" % (wanted, self.output[-400:]))
        return self.output

    def _read(self, timeout: float) -> bool:
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError as e:
            if e.errno == errno.EIO:  # the program closed the terminal's last other end
                return False
            raise
        self.output += data
        return bool(data)

    def resize(self, rows: int, columns: int):
        set_size(self.fd, rows, columns)  # the kernel sends SIGWINCH to the program

    def send(self, data: bytes):
        os.write(self.fd, data)

    def wait_exit(self, timeout: float = 20) -> int:
        deadline = time.monotonic() + timeout
        while self._read(max(0.0, deadline - time.monotonic())):
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                raise AssertionError("the program did not end")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)

    def requests(self):
        """The size requests written, in order, as (rows, columns)."""
        return [(int(r), int(c)) for r, c in REQUEST.findall(self.output)]

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except ChildProcessError:
                pass
            except ProcessLookupError:
                pass
            try:
                os.close(self.fd)
            except OSError:
                pass


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class WindowSizeTest(unittest.TestCase):
    def terminal(self, rows: int, columns: int) -> PtyTerminal:
        t = PtyTerminal(rows, columns)
        self.addCleanup(t.close)
        return t

    def finish(self, t: PtyTerminal) -> int:
        status = t.wait_exit()
        t.status = status
        return status

    def test_a_terminal_that_honours_the_request_is_put_back_at_the_end(self):
        # (window at start, what is asked for)
        cases = [((24, 80), (25, 80)), ((20, 60), (25, 80)), ((24, 132), (25, 132)),
                 ((40, 70), (40, 80))]
        for (rows, columns), asked in cases:
            with self.subTest(start=(rows, columns)):
                t = self.terminal(rows, columns)
                t.read_until(b"\x1b[8;%d;%dt" % asked)
                t.resize(*asked)  # as the terminal does it
                t.read_until(PROMPT)
                t.send(b"X\r")
                self.assertEqual(0, self.finish(t))
                self.assertEqual([asked, (rows, columns)], t.requests())

    def test_a_terminal_that_ignores_it_shows_the_notice_and_is_left_alone(self):
        t = self.terminal(24, 80)
        t.read_until(NOTICE)
        t.read_until(b"tmux new-session -x 80 -y 25")
        t.send(b"\x03")  # Ctrl-C leaves from the notice
        self.assertEqual(128 + signal.SIGINT, self.finish(t))
        self.assertEqual([(25, 80)], t.requests())

    def test_a_window_resized_by_the_user_afterwards_is_left_as_it_is(self):
        t = self.terminal(24, 80)
        t.read_until(b"\x1b[8;25;80t")
        t.resize(25, 80)
        t.read_until(PROMPT)
        t.resize(30, 100)  # its signal comes before the key that follows
        t.send(b"X\r")
        self.assertEqual(0, self.finish(t))
        self.assertEqual([(25, 80)], t.requests())

    def test_a_large_enough_window_is_asked_nothing(self):
        for rows, columns in ((25, 80), (60, 200)):
            with self.subTest(start=(rows, columns)):
                t = self.terminal(rows, columns)
                t.read_until(PROMPT)
                t.send(b"X\r")
                self.assertEqual(0, self.finish(t))
                self.assertEqual([], t.requests())

    def test_a_signal_puts_the_window_back_too(self):
        t = self.terminal(24, 80)
        t.read_until(b"\x1b[8;25;80t")
        t.resize(25, 80)
        t.read_until(PROMPT)
        os.kill(t.pid, signal.SIGTERM)
        self.assertEqual(128 + signal.SIGTERM, self.finish(t))
        self.assertEqual([(25, 80), (24, 80)], t.requests())


if __name__ == "__main__":
    unittest.main()
