"""The title screen, the menu and the selections that only redraw it, driven headless."""
import unittest

import headless


class MenuTest(unittest.TestCase):
    def test_title_screen_and_menu_as_drawn(self):
        run = headless.run(b"X\r")
        self.assertEqual(0, run.status, run.stderr)
        first = run.screens[0]
        self.assertEqual(headless.golden("menu.txt"), first.text())
        # Highlight: row 4 columns 14 to 78, rows 7 to 9 columns 2 to 23; all else normal.
        for row in range(1, 26):
            for col in range(1, 81):
                highlight = (row == 4 and 14 <= col <= 78) or (7 <= row <= 9 and 2 <= col <= 23)
                self.assertEqual("R" if highlight else ".", first.attrs[row - 1][col - 1],
                                 f"row {row} col {col}")

    def test_x_ends_with_status_zero(self):
        for keys in (b"X\r", b"x\n", b"x\r\n"):
            run = headless.run(keys)
            self.assertEqual(0, run.status, keys)
            self.assertEqual(1, len(run.screens), keys)

    def test_selections_that_only_redraw_the_menu(self):
        menu = headless.golden("menu.txt")
        for keys in (b"XP\r", b"PN\r", b"\r", b"Q\r"):
            run = headless.run(keys + b"X\r")
            self.assertEqual(0, run.status, keys)
            self.assertEqual(menu, run.screens[-1].text(), keys)

    def test_selection_with_a_comma_is_refused(self):
        run = headless.run(b"a,b\rX\r")
        second = run.screens[1]  # the refusal scrolls rows 1 to 24 up by one
        self.assertEqual(" selection: a,b", second.rows[21])
        self.assertEqual("Redo from start", second.rows[22])
        self.assertEqual(" selection:", second.rows[23])

    def test_end_of_input_ends_as_exit(self):
        run = headless.run(b"")
        self.assertEqual(0, run.status)
        self.assertEqual(1, len(run.screens))

    def test_lf_asks_for_the_output_file_then_redraws_the_menu(self):
        run = headless.run(b"LF\r\rX\r")
        self.assertEqual(0, run.status)
        asking = run.screens[1]
        self.assertEqual("(RETURN to repeat last filename; path names may be used)", asking.rows[2])
        self.assertEqual("name for output file:", asking.rows[3])
        self.assertEqual(headless.golden("menu.txt"), run.screens[2].text())

    def test_short_command_line_word_shows_the_menu(self):
        run = headless.run(b"X\r", args=["AB"])
        self.assertEqual(headless.golden("menu.txt"), run.screens[0].text())


if __name__ == "__main__":
    unittest.main()
