"""The directories form one-way layers: platform <- screen <- database <- searches <- shell, with
help beside searches. No file includes a header of a higher layer or of a sibling, and only
shell/ (and the whole-program tests) know the Session."""
import os
import re
import unittest

ROOT = os.environ.get("QUORBIX_SOURCE_DIR",
                      os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# What each directory may include besides itself.
ALLOWED = {
    "platform": set(),
    "screen": {"platform"},
    "database": {"screen", "platform"},
    "searches": {"database", "screen", "platform"},
    "help": {"database", "screen", "platform"},
    "shell": {"searches", "help", "database", "screen", "platform"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"', re.MULTILINE)
SESSION = re.compile(r'shell/session\.h|\bshell::Session\b')


def sources(directory):
    for name in sorted(os.listdir(os.path.join(ROOT, directory))):
        if name.endswith((".h", ".cc")):
            with open(os.path.join(ROOT, directory, name), encoding="latin-1") as f:
                yield name, f.read()


class LayersTest(unittest.TestCase):
    def test_includes_point_only_downwards(self):
        wrong = []
        for directory, allowed in ALLOWED.items():
            for name, text in sources(directory):
                for target, header in INCLUDE.findall(text):
                    if target != directory and target in ALLOWED and target not in allowed:
                        wrong.append(f"{directory}/{name} includes {target}/{header}")
        self.assertEqual([], wrong)

    def test_only_the_shell_knows_the_session(self):
        wrong = [f"{d}/{name}" for d in ALLOWED if d != "shell"
                 for name, text in sources(d) if SESSION.search(text)]
        self.assertEqual([], wrong)


if __name__ == "__main__":
    unittest.main()
