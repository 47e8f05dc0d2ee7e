"""The real-terminal backend under tmux: leaving the terminal as it was on every way out, the
small-screen notice, and typing with echo of code page 437 glyphs."""
import os
import shutil
import signal
import unittest

from headless import db_dir
from headless import temp_dir as headless_temp_dir
from tmux_screen import TmuxSession

EXE = os.path.join(db_dir(), "Quorbix.EXE")
PROMPT = " selection: "


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class TerminalTest(unittest.TestCase):
    def session(self):
        return TmuxSession("./Quorbix.EXE", cwd=db_dir())

    def test_ways_out_restore_the_terminal(self):
        # (name, how to leave, expected exit status)
        cases = [
            ("X at the menu", lambda s: s.send("X", enter=True), 0),
            ("SIGTERM", lambda s: s.kill(signal.SIGTERM), 128 + signal.SIGTERM),
            ("SIGHUP", lambda s: s.kill(signal.SIGHUP), 128 + signal.SIGHUP),
            ("SIGINT", lambda s: s.kill(signal.SIGINT), 128 + signal.SIGINT),
            ("Ctrl-C in raw mode", lambda s: s.key("C-c"), 128 + signal.SIGINT),
            ("a crash", lambda s: s.kill(signal.SIGSEGV), 128 + signal.SIGSEGV),
            ("an abort", lambda s: s.kill(signal.SIGABRT), 128 + signal.SIGABRT),
        ]
        for name, leave, status in cases:
            with self.subTest(name), self.session() as s:
                s.wait_for(PROMPT)
                leave(s)
                self.assertEqual(status, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())
                self.assertNotIn(PROMPT, s.capture().text())

    def test_terminals_without_an_alternate_screen_are_left_cleared(self):
        for term in ("linux", "vt100", "vt220"):
            with self.subTest(term), TmuxSession("./Quorbix.EXE", cwd=db_dir(),
                                                 env={"TERM": term}) as s:
                s.wait_for(PROMPT)
                s.send("X", enter=True)
                self.assertEqual(0, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())
                self.assertEqual("", s.capture().text().strip())

    def test_small_screen_shows_a_notice_until_resized(self):
        with self.session() as s:
            s.wait_for(PROMPT)
            s.resize(60, 20)
            grid = s.wait_for("Quorbix needs an 80x25 screen, this one is 60x20")
            self.assertNotIn(PROMPT, grid.text())
            s.send("zz")  # keys behind the notice are not typed blind
            s.resize(80, 25)
            grid = s.wait_for(PROMPT)
            self.assertEqual(PROMPT, grid.rows[grid.cursor[0] - 1].rstrip() + " ")
            self.assertIsNone(s.exited())

    def test_small_screen_notice_says_how_to_go_on_and_how_to_leave(self):
        # The usual default window of 80x24, from the start.
        for leave in ("resize", "Ctrl-C"):
            with self.subTest(leave), TmuxSession("./Quorbix.EXE", cwd=db_dir(),
                                                  width=80, height=24) as s:
                grid = s.wait_for("Quorbix needs an 80x25 screen, this one is 80x24")
                self.assertEqual(["Quorbix needs an 80x25 screen, this one is 80x24",
                                  "Make the window at least 80x25 to go on,",
                                  "or press Ctrl-C to leave."],
                                 [r.rstrip() for r in grid.rows[:3]])
                s.send("X", enter=True)  # dropped, not typed blind
                if leave == "resize":
                    s.resize(80, 25)
                    grid = s.wait_for(PROMPT)
                    self.assertEqual(PROMPT, grid.rows[grid.cursor[0] - 1].rstrip() + " ")
                    s.send("X", enter=True)
                    self.assertEqual(0, s.wait_exit())
                else:
                    s.key("C-c")
                    self.assertEqual(128 + signal.SIGINT, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())

    def test_terminal_that_cannot_move_its_cursor_is_refused(self):
        for term, message in (
                ("dumb", 'Quorbix: the terminal type "dumb" cannot move the cursor (check TERM)'),
                ("no-such-terminal",
                 'Quorbix: the terminal type "no-such-terminal" cannot be used (check TERM)')):
            with self.subTest(term), TmuxSession("./Quorbix.EXE", cwd=db_dir(),
                                                 env={"TERM": term}) as s:
                self.assertEqual(2, s.wait_exit())
                text = s.capture().text()
                self.assertEqual(message, text.strip())
                self.assertNotIn("select from", text)
                self.assertTrue(s.terminal_restored(), s.pane_modes())

    def test_typed_glyphs_echo_and_edit(self):
        with self.session() as s:
            grid = s.wait_for(PROMPT)
            row, col = grid.cursor
            s.send("ab\u00fc\u2588\u4e2d")  # a Chinese character stands for nothing there
            s.key("Left", "Left", "BSpace")
            grid = s.wait_for(PROMPT + "a\u00fc\u2588")
            self.assertEqual((row, col + 1), grid.cursor)
            s.key("End", "Escape")
            grid = s.wait_until(lambda g: g.rows[row - 1].rstrip() + " " == PROMPT, what="cleared")
            self.assertEqual((row, col), grid.cursor)

    def test_letters_the_code_page_lacks_are_typed_as_it_stands_them(self):
        # U acute as its small form, the ligature OE as two keys that edit one by one.
        with self.session() as s:
            s.wait_for(PROMPT)
            s.send("n\u00da\u0152")
            s.wait_for(PROMPT + "n\u00faOE")
            s.key("BSpace")
            s.wait_for(PROMPT + "n\u00faO")
            s.key("Escape")

    def test_a_stray_byte_loses_no_keys(self):
        # In a UTF-8 locale: a byte that starts or continues no valid UTF-8 sequence is its
        # code page 437 byte, and the bytes that arrived with it are read on their own.
        cases = [
            ("41 81 42 43", "A\u00fcBC"),      # a stray continuation byte: 0x81 is u umlaut
            ("c3 41 42", "\u251cAB"),          # a lead byte before ASCII: 0xC3
            ("e2 96 41", "\u0393\u00fbA"),     # a sequence broken in its third byte
            ("c3 bc e2 96 88", "\u00fc\u2588"),  # whole sequences stay characters
        ]
        with self.session() as s:
            grid = s.wait_for(PROMPT)
            row = grid.cursor[0]
            for hex_bytes, shown in cases:
                with self.subTest(hex_bytes):
                    s.key("-H", *hex_bytes.split())
                    s.wait_for(PROMPT + shown)
                    s.key("Escape")
                    s.wait_until(lambda g: g.rows[row - 1].rstrip() + " " == PROMPT,
                                 what="the line cleared")
            s.key("-H", "81", "03")  # the stray byte, then Ctrl-C
            self.assertEqual(128 + signal.SIGINT, s.wait_exit())
            self.assertTrue(s.terminal_restored(), s.pane_modes())

    def test_command_line_name_is_converted_like_typed_text(self):
        with TmuxSession(["./Quorbix.EXE", "m\u00fcller"], cwd=db_dir()) as s:
            s.wait_for(" search completed")
            grid = s.wait_for("not found: M\u00dcLLER")  # as the database stores it
            self.assertNotIn("\u251c", grid.text())  # no UTF-8 bytes taken for glyphs
            s.send("x")
            s.wait_for(PROMPT)
            s.send("X", enter=True)
            self.assertEqual(0, s.wait_exit())

    def test_typed_text_in_a_locale_that_is_not_utf8(self):
        # LANG=C on a UTF-8 terminal: the terminal's UTF-8 arrives whole, a byte that begins no
        # UTF-8 sequence stays that byte, and nothing after them is lost: the euro sign, which
        # code page 437 lacks, is typed as its nearest letters.
        with headless_temp_dir() as tmp:
            out = os.path.join(tmp, "OUT.TXT")
            with TmuxSession("./Quorbix.EXE", cwd=db_dir(),
                             env={"LANG": "C", "LC_ALL": "C"}) as s:
                s.wait_for(PROMPT)
                s.send("NF", enter=True)
                s.wait_for("name for output file:")
                s.send(out, enter=True)
                s.wait_for("most significant name:")
                s.send("M\u00fcller\u20acx")
                s.key("-H", "e9")  # a lone byte, as a terminal in another encoding sends it
                s.send("z", enter=True)
                s.key("Enter", "Enter", "Enter")
                s.wait_for(" search completed")
                s.send("x")
                s.wait_for(PROMPT)
                s.send("X", enter=True)
                self.assertEqual(0, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())
            with open(out, "rb") as f:
                self.assertIn(b"not found: M\x9aLLEREURX\xe9Z", f.read())


