"""quorbix-db, the database companion, driven as a user drives it: the demo database exported to
a table and built again, faulty tables refused with every fault named, checks of clean and
broken databases, the figures of a database, the floppy disk layout, a built database searched
by the program itself, and a database 100 times the demo's checked in flat memory."""
import json
import os
import pty
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

import headless

HEADER = "surname,next,least,countries,sources\r\n"


def tool() -> str:
    return os.path.join(headless.build_dir(), "quorbix-db")


def run_tool(*args, cwd=None):
    proc = subprocess.run([tool()] + list(args), capture_output=True, cwd=cwd, timeout=600)
    return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def read(path) -> bytes:
    with open(path, "rb") as f:
        return f.read()


class RoundTripTest(unittest.TestCase):
    def test_demo_database_exported_and_built_again_holds_every_entry_the_same(self):
        with headless.temp_dir() as tmp:
            csv = os.path.join(tmp, "people.csv")
            status, out, err = run_tool("export", headless.db_dir(), csv)
            self.assertEqual(0, status, err)
            rows = read(csv).decode("utf-8").split("\r\n")
            self.assertEqual(HEADER.strip(), rows[0])
            self.assertIn("wrote %d entries" % (len(rows) - 2), out)

            rebuilt = os.path.join(tmp, "db")
            status, out, err = run_tool("build", csv, rebuilt)
            self.assertEqual(0, status, err)
            self.assertEqual(155, len(os.listdir(rebuilt)))
            status, out, err = run_tool("check", rebuilt)
            self.assertEqual(0, status, out)
            self.assertTrue(out.endswith(": no breaches\n"), out)

            # One row an entry: the same rows read back from the rebuilt files are the same
            # entries, names, countries and every citation, in the same order.
            again = os.path.join(tmp, "again.csv")
            self.assertEqual(0, run_tool("export", rebuilt, again)[0])
            self.assertEqual(read(csv), read(again))

    def test_a_database_that_cannot_be_read_whole_is_not_exported(self):
        with headless.temp_dir() as tmp:
            db = os.path.join(tmp, "db")
            os.mkdir(db)
            for code in os.listdir(headless.db_dir()):
                if len(code) == 3 and code.isupper():
                    write(os.path.join(db, code), "")
            write(os.path.join(db, "SKM"), "SMITH,,,,AB(1)\r\nSMITH,,,,AB(2)*\r\n")
            csv = os.path.join(tmp, "people.csv")
            status, out, err = run_tool("export", db, csv)
            self.assertEqual(1, status)
            self.assertEqual("quorbix-db: SKM after record 1: Input past end of file (quorbix-db "
                             "check tells more), nothing written\n", err)
            self.assertEqual([], [n for n in os.listdir(tmp) if n != "db"])
            status, out, err = run_tool("stats", db)
            self.assertEqual(1, status)
            self.assertIn("SKM after record 1: Input past end of file", err)

    def test_rebuilt_files_use_continuation_records_only_where_a_field_needs_them(self):
        with headless.temp_dir() as tmp:
            csv = os.path.join(tmp, "people.csv")
            citations = "".join("AB%d(%d)" % (1900 + i, i) for i in range(60))
            write(csv, HEADER + "SKORBA,JAN,,PO7075,\"%s\"\r\nSMITH,\"JOHN, JR\",,,AB(1)\r\n"
                  % citations)
            rebuilt = os.path.join(tmp, "db")
            self.assertEqual(0, run_tool("build", csv, rebuilt)[0])
            lines = read(os.path.join(rebuilt, "SKM")).split(b"\r\n")
            self.assertEqual(b"", lines[-1])
            records = lines[:-1]
            self.assertEqual(b'SMITH,"JOHN, JR",,,AB(1)', records[-1])
            skorba = records[:-1]
            self.assertGreater(len(skorba), 1)
            for i, record in enumerate(skorba):
                names, countries, sources = record[:11], record.split(b",")[3], record.split(b",")[4]
                self.assertEqual(b"SKORBA,JAN,", names)
                self.assertEqual(b"PO7075" if i == 0 else b"", countries)
                self.assertLessEqual(len(sources), 255)
                self.assertEqual(i + 1 < len(skorba), sources.endswith(b"*"))


class BuildFaultsTest(unittest.TestCase):
    def test_every_fault_is_listed_and_nothing_is_written(self):
        with headless.temp_dir() as tmp:
            csv = os.path.join(tmp, "people.csv")
            write(csv, "\ufeff" + HEADER + "SMITH,JOHN,,IT7582,AB(1)\r\n"
                  "JONES,\u4e2d,,XX7071,\r\n"
                  "\"BROWN\r\nGREEN\",,,,AB(1\r\n"
                  "SHORT,ROW\r\n"
                  "BROWN,,,,AB(1\r\n")
            out_dir = os.path.join(tmp, "db")
            status, out, err = run_tool("build", csv, out_dir)
            self.assertEqual(1, status)
            self.assertEqual(
                csv + ": row 3, column 2 (next): character 1, U+4E2D, has no code page 437 character\n"
                + csv + ": row 4, column 1 (surname): character 6, U+000D, is a control character,"
                " which a data file cannot hold\n"
                + csv + ": row 5: 2 fields, 5 expected (surname,next,least,countries,sources)\n"
                + csv + ": row 6, column 5 (sources): citation 1: no \")\" after its pages\n"
                "quorbix-db: 4 faults, nothing written\n", err)
            self.assertEqual("", out)
            self.assertFalse(os.path.exists(out_dir))

    def test_a_directory_that_holds_files_is_kept_unless_forced(self):
        with headless.temp_dir() as tmp:
            csv = os.path.join(tmp, "people.csv")
            write(csv, HEADER + "SMITH,JOHN,,,\r\n")
            out_dir = os.path.join(tmp, "db")
            os.mkdir(out_dir)
            write(os.path.join(out_dir, "NOTES.TXT"), "mine")
            status, out, err = run_tool("build", csv, out_dir)
            self.assertEqual(1, status)
            self.assertIn("is not empty (--force writes into it)", err)
            self.assertEqual(["NOTES.TXT"], os.listdir(out_dir))
            status, out, err = run_tool("build", "--force", csv, out_dir)
            self.assertEqual(0, status, err)
            self.assertEqual(156, len(os.listdir(out_dir)))
            self.assertEqual(b"SMITH,JOHN,,,\r\n", read(os.path.join(out_dir, "SKM")))

    def test_usage_errors_give_status_2(self):
        for args in ([], ["frobnicate"], ["build", "only-one"], ["check", "--disks", "1200", "x"],
                     ["help", "frobnicate"], ["help", "find", "country"],
                     ["check", "/nonexistent/db"]):
            status, out, err = run_tool(*args)
            self.assertEqual(2, status, args)
            self.assertIn("quorbix-db: ", err)


