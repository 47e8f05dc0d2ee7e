"""HELP.DOC as committed is what tools/make_help_doc.py makes of help/help_sections.txt, and the
generator refuses a section that would not fit its place or its screen."""
import os
import subprocess
import sys
import unittest

import headless

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TOOL = os.path.join(SOURCE_DIR, "tools", "make_help_doc.py")
SECTIONS = os.path.join(SOURCE_DIR, "help", "help_sections.txt")


def make(source_text, out_dir):
    src = os.path.join(out_dir, "sections.txt")
    with open(src, "w", encoding="utf-8") as f:
        f.write(source_text)
    out = os.path.join(out_dir, "HELP.DOC")
    proc = subprocess.run([sys.executable, TOOL, src, out], capture_output=True, text=True)
    return proc, out


class HelpDocTest(unittest.TestCase):
    def test_committed_file_is_the_generated_one(self):
        with headless.temp_dir() as tmp, open(SECTIONS, encoding="utf-8") as f:
            proc, out = make(f.read(), tmp)
            self.assertEqual(0, proc.returncode, proc.stderr)
            with open(out, "rb") as a, open(os.path.join(SOURCE_DIR, "help", "HELP.DOC"), "rb") as b:
                self.assertEqual(a.read(), b.read())
            with open(os.path.join(headless.db_dir(), "HELP.DOC"), "rb") as c, open(out, "rb") as a:
                self.assertEqual(a.read(), c.read(), "the build copies it beside the program")

    def test_sections_that_do_not_fit_are_refused(self):
        base = "".join(f"@@ section {n}\n text {n}\n" for n in range(13))
        cases = {
            "too many bytes": base.replace(" text 0\n", (" " + "x" * 70 + "\n") * 7),
            "too many lines": base.replace(" text 3\n", " a\n" * 23),
            "line too long": base.replace(" text 5\n", " " + "y" * 79 + "\n"),
            "a section missing": base.replace("@@ section 12\n text 12\n", ""),
        }
        with headless.temp_dir() as tmp:
            proc, _ = make(base, tmp)
            self.assertEqual(0, proc.returncode, proc.stderr)
            for name, text in cases.items():
                proc, _ = make(text, tmp)
                self.assertNotEqual(0, proc.returncode, name)


if __name__ == "__main__":
    unittest.main()
