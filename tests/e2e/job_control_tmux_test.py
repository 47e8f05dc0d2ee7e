"""Job control in a real terminal, under tmux with an interactive bash: the susp key (Ctrl-Z)
and SIGTSTP from outside give the terminal back to the shell, whose prompt returns; `fg`
repaints the screen exactly as it was (text, colours, cursor) and the program goes on where it
stood: at a prompt with the typed text kept, at " more ", or in the middle of a scan, twice in a
row each. A stopped job that the shell's kill ends goes without taking the terminal again. Keys typed while the program is stopped and nothing else reads the terminal reach it
once it goes on."""
import os
import signal
import unittest

import robustness_tmux_test as robustness
from headless import db_dir
from tmux_screen import Grid, TmuxSession

EXE = os.path.join(db_dir(), "Quorbix.EXE")
PROMPT = " selection: "
SHELL = "bash --norc --noprofile -i"


def last_line(grid: Grid) -> str:
    """The last line of the screen that is not blank."""
    lines = [r.rstrip() for r in grid.rows if r.strip()]
    return lines[-1] if lines else ""


def program_among(s: TmuxSession):
    """The program's process among the pane's, found by its name."""
    for pid, _ in s._descendants():
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() == "Quorbix.EXE":
                    return pid
        except FileNotFoundError:
            pass
    return None


