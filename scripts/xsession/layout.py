"""The window Form1 as designed (Unit1/Form1.layout.tsv), for what the program cannot be asked:
where its window belongs, and where a control stands while no accessibility bus runs.

Run as a program it tells where a control's middle is, for the shell scripts:
    python3 -m xsession.layout middle NAME [SCALE]
prints "X Y", the middle of control NAME in the window's client area, times SCALE (1 unless given).
"""

import os
import re
import sys

from xsession.processes import Failure

LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "Unit1", "Form1.layout.tsv")
FIELDS = ("name", "kind", "left", "top", "width", "height", "font", "tab", "text", "role", "accessible", "label")
NUMBER = re.compile(r"-?[0-9]+")  # in decimal, in int's range


def read(lines, source):
    """The rows of the layout, each a dict of FIELDS ("rect": left, top, width, height); lines
    that are blank or begin with "#" are left out. A row without exactly 12 fields separated by
    tabs, or with a numeric field that is not a whole number, is a Failure naming its line."""
    rows = []
    for number, line in enumerate(lines, 1):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        where = f"{source}:{number}"
        fields = line.split("\t")
        if len(fields) != len(FIELDS):
            raise Failure(f"{where}: {len(fields)} fields, expected {len(FIELDS)}")
        row = dict(zip(FIELDS, fields))
        for name in FIELDS[2:8]:
            if not NUMBER.fullmatch(row[name]) or not -2**31 <= int(row[name]) < 2**31:
                raise Failure(f"{where}: {name} is {row[name]!r}, not a whole number")
            row[name] = int(row[name])
        row["rect"] = (row["left"], row["top"], row["width"], row["height"])
        rows.append(row)
    return rows


class Designed:
    def __init__(self, path=LAYOUT):
        with open(path, encoding="utf-8") as f:
            rows = read(f, os.path.normpath(path))
        windows = [r for r in rows if r["kind"] == "window"]
        if not windows:
            raise Failure(f"no window in {os.path.normpath(path)}")
        self.window = windows[0]
        self.controls = [r for r in rows if r["kind"] != "window"]

    def place(self, role, name):
        """(left, top, width, height) in the client area of the control of that role and accessible
        name; of several, the highest on the form."""
        found = [c["rect"] for c in self.controls if (c["role"], c["accessible"]) == (role, name)]
        if not found:
            raise Failure(f"no {role} {name!r} in {LAYOUT}")
        return min(found, key=lambda r: r[1])


def _main(argv):
    if len(argv) not in (2, 3) or argv[0] != "middle":
        print("usage: python3 -m xsession.layout middle NAME [SCALE]", file=sys.stderr)
        return 2
    try:
        found = [c for c in Designed().controls if c["name"] == argv[1]]
        if not found:
            raise Failure(f"no control {argv[1]} in {os.path.normpath(LAYOUT)}")
    except Failure as f:
        print(f"xsession.layout: {f}", file=sys.stderr)
        return 1
    left, top, width, height = found[0]["rect"]
    scale = float(argv[2]) if len(argv) == 3 else 1
    print(int((left + width / 2) * scale), int((top + height / 2) * scale))
    return 0


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
