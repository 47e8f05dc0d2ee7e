"""Every signal whose default action would end the program, sent from outside to the real-terminal
program under tmux, at a prompt and in the middle of a country search: the program ends as it
does on SIGTERM, with status 128 + signal, the terminal left as it was and the output file whole
with its end mark. The database, the reference output and the way of stopping the scan are
those of the robustness test."""
import os
import signal
import unittest

import robustness_tmux_test as robustness

# Beside SIGINT, SIGTERM and SIGHUP, which the robustness test sends.
AT_A_PROMPT = [signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE,
               signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
               signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX]
DURING_THE_SCAN = [signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE,
                   signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM]


def name(sig):
    try:
        return signal.Signals(sig).name
    except ValueError:
        return "SIG%d" % sig


@unittest.skipUnless(os.path.exists(robustness.EXE), "the program is not built")
class EndingSignalsTest(unittest.TestCase):
    setUpClass = classmethod(robustness.RobustnessTest.setUpClass.__func__)
    setUp = robustness.RobustnessTest.setUp
    tearDown = robustness.RobustnessTest.tearDown
    output = robustness.RobustnessTest.output
    session = robustness.RobustnessTest.session
    reach_first_request = robustness.RobustnessTest.reach_first_request
    start_search = robustness.RobustnessTest.start_search
    stop_in_scan = robustness.RobustnessTest.stop_in_scan
    stopped_early_in_scan = robustness.RobustnessTest.stopped_early_in_scan

    def fresh(self):
        """No output file of an earlier case."""
        if os.path.exists(self.out):
            os.remove(self.out)

    def test_at_a_prompt(self):
        for sig in AT_A_PROMPT:
            with self.subTest(name(sig)), self.session() as s:
                self.fresh()
                self.reach_first_request(s)
                s.kill(sig)
                self.assertEqual(128 + sig, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())
                self.assertEqual(b"\x1a", self.output())

    def test_during_the_scan(self):
        for sig in DURING_THE_SCAN:
            with self.subTest(name(sig)), self.stopped_early_in_scan() as (s, pid):
                os.kill(pid, sig)
                os.kill(pid, signal.SIGCONT)
                self.assertEqual(128 + sig, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())
                data = self.output()
                robustness.check_intact(self, data, self.complete)
                self.assertLess(len(data) - 1, len(self.complete), "the scan was cut short")


if __name__ == "__main__":
    unittest.main()
