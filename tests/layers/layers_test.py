"""The directories form one-way layers: base <- platform <- screen and database side by side <-
searches <- shell, with help beside searches and the database tool quorbix_db beside the shell.
Records and screens stay apart: database/ includes no screen/ header, nor screen/ a database/ one;
they meet in searches/ and above. No file includes a
header of a higher layer or of a sibling, and only shell/ (and the whole-program tests) know the
Session. The test doubles (doubles/) and the test headers of a directory (test_*.h) are for
tests alone: no file of the program or the tool includes them. The host's own headers are
included in the host layer alone."""
import os
import re
import unittest

ROOT = os.environ.get("QUORBIX_SOURCE_DIR",
                      os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# What each directory may include besides itself.
ALLOWED = {
    "base": set(),
    "platform": {"base"},
    "screen": {"platform", "base"},
    "database": {"platform", "base"},
    "searches": {"database", "screen", "platform", "base"},
    "help": {"database", "screen", "platform", "base"},
    "shell": {"searches", "help", "database", "screen", "platform", "base"},
    # The database tool, and the generators that lay out the demo database with its writer.
    "quorbix_db": {"searches", "database", "screen", "platform", "base"},
    "tools": {"quorbix_db", "database", "screen", "platform", "base"},
    # Test doubles of the host layer.
    "doubles": {"platform", "base"},
}
# Directories whose every file is a test: they may include any directory.
TESTS = "tests"
# Only tests include these directories.
TEST_ONLY = {"doubles"}
# The build trees `make` and the fuzzers leave in the checkout.
NOT_SOURCES = {".git", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_0-9]+)/([^"]+)"', re.MULTILINE)
SESSION = re.compile(r'shell/session\.h|\bshell::Session\b')
# The host layer and its doubles are where the host's own headers are included: the system's
# C headers (unistd.h, sys/stat.h, elf.h, ...) and the C++ headers that are only the host's
# signals (csignal).
HOST_LAYER = {"platform", "doubles"}
HOST_HEADER = re.compile(r'^\s*#\s*include\s+<((?:sys|linux|asm|arpa|netinet)/[a-z_0-9/]+\.h|'
                         r'unistd\.h|fcntl\.h|elf\.h|signal\.h|csignal|termios\.h|poll\.h|'
                         r'dirent\.h|pwd\.h|grp\.h|spawn\.h|dlfcn\.h|curses\.h|ncurses\.h)>',
                         re.MULTILINE)


def sources(directory):
    for name in sorted(os.listdir(os.path.join(ROOT, directory))):
        if name.endswith((".h", ".cc")):
            with open(os.path.join(ROOT, directory, name), encoding="latin-1") as f:
                yield name, f.read()


def is_test(name):
    return name.endswith("_test.cc") or name.startswith("test_")


def directories_with_code():
    found = set()
    for path, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs if d not in NOT_SOURCES and not d.startswith(("build", "."))]
        if any(name.endswith((".h", ".cc")) for name in files):
            found.add(os.path.relpath(path, ROOT))
    return found


class LayersTest(unittest.TestCase):
    def test_every_directory_with_code_has_its_place(self):
        unplaced = sorted(d for d in directories_with_code()
                          if d not in ALLOWED and d.split(os.sep)[0] != TESTS)
        self.assertEqual([], unplaced)

    def test_includes_point_only_downwards(self):
        wrong = []
        for directory, allowed in ALLOWED.items():
            for name, text in sources(directory):
                for target, header in INCLUDE.findall(text):
                    if target != directory and target not in allowed | TEST_ONLY:
                        wrong.append(f"{directory}/{name} includes {target}/{header}")
        self.assertEqual([], wrong)

    def test_only_tests_include_the_test_doubles_and_test_headers(self):
        wrong = []
        for directory in ALLOWED:
            for name, text in sources(directory):
                if directory in TEST_ONLY or is_test(name):
                    continue
                for target, header in INCLUDE.findall(text):
                    if target in TEST_ONLY or header.startswith("test_"):
                        wrong.append(f"{directory}/{name} includes {target}/{header}")
        self.assertEqual([], wrong)

    def test_only_the_host_layer_includes_host_headers(self):
        # Tests may reach the host directly to set up what they check.
        wrong = [f"{d}/{name} includes <{header}>" for d in ALLOWED
                 if d not in HOST_LAYER
                 for name, text in sources(d) if not is_test(name)
                 for header in HOST_HEADER.findall(text)]
        self.assertEqual([], wrong)

    def test_only_the_shell_knows_the_session(self):
        wrong = [f"{d}/{name}" for d in ALLOWED if d != "shell"
                 for name, text in sources(d) if SESSION.search(text)]
        self.assertEqual([], wrong)


if __name__ == "__main__":
    unittest.main()
