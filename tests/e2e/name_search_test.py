"""The name search on the demo database, headless: from the command line, from the menu with an
output file, 99 names at once, and the " more " prompt. Which entries a name must print is
worked out here from the data files themselves."""
import os
import unittest

import headless

PREFIX_MARK = "\x00"


def read_fields(data):
    """The fields of one data file as the program reads them: commas and carriage returns close
    fields; blanks, tabs and line feeds before a field are skipped; a quoted field runs to its
    closing quote; an unquoted one loses its trailing blanks, its line feeds and zero bytes."""
    end = data.find(b"\x1a")
    data = data if end < 0 else data[:end]
    fields, i, n = [], 0, len(data)
    while True:
        while i < n and data[i] in b" \t\n":
            i += 1
        if i >= n:
            return fields
        if data[i] == 0x22:
            close = data.find(b'"', i + 1)
            close = n if close < 0 else close
            value = data[i + 1:close]
            i = close + 1
            while i < n and data[i] not in b",\r":
                i += 1
        else:
            start = i
            while i < n and data[i] not in b",\r":
                i += 1
            value = data[start:i].replace(b"\n", b"").replace(b"\x00", b"").rstrip(b" ")
        if i < n and data[i] == 0x0D:
            i += 1
            if i < n and data[i] == 0x0A:
                i += 1
        elif i < n:
            i += 1
        fields.append(value.decode("latin-1"))


def data_records(code):
    with open(os.path.join(headless.db_dir(), code), "rb") as f:
        fields = read_fields(f.read())
    return [fields[k:k + 5] for k in range(0, len(fields) - 4, 5)]


def file_codes():
    return sorted(n for n in os.listdir(headless.db_dir()) if len(n) == 3 and n.isupper())


def file_of(surname, codes):
    candidates = [c for c in codes if c <= surname]
    return candidates[-1] if candidates else None


def part_matches(a, b):
    return not a or not b or a == b or (len(a) == 1 and b[0] == a) or (len(b) == 1 and a[0] == b)


def expected_name_lines(surname, next_name, least, codes):
    """The name lines of the entries a requested name prints, or its not-found line."""
    code = file_of(surname, codes)
    lines = []
    starts_entry = True
    prefix = surname[:-1] if surname.endswith(PREFIX_MARK) else None
    for rec in data_records(code):
        s, n, l, sources = rec[0], rec[1], rec[2], rec[4]
        first = starts_entry
        starts_entry = not sources.endswith("*")
        if not first:
            continue
        wanted = s.startswith(prefix) if prefix is not None else s == surname
        if wanted and part_matches(next_name, n) and part_matches(least, l):
            lines.append(f"{s}  {n} {l}".rstrip())
    if not lines:
        lines.append((" " * 20 + f"not found: {surname}  {next_name} {least} ").rstrip())
    return lines


def name_lines(lines):
    """Name lines and not-found lines: every result line that does not begin with a blank."""
    return [line for line in lines if not line.startswith(" ") or "not found: " in line]