def manual_page_text() -> str:
    """The build tree's quorbix-db(1) as man renders it."""
    page = os.path.join(headless.build_dir(), "packaging", "man", "quorbix-db.1")
    proc = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, timeout=60,
                          env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", MANPAGER="cat",
                                   PAGER="cat"))
    return proc.stdout.decode()


def command_lines(usage: str):
    """The commands' lines of the usage: two blanks in, going on eight blanks in."""
    lines = {}
    for line in usage[usage.index("Commands:\n"):].splitlines()[1:]:
        if not line:
            break
        if line.startswith("  ") and not line.startswith("   "):
            name = line.split()[0]
            lines[name] = line.strip()
        elif line.startswith("        "):
            lines[name] += " " + line.strip()
    return lines


class UsageTest(unittest.TestCase):
    def test_help_wherever_it_is_asked_for(self):
        usage = run_tool("--help")
        self.assertEqual(0, usage[0])
        self.assertTrue(usage[1].startswith("Usage: quorbix-db COMMAND "), usage[1])
        self.assertIn("See quorbix-db(1).", usage[1])
        self.assertTrue(all(len(line) <= 80 for line in usage[1].splitlines()))
        self.assertEqual(usage, run_tool("help"))
        self.assertEqual(usage, run_tool("-h"))
        self.assertEqual(usage, run_tool("help", "-h"))
        self.assertEqual(usage, run_tool("help", "--help"))
        # After a command's name, that command's help, wherever the option stands.
        for command, line in command_lines(usage[1]).items():
            status, out, err = run_tool(command, "--help")
            self.assertEqual((0, ""), (status, err), command)
            self.assertEqual((status, out, err), run_tool(command, "-h"), command)
            self.assertTrue(out.startswith("Usage: quorbix-db %s " % command), out)
            # Every option of the usage's line is told, as in the synopsis.
            self.assertEqual(re.findall(r"--[a-z0-9-]+", line),
                             re.findall(r"--[a-z0-9-]+", out.split("\n\n")[0]), command)
            for option in re.findall(r"--[a-z0-9-]+", line):
                self.assertIn("\n  " + option + " ", out, command)
            self.assertTrue(out.endswith("\nSee quorbix-db(1).\n"), out)
            self.assertTrue(all(len(line) <= 80 for line in out.splitlines()), command)
        self.assertEqual(run_tool("find", "--help"), run_tool("find", "--cp437", "db", "--help"))
        self.assertEqual(run_tool("find", "--help"), run_tool("help", "find"))
        # After "--" it is an operand like any other.
        for word in ("--help", "-h"):
            status, out, err = run_tool("find", headless.db_dir(), "--", word)
            self.assertEqual((2, ""), (status, out))
            self.assertIn('"%s"' % word, err)

    def test_options_anywhere_and_operands_that_begin_with_a_dash(self):
        with headless.temp_dir() as tmp:
            write(os.path.join(tmp, "people.csv"), HEADER + "SMITH,JOHN,,,\r\n")
            # One "-" begins an operand; after "--" even "--" words are operands.
            self.assertEqual(0, run_tool("build", "people.csv", "-db", cwd=tmp)[0])
            self.assertEqual(0, run_tool("check", "-db", "--disks", "360", cwd=tmp)[0])
            os.rename(os.path.join(tmp, "-db"), os.path.join(tmp, "--db"))
            status, out, err = run_tool("find", "--", "--db", "SMITH", cwd=tmp)
            self.assertEqual((0, ""), (status, err))
            self.assertIn("SMITH  JOHN", out)
            for args in (["find", "--db", "SMITH"], ["build", "--program", "--", "a", "b"],
                         ["check", "--disks", "360", "--disks", "720", "--db"],
                         ["find", "--cp437=x", "--", "--db", "SMITH"]):
                status, out, err = run_tool(*args, cwd=tmp)
                self.assertEqual((2, ""), (status, out), args)
                self.assertTrue(err.endswith("Try 'quorbix-db %s --help' for more information.\n"
                                             % args[0]), err)

    def test_version(self):
        from command_line_test import project_version
        self.assertEqual((0, "quorbix-db %s\n" % project_version(), ""), run_tool("--version"))

    def test_a_usage_error_points_at_the_help(self):
        status, out, err = run_tool("frobnicate")
        self.assertEqual((2, ""), (status, out))
        self.assertEqual("quorbix-db: unknown command frobnicate\n"
                         "Try 'quorbix-db --help' for more information.\n", err)

    @unittest.skipUnless(shutil.which("man"), "man is not installed")
    def test_the_commands_of_the_help_are_those_of_the_manual_page(self):
        text = manual_page_text()
        synopsis = " ".join(text[text.index("\nSYNOPSIS\n"):text.index("\nDESCRIPTION\n")]
                            .split()[1:])
        in_manual = {}
        for line in synopsis.split("quorbix-db ")[1:]:
            in_manual[line.split()[0]] = line.strip()
        in_help = command_lines(run_tool("--help")[1])
        self.assertEqual(["build", "check", "export", "disks", "stats", "find", "country",
                          "source", "countries", "sources"], list(in_help))
        self.assertEqual("--help | -h | --version", in_manual.pop("--help"))
        self.assertEqual("COMMAND --help | -h", in_manual.pop("COMMAND"))
        self.assertEqual(in_help, in_manual)


