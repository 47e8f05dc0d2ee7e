"""The tmux harness itself: capture parsing, attribute letters, exit status, resizing, and
the processes left when the terminal closes."""
import shutil
import unittest

from tmux_screen import TmuxSession, parse_capture


class ParseCaptureTest(unittest.TestCase):
    def test_letters_follow_the_pen(self):
        rows, attrs = parse_capture(
            "a\x1b[30m\x1b[47mbc\x1b[5md\x1b[0me\x1b[5mf\x1b[1mg\x1b[7;22mh\n", 10, 2)
        self.assertEqual(["abcdefgh  ", " " * 10], rows)
        self.assertEqual([".RRB.b?B..", "." * 10], attrs)

    def test_the_pen_carries_over_to_the_next_line(self):
        _, attrs = parse_capture("\x1b[30;47mab\ncd\x1b[39;49me\n", 5, 2)
        self.assertEqual(["RR...", "RR..."], attrs)

    def test_other_colours_and_true_colours_are_other(self):
        _, attrs = parse_capture("\x1b[31ma\x1b[38;5;7;48;5;0mb\x1b[38;2;1;2;3mc\x1b[0;4md\n", 4, 1)
        self.assertEqual(["?.??"], attrs)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class TmuxSessionTest(unittest.TestCase):
    def test_screen_status_and_restore(self):
        cmd = "printf '\\033[30;47mAB\\033[5mC\\033[0m \\342\\226\\210 done'; exit 3"
        with TmuxSession(cmd) as s:
            self.assertEqual(3, s.wait_exit())
            grid = s.wait_for("done")
            self.assertEqual("ABC \u2588 done", grid.rows[0].rstrip())
            self.assertEqual("RRB" + "." * 77, grid.attrs[0])
            self.assertEqual(25, len(grid.rows))
            self.assertTrue(s.terminal_restored())

    def test_resize(self):
        with TmuxSession("sleep 30") as s:
            s.resize(60, 20)
            self.assertEqual(20, len(s.capture().rows))
            self.assertEqual(60, len(s.capture().rows[0]))
            self.assertIsNone(s.exited())

    def test_a_process_that_outlives_its_terminal_fails_the_session(self):
        # Blind to SIGHUP, the shell would stay; it is killed, and the session fails.
        for close in ("server", "pane"):
            with self.subTest(close=close):
                with self.assertRaisesRegex(AssertionError, "after the terminal closed"):
                    with TmuxSession("trap '' HUP; while :; do sleep 0.05; done",
                                     leftover_guard=0.5) as s:
                        s.wait_until(lambda g: s._descendants(), what="the command")
                        left = s._descendants()
                        if close == "pane":
                            s.kill_pane()
                self.assertEqual([], TmuxSession._wait_gone(left, 5.0), "killed")

    def test_processes_that_end_with_their_terminal_pass(self):
        with TmuxSession("sleep 30") as s:
            s.kill_pane()


if __name__ == "__main__":
    unittest.main()
