"""The print spooler cannot hang the program nor leave files about, headless, with a fake lp
first on PATH: SIGTERM, SIGHUP and SIGINT end the wait for a spooler that never finishes as
they end a prompt; a spooler still busy 30 seconds after its input was closed is a device
timeout; a refused job's fatal report carries the spooler's last message, even after a
megabyte of them; nothing is written in the temporary directory."""
import os
import signal
import stat
import time
import unittest

import headless
import interactive

SEARCH = b"NPF\rOUT.TXT\rBESKIN\r\r\r\r"  # printer and file on, one name, to " search completed "


class SpoolerSafetyTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.bin = os.path.join(tmp.name, "bin")
        self.tmpdir = os.path.join(tmp.name, "tmp")
        os.mkdir(self.bin)
        os.mkdir(self.tmpdir)
        self.cwd = self.make_cwd(tmp.name)
        self.env = {"PATH": self.bin + os.pathsep + os.environ["PATH"], "TMPDIR": self.tmpdir,
                    "FAKE_LP_DIR": self.bin}

    def make_cwd(self, top):
        """A directory of links to the data files and HELP.DOC, so the output file is the test's."""
        cwd = os.path.join(top, "work")
        os.mkdir(cwd)
        for name in os.listdir(headless.db_dir()):
            if len(name) == 3 and name.isupper() or name == "HELP.DOC":
                os.symlink(os.path.join(headless.db_dir(), name), os.path.join(cwd, name))
        self.out = os.path.join(cwd, "OUT.TXT")
        return cwd

    def fake_lp(self, body):
        path = os.path.join(self.bin, "lp")
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def leave_nothing_running(self):
        """The fake lp's own pid, written to FAKE_LP_DIR/pid, is ended after the test."""
        def stop():
            try:
                with open(os.path.join(self.bin, "pid")) as f:
                    os.kill(int(f.read()), signal.SIGKILL)
            except (OSError, ValueError):
                pass
        self.addCleanup(stop)

    def assert_output_closed(self):
        with open(self.out, "rb") as f:
            data = f.read()
        self.assertTrue(data.endswith(b"\r\n\x1a"), data[-20:])
        self.assertIn(b"BESKIN", data)

    def test_signals_end_the_wait_for_a_spooler_that_never_finishes(self):
        self.fake_lp('echo $$ > "$FAKE_LP_DIR/pid"\ncat > "${0%/*}/job"\n'
                     'touch "$FAKE_LP_DIR/fed"\nexec sleep 600\n')
        self.leave_nothing_running()
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal.Signals(sig).name):
                for name in ("fed", "OUT.TXT"):
                    for d in (self.bin, self.cwd):
                        if os.path.exists(os.path.join(d, name)):
                            os.remove(os.path.join(d, name))
                session = interactive.Session(cwd=self.cwd, env=self.env)
                session.type(SEARCH)
                session.wait_for(lambda s: s.rows[24].rstrip() == " search completed")
                session.type(b" ")  # the command ends: the job's input is closed
                fed = os.path.join(self.bin, "fed")
                deadline = time.monotonic() + 30
                while not os.path.exists(fed) and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertTrue(os.path.exists(fed), "the spooler read the whole job")
                session.proc.send_signal(sig)
                self.assertEqual(128 + sig, session.finish(timeout=10), session.stderr)
                self.assert_output_closed()
                with open(os.path.join(self.bin, "pid")) as f:
                    os.kill(int(f.read()), signal.SIGKILL)

    def test_spooler_still_busy_after_30_seconds_is_a_device_timeout(self):
        self.fake_lp('echo $$ > "$FAKE_LP_DIR/pid"\ncat > "${0%/*}/job"\nexec sleep 600\n')
        self.leave_nothing_running()
        run = headless.run(SEARCH + b" X\r", cwd=self.cwd, env=self.env, timeout=120)
        self.assertEqual(1, run.status, run.stderr)
        self.assertIn("Device timeout", [r.rstrip() for r in run.screens[-1].rows])
        self.assertIn("Quorbix: Device timeout", run.stderr)
        self.assert_output_closed()

    def test_refused_job_reports_the_spoolers_last_message(self):
        self.fake_lp("cat > \"${0%/*}/job\"\nhead -c 1048576 /dev/zero | tr '\\0' 'm' >&2\necho >&2\n"
                     "echo 'lp: Error - The printer or class does not exist.' >&2\nexit 1\n")
        run = headless.run(SEARCH + b" X\r", cwd=self.cwd, env=self.env)
        self.assertEqual(1, run.status, run.stderr)
        rows = [r.rstrip() for r in run.screens[-1].rows]
        at = rows.index("Device fault")
        self.assertEqual("lp: Error - The printer or class does not exist.", rows[at + 1])
        self.assertIn("Quorbix: Device fault: lp: Error - The printer or class does not exist.",
                      run.stderr)
        self.assert_output_closed()
        self.assertEqual([], os.listdir(self.tmpdir), "nothing in the temporary directory")

    def test_printing_writes_nothing_in_the_temporary_directory(self):
        self.fake_lp('echo "lp: a remark" >&2\ncat >> "$FAKE_LP_DIR/printed"\n')
        run = headless.run(SEARCH + b" X\r", cwd=self.cwd, env=self.env)
        self.assertEqual(0, run.status, run.stderr)
        with open(os.path.join(self.bin, "printed"), "rb") as f:
            self.assertIn(b"BESKIN", f.read())
        self.assertEqual([], os.listdir(self.tmpdir))
        self.assertEqual("", run.stderr, "the spooler's remarks reach neither screen nor stderr")


if __name__ == "__main__":
    unittest.main()
