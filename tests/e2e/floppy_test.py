"""The floppy configuration end to end: a copy of the program reconfigured to five 360K data
disks in drive B, whose drive is the directory drives/B, a link the test points at one of the
demo database's disk directories; the program disk's files lie in the current directory."""
import os
import shutil
import unittest

import headless
import interactive

PROMPT = "insert disk 3 in B: drive"


def first_surname(code):
    with open(os.path.join(headless.db_dir(), code), "rb") as f:
        return f.read().split(b",", 1)[0].decode("latin-1").strip().strip('"')


class FloppyTest(unittest.TestCase):
    def setUp(self):
        self.tmp = headless.temp_dir()
        self.dir = self.tmp.name
        self.exe = os.path.join(self.dir, "Quorbix.EXE")
        shutil.copy2(os.path.join(headless.build_dir(), "Quorbix.EXE"), self.exe)
        run = headless.run(b"R\rN\rN\r2\rb\r", exe=self.exe, cwd=self.dir)
        self.assertEqual("  PC5", run.screens[-1].rows[5][64:69])
        for code in ("WAL", "WAR", "WEG", "WHA", "WIL", "WIM", "WOR", "WYA", "YOU", "ZEH"):
            shutil.copy(os.path.join(headless.db_dir(), code), self.dir)
        os.mkdir(os.path.join(self.dir, "drives"))
        self.drive = os.path.join(self.dir, "drives", "B")

    def tearDown(self):
        self.tmp.cleanup()

    def insert(self, disk):
        if os.path.islink(self.drive):
            os.remove(self.drive)
        os.symlink(os.path.join(headless.db_dir(), "disks", disk), self.drive)

    def test_wrong_disk_brings_the_prompt_again(self):
        surname = first_surname("KOO")
        self.insert("360k-1")
        session = interactive.Session(exe=self.exe, cwd=self.dir)
        session.wait_for(interactive.has_row(" selection:"))
        session.type(b"N\r" + surname.encode("latin-1") + b"\r\r\r\r")
        first = session.wait_for(lambda s: PROMPT in s.text())
        row = next(i for i, r in enumerate(first.rows) if PROMPT in r)
        col = first.rows[row].index(PROMPT) - 1
        self.assertEqual("R" * 27, first.attrs[row][col:col + 27], "in the highlight colours")
        session.type(b" ")  # disk 1 is still in the drive
        again = session.next_screen()
        self.assertIn(PROMPT, again.text(), "asked for again after the failed opening")
        self.insert("360k-3")
        session.type(b" ")
        done = session.wait_for(lambda s: s.rows[24].rstrip() == " search completed")
        self.assertNotIn(PROMPT, done.text(), "the request is erased")
        self.assertTrue(any(r.startswith(surname + "  ") for r in done.rows), done.text())
        session.type(b" ")
        session.wait_for(interactive.has_row(" selection:"))
        # The disk in the drive is known now: a second search in its files asks nothing.
        session.type(b"N\r" + surname.encode("latin-1") + b"\r\r\r\r")
        second = session.wait_for(lambda s: s.rows[24].rstrip() == " search completed")
        self.assertNotIn(PROMPT, second.text())
        self.assertEqual(0, session.finish(), session.stderr)

    def test_program_disk_files_need_no_data_disk(self):
        surname = first_surname("WAL")
        run = headless.run(b"N\r" + surname.encode("latin-1") + b"\r\r\r\r", exe=self.exe,
                           cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertFalse(any("insert disk" in s.text() for s in run.screens))
        done = next(s for s in run.screens if s.rows[24].rstrip() == " search completed")
        self.assertTrue(any(r.startswith(surname + "  ") for r in done.rows), done.text())


if __name__ == "__main__":
    unittest.main()