def result_rows(screen):
    """The result lines on a finish-search screen: rows 2 to 24, trailing blank rows dropped."""
    rows = [r.rstrip() for r in screen.rows[1:24]]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def read_output_file(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\x1a"), "closed with one byte 26"
    return [line.decode("latin-1").rstrip() for line in data[:-1].split(b"\r\n")[:-1]]


class NameSearchTest(unittest.TestCase):
    maxDiff = None
    codes = None

    @classmethod
    def setUpClass(cls):
        cls.codes = file_codes()

    def command_line(self, *words):
        """The result lines of a command-line search that fits on one page."""
        run = headless.run(b"x\rX\r", args=list(words))
        self.assertEqual(0, run.status, run.stderr)
        finish = run.screens[0]
        self.assertEqual(" search completed", finish.rows[24].rstrip(), words)
        return result_rows(finish)

    def menu_search_to_file(self, typed):
        """The lines a menu name search with "NF" writes to a fresh output file."""
        with headless.temp_dir() as tmp:
            out = os.path.join(tmp, "OUT.TXT")
            keys = b"NF\r" + out.encode() + b"\r"
            for s, n, l in typed:
                keys += f"{s}\r{n}\r{l}\r".encode("latin-1")
            if len(typed) < 99:
                keys += b"\r"
            keys += b"x\rX\r"
            run = headless.run(keys)
            self.assertEqual(0, run.status, run.stderr)
            self.assertTrue(any(sc.rows[24].rstrip() == " search completed" for sc in run.screens))
            return read_output_file(out)

    def test_command_line_names_with_initials_and_a_prefix(self):
        for words, requested in (
                (["VARLOW", "TAVIN"], ("VARLOW", "TAVIN", "")),
                (["KORV?"], ("KORV" + PREFIX_MARK, "", "")),
                (["BESKIN", "O"], ("BESKIN", "O", "")),
                (["VARLOWZ"], ("VARLOWZ", "", ""))):
            rows = self.command_line(*words)
            self.assertEqual(expected_name_lines(*requested, self.codes), name_lines(rows), words)

    def test_command_line_names_are_converted_to_the_code_page(self):
        # The shell hands the words over in UTF-8; the search sees code page 437, as typed
        # names are, in the form the database stores: u with diaeresis in capitals, a grave
        # small (the code page has no capital of it), the euro sign as its nearest letters, a
        # Chinese character, which stands for nothing, left out.
        for words, shown in (
                ([b"m\xc3\xbcller"], "not found: M\u00dcLLER"),
                ([b"\xc3\xa9mile", b"s\xc3\xa0"], "not found: \u00c9MILE  S\u00e0"),
                ([b"ab\xe2\x82\xacc"], "not found: ABEURC"),
                ([b"ab\xe4\xb8\xadc"], "not found: ABC"),
                ([b"m\xc3\xbcller", b"j\xc3\xbcrgen", b"\xc3\xa7"],
                 "not found: M\u00dcLLER  J\u00dcRGEN \u00c7")):
            for env in ({"LANG": "C.UTF-8"}, {"LANG": "C", "LC_ALL": "C"}):
                run = headless.run(b"x\rX\r", args=words, env=env)
                self.assertEqual(0, run.status, run.stderr)
                self.assertIn(shown, [r.strip() for r in run.screens[0].rows], (words, env))

    def test_menu_search_to_an_output_file_line_for_line(self):
        # Each name's lines in the file are what the command line shows for it alone, in the
        # order of the sorted surnames.
        typed = [("varlow", "tavin", ""), ("skorba", "", ""), ("beskin", "o", ""),
                 ("slevok", "w", ""), ("korv?", "", "")]
        written = self.menu_search_to_file(typed)
        by_name = []
        for s, n, l in sorted(typed, key=lambda t: t[0]):
            by_name += self.command_line(*[w.upper() for w in (s, n, l) if w])
        self.assertEqual(by_name, written)

    def test_equal_surnames_read_their_file_again(self):
        typed = [("varlow", "t", ""), ("beskin", "", ""), ("varlow", "tavin", "")]
        written = self.menu_search_to_file(typed)
        expected = []
        for s, n, l in (("BESKIN", "", ""), ("VARLOW", "T", ""), ("VARLOW", "TAVIN", "")):
            expected += expected_name_lines(s, n, l, self.codes)
        self.assertEqual(expected, name_lines(written))
        self.assertEqual(2, written.count("VARLOW  TAVIN"), "printed for VARLOW T and again")

    def test_ninety_nine_names_at_once(self):
        # Surnames spread over the whole database, and three edge names.
        every = sorted({rec[0] for code in self.codes for rec in data_records(code)
                        if rec[0] and "," not in rec[0] and '"' not in rec[0]})
        surnames = every[::len(every) // 96][:96] + ["ZZZ", "AAA", "SKOG?"]
        written = self.menu_search_to_file([(s, "", "") for s in surnames])
        requested = sorted(s[:-1] + PREFIX_MARK if s.endswith("?") else s for s in surnames)
        expected = []
        for s in requested:
            expected += expected_name_lines(s, "", "", self.codes)
        self.assertEqual([e.replace(PREFIX_MARK, " ") for e in expected],
                         [w.replace(PREFIX_MARK, " ") for w in name_lines(written)])

    def test_more_after_twenty_lines_and_n_returns_to_the_menu(self):
        run = headless.run(b"N\rvarlow\r\r\r\rNX\r")
        self.assertEqual(0, run.status, run.stderr)
        more = next(s for s in run.screens if s.rows[24][49:54] == " more")
        self.assertEqual("B", more.attrs[24][50])
        self.assertTrue(more.rows[24].startswith(" searching for VARLOW"))
        # Twenty result lines, rows 2 to 21, the cursor's row below them still empty.
        self.assertTrue(all(r.strip() for r in more.rows[1:21]))
        self.assertEqual("", more.rows[21].strip())
        after = run.screens[run.screens.index(more) + 1]
        self.assertEqual(headless.golden("menu.txt"), after.text())


if __name__ == "__main__":
    unittest.main()
