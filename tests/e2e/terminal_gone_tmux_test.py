"""A terminal that goes away without a SIGHUP reaching the program: the tmux pane is closed while
the program runs in a session of its own (`setsid -w`, as under `su -c` or a dropped ssh
connection), so only its terminal hangs up. At a prompt and in the middle of a country search
the program ends as on SIGHUP: gone at once, status 129, the output file whole with its end mark.
The database, the search and the way of stopping the scan are those of the robustness test."""
import os
import shlex
import signal
import time
import unittest

import robustness_tmux_test as robustness
from tmux_screen import TmuxSession

# Long enough for a loaded machine; a program that does not notice the hang-up never ends.
GONE_WITHIN = 5.0


def alive(pid: int) -> bool:
    """Whether the process still runs (a zombie waiting for its parent has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):  # gone, or going while read
        return False


def program_below(s: TmuxSession) -> int:
    """The program's process, found by its name below the pane's shells."""
    pid = s._tmux("display", "-p", "-t", s.target, "#{pane_pid}").strip()
    while True:
        with open("/proc/%s/comm" % pid) as f:
            if f.read().strip() == "Quorbix.EXE":
                return int(pid)
        with open("/proc/%s/task/%s/children" % (pid, pid)) as f:
            pid = f.read().split()[0]


@unittest.skipUnless(os.path.exists(robustness.EXE), "the program is not built")
class TerminalGoneTest(unittest.TestCase):
    setUpClass = classmethod(robustness.RobustnessTest.setUpClass.__func__)
    setUp = robustness.RobustnessTest.setUp
    tearDown = robustness.RobustnessTest.tearDown
    output = robustness.RobustnessTest.output
    reach_first_request = robustness.RobustnessTest.reach_first_request
    start_search = robustness.RobustnessTest.start_search

    def session(self) -> TmuxSession:
        # The shell in the new session outlives the terminal and keeps the program's status.
        # The status file appears whole: written under another name, then renamed.
        self.status_file = os.path.join(self.tmp.name, "status")
        tmp = shlex.quote(self.status_file + ".tmp")
        inner = "%s; echo $? > %s; mv %s %s" % (shlex.quote(robustness.EXE), tmp, tmp,
                                                 shlex.quote(self.status_file))
        return TmuxSession("setsid -w sh -c " + shlex.quote(inner), cwd=self.db, timeout=60)

    def assert_ends_as_on_sighup(self, pid: int):
        deadline = time.monotonic() + GONE_WITHIN
        while alive(pid) and time.monotonic() < deadline:
            time.sleep(0.02)
        if alive(pid):
            os.kill(pid, signal.SIGKILL)
            self.fail("the program still ran after its terminal went away")
        while not os.path.exists(self.status_file) and time.monotonic() < deadline + 5:
            time.sleep(0.02)
        with open(self.status_file) as f:
            self.assertEqual(128 + signal.SIGHUP, int(f.read()))
        robustness.check_intact(self, self.output(), self.complete)

    def test_at_a_prompt(self):
        with self.session() as s:
            self.reach_first_request(s)
            pid = program_below(s)
            s.kill_pane()
            self.assert_ends_as_on_sighup(pid)
        self.assertEqual(b"\x1a", self.output())

    def test_in_the_middle_of_a_scan(self):
        with self.session() as s:
            self.start_search(s)
            s.wait_until(lambda g: "percent completed:" in g.rows[24], what="the scan's progress")
            pid = program_below(s)
            os.kill(pid, signal.SIGSTOP)  # the scan cannot end before the terminal is gone
            s.kill_pane()
            os.kill(pid, signal.SIGCONT)
            self.assert_ends_as_on_sighup(pid)
        self.assertLess(len(self.output()) - 1, len(self.complete), "the scan was cut short")


if __name__ == "__main__":
    unittest.main()
