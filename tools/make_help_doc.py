#!/usr/bin/env python3
"""Builds HELP.DOC from its readable source, help/help_sections.txt.

Usage: make_help_doc.py SOURCE OUTPUT

The help viewer reads section n of HELP.DOC from byte offset(n) through offset(n+1) - 1
(counted from 1) and writes it to the screen as it stands, so every section must have exactly
its length. Lines end with CR LF. Each section is padded with blanks at the ends of its lines
(invisible on the screen), then with lines of blanks, up to its exact length; a section whose
text does not fit its length or one screen is an error.

Screen budget: section 0 is followed by an empty line and the prompt, so it may hold at most
22 lines; every other section gets one empty line of its own at its end and is followed by
the prompt on the next row, so it may hold at most 23 lines, that empty line included. No
line may be longer than 79 characters.
"""
import os
import re
import sys

# The section offsets are the program's own: read from kHelpOffsets in database/tables.h.
TABLES_H = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "database", "tables.h")


def program_offsets(path=TABLES_H):
    """The byte positions of kHelpOffsets, as the program's table holds them."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"kHelpOffsets\s*=\s*\{([^}]*)\}", text)
    if not found:
        raise SystemExit(f"no kHelpOffsets table in {path}")
    return [int(n) for n in re.findall(r"\d+", found.group(1))]


OFFSETS = program_offsets()
SECTIONS = len(OFFSETS) - 1
MAX_WIDTH = 79
MAX_LINES_INDEX = 22
MAX_LINES = 23
MARK = "@@ section"


def read_sections(source_text):
    sections = []
    current = None
    for line in source_text.split("\n"):
        if line.startswith(MARK):
            number = int(line[len(MARK):].strip())
            if number != len(sections):
                raise SystemExit(f"section {number} out of order (expected {len(sections)})")
            current = []
            sections.append(current)
        elif current is not None:
            current.append(line.rstrip(" "))
    if len(sections) != SECTIONS:
        raise SystemExit(f"{len(sections)} sections found, {SECTIONS} needed")
    for lines in sections:
        while lines and lines[-1] == "":
            lines.pop()
    return sections


def layout(number, lines):
    """The bytes of one section, exactly its length."""
    length = OFFSETS[number + 1] - OFFSETS[number]
    max_lines = MAX_LINES_INDEX if number == 0 else MAX_LINES
    lines = list(lines) if number == 0 else list(lines) + [""]
    for i, line in enumerate(lines):
        if len(line) > MAX_WIDTH:
            raise SystemExit(f"section {number}, line {i + 1}: {len(line)} characters, at most {MAX_WIDTH}")
    if len(lines) > max_lines:
        raise SystemExit(f"section {number}: {len(lines)} lines, at most {max_lines}")
    missing = length - sum(len(line) + 2 for line in lines)
    if missing < 0:
        raise SystemExit(f"section {number}: {-missing} bytes too long for its {length} bytes")
    # Trailing blanks first, from the first line on; then whole lines of blanks.
    for i, line in enumerate(lines):
        room = min(MAX_WIDTH - len(line), missing)
        lines[i] = line + " " * room
        missing -= room
    while missing > 0:
        if len(lines) >= max_lines:
            raise SystemExit(f"section {number}: too short to pad within one screen")
        if missing == 1:
            # A line end takes two bytes: one blank moves from a full line onto the new one.
            padded = max(i for i, line in enumerate(lines) if line.endswith(" "))
            lines[padded] = lines[padded][:-1]
            missing += 1
        room = min(MAX_WIDTH, missing - 2)
        lines.append(" " * room)
        missing -= room + 2
    data = "".join(line + "\r\n" for line in lines).encode("cp437")
    assert len(data) == length, (number, len(data), length)
    return data


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    with open(argv[1], encoding="utf-8") as f:
        sections = read_sections(f.read())
    data = b"".join(layout(n, lines) for n, lines in enumerate(sections))
    assert len(data) == OFFSETS[-1] - 1
    with open(argv[2], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv)