class WithProgramTest(unittest.TestCase):
    def test_a_built_database_with_the_program_is_searched_by_the_program(self):
        with headless.temp_dir() as tmp:
            csv = os.path.join(tmp, "people.csv")
            write(csv, HEADER + "muller,jos\u00e9,,GE6070,AB(12-15)\r\n")
            out_dir = os.path.join(tmp, "db")
            status, out, err = run_tool("build", "--with-program", csv, out_dir)
            self.assertEqual(0, status, err)
            self.assertIn("with HELP.DOC and the program", out)
            self.assertEqual(read(os.path.join(headless.db_dir(), "HELP.DOC")),
                             read(os.path.join(out_dir, "HELP.DOC")))
            exe = os.path.join(out_dir, "Quorbix.EXE")
            self.assertTrue(os.access(exe, os.X_OK))
            result = headless.run(b"\n", args=["MULLER"], cwd=out_dir, exe=exe)
            shown = result.screens[0].text()
            self.assertIn("search completed", shown)
            self.assertIn("MULLER  JOS\u00c9", shown)  # names are stored in full capitals
            self.assertIn("Germany 1960-70", shown)
            self.assertIn("total pages: 4", shown)


    def test_names_are_found_whatever_the_case_of_their_accented_letters(self):
        with headless.temp_dir() as tmp:
            csv = os.path.join(tmp, "people.csv")
            write(csv, HEADER + "m\u00fcller,j\u00fcrgen,,GE6070,AB(12-15)\r\n")
            db = os.path.join(tmp, "db")
            self.assertEqual(0, run_tool("build", "--with-program", csv, db)[0])
            mza = os.path.join(db, "MZA")  # the file of surnames from MZA on
            self.assertEqual(b"M\x9aLLER,J\x9aRGEN,,GE6070,AB(12-15)\r\n", read(mza))
            status, out, err = run_tool("check", db)
            self.assertEqual(0, status, out)
            self.assertTrue(out.endswith(": no breaches\n"), out)
            exe = os.path.join(db, "Quorbix.EXE")
            # Names that hold small accented letters are warned of, and found all the same.
            with open(mza, "wb") as f:
                f.write(b"M\x81LLER,J\x81RGEN,,GE6070,AB(12-15)\r\n")
            status, out, err = run_tool("check", db)
            self.assertEqual(0, status, out)
            self.assertEqual(['MZA record 1: warning: surname "M\u00fcLLER" holds the small letter '
                              '\u00fc of the capital \u00dc: names are stored in full capitals',
                              'MZA record 1: warning: next name "J\u00fcRGEN" holds the small '
                              'letter \u00fc of the capital \u00dc: names are stored in full '
                              'capitals'], out.splitlines()[:2])
            self.assertTrue(out.endswith(": no breaches, 2 warnings\n"), out)
            for stored in (b"M\x81LLER,J\x81RGEN", b"M\x9aLLER,J\x9aRGEN"):
                with open(mza, "wb") as f:
                    f.write(stored + b",,GE6070,AB(12-15)\r\n")
                shown_name = stored.replace(b",", b"  ").decode("cp437")
                for typed in ("m\u00fcller", "M\u00dcLLER"):
                    status, out, err = run_tool("find", db, typed + ",j\u00fcrgen")
                    self.assertEqual(0, status, (stored, typed))
                    self.assertIn(shown_name + " \n", out)
                    self.assertIn("  Germany 1960-70\n", out)
                    at_menu = headless.run(b"N\r" + typed.encode() + b"\r\r\r\r\n", cwd=db, exe=exe)
                    self.assertIn(shown_name, at_menu.screens[-1].text(), (stored, typed))
                    self.assertIn("search completed", at_menu.screens[-1].text())
                self.assertEqual(1, run_tool("find", db, "MULLER")[0])

    def test_the_installed_tool_takes_the_installed_program_and_help_file(self):
        import install_test
        with headless.temp_dir() as tmp:
            root = os.path.join(tmp, "root")
            install_test.install_into(root)
            usr = os.path.join(root, install_test.PREFIX.lstrip("/"))
            csv = os.path.join(tmp, "people.csv")
            write(csv, HEADER + "SMITH,JOHN,,,\r\n")
            out_dir = os.path.join(tmp, "db")
            proc = subprocess.run([os.path.join(usr, "bin", "quorbix-db"), "build",
                                   "--with-program", csv, out_dir], capture_output=True, timeout=60)
            self.assertEqual(0, proc.returncode, proc.stderr)
            self.assertEqual(read(os.path.join(usr, "lib", "quorbix", "Quorbix.EXE")),
                             read(os.path.join(out_dir, "Quorbix.EXE")))
            self.assertEqual(read(os.path.join(usr, "share", "quorbix", "HELP.DOC")),
                             read(os.path.join(out_dir, "HELP.DOC")))


class CheckTest(unittest.TestCase):
    def test_clean_and_broken_databases(self):
        status, out, err = run_tool("check", "--disks", "360", headless.db_dir())
        self.assertEqual(0, status, out)
        self.assertRegex(out, r"^155 data files, \d+ records, \d+ entries: no breaches\n$")
        with headless.temp_dir() as tmp:
            broken = os.path.join(tmp, "db")
            shutil.copytree(headless.db_dir(), broken, ignore=shutil.ignore_patterns("disks"))
            with open(os.path.join(broken, "SKM"), "ab") as f:
                f.write(b"AARON,,,,AB(1)*\r\n")
            os.remove(os.path.join(broken, "ZEH"))
            status, out, err = run_tool("check", broken)
            self.assertEqual(1, status)
            lines = out.splitlines()
            self.assertRegex(lines[0], r'^SKM record \d+: surname "AARON" belongs in file AAA$')
            self.assertRegex(lines[1], r'^SKM record \d+: surname "AARON" sorts before "\w+" of record \d+$')
            self.assertRegex(lines[2], r'^SKM record \d+: the file ends after a continuation mark "\*"$')
            self.assertEqual("ZEH: data file missing", lines[3])
            self.assertRegex(lines[4], r"^154 data files, \d+ records, \d+ entries: 4 breaches$")
            self.assertEqual(5, len(lines))


