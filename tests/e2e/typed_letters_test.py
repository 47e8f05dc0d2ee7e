"""Every letter typed is found: a name is stored by build and searched for by the menu and by
quorbix-db in one form, whatever case its letters are typed in, and whether code page 437 holds
them or not (a letter it lacks in one case as the other, one it lacks in both as its nearest
letters)."""
import os
import subprocess
import unittest

import headless

HEADER = "surname,next,least,countries,sources\r\n"

# Every letter of Latin-1 (ª, µ, º, À to ÿ) and of Latin Extended-A (Ā to ſ).
LETTERS = [chr(c) for c in range(0xA0, 0x180) if chr(c).isalpha()]


def tool() -> str:
    return os.path.join(headless.build_dir(), "quorbix-db")


def run_tool(*args):
    proc = subprocess.run([tool()] + list(args), capture_output=True, timeout=600)
    return proc.returncode, proc.stdout.decode("utf-8"), proc.stderr.decode("utf-8")


def tag(letter):
    """The next name of the entry built for the letter: its code point in four hex digits."""
    return "%04X" % ord(letter)


def typed_forms(letter):
    """The letter as it may be typed: itself and each of its cases that is one Latin character
    (not the Greek capital mu of the micro sign)."""
    return sorted({f for f in (letter, letter.upper(), letter.lower())
                   if len(f) == 1 and ord(f) < 0x180})


def surname(letter):
    return "BAR" + letter + "T"


def build(tmp, rows, *options):
    csv = os.path.join(tmp, "people.csv")
    with open(csv, "w", encoding="utf-8", newline="") as f:
        f.write(HEADER + "".join(f"{s},{n},,GE6070,AB(1)\r\n" for s, n in rows))
    db = os.path.join(tmp, "db")
    status, out, err = run_tool("build", "--with-program", *options, csv, db)
    assert status == 0, (out, err)
    return db


def menu_search_to_file(test, db, tmp, names):
    """The lines of the output file of one menu name search ("NF") for names, (surname, next)
    pairs typed in UTF-8 (at most 99)."""
    out = os.path.join(tmp, "OUT.TXT")
    if os.path.exists(out):
        os.remove(out)
    keys = b"NF\r" + out.encode() + b"\r"
    for s, n in names:
        keys += f"{s}\r{n}\r\r".encode("utf-8")
    if len(names) < 99:
        keys += b"\r"
    keys += b"x\rX\r"
    run = headless.run(keys, cwd=db, exe=os.path.join(db, "Quorbix.EXE"))
    test.assertEqual(0, run.status, run.stderr)
    with open(out, "rb") as f:
        data = f.read()
    return [line.decode("cp437").rstrip() for line in data[:-1].split(b"\r\n")[:-1]]


class EveryLetterTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = headless.temp_dir()
        cls.db = build(cls.tmp.name, [(surname(c), tag(c)) for c in LETTERS], "--translit")
        # Each request: a letter's surname in one of its typed forms, with the letter's tag as
        # the next name, so that it finds only the entry built for that letter.
        cls.requests = [(surname(f), tag(c), c) for c in LETTERS for f in typed_forms(c)]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_every_form_typed_in_the_menu_finds_its_entry(self):
        found = []
        for at in range(0, len(self.requests), 99):
            batch = self.requests[at:at + 99]
            lines = menu_search_to_file(self, self.db, self.tmp.name, [(s, n) for s, n, _ in batch])
            self.assertEqual([], [line for line in lines if "not found" in line], batch)
            found += [line for line in lines if line.startswith("BAR")]
        for c in LETTERS:
            self.assertEqual(len(typed_forms(c)),
                             sum(1 for line in found if line.split()[1:2] == [tag(c)]),
                             (c, [line for line in found if tag(c) in line]))

    def test_every_form_given_to_the_tool_finds_its_entry(self):
        for at in range(0, len(self.requests), 99):
            batch = self.requests[at:at + 99]
            status, out, err = run_tool("find", self.db, *[f"{s},{n}" for s, n, _ in batch])
            self.assertEqual(0, status, err)
            self.assertNotIn("not found", out, batch)
            for s, n, c in batch:
                self.assertIn(f"  {n} \n", out, (s, c))

    def test_no_letter_is_lost_from_a_stored_name(self):
        # Each letter stands as one letter at least, in the form a name is searched for.
        status, out, err = run_tool("export", self.db, "-")
        self.assertEqual(0, status, err)
        stored = {line.split(",")[1]: line.split(",")[0] for line in out.splitlines()[1:]}
        for c in LETTERS:
            name = stored[tag(c)]
            self.assertTrue(name.startswith("BAR") and name.endswith("T") and len(name) > 4,
                            (c, name))


