"""Reconfiguration leaves nothing behind and keeps what it can, headless, on copies of the built
program: new executable files left by a rewrite that was killed halfway are removed at the next
one; the executable keeps its owner and group; an executable cut short inside its record window
is the fatal "Input past end of file" and stays as it was."""
import os
import shutil
import unittest

import headless
import interactive
from reconfigure_test import appcfg_header, built_exe, read

KEYS = b"R\rN\rN\r1\r"  # no cover name, no reverse video, hard disk: the record is written back


class ReconfigureSafetyTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        self.exe = os.path.join(self.dir, "Quorbix.EXE")
        shutil.copy2(built_exe(), self.exe)

    def test_copies_left_by_a_killed_rewrite_are_removed(self):
        image = read(self.exe)
        left = {".Quorbix.EXE.k9Xa2b": image[:len(image) // 3],  # killed while writing
                ".OLDNAME.EXE.Ab12Cd": image}                      # under an earlier cover name
        for name, data in left.items():
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        with open(os.path.join(self.dir, "notes.txt"), "w") as f:
            f.write("mine")
        run = headless.run(KEYS, exe=self.exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(["Quorbix.EXE", "notes.txt"], sorted(os.listdir(self.dir)))

    @unittest.skipUnless(os.geteuid() == 0, "needs root to give the file another owner")
    def test_owner_and_group_are_kept(self):
        os.chown(self.exe, 1234, 100)
        os.chmod(self.exe, 0o750)
        run = headless.run(KEYS, exe=self.exe, cwd=self.dir)
        self.assertEqual(0, run.status, run.stderr)
        st = os.stat(self.exe)
        self.assertEqual((1234, 100, 0o750), (st.st_uid, st.st_gid, st.st_mode & 0o7777))

    def test_executable_cut_inside_the_window_is_input_past_end(self):
        image = read(self.exe)
        _, window = appcfg_header(image)
        session = interactive.Session(exe=self.exe, cwd=self.dir)
        session.wait_for(interactive.has_row(" selection:"))
        # While the program runs, its file is replaced by one that ends inside the window.
        cut = os.path.join(self.dir, "cut")
        with open(cut, "wb") as f:
            f.write(image[:window + 100])
        os.chmod(cut, 0o755)
        os.rename(cut, self.exe)
        session.type(KEYS)
        self.assertEqual(1, session.finish(), session.stderr)
        self.assertIn("Input past end of file", session.stderr)
        self.assertIn("Input past end of file", [r.rstrip() for r in session.screens[-1].rows])
        self.assertEqual(image[:window + 100], read(self.exe), "the file stays as it was")
        self.assertEqual(["Quorbix.EXE"], os.listdir(self.dir))


if __name__ == "__main__":
    unittest.main()