class StatsTest(unittest.TestCase):
    def make_small(self, tmp):
        csv = os.path.join(tmp, "people.csv")
        write(csv, HEADER + "Smith,John,,IT7582FR8080,AB(1-3)CD1981(4)\r\nAaron,,,,\r\n"
              "SMITH,JAMES,,IT9095,AB(2)\r\n")
        small = os.path.join(tmp, "db")
        self.assertEqual(0, run_tool("build", csv, small)[0])
        return small

    def test_figures_of_a_small_database(self):
        with headless.temp_dir() as tmp:
            status, out, err = run_tool("stats", self.make_small(tmp))
            self.assertEqual(0, status, err)
            self.assertEqual("", err)  # no progress bar without a terminal
            lines = out.splitlines()
            # Only the files that hold records are listed; the others are counted.
            self.assertEqual(["file    entries   records       bytes",
                              "AAA           1         1          11",
                              "SKM           2         2          70",
                              "all           3         3          81"], lines[:4])
            self.assertEqual(["data files: 155, 153 of them without records (not listed)",
                              "countries cited: 2 in 3 country groups",
                              "sources cited: 2 in 3 citations",
                              "years covered: 1975-1995"], lines[4:])

    def test_a_progress_bar_on_a_terminal(self):
        with headless.temp_dir() as tmp:
            small = self.make_small(tmp)
            main, side = pty.openpty()
            proc = subprocess.Popen([tool(), "stats", small], stdout=subprocess.PIPE,
                                    stderr=side)
            os.close(side)
            shown = b""
            while True:
                try:
                    chunk = os.read(main, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            out = proc.stdout.read()
            self.assertEqual(0, proc.wait())
            os.close(main)
            self.assertIn(b"[" + b"#" * 40 + b"] 100%", shown)
            self.assertTrue(shown.endswith(b"\r"), shown[-60:])  # the bar is wiped at the end
            self.assertIn(b"years covered: 1975-1995", out)


class DisksTest(unittest.TestCase):
    def test_the_data_disks_as_directories(self):
        with headless.temp_dir() as tmp:
            status, out, err = run_tool("disks", headless.db_dir(), tmp)
            self.assertEqual(0, status, err)
            names = sorted(os.listdir(tmp))
            self.assertEqual(["360k-1", "360k-2", "360k-3", "360k-4", "360k-5", "720k-1", "720k-2"],
                             names)
            generated = os.path.join(headless.db_dir(), "disks")
            for name in names:
                self.assertEqual(sorted(os.listdir(os.path.join(generated, name))),
                                 sorted(os.listdir(os.path.join(tmp, name))), name)
            self.assertEqual(30, len(os.listdir(os.path.join(tmp, "360k-1"))))
            self.assertIn("COL", os.listdir(os.path.join(tmp, "360k-1")))
            self.assertNotIn("WAL", sum((os.listdir(os.path.join(tmp, n)) for n in names), []))
            self.assertRegex(out.splitlines()[0],
                             r"^360k-1: 30 files, \d+ bytes, \d+ of 362496 bytes of the disk$")


def titles():
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "database", "sources.txt"),
              encoding="ascii") as f:
        return [""] + f.read().splitlines()


def title_of(code):
    return titles()[(ord(code[0]) - 65) * 26 + ord(code[1]) - 65]


