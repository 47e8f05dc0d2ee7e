"""The directories form one-way layers: base <- platform <- screen and database side by side <-
searches <- shell, with help beside searches and the database tool quorbix_db beside the shell.
Records and screens stay apart: database/ includes no screen/ header, nor screen/ a database/ one;
they meet in searches/ and above. No file includes a
header of a higher layer or of a sibling, and only shell/ (and the whole-program tests) know the
Session. The test doubles (doubles/) and the test headers of a directory (test_*.h) are for
tests alone: no file of the program or the tool includes them. The host's own headers are
included in the host layer alone, and the host's calls are made there alone: the compiled
objects of every other directory reference none of them."""
import glob
import os
import re
import subprocess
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

# The host calls of the C library and POSIX: files and descriptors, directories, processes,
# signals, memory maps, terminals. Only the host layer and its doubles reference them, and the
# generators (tools/) and the tests, which set up files of their own.
HOST_CALLS = {
    "open", "open64", "openat", "openat64", "creat", "creat64", "fopen", "fopen64", "freopen",
    "fdopen", "read", "pread", "pread64", "readv", "preadv", "write", "pwrite", "pwrite64",
    "writev", "close", "lseek", "lseek64", "truncate", "ftruncate", "ftruncate64", "fsync",
    "fdatasync", "unlink", "unlinkat", "remove", "rmdir", "mkdir", "mkdirat", "mkstemp",
    "mkstemp64", "mkostemp", "mkostemp64", "mkdtemp", "tmpfile", "tmpnam", "rename", "renameat",
    "renameat2", "stat", "stat64", "fstat", "fstat64", "lstat", "lstat64", "fstatat",
    "fstatat64", "statx", "__xstat", "__xstat64", "__fxstat", "__fxstat64", "__lxstat",
    "__lxstat64", "__fxstatat", "__fxstatat64", "access", "faccessat", "chmod", "fchmod",
    "fchmodat", "chown", "fchown", "lchown", "link", "linkat", "symlink", "symlinkat",
    "readlink", "readlinkat", "opendir", "fdopendir", "readdir", "readdir64", "closedir",
    "poll", "ppoll", "select", "pselect", "ioctl", "fcntl", "fcntl64", "dup", "dup2", "dup3",
    "pipe", "pipe2", "fork", "vfork", "execv", "execve", "execvp", "execvpe", "execl",
    "execle", "execlp", "fexecve", "posix_spawn", "posix_spawnp", "system", "popen", "wait",
    "waitpid", "kill", "signal", "sigaction", "sigprocmask", "pthread_sigmask", "mmap",
    "mmap64", "munmap", "mremap", "mprotect", "madvise", "isatty", "tcgetattr", "tcsetattr",
    "getcwd", "chdir", "fchdir", "flock", "lockf", "sched_getaffinity", "sysconf",
}
# Where the host calls may stand: the host layer and its doubles, and the generators.
HOST_CALLERS = {"platform", "doubles", "tools"}


def build_dir():
    """The build tree whose objects are read, or None when the test runs without one."""
    path = os.environ.get("QUORBIX_BUILD_DIR")
    return path if path and os.path.isdir(path) else None


def objects(build, directory):
    """The compiled code of a directory's library and programs, not of its tests: the library's
    archive (which holds no object of a source file since removed) and each program's objects."""
    found = []
    for target in sorted(glob.glob(os.path.join(build, directory, "CMakeFiles", "*.dir"))):
        name = os.path.basename(target)[:-len(".dir")]
        archive = os.path.join(build, directory, "lib%s.a" % name)
        if name.endswith("_test"):
            continue
        if os.path.exists(archive):
            found.append(archive)
        else:
            found += sorted(glob.glob(os.path.join(target, "**", "*.o"), recursive=True))
    return found


def host_calls(nm, path):
    """(object, call) for each host call an object file or each object of an archive
    references."""
    listing = subprocess.run([nm, "-u", "-P", "-A", path], capture_output=True, text=True,
                             check=True)
    calls = set()
    for line in listing.stdout.splitlines():
        where, _, symbol = line.rpartition(": ")
        name = symbol.split()[0].split("@")[0] if symbol.split() else ""
        if name in HOST_CALLS:
            calls.add((where, name))
    return sorted(calls)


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

    def test_only_the_host_layer_makes_host_calls(self):
        build = build_dir()
        if build is None:
            self.skipTest("QUORBIX_BUILD_DIR names no build tree")
        nm = os.environ.get("QUORBIX_NM") or "nm"
        wrong = []
        read = 0
        for directory in sorted(set(ALLOWED) - HOST_CALLERS):
            for path in objects(build, directory):
                read += 1
                for where, call in host_calls(nm, path):
                    wrong.append(f"{os.path.relpath(where, build)} calls {call}")
        self.assertGreater(read, 0, "no objects under " + build)
        self.assertEqual([], wrong)

    def test_only_the_shell_knows_the_session(self):
        wrong = [f"{d}/{name}" for d in ALLOWED if d != "shell"
                 for name, text in sources(d) if SESSION.search(text)]
        self.assertEqual([], wrong)


if __name__ == "__main__":
    unittest.main()
