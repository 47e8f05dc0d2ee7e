"""The country search and the source extraction on the demo database, headless, with their
results written to an output file; the file is checked against what the data files hold, read
here by a small reader of their record format."""
import os
import re
import unittest
from collections import Counter

import headless

SOURCE_DIR = os.path.join(os.path.dirname(__file__), "..", "..")


def read_fields(data: bytes):
    """The fields of one data file: commas and line ends close fields alike; a quoted field keeps
    its commas and line ends; byte 26 ends the file."""
    end = data.find(b"\x1a")
    if end >= 0:
        data = data[:end]
    fields, i, n = [], 0, len(data)
    while i < n:
        while i < n and data[i] in b" \t\n":
            i += 1
        if i < n and data[i] == 0x22:
            close = data.find(b'"', i + 1)
            close = n if close < 0 else close
            value = data[i + 1:close]
            i = close + 1
            while i < n and data[i] == 0x20:
                i += 1
        else:
            start = i
            while i < n and data[i] not in b",\r":
                i += 1
            value = data[start:i].replace(b"\x00", b"").replace(b"\n\r", b"").replace(b"\n", b"")
            value = value.rstrip(b" ")
        if i < n and data[i] == 0x2C:
            i += 1
        elif i < n and data[i] == 0x0D:
            i += 1
            if i < n and data[i] == 0x0A:
                i += 1
        fields.append(value.decode("cp437"))
    return fields


def read_records(path):
    with open(path, "rb") as f:
        fields = read_fields(f.read())
    return [fields[k:k + 5] for k in range(0, len(fields) - 4, 5)]


def data_files():
    names = [n for n in os.listdir(headless.db_dir()) if re.fullmatch(r"[A-Z]{3}", n)]
    return [os.path.join(headless.db_dir(), n) for n in sorted(names)]


def entries():
    """Every entry as its list of records, file by file in code order."""
    for path in data_files():
        records = read_records(path)
        k = 0
        while k < len(records):
            entry = [records[k]]
            while entry[-1][4].endswith("*") and k + 1 < len(records):
                k += 1
                entry.append(records[k])
            yield entry
            k += 1


def country_names():
    with open(os.path.join(SOURCE_DIR, "database", "tables.cc"), encoding="cp437") as f:
        return re.findall(r'\{"([^"]+)", "([A-Z]{2})"\}', f.read())


def source_titles():
    with open(os.path.join(SOURCE_DIR, "database", "sources.txt"), encoding="cp437") as f:
        return [""] + f.read().split("\n")[:318]


def caps(text):
    """Capitals as the program makes them: only a to z change."""
    return "".join(chr(ord(ch) - 32) if "a" <= ch <= "z" else ch for ch in text)


def small(text):
    return "".join(chr(ord(ch) + 32) if "A" <= ch <= "Z" else ch for ch in text)


