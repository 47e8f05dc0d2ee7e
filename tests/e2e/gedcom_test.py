"""quorbix-db export --gedcom, taken as a family-tree program takes it: a database of demo
entries and of hard cases (300-character values, empty next names, a country without years, a
citation without issue, an "@") exported as GEDCOM, imported by Gramps' command line with the
numbers it then holds checked against the database, and read back by a small GEDCOM reader of
our own, person by person against the table export writes of the same database; and the
searches' --gedcom, whose persons are export's own, each written once."""
import csv
import gzip
import json
import io
import os
import re
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ET

import headless

LINE = re.compile(r"^(0|[1-9][0-9]?) (?:(@[A-Za-z0-9]+@) )?([A-Z_]+)(?: (.*))?$")
CITATION = re.compile(r"([^()]{2})([^()]*)\(([^()]*)\)")


def tool() -> str:
    return os.path.join(headless.build_dir(), "quorbix-db")


def run_tool(*args):
    proc = subprocess.run([tool()] + list(args), capture_output=True, timeout=300)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8")


def table(command):
    """The program's table of countries or sources: code to its first text."""
    status, out, _ = run_tool(command)
    rows = {}
    for line in out.decode("utf-8").splitlines():
        code, text = line.split("\t", 1)
        rows.setdefault(code, text)
    return rows


HARD_ROWS = [
    # surname, next, least, countries, sources
    ("SMITH", "", "", "FR8080", "AB(1)KN(3)"),            # no next name
    ("SMITH", "", "J", "", "CD(12-15 20)"),               # a least name alone
    ("SMITH", "JOHN", "", "GE6070", "MG()"),             # no pages
    ("VARLOW", "TAVIN", "", "LA8689", "AB2/3/81(207-15)CDMAY 1981()"),
]


def hard_database(tmp):
    """Every 20th entry of the demo database and the hard rows, built; then, written into
    data files by hand as build would refuse them, a next name and an issue of 300 characters
    and more, a country without years and an issue with an "@". Returns the directory."""
    status, out, err = run_tool("export", headless.db_dir(), "-")
    assert status == 0, err
    rows = out.decode("utf-8").split("\r\n")
    people = os.path.join(tmp, "people.csv")
    with open(people, "w", encoding="utf-8", newline="") as f:
        f.write(rows[0] + "\r\n")
        for row in rows[1:-1:20]:
            f.write(row + "\r\n")
        writer = csv.writer(f, lineterminator="\r\n")
        for row in HARD_ROWS:
            writer.writerow(row)
    db = os.path.join(tmp, "db")
    status, _, err = run_tool("build", people, db)
    assert status == 0, err
    with open(os.path.join(db, "ZEH"), "ab") as f:
        f.write(b"ZOLA," + b"ANNA " * 62 + b"END,,SW4450,CD" + b"MAY 1981 " * 40 + b"(1-3)\r\n")
        f.write(b"ZOLTAN,E,,IT7075GEAB,KNA@B(4)\r\n")
    return db


def entries_of(db):
    """The entries of the database as export writes them: one row each."""
    status, out, err = run_tool("export", db, "-")
    assert status == 0, err
    return list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))


def groups(countries):
    """The country groups of a countries field: code, first and last year (None without)."""
    found = []
    for at in range(0, len(countries) - 1, 6):
        group = countries[at:at + 6]
        years = (group[2:4], group[4:6])
        found.append((group[:2],) + (years if all(y.isdigit() and len(y) == 2 for y in years)
                                      else (None, None)))
    return found


class GedcomReader:
    """GEDCOM lines as records: each a tree of (tag, value, children), CONC joined and "@@"
    read as "@"; the structure checked on the way (line lengths, levels, identifiers)."""

    def __init__(self, test, text):
        self.records = []
        stack = []
        for number, line in enumerate(text.split("\n")[:-1], 1):
            test.assertLessEqual(len(line.encode("utf-8")), 255, number)
            match = LINE.match(line)
            test.assertIsNotNone(match, "line %d: %r" % (number, line))
            level, xref, tag, value = match.groups()
            level = int(level)
            value = (value or "").replace("@@", "@")
            test.assertLessEqual(level, len(stack), "line %d skips a level" % number)
            del stack[level:]
            if tag == "CONC":
                parent = stack[-1]
                parent["value"] += value
                continue
            node = {"tag": tag, "xref": xref, "value": value, "children": []}
            if level == 0:
                self.records.append(node)
            else:
                stack[-1]["children"].append(node)
            stack.append(node)
        ids = [r["xref"] for r in self.records if r["xref"]]
        test.assertEqual(len(ids), len(set(ids)), "identifiers unique")

    def of(self, tag):
        return [r for r in self.records if r["tag"] == tag]


