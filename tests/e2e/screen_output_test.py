"""Headless standard output that cannot be written: the program ends at the screen that failed,
with the output file closed whole with its end mark. A reader that went away (a pipe closed
early, as by `| head`) ends it quietly with status 141 (128 + SIGPIPE); any other error (a full
device) with status 1 and the cause on standard error."""
import errno
import os
import select
import shutil
import subprocess
import time
import unittest

import headless
from output_safety_test import first_surnames

NAMES = first_surnames(2)
# A name search to a file, up to the wait after " search completed ".
FIRST = b"NF\rOUT.TXT\r" + NAMES[0] + b"\r\r\r\r"
# Back to the menu, and a second search to the same file that must never run.
SECOND = b"\rNF\r\r" + NAMES[1] + b"\r\r\r\r\rX\r"


def environment():
    env = dict(os.environ)
    env["QUORBIX_HEADLESS_ATTRS"] = "1"
    env.setdefault("LANG", "C.UTF-8")
    return env


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ScreenOutputLostTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.top = tmp.name
        self.dir = os.path.join(self.top, "db")
        shutil.copytree(headless.db_dir(), self.dir, symlinks=True)
        self.exe = os.path.join(self.dir, "Quorbix.EXE")
        self.out = os.path.join(self.dir, "OUT.TXT")

    def start(self, stdout):
        proc = subprocess.Popen([self.exe], stdin=subprocess.PIPE, stdout=stdout,
                                stderr=subprocess.PIPE, cwd=self.dir, env=environment())
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        proc.stdin.write(FIRST)
        proc.stdin.flush()
        return proc

    def finish(self, proc):
        """The rest of the keys, then the exit status and standard error."""
        try:
            proc.stdin.write(SECOND)
            proc.stdin.close()
        except BrokenPipeError:
            pass
        stderr = proc.stderr.read().decode("utf-8", "replace")
        proc.stderr.close()
        return proc.wait(timeout=60), stderr

    def reference(self):
        """The output file of a run whose input ends at the same prompt."""
        run = headless.run(FIRST, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        whole = read(self.out)
        os.remove(self.out)
        self.assertIn(NAMES[0], whole)
        self.assertNotIn(NAMES[1], whole)
        self.assertEqual(b"\x1a", whole[-1:])
        return whole

    def wait_until_idle(self, grows):
        """Until the search to the file is done and the program waits for a key."""
        deadline = time.monotonic() + 60
        while not (os.path.exists(self.out) and os.path.getsize(self.out) > 0):
            self.assertLess(time.monotonic(), deadline)
            grows(0.05)
        while grows(0.3):
            self.assertLess(time.monotonic(), deadline)

    def test_a_closed_pipe_ends_quietly_with_141(self):
        whole = self.reference()
        read_end, write_end = os.pipe()
        proc = self.start(write_end)
        os.close(write_end)

        def grows(timeout):
            ready, _, _ = select.select([read_end], [], [], timeout)
            return bool(ready) and len(os.read(read_end, 65536)) > 0
        self.wait_until_idle(grows)
        os.close(read_end)  # the reader goes away, as head does
        status, stderr = self.finish(proc)
        self.assertEqual(141, status, stderr)
        self.assertEqual("", stderr)
        self.assertEqual(whole, read(self.out))

    def test_a_full_device_ends_with_1_and_its_cause(self):
        whole = self.reference()
        disk = headless.small_disk(self, os.path.join(self.top, "disk"), "256k")
        screens = os.path.join(disk, "screens")
        # Appending, so that padding written here ends the screens file on a page boundary
        # and the program's next screen needs a page that the full disk no longer has.
        with open(screens, "ab") as stdout:
            proc = self.start(stdout)
        sizes = [0]

        def grows(timeout):
            time.sleep(timeout)
            size = os.path.getsize(screens)
            grown, sizes[0] = size != sizes[0], size
            return grown
        self.wait_until_idle(grows)
        with open(screens, "ab") as pad:
            pad.write(b"\n" * (-os.path.getsize(screens) % 4096))
        with open(os.path.join(disk, "filler"), "wb", buffering=0) as filler:
            try:
                while True:
                    filler.write(b"\0" * 4096)
            except OSError as e:
                self.assertEqual(errno.ENOSPC, e.errno)
        status, stderr = self.finish(proc)
        self.assertEqual(1, status, stderr)
        self.assertEqual("Quorbix: standard output: No space left on device\n", stderr)
        self.assertEqual(whole, read(self.out))

    def test_dev_full_ends_at_the_first_screen(self):
        with open("/dev/full", "wb") as stdout:
            proc = subprocess.run([self.exe], input=FIRST + SECOND, stdout=stdout,
                                  stderr=subprocess.PIPE, cwd=self.dir, env=environment(),
                                  timeout=60)
        self.assertEqual(1, proc.returncode)
        self.assertEqual(b"Quorbix: standard output: No space left on device\n", proc.stderr)
        self.assertFalse(os.path.exists(self.out), "no key is taken after the failed screen")


if __name__ == "__main__":
    unittest.main()
