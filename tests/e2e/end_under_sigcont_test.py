"""The program and the tool end while SIGCONT keeps arriving at their end, as a closed terminal
sends one right after its SIGHUP. In the sanitizer build the leak check at the end stops the
process through ptrace and waits for that stop; a SIGCONT discards the stop, and without care
the process would wait for ever (in state R, its tracer child waiting beside it). Each case
sends SIGCONT without pause from before the end until the process is gone, and is run a few
times over, as the moment of the SIGCONT that matters is a matter of chance. The time allowed
is only a guard against that hang, never a measure of speed."""
import os
import signal
import subprocess
import time
import unittest

import headless

EXE = os.path.join(headless.db_dir(), "Quorbix.EXE")
TOOL = os.path.join(headless.build_dir(), "quorbix-db")
GUARD = 20.0  # seconds; the end takes a fraction of one, even in the sanitizer build
ROUNDS = 5

# What runs, what it is given on its input, and the status it ends with.
CASES = [
    ("the program's exit from the menu", [EXE], b"X\r", 0),
    ("the program ending at its input's end", [EXE], b"", 0),
    ("the tool's check", [TOOL, "check", headless.db_dir()], b"", 0),
]


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(c) for c in f.read().split()]
    except FileNotFoundError:
        return []


class EndUnderSigcontTest(unittest.TestCase):
    def test_ends_while_sigcont_arrives(self):
        env = dict(os.environ, LANG="C.UTF-8")
        for name, argv, keys, status in CASES:
            if not os.path.exists(argv[0]):
                continue
            for round in range(ROUNDS):
                with self.subTest(name, round=round):
                    proc = subprocess.Popen(argv, stdin=subprocess.PIPE,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            cwd=headless.db_dir(), env=env)
                    proc.stdin.write(keys)
                    proc.stdin.close()
                    left = []
                    deadline = time.monotonic() + GUARD
                    while proc.poll() is None and time.monotonic() < deadline:
                        left = children(proc.pid) or left
                        try:
                            os.kill(proc.pid, signal.SIGCONT)
                        except ProcessLookupError:
                            break
                    hung = proc.poll() is None
                    if hung:
                        left = children(proc.pid) or left
                        for pid in left:
                            try:
                                os.kill(pid, signal.SIGKILL)
                            except ProcessLookupError:
                                pass
                        proc.kill()
                    err = proc.stderr.read().decode(errors="replace")
                    proc.wait()
                    self.assertFalse(hung, "still running %.0f s after its end began" % GUARD)
                    self.assertEqual(status, proc.returncode, err)


if __name__ == "__main__":
    unittest.main()