class ScriptSearchTest(unittest.TestCase):
    """The searches for scripts print exactly what the program's output file gets for the same
    search typed at its menu (without the file's end mark)."""
    maxDiff = None

    def menu_output_file(self, keys: bytes) -> bytes:
        with headless.temp_dir() as tmp:
            out = os.path.join(tmp, "OUT.TXT")
            run = headless.run(keys[:2] + b"\r" + out.encode() + b"\r" + keys[2:], timeout=300)
            self.assertEqual(0, run.status, run.stderr)
            data = read(out)
        self.assertTrue(data.endswith(b"\x1a"))
        return data[:-1]

    def tool_output(self, *args, status=0) -> bytes:
        proc = subprocess.run([tool()] + list(args), capture_output=True, timeout=300)
        self.assertEqual(status, proc.returncode, proc.stderr)
        return proc.stdout

    def assert_same_as_menu(self, menu_keys: bytes, command, *request):
        expected = self.menu_output_file(menu_keys)
        self.assertGreater(len(expected), 0)
        raw = self.tool_output(command, "--cp437", headless.db_dir(), *request)
        self.assertEqual(expected, raw)
        self.assertNotIn(b"\x1a", raw)
        text = self.tool_output(command, headless.db_dir(), *request)
        self.assertEqual(expected.decode("cp437").replace("\r\n", "\n"), text.decode("utf-8"))
        return raw

    def test_names_with_initials_prefixes_and_names_not_found(self):
        names = [("VARLOW", "T", ""), ("KORV?", "", ""), ("BESKIN", "ANNA", ""),
                 ("NOBODYX", "", ""), ("VARLOW", "TAVIN", "J"), ("SMITH", "J", "A")]
        keys = b"NF" + b"".join(("%s\r%s\r%s\r" % n).encode() for n in names) + b"\r"
        raw = self.assert_same_as_menu(keys, "find", *(",".join(n) for n in names))
        self.assertIn(b"not found: NOBODYX", raw)
        self.assertIn(b"KORVEN  ANNA M\r\n", raw)

    def test_countries_with_and_without_years(self):
        keys = b"CF" + b"France\r45\r99\rsri lanka\r\rItaly\r80\r85\r\r"
        raw = self.assert_same_as_menu(keys, "country", "France", "45", "99", "sri lanka",
                                       "Italy", "80", "85")
        self.assertTrue(raw.startswith(b"\r\nsearch for France 1945-99, all years\r\n"), raw[:80])
        self.assertIn(b"distribution of entry-years for France", raw)
        # A reversed range is a request of its own, as at the menu.
        status, out, err = run_tool("country", headless.db_dir(), "FR", "1980", "70")
        self.assertEqual(0, status, err)
        self.assertTrue(out.startswith("\nsearch for France 1980-70\n"), out[:80])

    def test_one_source_and_one_issue_of_it(self):
        all_titles = titles()
        # An issue is typed in small letters; one with a comma goes in quotes at the menu.
        for code, issue in (("AB", ""), ("BC", ""), ("EU", "autumn 19"), ("AX", "MARCH 11, 19")):
            index = (ord(code[0]) - 65) * 26 + ord(code[1]) - 65
            title = all_titles[index]
            declined = sum(1 for i in range(1, index)
                           if all_titles[i].upper().startswith(title.upper()))
            typed = '"%s"' % issue if "," in issue else issue
            keys = (b"EF" + title.encode() + b"\r" + b"n\r" * declined + b"y\r" + typed.encode() +
                    b"\r")
            raw = self.assert_same_as_menu(keys, "source", code, *([issue] if issue else []))
            heading = (title + " " + issue.upper()).encode()
            self.assertTrue(raw.startswith(b"\r\n" + heading + b"\r\n\r\n"), code)
            self.assertGreater(raw.count(b"\r\n"), 3, code)  # some entry is listed

    def test_exit_status_tells_found_nothing_and_errors_apart(self):
        db = headless.db_dir()
        self.assertEqual(0, run_tool("find", db, "VARLOW")[0])
        status, out, err = run_tool("find", db, "NOBODYX,A")
        self.assertEqual((1, "                    not found: NOBODYX  A  \n"), (status, out))
        self.assertEqual(1, run_tool("source", db, "AB", "NO SUCH ISSUE")[0])
        for args in (["find", db, "A"], ["find", db, "AB?"], ["find", db, "1ABC"],
                     ["find", db, "A,B,C,D"], ["find", db] + ["SMITH"] * 100,
                     ["country", db, "Narnia"], ["country", db, "France", "45"],
                     ["country", db, "nige"], ["country", db, "45", "50"],
                     ["country", db, "France", "1899", "1950"], ["country", db, "FR", "450", "50"],
                     ["source", db, "QQ"], ["source", db, "MH"], ["source", db, "AB", "A", "B"],
                     ["source", db, "maritime"], ["countries", "extra"],
                     ["find", "/nonexistent/db", "SMITH"]):
            status, out, err = run_tool(*args)
            self.assertEqual(2, status, args)
            self.assertEqual("", out, args)
            self.assertTrue(err.startswith("quorbix-db: "), err)

    def test_a_missing_data_file_is_an_error(self):
        with headless.temp_dir() as tmp:
            db = os.path.join(tmp, "db")
            shutil.copytree(headless.db_dir(), db, ignore=shutil.ignore_patterns("disks"))
            os.remove(os.path.join(db, "VAN"))
            # A database that cannot be read whole: status 1 and the file named, as stats,
            # export and disks give it.
            status, out, err = run_tool("find", db, "VARLOW")
            self.assertEqual(1, status)
            self.assertEqual("quorbix-db: File not found: VAN in %s (quorbix-db check %s tells "
                             "more)\n" % (db, db), err)
            for args in (["stats", db], ["export", db, os.path.join(tmp, "people.csv")],
                         ["disks", db, os.path.join(tmp, "disks")]):
                status, out, err = run_tool(*args)
                self.assertEqual((1, ""), (status, out), args)
                self.assertEqual("quorbix-db: %s: VAN data file missing, 1 breach (quorbix-db "
                                 "check %s lists them)\n" % (db, db), err)
            self.assertEqual(["db"], os.listdir(tmp))


class ReferenceTablesTest(unittest.TestCase):
    """The codes a table of people needs, printed and taken by code or by name."""
    maxDiff = None

    def test_the_listings_give_every_code_with_its_name(self):
        status, out, err = run_tool("countries")
        self.assertEqual((0, ""), (status, err))
        rows = [line.split("\t") for line in out.splitlines()]
        self.assertTrue(all(len(row) == 2 and len(row[0]) == 2 for row in rows), rows)
        self.assertIn(["FR", "France"], rows)
        self.assertEqual(["SL", "Sri Lanka"], rows[rows.index(["SL", "Ceylon"]) - 1])
        status, out, err = run_tool("sources")
        rows = [line.split("\t") for line in out.splitlines()]
        self.assertEqual(titles()[1:], [title for code, title in rows])
        self.assertEqual(("AB", "MG"), (rows[0][0], rows[-1][0]))
        # --cp437: the same rows as the program's own bytes, CR LF.
        for listing in ("countries", "sources"):
            text = run_tool(listing)[1]
            raw = subprocess.run([tool(), listing, "--cp437"], capture_output=True).stdout
            self.assertEqual(text.replace("\n", "\r\n").encode("cp437"), raw)

    def test_every_listed_code_is_taken_by_the_searches(self):
        db = headless.db_dir()
        for code, name in [line.split("\t") for line in run_tool("countries")[1].splitlines()]:
            if name != "Ceylon":
                continue
            self.assertEqual(run_tool("country", db, name), run_tool("country", db, code))
        heading = run_tool("country", db, "ge", "1960", "1970")[1].splitlines()[1]
        self.assertEqual("search for Germany 1960-70", heading)

    def test_a_country_or_source_by_code_name_or_letters_gives_the_same_search(self):
        db = headless.db_dir()
        same = [
            (["country", db, "FR", "45", "99"], ["country", db, "france", "1945", "1999"]),
            (["country", db, "sl"], ["country", db, "SRI LANKA"]),
            (["country", db, "GE"], ["country", db, "germ"]),
            (["source", db, "AC"], ["source", db, "maritime gazette (leith)"]),
            (["source", db, "gu"], ["source", db, "Aalto"]),
        ]
        for by_code, by_name in same:
            expected = run_tool(*by_code)
            self.assertEqual(0, expected[0], by_code)
            self.assertEqual(expected, run_tool(*by_name), by_name)

    def test_a_word_that_names_several_lists_them(self):
        db = headless.db_dir()
        status, out, err = run_tool("country", db, "nige")
        self.assertEqual((2, ""), (status, out))
        self.assertEqual('quorbix-db: "nige" names 2 countries; give one of their codes or more '
                         "of the name:\n  NG\tNigeria\n  NR\tNiger\n", err)
        status, out, err = run_tool("source", db, "maritime")
        self.assertEqual((2, ""), (status, out))
        listed = err.splitlines()[1:]
        self.assertGreater(len(listed), 1)
        self.assertEqual("  AC\tMaritime Gazette (Leith)", listed[0])
        status, out, err = run_tool("country", db, "Narnia")
        self.assertEqual('quorbix-db: "Narnia": no country has this code or name (quorbix-db '
                         "countries lists them)\n", err)


