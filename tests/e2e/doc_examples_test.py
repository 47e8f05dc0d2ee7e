"""Every example of quorbix and quorbix-db in the README and the manual pages runs as written:
the installed commands (cmake --install into a prefix of the test's own), HOME in the test's
temporary directory, the demo database as --setup lays it out. A document's examples run in
one shell one after another, as a reader who tries them does (what one makes, the next may
use; a "cd" holds for those after it); a manual page's EXAMPLES section runs first, being
where it shows how to begin. Install commands (apt, make) are left aside. And the README's
table of countries is the program's."""
import gzip
import os
import re
import subprocess
import unittest

import headless
from command_line_test import SOURCE_DIR

BUILD = headless.build_dir()
COMMAND = re.compile(r"(^|[|&;]\s*)(quorbix|quorbix-db)(\s|$)")
MARK = "@@example-status "


def readme_examples():
    """The lines of the README's indented code blocks that run quorbix or quorbix-db, or cd,
    their comments cut off."""
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    examples = []
    for line in lines:
        if not line.startswith("    ") or line.startswith("     "):
            continue
        command = re.split(r"\s{2,}#", line.strip())[0].strip()
        if COMMAND.search(command) or command.startswith("cd "):
            examples.append(command)
    return examples


def manual_examples(path):
    """The lines between .nf and .fi of an installed manual page that run quorbix or
    quorbix-db, or cd (a line ending in "|" joined to the next), the EXAMPLES section's first."""
    with gzip.open(path, "rt", encoding="utf-8") as f:
        page = f.read()
    first, rest = [], []
    section, block, in_block = "", [], False
    for line in page.splitlines():
        if line.startswith(".SH"):
            section = line[3:].strip()
        elif line.startswith(".nf"):
            in_block, block = True, []
        elif line.startswith(".fi"):
            in_block = False
            text = "\n".join(block).replace("|\n", "| ")
            for command in text.splitlines():
                command = re.split(r"\s{2,}#", command.strip())[0].strip()
                if COMMAND.search(command) or command.startswith("cd "):
                    (first if section == "EXAMPLES" else rest).append(command)
        elif in_block:
            block.append(line.replace("\\-", "-").replace("\\(aq", "'").replace("\\e", "\\")
                         .replace("\\&", ""))
    return first + rest


class DocumentedExamplesTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        tmp = headless.temp_dir()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.prefix = os.path.join(self.tmp, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], check=True,
                       capture_output=True, timeout=300)

    def run_in_order(self, name, examples):
        """Runs the examples in one shell in a HOME of their own; returns the failures, each
        with its status and what it wrote."""
        home = os.path.join(self.tmp, "home-" + name)
        os.mkdir(home)
        script = "set -o pipefail\ncd ~\n" + "".join("%s\necho %s%d $?\n" % (e, MARK, i)
                                    for i, e in enumerate(examples))
        env = dict(os.environ, HOME=home, LANG="C.UTF-8",
                   PATH=os.path.join(self.prefix, "bin") + os.pathsep + os.environ["PATH"])
        proc = subprocess.run(["bash", "-c", script], input=b"", capture_output=True, env=env,
                              timeout=600)
        output = proc.stdout.decode("utf-8", "replace")
        failures, said, seen = [], "", 0
        for line in output.splitlines():
            if line.startswith(MARK):
                number, status = map(int, line[len(MARK):].split())
                seen += 1
                if status != 0:
                    failures.append((examples[number], status, said[-500:],
                                     proc.stderr.decode("utf-8", "replace")[-2000:]))
                said = ""
            else:
                said += line + "\n"
        self.assertEqual(len(examples), seen, proc.stderr.decode("utf-8", "replace"))
        return failures

    def test_the_readmes_examples(self):
        examples = readme_examples()
        self.assertIn("quorbix --setup ~/quorbix", examples)
        self.assertIn("quorbix-db export --gedcom ~/mydb people.ged", examples)
        self.assertEqual([], self.run_in_order("readme", examples))

    def test_the_manual_pages_examples(self):
        for page in ("quorbix.1.gz", "quorbix-db.1.gz"):
            with self.subTest(page):
                examples = manual_examples(os.path.join(self.prefix, "share", "man", "man1", page))
                self.assertGreater(len(examples), 5, page)
                self.assertEqual([], self.run_in_order(page.split(".")[0], examples))


class CountryTableTest(unittest.TestCase):
    def test_the_readmes_table_of_countries_is_the_programs(self):
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        table = readme[readme.index("| code | country |"):]
        table = table[:table.index("\n\n")]
        rows = []
        for line in table.splitlines()[2:]:
            cells = [c.strip() for c in line.strip("|").split("|")]
            rows += [(cells[i], cells[i + 1]) for i in range(0, len(cells), 2) if cells[i]]
        listed = subprocess.run([os.path.join(BUILD, "quorbix-db"), "countries"],
                                capture_output=True, check=True, timeout=60).stdout
        program = [tuple(line.split("\t")) for line in listed.decode("utf-8").splitlines()]
        self.assertEqual(sorted(program), sorted(rows))
        self.assertNotIn("US", dict(program), "the README says there is no United States")


if __name__ == "__main__":
    unittest.main()