class NamesOfTheIssueTest(unittest.TestCase):
    """The names that were lost: each CSV spelling stored the one way, each typed one finding it."""

    CASES = [
        # (CSV names, build options, stored bytes, names typed)
        (["Núñez", "NÚÑEZ"], (), b"N\xa3\xa5EZ", ["NÚÑEZ", "núñez", "Núñez"]),
        (["Lefèvre", "LEFÈVRE"], (), b"LEF\x8aVRE", ["LEFÈVRE", "lefèvre"]),
        (["Øster", "øSTER"], ("--translit",), b"OSTER", ["Øster", "øster", "OSTER"]),
        (["Łukasz"], ("--translit",), b"LUKASZ", ["Łukasz", "łukasz"]),
        (["Mœller"], ("--translit",), b"MOELLER", ["MŒLLER", "mœller"]),
    ]

    def test_stored_once_and_found_however_typed(self):
        for csv_names, options, stored, typed in self.CASES:
            with headless.temp_dir() as tmp:
                db = build(tmp, [(n, "JO") for n in csv_names], *options)
                status, out, err = run_tool("export", db, "-")
                names = [line.split(",")[0] for line in out.splitlines()[1:]]
                self.assertEqual([stored.decode("cp437")] * len(csv_names), names, csv_names)
                shown = stored.decode("cp437") + "  JO"
                for name in typed:
                    status, out, err = run_tool("find", db, name)
                    self.assertEqual(0, status, (name, err))
                    self.assertEqual(len(csv_names), out.count(shown + " \n"), (name, out))
                    lines = menu_search_to_file(self, db, tmp, [(name, "")])
                    self.assertEqual(len(csv_names), lines.count(shown), (name, lines))

    def test_the_menu_shows_the_name_searched_for(self):
        # The typed line shows what the code page can show of it; the not-found line the name
        # as it is searched for.
        with headless.temp_dir() as tmp:
            db = build(tmp, [("KARL", "")])
            run = headless.run("N\rnúñez\r\r\rØster\r\r\r\r".encode(), cwd=db,
                               exe=os.path.join(db, "Quorbix.EXE"))
            text = "".join(screen.text() for screen in run.screens)
            self.assertIn("most significant name: núñez", text)
            self.assertIn("most significant name: Oster", text)
            self.assertIn("not found: NúÑEZ", text)
            self.assertIn("not found: OSTER", text)

    def test_the_tool_names_the_request_as_it_is_searched_for(self):
        # As in the menu: each part of the name in the form the database stores.
        with headless.temp_dir() as tmp:
            db = build(tmp, [("KARL", "")])
            status, out, err = run_tool("find", db, "n\u00fa\u00f1ez,j\u00fcrgen,\u00e7", "\u00d8ster")
            self.assertEqual(1, status, err)
            self.assertIn("not found: N\u00fa\u00d1EZ  J\u00dcRGEN \u00c7", out)
            self.assertIn("not found: OSTER", out)

    def test_a_character_that_stands_for_nothing_is_refused_by_the_tool(self):
        with headless.temp_dir() as tmp:
            db = build(tmp, [("KARL", "")])
            status, out, err = run_tool("find", db, "KAR\u4e2d")
            self.assertEqual(2, status, out)
            self.assertIn("character 4", err)


if __name__ == "__main__":
    unittest.main()