def child(node, tag):
    found = [c for c in node["children"] if c["tag"] == tag]
    return found[0]["value"] if found else None


class GedcomExportTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.db = hard_database(self.tmp)
        self.ged = os.path.join(self.tmp, "people.ged")
        status, out, err = run_tool("export", "--gedcom", self.db, self.ged)
        self.assertEqual(0, status, err)
        self.entries = entries_of(self.db)
        self.assertIn(b"wrote %d entries into " % len(self.entries), out)
        with open(self.ged, "rb") as f:
            self.text = f.read().decode("utf-8")  # UTF-8 or it fails here

    def cited(self):
        """The database's own numbers: distinct country names and source codes cited, and the
        citations."""
        countries = table("countries")
        places, sources, citations = set(), set(), 0
        for entry in self.entries:
            for code, _, _ in groups(entry["countries"]):
                places.add(countries.get(code, code))
            for code, _, _ in CITATION.findall(entry["sources"]):
                sources.add(code)
                citations += 1
        return places, sources, citations

    def test_read_back_every_person_holds_its_entry(self):
        gedcom = GedcomReader(self, self.text)
        head = gedcom.records[0]
        self.assertEqual("HEAD", head["tag"])
        self.assertEqual("TRLR", gedcom.records[-1]["tag"])
        self.assertEqual("UTF-8", child(head, "CHAR"))
        gedc = [c for c in head["children"] if c["tag"] == "GEDC"][0]
        self.assertEqual(("5.5.1", "LINEAGE-LINKED"), (child(gedc, "VERS"), child(gedc, "FORM")))
        program = [c for c in head["children"] if c["tag"] == "SOUR"][0]
        version = run_tool("--version")[1].decode("utf-8").split()[-1]
        self.assertEqual(("Quorbix", version), (child(program, "NAME"), child(program, "VERS")))

        countries, titles = table("countries"), table("sources")
        people = gedcom.of("INDI")
        self.assertEqual(len(self.entries), len(people))
        # After the people, the sources: none before the last person.
        kinds = [r["tag"] for r in gedcom.records]
        self.assertLess(len(kinds) - 1 - kinds[::-1].index("INDI"), kinds.index("SOUR"))
        for entry, person in zip(self.entries, people):
            given = " ".join(n for n in (entry["next"], entry["least"]) if n)
            self.assertEqual((given + " " if given else "") + "/" + entry["surname"] + "/",
                             child(person, "NAME"))
            name = [c for c in person["children"] if c["tag"] == "NAME"][0]
            self.assertEqual((given or None, entry["surname"]),
                             (child(name, "GIVN"), child(name, "SURN")))
            want = []
            for code, first, last in groups(entry["countries"]):
                date = None if first is None else "19" + first if first == last else \
                    "FROM 19%s TO 19%s" % (first, last)
                want.append((countries.get(code, code), date))
            self.assertEqual(want, [(child(e, "PLAC"), child(e, "DATE"))
                                    for e in person["children"] if e["tag"] == "RESI"])
            want = [("@S%s@" % code, ", ".join(p for p in (issue, pages) if p) or None)
                    for code, issue, pages in CITATION.findall(entry["sources"])]
            self.assertEqual(want, [(c["value"], child(c, "PAGE"))
                                    for c in person["children"] if c["tag"] == "SOUR"])
            # The identifier is where the entry begins: the file and its first record's place,
            # one record a line in these files.
            match = re.fullmatch(r"@I([A-Z]{3})([1-9][0-9]*)@", person["xref"])
            self.assertIsNotNone(match, person["xref"])
            with open(os.path.join(self.db, match.group(1)), "rb") as f:
                record = f.read().split(b"\r\n")[int(match.group(2)) - 1]
            self.assertTrue(record.startswith(entry["surname"].encode("cp437") + b","), record)

        places, sources, citations = self.cited()
        self.assertEqual(sorted("@S%s@" % s for s in sources), [r["xref"] for r in gedcom.of("SOUR")])
        for source in gedcom.of("SOUR"):
            self.assertEqual(titles[source["xref"][2:-1]], child(source, "TITL"))
        self.assertIn("ANNA " * 62 + "END /ZOLA/", self.text.replace("\n2 CONC ", ""))

    def test_gramps_imports_it_without_a_warning_and_holds_the_same_numbers(self):
        gramps = shutil.which("gramps")
        if gramps is None:
            self.skipTest("gramps is not installed (scripts/install-deps.sh installs it)")
        home = os.path.join(self.tmp, "home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home, GRAMPSHOME=home, LANG="C.UTF-8")
        proc = subprocess.run([gramps, "-y", "-C", "people", "-i", self.ged], env=env,
                              capture_output=True, timeout=600)
        report = (proc.stdout + proc.stderr).decode("utf-8", "replace")
        self.assertEqual(0, proc.returncode, report)
        self.assertIn("GEDCOM import report: No errors detected", report)
        # What Gramps says of the file comes after it names it; before it only its own start.
        said = report[report.index("Importing: file"):]
        for word in ("warning", "error:", "ignored", "not understood", "skipped"):
            self.assertNotIn(word, said.lower().replace("no errors detected", ""), said)

        exported = os.path.join(self.tmp, "people.gramps")
        proc = subprocess.run([gramps, "-y", "-O", "people", "-e", exported], env=env,
                              capture_output=True, timeout=600)
        self.assertEqual(0, proc.returncode, proc.stderr.decode("utf-8", "replace"))
        with gzip.open(exported) as f:
            root = ET.parse(f).getroot()
        ns = {"g": root.tag[1:].split("}")[0]}
        held = {kind: root.findall(".//g:" + kind, ns)
                for kind in ("person", "placeobj", "source", "citation")}
        places, sources, citations = self.cited()
        self.assertEqual((len(self.entries), len(places), len(sources), citations),
                         tuple(len(held[k]) for k in ("person", "placeobj", "source", "citation")))
        self.assertEqual(sorted(places), sorted(p.find("g:ptitle", ns).text for p in held["placeobj"]))
        people = GedcomReader(self, self.text).of("INDI")
        self.assertEqual([p["xref"][1:-1] for p in people], [p.get("id") for p in held["person"]])


if __name__ == "__main__":
    unittest.main()


class GedcomSearchTest(unittest.TestCase):
    """find, country and source --gedcom: the persons the search finds, each once, as export
    writes them (the same identifier and the same lines), then the sources they cite."""
    maxDiff = None

    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.db = hard_database(self.tmp)
        status, out, err = run_tool("export", "--gedcom", self.db, "-")
        self.assertEqual(0, status, err)
        exported = GedcomReader(self, out.decode("utf-8"))
        self.people = {p["xref"]: p for p in exported.of("INDI")}
        self.titles = {s["xref"]: s for s in exported.of("SOUR")}

    def answers(self, *args, status=0):
        code, out, err = run_tool(args[0], "--gedcom", self.db, *args[1:])
        self.assertEqual((status, ""), (code, err), args)
        gedcom = GedcomReader(self, out.decode("utf-8"))
        self.assertEqual("HEAD", gedcom.records[0]["tag"])
        self.assertEqual("TRLR", gedcom.records[-1]["tag"])
        people = gedcom.of("INDI")
        for person in people:
            self.assertEqual(self.people[person["xref"]], person, person["xref"])
        cited = sorted({s["value"] for p in people for s in p["children"] if s["tag"] == "SOUR"})
        self.assertEqual(cited, [s["xref"] for s in gedcom.of("SOUR")])
        for source in gedcom.of("SOUR"):
            self.assertEqual(self.titles[source["xref"]], source)
        return people

    def json_names(self, *args):
        code, out, err = run_tool(args[0], "--json", self.db, *args[1:])
        lines = [json.loads(line) for line in out.decode("utf-8").splitlines()]
        return [(e["surname"], e["next_name"], e["least_name"])
                for e in lines if e["type"] == "entry"]

    def names(self, people):
        found = []
        for person in people:
            name = [c for c in person["children"] if c["tag"] == "NAME"][0]
            given = child(name, "GIVN") or ""
            found.append((child(name, "SURN"), given))
        return found

    def test_each_search_gives_the_persons_it_finds_as_export_writes_them(self):
        for args in (["find", "SMITH", "VARLOW,TAVIN"],
                     ["country", "France", "Germany", "60", "70"],
                     ["source", "CD"], ["source", "AB", "2/3/81"]):
            with self.subTest(args):
                people = self.answers(*args)
                want = [(s, " ".join(n for n in (nx, lt) if n))
                        for s, nx, lt in self.json_names(*args)]
                self.assertEqual(want, self.names(people))
                self.assertGreater(len(people), 0)

    def test_an_entry_two_names_find_is_written_once(self):
        both = self.answers("find", "SMITH", "SMITH,JOHN", "SMITH")
        self.assertEqual(len(self.answers("find", "SMITH")), len(both))
        self.assertEqual(len(both), len({p["xref"] for p in both}))
        self.assertGreater(len(self.json_names("find", "SMITH", "SMITH,JOHN")), len(both))

    def test_nothing_found_is_an_empty_file_and_status_1(self):
        self.assertEqual([], self.answers("find", "NOBODY", status=1))

    def test_gedcom_is_not_taken_with_json_or_cp437(self):
        for other in ("--json", "--cp437"):
            status, out, err = run_tool("find", "--gedcom", other, self.db, "SMITH")
            self.assertEqual((2, b""), (status, out))
            self.assertIn("--gedcom", err)