class BuildTablesTest(unittest.TestCase):
    """Tables as users bring them: four-digit years, semicolons, Latin-1, characters that code
    page 437 lacks."""

    def build(self, tmp, data: bytes, *options):
        csv = os.path.join(tmp, "people.csv")
        with open(csv, "wb") as f:
            f.write(data)
        out_dir = os.path.join(tmp, "db")
        return (csv, out_dir) + run_tool("build", *options, csv, out_dir)

    def test_four_digit_years_are_written_as_two(self):
        with headless.temp_dir() as tmp:
            csv, db, status, out, err = self.build(
                tmp, (HEADER + "SMITH,,,SW19441950FR8080,\r\n").encode())
            self.assertEqual(0, status, err)
            self.assertEqual(b"SMITH,,,SW4450FR8080,\r\n", read(os.path.join(db, "SKM")))
            shutil.rmtree(db)
            csv, db, status, out, err = self.build(
                tmp, (HEADER + "SMITH,,,SW18991950,\r\nJONES,,,SW194,\r\n").encode())
            self.assertEqual(1, status)
            self.assertEqual(
                csv + ': row 2, column 4 (countries): country group "SW18991950": a year of four '
                "digits is from 1900 to 1999 (the years two digits each, SW4450, or four each "
                "from 1900 to 1999, SW19441950)\n"
                + csv + ": row 3, column 4 (countries): countries field is not whole groups of "
                "six characters (the years two digits each, SW4450, or four each from 1900 to "
                "1999, SW19441950)\n"
                "quorbix-db: 2 faults, nothing written\n", err)
            self.assertFalse(os.path.exists(db))

    def test_a_table_in_latin1_or_with_semicolons_gets_one_line(self):
        rows = "".join("M\u00fcller%d,J\u00f6rg,,,\r\n" % i for i in range(50))
        with headless.temp_dir() as tmp:
            csv, db, status, out, err = self.build(tmp, (HEADER + rows).encode("latin-1"))
            self.assertEqual((1, ""), (status, out))
            self.assertEqual(csv + ": not UTF-8 text (line 2 first); a table in Latin-1 converts "
                             "with: iconv -f LATIN1 -t UTF-8 %s > %s\n"
                             "quorbix-db: nothing written\n"
                             % (csv, os.path.join(tmp, "people-utf8.csv")), err)
            # The command it gives makes a table that builds.
            subprocess.run(err.split("converts with: ")[1].splitlines()[0], shell=True,
                           check=True, cwd=tmp)
            self.assertEqual(0, run_tool("build", os.path.join(tmp, "people-utf8.csv"), db)[0])
            shutil.rmtree(db)
            csv, db, status, out, err = self.build(
                tmp, (HEADER.replace(",", ";") + "SMITH;JOHN;;;\r\n").encode())
            self.assertEqual(1, status)
            self.assertEqual(csv + ": the fields are separated by semicolons; build reads a table "
                             "separated by commas, with the header row "
                             "surname,next,least,countries,sources\n"
                             "quorbix-db: nothing written\n", err)
            self.assertFalse(os.path.exists(db))

    def test_characters_code_page_437_lacks_are_named_or_transliterated(self):
        row = (HEADER + "S\u00f8rensen,\u0141ukasz,,,\r\n").encode()
        with headless.temp_dir() as tmp:
            csv, db, status, out, err = self.build(tmp, row)
            self.assertEqual(1, status)
            self.assertEqual(
                csv + ": row 2, column 1 (surname): character 2, U+00F8, has no code page 437 "
                "character (--translit writes \"o\" for \"\u00f8\")\n"
                + csv + ": row 2, column 2 (next): character 1, U+0141, has no code page 437 "
                "character (--translit writes \"L\" for \"\u0141\")\n"
                "quorbix-db: 2 faults, nothing written\n", err)
            csv, db, status, out, err = self.build(tmp, row, "--translit")
            self.assertEqual(0, status, err)
            self.assertEqual(
                csv + ': row 2, column 1 (surname): character 2, U+00F8 "\u00f8", written as "o"\n'
                + csv + ': row 2, column 2 (next): character 1, U+0141 "\u0141", written as "L"\n',
                err)
            written = [read(os.path.join(db, code)) for code in sorted(os.listdir(db))]
            self.assertEqual([b"SORENSEN,LUKASZ,,,\r\n"], [data for data in written if data])


