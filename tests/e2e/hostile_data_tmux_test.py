"""Data files of hostile content, in the real terminal under tmux and in the tool's check: the
demo's KOO followed by 2 GB of byte 0 (a sparse file), and a KOO that is one field of 2 GB of
letters. A field has no length limit of its own, so neither is refused for its length; but a
search that reads inside such a field still acts on Ctrl-C (status 130, the terminal restored),
the scans that ask whether to abort ask it at a key there (and "Y" goes back to the menu), and
`quorbix-db check` still ends at SIGINT.

The other data files of the copy are emptied, so that every scan comes to KOO at once and finds
too little before it to page. To act inside the field the test waits until the program's read
position in KOO is past the first mebibyte, stops the program there (SIGSTOP), types the key
or sends the signal, and lets it go on; it then checks that the program was still inside the
field. The time allowed for the ending is only a guard against a freeze (reading the whole
field takes seconds), never a measure of speed.
"""
import contextlib
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import headless
from tmux_screen import TmuxSession

BUILD = headless.build_dir()
DB = headless.db_dir()
EXE_NAME = "Quorbix.EXE"
TOOL = os.path.join(BUILD, "quorbix-db")
FIELD = 2 << 30  # bytes of the hostile part
INSIDE = 1 << 20  # a read position this far into KOO lies inside the hostile part
GUARD = 20.0  # seconds: far beyond a prompt ending, far below reading the field to its end

# Each search from the menu to its scan of KOO (the keys after the selection), and whether it
# asks the abort question at a key.
SEARCHES = [
    ("name search", ["N", "KRAZ", "", "", ""], False),
    ("leading letters", ["L", "KRAZ", ""], False),
    ("phonetic search", ["P", "KUBU"], True),
    ("country search", ["C", "France", "", ""], True),
    ("source extraction", ["E", "Abernault", "Y", ""], True),
]


def data_file_codes(directory):
    return [n for n in os.listdir(directory) if len(n) == 3 and n.isalpha() and n.isupper()]


def make_db(path, koo):
    """A copy of the demo database at path with every data file emptied but KOO, which koo(file)
    writes."""
    shutil.copytree(DB, path, symlinks=True)
    for code in data_file_codes(path):
        if code != "KOO":
            open(os.path.join(path, code), "wb").close()
    with open(os.path.join(path, "KOO"), "r+b") as f:
        koo(f)


def zeros_after_records(f):
    f.truncate(FIELD)


def one_field_of_letters(f):
    f.truncate(0)
    block = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ" * (1 << 15)
    written = 0
    while written < FIELD:
        chunk = block[:FIELD - written]
        f.write(chunk)
        written += len(chunk)


DATA = [("2 GB of byte 0", zeros_after_records), ("a 2 GB field of letters", one_field_of_letters)]


DBS = {}  # the name of each kind of data, and the database that holds it
_tmp = None


def setUpModule():
    global _tmp
    _tmp = tempfile.TemporaryDirectory(prefix="quorbix-hostile-")
    for name, koo in DATA:
        path = os.path.join(_tmp.name, "db%d" % len(DBS))
        make_db(path, koo)
        DBS[name] = path


def tearDownModule():
    _tmp.cleanup()


def read_position(pid):
    """Where the process reads in its data file KOO, or None while it has no KOO open."""
    fd_dir = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fd_dir):
            try:
                if os.readlink(os.path.join(fd_dir, fd)).endswith("/KOO"):
                    with open("/proc/%d/fdinfo/%s" % (pid, fd)) as info:
                        for line in info:
                            if line.startswith("pos:"):
                                return int(line.split()[1])
            except FileNotFoundError:
                continue
    except FileNotFoundError:
        pass
    return None


def stop_inside_field(test, pid):
    """Waits until the process reads inside the hostile part of KOO and stops it there."""
    deadline = time.monotonic() + GUARD
    while True:
        position = read_position(pid)
        if position is not None and position > INSIDE:
            os.kill(pid, signal.SIGSTOP)
            return
        if time.monotonic() > deadline:
            test.fail("the program never read inside KOO's hostile part (at %r)" % position)
        time.sleep(0.002)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
@unittest.skipUnless(os.path.exists(os.path.join(DB, EXE_NAME)), "the program is not built")
class HostileDataFileTest(unittest.TestCase):
    dbs = DBS

    @contextlib.contextmanager
    def scanning(self, db, keys):
        """A session whose program reads inside KOO's hostile part, stopped there, and its pid."""
        with TmuxSession([os.path.join(db, EXE_NAME)], cwd=db, timeout=GUARD) as s:
            s.wait_for(" selection: ")
            for k in keys:
                s.send(k, enter=True)
            pid = s.program_pid()
            self.assertIsNotNone(pid, s.capture().text())
            stop_inside_field(self, pid)
            yield s, pid

    def test_ctrl_c_ends_every_search_inside_the_field(self):
        for data, db in self.dbs.items():
            for search, keys, asks in SEARCHES:
                with self.subTest(search=search, data=data), self.scanning(db, keys) as (s, pid):
                    if not asks:
                        s.send("xyz")  # typed ahead: kept, and the Ctrl-C behind it seen
                    s.key("C-c")
                    os.kill(pid, signal.SIGCONT)
                    self.assertEqual(130, s.wait_exit(GUARD), s.capture().text())
                    self.assertTrue(s.terminal_restored(), s.pane_modes())

    def test_a_key_brings_the_abort_question_inside_the_field(self):
        for data, db in self.dbs.items():
            for search, keys, asks in SEARCHES:
                if not asks:
                    continue
                with self.subTest(search=search, data=data), self.scanning(db, keys) as (s, pid):
                    s.send("x")
                    os.kill(pid, signal.SIGCONT)
                    s.wait_for("abort(Y/N)", GUARD)
                    position = read_position(pid)
                    self.assertIsNotNone(position, "KOO is still open at the question")
                    self.assertLess(position, os.path.getsize(os.path.join(db, "KOO")),
                                    "asked inside the field")
                    s.send("Y", enter=True)
                    s.wait_for(" selection: ", GUARD)
                    s.send("X", enter=True)
                    self.assertEqual(0, s.wait_exit(GUARD))
                    self.assertTrue(s.terminal_restored(), s.pane_modes())


@unittest.skipUnless(os.path.exists(TOOL), "the tool is not built")
class HostileDataFileCheckTest(unittest.TestCase):
    dbs = DBS

    def test_check_ends_at_sigint_inside_the_field(self):
        for data, db in self.dbs.items():
            with self.subTest(data=data):
                proc = subprocess.Popen([TOOL, "check", db], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                try:
                    stop_inside_field(self, proc.pid)
                    os.kill(proc.pid, signal.SIGINT)
                    os.kill(proc.pid, signal.SIGCONT)
                    _, err = proc.communicate(timeout=GUARD)
                finally:
                    proc.kill()
                    proc.wait()
                self.assertEqual(-signal.SIGINT, proc.returncode, err)

    def test_check_reads_the_zeros_to_the_end(self):
        # The field of byte 0 after the last record is an unfinished record: the one breach.
        run = subprocess.run([TOOL, "check", self.dbs[DATA[0][0]]], capture_output=True,
                             text=True, timeout=300)
        self.assertEqual(1, run.returncode, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(2, len(lines), run.stdout)
        self.assertRegex(lines[0], r"^KOO record \d+: the file ends inside a record$")
        self.assertRegex(lines[1], r": 1 breach$")

if __name__ == "__main__":
    unittest.main()