class JobShell:
    """The program started from an interactive shell in a tmux pane."""

    def __init__(self, s: TmuxSession, test: unittest.TestCase):
        self.s, self.test = s, test
        self.stops = 0

    def start(self, program: str):
        self.s.wait_for("$ ")
        self.s.send(program, enter=True)

    def stop(self, how):
        """Stops the program (how() sends Ctrl-Z or the signal) and waits for the shell."""
        how()
        self.stops += 1
        # The shell reports the stop, then writes its prompt: the prompt is back when it is the
        # last line below that report.
        self.s.wait_until(lambda g: g.text().count("Stopped") == self.stops
                          and last_line(g) == "$", what="the shell's prompt after the stop")
        modes = self.s.pane_modes()
        self.test.assertFalse(modes["alternate_on"], "the terminal is given back")
        self.test.assertTrue(modes["cursor_visible"])

    def resume(self, before: Grid) -> Grid:
        """`fg`, then the screen as it was before the stop."""
        self.s.send("fg", enter=True)
        grid = self.s.wait_until(lambda g: g.rows == before.rows, what="the screen repainted")
        self.test.assertEqual(before.attrs, grid.attrs, "colours as they were")
        self.test.assertEqual(before.cursor, grid.cursor, "the cursor where it was")
        return grid

    def finish(self):
        """The program has ended through "X": its status and the shell's terminal modes."""
        self.s.wait_until(lambda g: not self.s.pane_modes()["alternate_on"]
                          and last_line(g) == "$",
                          what="the shell's prompt after the program")
        self.s.send("echo status=$?", enter=True)
        grid = self.s.wait_until(lambda g: any(r.startswith("status=") for r in g.rows),
                                 what="the status echoed")
        self.test.assertIn("status=0", [r.rstrip() for r in grid.rows])
        modes = self.s.pane_modes()
        self.test.assertFalse(modes["alternate_on"])
        self.test.assertTrue(modes["cursor_visible"])


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class JobControlTest(unittest.TestCase):
    def session(self, cwd=None) -> TmuxSession:
        return TmuxSession(SHELL, cwd=cwd or db_dir(), env={"PS1": "$ ", "HISTFILE": ""},
                           timeout=60)

    def test_at_a_prompt_the_typed_text_is_kept(self):
        ctrl_z = ("Ctrl-Z", lambda js: js.s.key("C-z"))
        sigtstp = ("SIGTSTP", lambda js: js.s.kill(signal.SIGTSTP))
        for name, how in (ctrl_z, sigtstp):
            with self.subTest(name), self.session() as s:
                js = JobShell(s, self)
                js.start("./Quorbix.EXE")
                s.wait_for(PROMPT)
                s.send("Lx")
                before = s.wait_for(PROMPT + "Lx")
                for _ in range(2):
                    js.stop(lambda: how(js))
                    js.resume(before)
                s.key("BSpace")
                s.send("", enter=True)
                s.wait_for("leading letters of most significant name")
                s.key("Escape")
                s.send("", enter=True)
                s.wait_for(PROMPT)
                s.send("X", enter=True)
                js.finish()

    def test_a_stopped_job_ends_at_the_shells_kill(self):
        # The shell's kill sends SIGCONT after SIGTERM or SIGHUP to a stopped job: the program
        # ends from the background, without taking the terminal again (which would stop it
        # anew, with SIGTTOU).
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal.Signals(sig).name), self.session() as s:
                js = JobShell(s, self)
                js.start("./Quorbix.EXE")
                s.wait_for(PROMPT)
                pid = program_among(s)
                self.assertIsNotNone(pid, "the program runs")
                js.stop(lambda: s.key("C-z"))
                s.send("kill -%s %%1" % signal.Signals(sig).name[3:], enter=True)
                # Its end is the process's: the shell's own job table may report it late.
                s.wait_until(lambda g: not os.path.exists("/proc/%d/status" % pid)
                             or "zombie" in open("/proc/%d/status" % pid).read(),
                             what="the program's end")
                modes = s.pane_modes()
                self.assertFalse(modes["alternate_on"])
                self.assertTrue(modes["cursor_visible"])

    def test_at_the_more_prompt(self):
        with self.session() as s:
            js = JobShell(s, self)
            js.start("./Quorbix.EXE")
            s.wait_for(PROMPT)
            s.send("L", enter=True)
            s.wait_for("leading letters of most significant name")
            s.send("SCH", enter=True)
            s.wait_for("leading letters of next name")
            s.send("", enter=True)
            before = s.wait_until(lambda g: "more" in g.rows[24], what="the more prompt")
            self.assertEqual("BBBBBB", before.attrs[24][49:55])
            for _ in range(2):
                js.stop(lambda: s.key("C-z"))
                js.resume(before)  # still waiting: the stop was no key
            s.send(" ")
            s.wait_until(lambda g: g.rows != before.rows, what="the next page")
            s.wait_until(lambda g: "more" in g.rows[24], what="the next more prompt")
            s.send("n")
            s.wait_for(PROMPT)
            s.send("X", enter=True)
            js.finish()


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class JobControlInAScanTest(unittest.TestCase):
    """Ctrl-Z typed ahead of a country search reaches the scan's first key test, so the program
    stops in the scan; after `fg` the scan goes on and the output file gets all of it. Two
    searches in a row, each stopped so."""
    setUpClass = classmethod(robustness.RobustnessTest.setUpClass.__func__)
    setUp = robustness.RobustnessTest.setUp
    tearDown = robustness.RobustnessTest.tearDown
    output = robustness.RobustnessTest.output

    def back_to_the_menu(self, s: TmuxSession):
        """Keys for the " more " prompts and the chart until the menu shows."""
        for _ in range(10):
            grid = s.capture()
            if grid.rows[grid.cursor[0] - 1].rstrip().endswith(PROMPT.rstrip()):
                return
            s.send(" ")
            s.wait_until(lambda g: g.text() != grid.text(), what="the next screen")
        self.fail("the menu did not come back")

    def test_in_the_middle_of_a_scan(self):
        with TmuxSession(SHELL, cwd=self.db, env={"PS1": "$ ", "HISTFILE": ""},
                         timeout=60) as s:
            js = JobShell(s, self)
            js.start(robustness.EXE)
            for search in range(2):
                s.wait_for(PROMPT)
                s.send("CF", enter=True)
                s.wait_for("name for output file")
                s.send(self.out, enter=True)
                s.wait_for("1) country:")
                s.send("France", enter=True)
                s.send("", enter=True)
                s.wait_for("2) country:")
                s.send("", enter=True)
                js.stop(lambda: s.key("C-z"))
                self.assertLess(len(self.output()), len(self.complete) * (search + 1),
                                "stopped before the scan's end")
                s.send("fg", enter=True)
                # A fast scan may reach its " more " wait or its chart before a capture sees
                # the progress row: any of the three is the program's screen back.
                s.wait_until(lambda g: g.rows[24].startswith(" percent completed:")
                             or " more " in g.rows[24] or "calendar" in g.text(),
                             what="the scan repainted")
                s.wait_until(lambda g: "percent completed:" not in g.rows[24],
                             what="the end of the scan")
                self.back_to_the_menu(s)
            s.send("X", enter=True)
            js.finish()
        self.assertEqual(self.complete * 2 + b"\x1a", self.output())


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class KeysWhileStoppedTest(unittest.TestCase):
    def test_keys_typed_while_stopped_from_outside_are_read_after_it_goes_on(self):
        # SIGSTOP, which the program cannot see, and no shell to take the terminal: what is
        # typed waits in it for the program, and SIGCONT repaints the screen as it was.
        with TmuxSession("./Quorbix.EXE", cwd=db_dir()) as s:
            s.wait_for(PROMPT)
            s.send("L")
            before = s.wait_for(PROMPT + "L")
            pid = s.program_pid()
            s.kill(signal.SIGSTOP)
            s.send("ab")
            os.kill(pid, signal.SIGCONT)
            grid = s.wait_for(PROMPT + "Lab")
            self.assertEqual(before.rows[:22], grid.rows[:22])
            self.assertEqual(before.attrs, grid.attrs)
            s.key("BSpace", "BSpace", "BSpace")
            s.send("X", enter=True)
            self.assertEqual(0, s.wait_exit())
            self.assertTrue(s.terminal_restored(), s.pane_modes())

    def test_keys_typed_right_after_fg_reach_the_program(self):
        with TmuxSession(SHELL, cwd=db_dir(), env={"PS1": "$ ", "HISTFILE": ""}) as s:
            js = JobShell(s, self)
            js.start("./Quorbix.EXE")
            s.wait_for(PROMPT)
            s.send("L")
            s.wait_for(PROMPT + "L")
            js.stop(lambda: s.key("C-z"))
            s.send("fg\rab")  # one write: the shell reads its line, the rest is the program's
            s.wait_for(PROMPT + "Lab")
            s.key("BSpace", "BSpace", "BSpace")
            s.send("X", enter=True)
            js.finish()


if __name__ == "__main__":
    unittest.main()
