"""quorbix-db export and disks onto what they must not replace and onto what they write where it
stands: a database's own files by any path refused with nothing changed anywhere; a FIFO, a
character device of our own and standard output written in place; a link followed; a file's
mode, owner and group kept; a failure that leaves the old file and nothing beside it; disk
directories holding a user's file kept unless forced."""
import hashlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import threading
import unittest

import headless

NOBODY = 65534


def tool() -> str:
    return os.path.join(headless.build_dir(), "quorbix-db")


def run_tool(*args, cwd=None):
    proc = subprocess.run([tool()] + list(args), capture_output=True, cwd=cwd, timeout=300)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8")


def read(path) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def state(directory):
    """Every name below directory with what it is: the kind, the mode and a regular file's
    bytes; a link's target."""
    names = {}
    for root, dirs, files in os.walk(directory):
        for n in dirs + files:
            path = os.path.join(root, n)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                what = "link " + os.readlink(path)
            elif stat.S_ISREG(st.st_mode):
                what = hashlib.sha256(read(path)).hexdigest()
            else:
                what = "%o %x" % (st.st_mode, st.st_rdev)
            names[os.path.relpath(path, directory)] = (st.st_mode, st.st_uid, st.st_gid, what)
    return names


class ExportTargetTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.top = tmp.name
        self.db = os.path.join(self.top, "db")
        shutil.copytree(headless.db_dir(), self.db, symlinks=True)
        self.user = os.path.join(self.top, "user")
        os.mkdir(self.user)
        # The CSV an export writes, from standard output.
        status, self.csv, err = run_tool("export", self.db, "-")
        self.assertEqual(0, status, err)
        self.assertTrue(self.csv.startswith(b"surname,next,least,countries,sources\r\n"))

    def at(self, relative):
        return os.path.join(self.top, relative)

    def test_the_database_its_help_file_and_programs_are_refused_by_any_path(self):
        disk = sorted(os.listdir(os.path.join(self.db, "disks", "360k-1")))[0]
        os.link(os.path.join(self.db, "KOO"), self.at("user/hard"))
        os.symlink("../db/AAA", self.at("user/soft"))
        os.symlink("soft", self.at("user/chain"))
        os.symlink("../db/HAP", self.at("user/later"))  # a data file's name with no file yet
        cases = [
            ("db/AAA", "a data file"),
            ("db/./ZEH", "a data file by another path"),
            ("db/aaa", "a data file's name in other capitals, no file of that name"),
            ("db/HAP", "a data file's name with no file yet"),
            ("db/HELP.DOC", "the help file"),
            ("db/help.doc", "the help file's name in other capitals"),
            ("db/Quorbix.EXE", "the program"),
            ("db/disks/360k-1/" + disk, "a data file on a floppy disk"),
            ("db/disks/720k-2/AAA", "a data file's name on a floppy disk"),
            ("user/hard", "a hard link to a data file"),
            ("user/soft", "a symbolic link to a data file"),
            ("user/chain", "a chain of links to a data file"),
            ("user/later", "a link to a data file's name with no file yet"),
            (tool(), "the tool itself"),
        ]
        before = state(self.top)
        for (target, why), form in [(case, form) for case in cases for form in ([], ["--gedcom"])]:
            with self.subTest(why, form=form):
                status, out, err = run_tool("export", *form, self.db, os.path.join(self.top, target))
                self.assertEqual(1, status, err)
                self.assertIn("is a file of the database in", err)
                self.assertIn("nothing written", err)
                self.assertEqual(b"", out)
                self.assertEqual(before, state(self.top), "nothing made or changed")

    def test_bind_mounts_of_the_database_files_are_refused(self):
        # Each a single-link route to a data file or HELP.DOC, told apart only by its identity.
        disk = "disks/360k-1/" + sorted(os.listdir(os.path.join(self.db, "disks", "360k-1")))[0]
        binds = [("AAA", "user/a.csv"), ("HELP.DOC", "user/help.csv"), (disk, "user/disk.csv")]
        for _, target in binds:
            open(self.at(target), "w").close()
        wrapper = headless.bind_mounts(
            self, [(os.path.join(self.db, s), self.at(t)) for s, t in binds])
        before = state(self.db)
        for _, target in binds:
            with self.subTest(target):
                proc = subprocess.run(wrapper + [tool(), "export", self.db, self.at(target)],
                                      capture_output=True, timeout=300)
                err = proc.stderr.decode("utf-8")
                self.assertEqual(1, proc.returncode, err)
                self.assertIn("not replaced, nothing written", err)
                self.assertEqual(before, state(self.db))
                self.assertEqual(b"", read(self.at(target)))

    def test_another_databases_files_are_refused(self):
        other = self.at("other")
        shutil.copytree(self.db, other, symlinks=True)
        os.mkdir(self.at("demo"))
        open(self.at("demo/HELP.DOC"), "w").close()
        before = state(self.top)
        for target in ("other/AAA", "other/zeh", "other/HELP.DOC", "demo/koo", "demo/help.doc"):
            with self.subTest(target):
                status, _, err = run_tool("export", self.db, self.at(target))
                self.assertEqual(1, status, err)
                self.assertIn("of another database or a program, not replaced, nothing written",
                              err)
                self.assertEqual(before, state(self.top))
        # Beside another database's files, a file of another name is the user's.
        status, _, err = run_tool("export", self.db, self.at("other/people.csv"))
        self.assertEqual(0, status, err)
        self.assertEqual(self.csv, read(self.at("other/people.csv")))

    def test_what_is_no_file_to_write_fails_with_nothing_made(self):
        os.symlink("loop", self.at("user/loop"))
        before = state(self.top)
        for target, message in (("user", "Path/File access error"),
                                ("user/", "Path/File access error"),
                                ("user/loop", "Path/File access error"),
                                ("user/missing/out.csv", "Path not found")):
            with self.subTest(target):
                status, _, err = run_tool("export", self.db, self.at(target))
                self.assertEqual(1, status, err)
                self.assertIn(message, err)
                self.assertEqual(before, state(self.top))

    def test_a_fifo_and_a_device_of_our_own_are_written_where_they_stand(self):
        fifo = self.at("user/pipe")
        os.mkfifo(fifo, 0o600)
        got = []
        reader = threading.Thread(target=lambda: got.append(read(fifo)))
        reader.start()
        status, _, err = run_tool("export", self.db, fifo)
        reader.join(60)
        self.assertEqual(0, status, err)
        self.assertEqual([self.csv], got)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode), "still a FIFO")
        self.assertEqual(["pipe"], os.listdir(self.user), "nothing beside it")
        if os.geteuid() != 0:
            self.skipTest("making device nodes needs root")
        for name, minor, want_status in (("null", 3, 0), ("full", 7, 1)):
            with self.subTest(name):
                node = self.at("user/" + name)
                os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, minor))
                status, _, err = run_tool("export", self.db, node)
                self.assertEqual(want_status, status, err)
                st = os.lstat(node)
                self.assertTrue(stat.S_ISCHR(st.st_mode), "still the device node")
                self.assertEqual(os.makedev(1, minor), st.st_rdev)
        self.assertIn("cannot write", err)
        self.assertEqual(["full", "null", "pipe"], sorted(os.listdir(self.user)))

    def test_a_link_is_followed_and_a_file_keeps_its_mode_owner_and_group(self):
        mine = self.at("user/people.csv")
        with open(mine, "wb") as f:
            f.write(b"old")
        os.chmod(mine, 0o600)
        owner = (NOBODY, NOBODY) if os.geteuid() == 0 else (os.getuid(), os.getgid())
        os.chown(mine, *owner)
        os.symlink("people.csv", self.at("user/link"))
        os.symlink("made/../new.csv", self.at("user/dangling"))
        os.mkdir(self.at("user/made"))
        for target in ("user/people.csv", "user/link"):
            with self.subTest(target):
                status, out, err = run_tool("export", self.db, self.at(target))
                self.assertEqual(0, status, err)
                self.assertEqual(self.csv, read(mine))
                st = os.lstat(mine)
                self.assertEqual((0o100600, owner[0], owner[1]), (st.st_mode, st.st_uid, st.st_gid))
                self.assertEqual("people.csv", os.readlink(self.at("user/link")), "the link stays")
        status, _, err = run_tool("export", self.db, self.at("user/dangling"))
        self.assertEqual(0, status, err)
        self.assertEqual(self.csv, read(self.at("user/new.csv")), "made where the link points")
        self.assertEqual(["dangling", "link", "made", "new.csv", "people.csv"], sorted(os.listdir(self.user)))

    def test_a_failed_export_leaves_the_old_file_and_nothing_beside_it(self):
        # A data file that ends inside a record: the export stops there.
        with open(os.path.join(self.db, "ZEH"), "ab") as f:
            f.write(b"HALF")
        mine = self.at("user/people.csv")
        with open(mine, "wb") as f:
            f.write(b"old")
        for target, form in (("user/people.csv", []), ("user/new.csv", []),
                             ("user/people.csv", ["--gedcom"]), ("user/new.csv", ["--gedcom"])):
            with self.subTest(target, form=form):
                status, _, err = run_tool("export", *form, self.db, self.at(target))
                self.assertEqual(1, status, err)
                self.assertIn("ZEH", err)
                self.assertIn("nothing written", err)
                self.assertEqual(b"old", read(mine))
                self.assertEqual(["people.csv"], os.listdir(self.user))

    def test_an_interrupted_export_leaves_the_old_file_and_nothing_beside_it(self):
        # Interrupted once its new file has appeared beside the target, before it is renamed.
        mine = self.at("user/people.csv")
        for target, old in (("user/people.csv", b"old"), ("user/new.csv", None)):
            for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(target=target, signal=signal_number):
                    if old is not None:
                        with open(mine, "wb") as f:
                            f.write(old)
                    before = sorted(os.listdir(self.user))
                    for _ in range(50):
                        proc = subprocess.Popen([tool(), "export", self.db, self.at(target)],
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                        while proc.poll() is None and not any(
                                n.startswith(".") and n not in before for n in os.listdir(self.user)):
                            pass
                        proc.send_signal(signal_number)
                        if proc.wait(60) == -signal_number:
                            break
                        # It was done before the signal came: put the old state back and again.
                        for n in os.listdir(self.user):
                            if n not in before:
                                os.remove(os.path.join(self.user, n))
                        if old is not None:
                            with open(mine, "wb") as f:
                                f.write(old)
                    else:
                        self.fail("the export was never caught under way")
                    self.assertEqual(before, sorted(os.listdir(self.user)), "nothing beside it")
                    if old is not None:
                        self.assertEqual(old, read(mine))

    def test_a_directory_swapped_under_the_target_never_brings_the_csv_into_the_database(self):
        # "link" is swapped between a user's directory and the database's in a loop while each
        # export runs: the export checks the target in the directory it reached, and whatever
        # the link says by the time the CSV is complete, the CSV lands there or nowhere.
        real = self.at("real")
        os.mkdir(real)
        link = self.at("link")
        os.symlink(real, link)
        before = state(self.db)
        with Swapper(link, [real, self.db]):
            for run in range(400):
                status, _, err = run_tool("export", self.db, os.path.join(link, "AAA"))
                self.assertIn(status, (0, 1), err)
                self.assertEqual(before, state(self.db), f"the database changed at run {run}")
        self.assertEqual(before, state(self.db))
        self.assertEqual(["AAA"], os.listdir(real), "nothing beside the CSV")
        self.assertEqual(self.csv, read(os.path.join(real, "AAA")))


class SwappedTargetTest(unittest.TestCase):
    """build and disks with the directory they write into reached through a link that is
    swapped between two directories in a loop: each run writes all it writes into one of them,
    never a part into each."""

    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.top = tmp.name
        self.sides = [os.path.join(self.top, side) for side in ("a", "b")]
        for side in self.sides:
            os.mkdir(side)
        self.link = os.path.join(self.top, "link")
        os.symlink(self.sides[0], self.link)

    def run_swapped(self, runs, command, written):
        with Swapper(self.link, self.sides):
            for run in range(runs):
                for side in self.sides:
                    for name in os.listdir(side):
                        path = os.path.join(side, name)
                        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
                status, _, err = run_tool(*command)
                self.assertEqual(0, status, err)
                got = sorted([sorted(os.listdir(side)) for side in self.sides])
                self.assertEqual([[], written], got, f"run {run}")

    def test_build_writes_every_data_file_into_one_directory(self):
        people = os.path.join(self.top, "people.csv")
        with open(people, "w", newline="") as f:
            f.write("surname,next,least,countries,sources\r\nBESKIN,ANNA,,,\r\n")
        codes = sorted(n for n in os.listdir(headless.db_dir()) if len(n) == 3 and n.isupper())
        self.run_swapped(10, ["build", "--force", people, self.link], codes)

    def test_build_into_an_empty_directory_never_writes_into_a_full_one(self):
        # Without --force, build writes only into an empty directory: the one it checked is the
        # one it writes into, so the side holding a user's file is never written, whatever the
        # link says between the check and the writing.
        people = os.path.join(self.top, "people.csv")
        with open(people, "w", newline="") as f:
            f.write("surname,next,least,countries,sources\r\nBESKIN,ANNA,,,\r\n")
        codes = sorted(n for n in os.listdir(headless.db_dir()) if len(n) == 3 and n.isupper())
        empty, full = self.sides
        with open(os.path.join(full, "mine.txt"), "wb") as f:
            f.write(b"mine")
        with Swapper(self.link, self.sides):
            for run in range(100):
                for name in os.listdir(empty):
                    os.remove(os.path.join(empty, name))
                status, _, err = run_tool("build", people, self.link)
                self.assertIn(status, (0, 1), err)
                self.assertEqual(["mine.txt"], os.listdir(full), f"run {run}")
                self.assertIn(sorted(os.listdir(empty)), ([], codes) if status else (codes,),
                              f"run {run}")

    def test_disks_lays_out_every_disk_in_one_directory(self):
        disks = ["360k-%d" % d for d in range(1, 6)] + ["720k-1", "720k-2"]
        self.run_swapped(200, ["disks", headless.db_dir(), self.link], disks)


class Swapper:
    """While it is entered, a process of its own points the symbolic link at each of targets in
    turn, as fast as it can, each swap one rename (the link is never missing)."""

    def __init__(self, link, targets):
        self.link = link
        self.targets = targets

    def __enter__(self):
        script = ("import os, sys\n"
                  "link, targets = sys.argv[1], sys.argv[2:]\n"
                  "new = link + '.new'\n"
                  "while True:\n"
                  "    for t in targets:\n"
                  "        os.symlink(t, new)\n"
                  "        os.replace(new, link)\n")
        self.proc = subprocess.Popen([sys.executable, "-c", script, self.link] + self.targets)
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()
        leftover = self.link + ".new"
        if os.path.lexists(leftover):
            os.remove(leftover)
        return False


class DisksTargetTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.out = tmp.name

    def test_disk_directories_holding_anything_else_are_kept_unless_forced(self):
        elsewhere = os.path.join(self.out, "elsewhere")
        os.mkdir(elsewhere)
        disk = lambda *names: os.path.join(self.out, *names)
        status, _, err = run_tool("disks", headless.db_dir(), self.out)
        self.assertEqual(0, status, err)
        written = state(self.out)
        for why, make, left in (
                ("a user's file", lambda: open(disk("360k-3", "notes.txt"), "w").close(),
                 "360k-3/notes.txt"),
                ("a directory", lambda: os.mkdir(disk("360k-5", "sub")), "360k-5/sub"),
                ("a link in place of a data file",
                 lambda: (os.remove(disk("720k-1", "AAA")),
                          os.symlink("../elsewhere", disk("720k-1", "AAA"))),
                 "720k-1/AAA"),
                ("a link in place of a disk",
                 lambda: (shutil.rmtree(disk("720k-2")), os.symlink("elsewhere", disk("720k-2"))),
                 "720k-2")):
            with self.subTest(why):
                # Its own directories are replaced without asking.
                status, _, err = run_tool("disks", headless.db_dir(), self.out)
                self.assertEqual(0, status, err)
                make()
                before = state(self.out)
                status, _, err = run_tool("disks", headless.db_dir(), self.out)
                self.assertEqual(1, status, err)
                self.assertIn(os.path.join(self.out, left) + " was not written by disks", err)
                self.assertEqual(before, state(self.out), "nothing removed")
                status, _, err = run_tool("disks", "--force", headless.db_dir(), self.out)
                self.assertEqual(0, status, err)
                self.assertEqual(written, state(self.out), "replaced; a link's target left alone")

    def test_not_even_force_removes_the_database_laid_out(self):
        for where in ("360k-2", os.path.join("720k-1", "db")):
            with self.subTest(where):
                db = os.path.join(self.out, where)
                shutil.copytree(headless.db_dir(), db)
                before = state(db)
                status, _, err = run_tool("disks", "--force", db, self.out)
                self.assertEqual(1, status, err)
                self.assertIn("holds the database " + db + " itself; nothing removed", err)
                self.assertEqual(before, state(db), "the database is whole")
                shutil.rmtree(os.path.join(self.out, where.split(os.sep)[0]))


if __name__ == "__main__":
    unittest.main()