class JsonAnswersTest(unittest.TestCase):
    """--json: one object a line for each entry found, then the totals, text in UTF-8."""
    maxDiff = None

    def answers(self, *args, status=0):
        """The objects of the lines, each checked to begin with its "type": "entry" for each
        entry, "totals" for the last line alone."""
        proc = subprocess.run([tool()] + list(args), capture_output=True, timeout=300)
        self.assertEqual((status, b""), (proc.returncode, proc.stderr), args)
        lines = proc.stdout.decode("utf-8").splitlines()
        pairs = [json.loads(line, object_pairs_hook=lambda p: p) for line in lines]
        self.assertEqual(["entry"] * (len(lines) - 1) + ["totals"],
                         [p[0][1] if p and p[0][0] == "type" else p for p in pairs], args)
        return [json.loads(line) for line in lines]

    def small_database(self, tmp):
        csv = os.path.join(tmp, "people.csv")
        write(csv, HEADER + "M\u00fcller,Jos\u00e9,,GE19601970FR8080,AB(12-15)CDMARCH 1981(4)\r\n"
              "SMITH,JOHN,A,FR7075,CD(1)\r\n")
        db = os.path.join(tmp, "db")
        self.assertEqual(0, run_tool("build", csv, db)[0])
        return db

    def test_the_fields_of_an_entry_and_the_totals(self):
        # build stores the names in full capitals, and the request is taken in the same form.
        muller = {"type": "entry", "surname": "M\u00dcLLER", "next_name": "JOS\u00c9", "least_name": "",
                  "countries": [
                      {"code": "GE", "name": "Germany", "first_year": 1960, "last_year": 1970},
                      {"code": "FR", "name": "France", "first_year": 1980, "last_year": 1980}],
                  "citations": [
                      {"source": "AB", "title": title_of("AB"), "issue": "", "pages": "12-15"},
                      {"source": "CD", "title": title_of("CD"), "issue": "MARCH 1981",
                       "pages": "4"}]}
        with headless.temp_dir() as tmp:
            db = self.small_database(tmp)
            found = self.answers("find", "--json", db, "M\u00fcLLER", "NOBODY,X")
            self.assertEqual([
                dict(muller, pages=5,
                     request={"surname": "M\u00dcLLER", "next_name": "", "least_name": ""}),
                {"type": "totals", "totals": {"entries": 1, "pages": 5, "not_found": [
                    {"surname": "NOBODY", "next_name": "X", "least_name": ""}]}},
            ], found)
            found = self.answers("country", "--json", db, "ge", "1965", "1975", "FR")
            self.assertEqual(dict(muller, pages=5,
                                  request={"code": "GE", "name": "Germany", "first_year": 1965,
                                           "last_year": 1975},
                                  matched_country=muller["countries"][0],
                                  entry_years=list(range(1960, 1971))), found[0])
            self.assertEqual({"code": "FR", "name": "France", "first_year": None,
                              "last_year": None}, found[1]["request"])
            self.assertEqual([], found[1]["entry_years"])  # SMITH has no group of Germany
            totals = found[2]["totals"]
            self.assertEqual((2, 6, {"code": "GE", "name": "Germany"}, 1),
                             (totals["entries"], totals["pages"], totals["first_country"],
                              totals["records_counted"]))
            self.assertEqual([1 if 1960 <= y <= 1970 else 0 for y in range(1930, 1990)],
                             [totals["entry_years"][str(y)] for y in range(1930, 1990)])
            found = self.answers("source", "--json", db, "CD")
            self.assertEqual(dict(muller, matched_citations=[muller["citations"][1]]), found[0])
            self.assertEqual({"type": "totals", "totals": {"entries": 2}}, found[2])
            self.assertEqual([{"type": "totals", "totals": {"entries": 0}}],
                             self.answers("source", "--json", db, "CD", "APRIL", status=1))

    def test_the_same_entries_as_the_text(self):
        db = headless.db_dir()
        for args, entry_lines in (
                (["find", db, "VARLOW", "KORV?", "SMITH,J"], lambda text: text.count("  total pages:")),
                (["country", db, "GE", "60", "70", "sri lanka"],
                 lambda text: text.count("  total pages:")),
                (["source", db, "AB"], lambda text: len(text.splitlines()) - 3)):
            text = run_tool(*args)[1]
            found = self.answers(args[0], "--json", *args[1:])
            self.assertEqual(entry_lines(text), len(found) - 1, args)
            self.assertEqual(len(found) - 1, found[-1]["totals"]["entries"], args)
            if args[0] == "country":
                self.assertIn("  grand total: %d\n" % found[-1]["totals"]["pages"], text)
            for entry in found[:-1]:
                self.assertIn("%s  %s" % (entry["surname"], entry["next_name"]), text)

    def test_json_is_not_taken_with_cp437(self):
        status, out, err = run_tool("find", "--json", "--cp437", headless.db_dir(), "VARLOW")
        self.assertEqual((2, ""), (status, out))
        self.assertIn("--json answers in UTF-8: not with --cp437", err)


def make_full_device(directory):
    """A character device of our own like /dev/full (every write fails with ENOSPC), or None
    where none can be made or opened."""
    path = os.path.join(directory, "full")
    try:
        os.mknod(path, 0o600 | stat.S_IFCHR, os.makedev(1, 7))
        os.close(os.open(path, os.O_WRONLY))
    except OSError:
        return None
    return path