def source_code(index):
    return chr(65 + index // 26) + chr(65 + index % 26)


def collect(key, sources):
    text, at = "", sources.find(key)
    while at >= 0:
        if at == 0 or sources[at - 1] == ")":
            close = sources.find(")", at)
            piece = sources[at + 2:close + 1] if close >= 0 else sources[at + 2:]
            text += "  " + (piece[:-2] if piece.endswith("()") else piece)
        at = sources.find(key, at + 1)
    return text


def output_lines(directory):
    """The lines of the one file in directory: the program names its output file in capitals."""
    names = os.listdir(directory)
    assert len(names) == 1, names
    with open(os.path.join(directory, names[0]), "rb") as f:
        data = f.read()
    assert data.endswith(b"\x1a"), "the output file ends with its end mark"
    return data[:-1].decode("cp437").split("\r\n")


@unittest.skipUnless(os.path.isdir(headless.db_dir()), "no demo database")
class ScansTest(unittest.TestCase):
    def test_country_search_lists_every_entry_of_the_country(self):
        # The country whose code the most records carry, all years.
        codes = Counter()
        for entry in entries():
            for record in entry:
                codes.update(set(re.findall(r"[A-Z]{2}", record[3])))
        code, _ = codes.most_common(1)[0]
        name = next(n for n, c in country_names() if c == code)

        expected_names, slots, entry_count = [], [0] * 60, 0
        for entry in entries():
            # Each record is tested on its own until one prints; the printed entry's later
            # records are read by the printer and not tested.
            for record in entry:
                countries = record[3]
                p = countries.find(code)
                if not countries or p < 0:
                    continue
                first, last = int(countries[p + 2:p + 4]), int(countries[p + 4:p + 6])
                entry_count += 1
                for j in range(60):
                    if first <= 30 + j <= last:
                        slots[j] += 1
                expected_names.append("%s  %s %s" % tuple(record[:3]))
                break

        with headless.temp_dir() as tmp:
            out = os.path.join(tmp, "country.txt")
            keys = b"CF\r" + out.encode() + b"\r" + name.encode("cp437") + b"\r\r\r" + b" X\r"
            run = headless.run(keys, timeout=300)
            self.assertEqual(0, run.status, run.stderr)
            lines = output_lines(tmp)

        self.assertEqual(["", "search for %s, all years" % name, ""], lines[:3])
        totals = [k for k, line in enumerate(lines) if line.startswith("  total pages:")]
        self.assertEqual(len(expected_names), len(totals))
        names = [lines[3]] + [lines[k + 1] for k in totals[:-1]]
        self.assertEqual(expected_names, names)
        pages = sum(int(lines[k][len("  total pages:"):]) for k in totals)
        if pages > 0:
            self.assertEqual("  grand total: %d" % pages, lines[totals[-1] + 1])
        table_start = lines.index("distribution of entry-years for " + name)
        table = lines[table_start + 2:table_start + 12]
        for r, row in enumerate(table):
            for c in range(6):
                self.assertEqual(" %d:%4d  " % (1930 + 10 * c + r, slots[10 * c + r]),
                                 row[12 * c:12 * c + 12], "row %d cell %d" % (r, c))
        totals_line = lines[table_start + 13]
        self.assertTrue(totals_line.startswith("entry-years = %d    entries = %d    years per entry ="
                                               % (sum(slots), entry_count)), totals_line)
        # The chart is the last screen, framed, with the country in its title.
        chart = run.screens[-2]
        self.assertEqual("\u2554", chart.rows[0][0])
        self.assertIn(" entry-years for %s " % name, chart.rows[1])

    def test_source_extraction_lists_every_entry_citing_the_source(self):
        titles = source_titles()
        cited = Counter()
        for entry in entries():
            for record in entry:
                cited.update(re.findall(r"(?:^|\))([A-M][A-Z])", record[4]))
        index = next(i for c, _ in cited.most_common()
                     for i in [ord(c[0]) * 26 + ord(c[1]) - 65 * 27] if 1 <= i <= 318 and titles[i])
        key, title = source_code(index), titles[index]
        expected = []
        for entry in entries():
            text = "".join(collect(key, record[4]) for record in entry)
            if text:
                last = entry[-1]
                expected.append("%s  %s %s %s " % (last[0], last[1], last[2], text))
        # Titles before the chosen one that begin with the same letters are declined.
        declined = sum(1 for i in range(1, index) if caps(titles[i]).startswith(caps(title)))

        with headless.temp_dir() as tmp:
            out = os.path.join(tmp, "source.txt")
            keys = (b"EF\r" + out.encode() + b"\r" + small(title).encode("cp437") + b"\r" +
                    b"n\r" * declined + b"y\r\r" + b" X\r")
            run = headless.run(keys, timeout=300)
            self.assertEqual(0, run.status, run.stderr)
            lines = output_lines(tmp)

        self.assertEqual(["", title + " ", ""], lines[:3])
        self.assertEqual(expected, lines[3:-1])
        self.assertEqual("", lines[-1])
        self.assertTrue(expected, "the chosen source is cited")
        finished = run.screens[-2]
        self.assertIn(" total entries: %d" % len(expected), finished.text())
        self.assertEqual(" search completed", finished.rows[24].rstrip())


if __name__ == "__main__":
    unittest.main()
