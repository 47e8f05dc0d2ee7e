"""quorbix-db country --chart: the entry-year distribution as an SVG bar chart, rendered by a
real SVG renderer (rsvg-convert) and looked at: ink in the column of each year with a count,
none in the others, a count of 1 beside a count of hundreds shown all the same; its title and
note; written through the same write safety as an export."""
import json
import os
import shutil
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ET
import zlib

import headless

HEADER = "surname,next,least,countries,sources\r\n"


def tool() -> str:
    return os.path.join(headless.build_dir(), "quorbix-db")


def run_tool(*args):
    proc = subprocess.run([tool()] + list(args), capture_output=True, timeout=300)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8")


def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG without interlace."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x:x + 3]) if step == 3 or line[x + 3] else (255, 255, 255)
                     for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def ink(pixel):
    return min(pixel) < 160  # darker than the scale's light lines


class YearChartTest(unittest.TestCase):
    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        # France: 300 records in 1960 and one each in 1930, 1945 to 1947 and 1989; one record
        # of 1975 to 1999 that counts 1975 to 1989; Italy in 1950, which France's chart leaves
        # out; Spain only before 1930.
        rows = ["SMITH,A%s%s,,FR6060,\r\n" % (chr(65 + i // 26), chr(65 + i % 26))
                for i in range(300)]
        rows += ["JONES,A,,FR3030,\r\n", "JONES,B,,FR4547,\r\n", "JONES,C,,FR8989IT5050,\r\n",
                 "JONES,D,,IT5050FR7599,\r\n", "JONES,E,,IT5050,\r\n", "JONES,F,,SP1020,\r\n"]
        people = os.path.join(self.tmp, "people.csv")
        with open(people, "w", encoding="utf-8", newline="") as f:
            f.write(HEADER + "".join(rows))
        self.db = os.path.join(self.tmp, "db")
        status, _, err = run_tool("build", people, self.db)
        self.assertEqual(0, status, err)
        self.counts = {y: 0 for y in range(1930, 1990)}
        for year in [1960] * 300 + [1930, 1945, 1946, 1947, 1989] + list(range(1975, 1990)):
            self.counts[year] += 1

    def chart(self, *args):
        svg = os.path.join(self.tmp, "years.svg")
        status, out, err = run_tool("country", "--chart", svg, self.db, *args)
        self.assertEqual(0, status, err)
        # The answers are those of the search without a chart, and the chart's counts those
        # of its table.
        self.assertEqual((0, out), run_tool("country", self.db, *args)[:2])
        status, found, _ = run_tool("country", "--json", self.db, *args)
        totals = json.loads(found.decode("utf-8").splitlines()[-1])["totals"]["entry_years"]
        self.assertEqual(self.counts, {int(y): n for y, n in totals.items()})
        return svg

    def test_ink_in_the_column_of_each_year_with_a_count_and_none_in_the_others(self):
        renderer = shutil.which("rsvg-convert")
        if renderer is None:
            self.skipTest("rsvg-convert is not installed (Debian's librsvg2-bin, "
                          "scripts/install-deps.sh installs it)")
        svg = self.chart("France", "45", "50", "Italy")
        png = os.path.join(self.tmp, "years.png")
        subprocess.run([renderer, svg, "-o", png], check=True, timeout=60)
        width, height, rows = read_png(png)
        self.assertGreaterEqual(width, 800, "read on a screen")
        # The baseline: the row with the longest run of ink; the bars stand on it, the 60
        # years side by side over its length.
        def run_of(y):
            """The longest stretch of ink in row y: its length, first and last column."""
            best, start = (0, 0, 0), None
            for x in range(width + 1):
                if x < width and ink(rows[y][x]):
                    start = x if start is None else start
                elif start is not None:
                    best, start = max(best, (x - start, start, x - 1)), None
            return best
        baseline = max(range(height), key=lambda y: run_of(y)[0])
        _, left, right = run_of(baseline)
        while all(ink(rows[baseline - 1][x]) for x in range(left + 5, right - 5, 7)):
            baseline -= 1  # the top of a line two pixels thick
        slot = (right - left + 1) / 60
        for i, year in enumerate(range(1930, 1990)):
            # The middle of the year's column, just over the baseline, where every bar starts.
            xs = range(int(left + slot * (i + 0.35)), int(left + slot * (i + 0.65)) + 1)
            inked = any(ink(rows[baseline - dy][x]) for x in xs for dy in (1, 2))
            self.assertEqual(self.counts[year] > 0, inked, year)
        # The tallest bar reaches well up the picture: 1960's 300 over the others' 1 or 2.
        column = int(left + slot * 30.5)
        top = min(y for y in range(height) if ink(rows[y][column]) and y < baseline)
        self.assertLess(top, height // 3)

    def test_the_title_names_the_first_country_and_the_years_asked_with_the_note(self):
        root = ET.parse(self.chart("fr", "1945", "1950", "Italy")).getroot()
        self.assertTrue(root.get("width").endswith("mm"), "a size on paper")
        self.assertLessEqual(float(root.get("width")[:-2]), 277, "fits a landscape A4 page")
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        self.assertEqual("Entry years for France (search: 1945 to 1950)", texts[0])
        self.assertIn("Every record of France is counted", texts[1])
        self.assertIn("not only the years asked for", texts[1])
        self.assertIn("304 records", texts[1])
        for year in range(1930, 1990):
            self.assertIn(str(year), texts)
        self.assertIn("300", texts)  # the largest count over its bar
        root = ET.parse(self.chart("France")).getroot()
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        self.assertEqual("Entry years for France (search: all years)", texts[0])
        self.assertNotIn("No record of France falls in 1930 to 1989", texts)
        # A country with records outside the chart's years only: no bar, and it says why.
        svg = os.path.join(self.tmp, "none.svg")
        self.assertEqual(0, run_tool("country", "--chart", svg, self.db, "Spain")[0])
        root = ET.parse(svg).getroot()
        self.assertIn("No record of Spain falls in 1930 to 1989",
                      [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")])
        self.assertEqual(1, len(list(root.iter("{http://www.w3.org/2000/svg}rect"))),
                         "the background alone")

    def test_the_chart_goes_through_the_write_safety_of_an_export(self):
        before = sorted(os.listdir(self.db))
        with open(os.path.join(self.db, "SKM"), "rb") as f:
            data = f.read()
        for target in (os.path.join(self.db, "SKM"), os.path.join(self.db, "skm"), tool()):
            with self.subTest(target):
                status, out, err = run_tool("country", "--chart", target, self.db, "France")
                self.assertEqual(1, status, err)
                self.assertIn("is a file of the database in", err)
                self.assertEqual(b"", out, "no answers either")
        self.assertEqual(before, sorted(os.listdir(self.db)))
        with open(os.path.join(self.db, "SKM"), "rb") as f:
            self.assertEqual(data, f.read())
        status, _, err = run_tool("country", "--chart", "-", self.db, "France")
        self.assertEqual(2, status, err)
        self.assertIn("--chart", err)


if __name__ == "__main__":
    unittest.main()