if __name__ == "__main__":
    unittest.main()


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class TitleScreenTmuxTest(unittest.TestCase):
    def test_title_screen_glyphs_and_highlight_as_a_terminal_shows_them(self):
        with TmuxSession("./Quorbix.EXE", cwd=db_dir()) as s:
            grid = s.wait_for(PROMPT)
            from headless import golden
            self.assertEqual(golden("menu.txt"), "\n".join(r.rstrip() for r in grid.rows) + "\n")
            for row in range(1, 26):
                for col in range(1, 81):
                    highlight = (row == 4 and 14 <= col <= 78) or (7 <= row <= 9 and 2 <= col <= 23)
                    self.assertEqual("R" if highlight else ".", grid.attrs[row - 1][col - 1],
                                     f"row {row} col {col}")
            s.send("X", enter=True)
            self.assertEqual(0, s.wait_exit())
            self.assertTrue(s.terminal_restored(), s.pane_modes())


COLOUR_CODES = set(range(30, 39)) | set(range(40, 49)) | set(range(90, 98)) | set(range(100, 108))  # 39, 49: default


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class NoColorTmuxTest(unittest.TestCase):
    """NO_COLOR set and not empty: the colour pairs become plain and reverse video, the " more "
    prompt still blinks, and the screen shows the same cells in the same places."""

    def test_no_color_turns_the_pairs_into_plain_and_reverse_video(self):
        # (NO_COLOR, whether colours are used)
        cases = [(None, True), ("", True), ("1", False), ("0", False)]
        screens = {}
        for value, colours in cases:
            env = {} if value is None else {"NO_COLOR": value}
            with self.subTest(NO_COLOR=value), TmuxSession("./Quorbix.EXE", cwd=db_dir(), env=env) as s:
                menu = s.wait_for(PROMPT)
                codes = s.sgr_codes()
                self.assertEqual(colours, bool(codes & COLOUR_CODES), codes)
                if not colours:
                    self.assertIn(7, codes)
                s.send("L", enter=True)
                s.wait_for("leading letters of most significant name")
                s.send("SCH", enter=True)
                s.wait_for("leading letters of next name")
                s.send("", enter=True)
                more = s.wait_until(lambda g: "more" in g.rows[24], what="the more prompt")
                self.assertEqual("BBBBBB", more.attrs[24][49:55], "blinking black on white")
                self.assertEqual(colours, bool(s.sgr_codes() & COLOUR_CODES))
                screens[value] = (menu.rows, menu.attrs, more.rows, more.attrs)
                s.send("n")
                s.wait_for(PROMPT)
                s.send("X", enter=True)
                self.assertEqual(0, s.wait_exit())
                self.assertTrue(s.terminal_restored(), s.pane_modes())
        for value, _ in cases:
            self.assertEqual(screens[None], screens[value], "NO_COLOR=%r changes nothing else" % value)
