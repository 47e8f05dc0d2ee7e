"""--help and --version, answered before the terminal is touched; every other first word, --HELP
among them, stays a surname for the name search."""
import os
import re
import subprocess
import unittest

import headless

EXE = os.path.join(headless.db_dir(), "Quorbix.EXE")
SOURCE_DIR = os.path.join(os.path.dirname(__file__), "..", "..")


def project_version() -> str:
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(Quorbix\s+VERSION\s+([0-9.]+)", f.read()).group(1)


@unittest.skipUnless(os.path.exists(EXE), "the program is not built")
class HelpAndVersionTest(unittest.TestCase):
    def answer(self, *args):
        return subprocess.run([EXE] + list(args), stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=30, cwd=headless.db_dir())

    def test_version_is_the_projects(self):
        proc = self.answer("--version")
        self.assertEqual(0, proc.returncode)
        self.assertEqual(b"Quorbix %s\n" % project_version().encode(), proc.stdout)
        self.assertEqual(b"", proc.stderr)

    def test_help_tells_the_command_line_the_directory_and_the_exit_statuses(self):
        proc = self.answer("--help", "VARLOW")
        self.assertEqual(0, proc.returncode)
        self.assertEqual(b"", proc.stderr)
        text = proc.stdout.decode("ascii")
        self.assertTrue(text.startswith("Usage: quorbix [-C DIR] [--] [SURNAME [NEXT-NAME [LEAST-NAME]]]\n"))
        for words in ("current directory", "quorbix --setup DIR", "searched for at once",
                      "'KORV?'", "Exit status: 0", "128+N", "quorbix(1)"):
            self.assertIn(words, text)
        self.assertNotIn("\f", text)  # no screen was written
        self.assertTrue(all(len(line) < 80 for line in text.splitlines()))

    def test_other_spellings_are_surnames(self):
        # Each sorts before the first file code, so the name search brings the menu at once.
        for word in ("--HELP", "--Version", "-h", "--help=1"):
            with self.subTest(word):
                run = headless.run(b"X\r", args=[word])
                self.assertEqual(0, run.status)
                self.assertIn(" selection:", run.screens[-1].text())
                self.assertNotIn("Usage:", run.screens[-1].text())


if __name__ == "__main__":
    unittest.main()