class WriteFailureTest(unittest.TestCase):
    """Standard output that cannot be written: the cause reported and status 2; a reader that
    went away: quietly 141."""

    def commands(self, tmp):
        db = headless.db_dir()
        return [["find", db, "VARLOW"], ["country", db, "FR"], ["source", db, "AB"],
                ["find", "--json", db, "VARLOW"],
                ["stats", db], ["check", db], ["disks", db, os.path.join(tmp, "disks")],
                ["countries"], ["sources"], ["build", "--help"], ["--help"], ["--version"]]

    def test_a_full_device_is_reported(self):
        with headless.temp_dir() as tmp:
            full = make_full_device(tmp)
            if full is None:
                self.skipTest("no device node can be made in the temporary directory")
            for args in self.commands(tmp):
                with open(full, "wb") as out:
                    proc = subprocess.run([tool()] + args, stdout=out, stderr=subprocess.PIPE,
                                          timeout=300)
                self.assertEqual(2, proc.returncode, args)
                self.assertEqual(b"quorbix-db: standard output: No space left on device\n",
                                 proc.stderr, args)

    def test_a_closed_pipe_ends_quietly_with_141(self):
        with headless.temp_dir() as tmp:
            for args in self.commands(tmp):
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    proc = subprocess.run([tool()] + args, stdout=writer, stderr=subprocess.PIPE,
                                          timeout=300)
                finally:
                    os.close(writer)
                self.assertEqual((141, b""), (proc.returncode, proc.stderr), args)

    def test_check_and_stats_of_a_directory_that_is_no_database(self):
        # Neither HELP.DOC nor a data file's name in any case: one line, not one a data file.
        for command in ("stats", "check"):
            for why, names in (("a user's files", ["notes.txt", "AAA.TXT"]), ("empty", [])):
                with self.subTest(command=command, why=why), headless.temp_dir() as tmp:
                    for name in names:
                        write(os.path.join(tmp, name), "mine")
                    status, out, err = run_tool(command, tmp)
                    self.assertEqual((1, ""), (status, out))
                    self.assertEqual("quorbix-db: %s is not a database: it holds neither HELP.DOC "
                                     "nor a data file\n" % tmp, err)
        # One data file in small letters makes it a database: checked, its missing files named.
        with headless.temp_dir() as tmp:
            write(os.path.join(tmp, "zeh"), "")
            status, out, _ = run_tool("check", tmp)
            self.assertEqual(1, status)
            self.assertIn("AAA: data file missing", out)
            status, _, err = run_tool("stats", tmp)
            self.assertEqual(1, status)
            self.assertIn("data files missing", err)


GNU_TIME = "/usr/bin/time"


def peak_kb(argv):
    """The largest resident set of one run of argv, in KB, and its exit status. GNU time
    reports the program's own; without it, a child forked from here counts this interpreter's
    pages as well, which only makes the figure larger."""
    if os.access(GNU_TIME, os.X_OK):
        with tempfile.NamedTemporaryFile("r") as report:
            status = subprocess.call([GNU_TIME, "-f", "%M", "-o", report.name] + argv,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return int(report.read().split()[-1]), status
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    return usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def peak_kb_read_to_the_end(test, argv):
    """The largest resident set of one run of argv, in KB, its exit status and the bytes of its
    standard output, which is read here as it comes (none of it kept). Needs GNU time."""
    if not os.access(GNU_TIME, os.X_OK):
        test.skipTest("GNU time is not installed")
    with tempfile.NamedTemporaryFile("r") as report:
        proc = subprocess.Popen([GNU_TIME, "-f", "%M", "-o", report.name] + argv,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        size = 0
        while True:
            chunk = proc.stdout.read(1 << 20)
            if not chunk:
                break
            size += len(chunk)
        proc.stderr.read()
        status = proc.wait()
        return int(report.read().split()[-1]), status, size


def sanitized_build() -> bool:
    try:
        with open(os.path.join(headless.build_dir(), "CMakeCache.txt"), encoding="utf-8") as f:
            return "QUORBIX_SANITIZE:BOOL=ON" in f.read()
    except OSError:
        return False


@unittest.skipIf(sanitized_build(), "a sanitizer's own bookkeeping says nothing of the tool's memory")
class LargeDatabaseTest(unittest.TestCase):
    def large_database(self):
        """The benchmarks' database 100 times the demo's, generated once into the build
        directory and kept."""
        big = os.path.join(headless.build_dir(), "bench-db-100")
        if not os.path.isdir(big):
            partial = big + ".check-tmp"
            shutil.rmtree(partial, ignore_errors=True)
            subprocess.run([os.path.join(headless.build_dir(), "tools", "make_demo_db"), partial,
                            "--scale", "100", "--sources",
                            os.path.join(os.path.dirname(__file__), "..", "..", "database",
                                         "sources.txt")],
                           check=True, stdout=subprocess.DEVNULL, timeout=600)
            try:
                os.rename(partial, big)
            except OSError:  # made meanwhile by the benchmarks
                shutil.rmtree(partial, ignore_errors=True)
        return big

    def test_check_of_a_database_100_times_larger_keeps_flat_memory(self):
        small_kb, status = peak_kb([tool(), "check", headless.db_dir()])
        self.assertEqual(0, status)
        big_kb, status = peak_kb([tool(), "check", self.large_database()])
        self.assertEqual(0, status)
        # One record in storage at a time: 100 times the data may not take even twice the
        # memory (a reader that held a file or the database would take megabytes more).
        self.assertLess(big_kb, small_kb * 1.5 + 1024, (small_kb, big_kb))

    def test_gedcom_export_of_a_database_100_times_larger_keeps_flat_memory(self):
        small_kb, status, small_size = peak_kb_read_to_the_end(
            self, [tool(), "export", "--gedcom", headless.db_dir(), "-"])
        self.assertEqual(0, status)
        big_kb, status, big_size = peak_kb_read_to_the_end(
            self, [tool(), "export", "--gedcom", self.large_database(), "-"])
        self.assertEqual(0, status)
        self.assertGreater(big_size, small_size * 50, "the whole of the larger database")
        # Person by person, only the sources cited kept: the memory of the demo's export.
        self.assertLess(big_kb, small_kb * 1.5 + 1024, (small_kb, big_kb))


if __name__ == "__main__":
    unittest.main()
