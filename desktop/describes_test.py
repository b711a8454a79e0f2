#!/usr/bin/python3
"""The files that describe the program, held to the program: what they say of it is what the build
makes of it.

Usage: describes_test.py CASE --binary NAME --version VERSION --entry FILE --metainfo FILE
                         --manual FILE --accepted-range PROGRAM
CASE one of:
  entry     the desktop entry: an application, started as the installed program with no arguments,
            not in a terminal, in one main category of the menu, the right one
  metainfo  the AppStream metainfo: the component of that entry, providing the installed program,
            its newest release the version built, its developer in both AppStream 0.16's and
            1.0's form, its description without line breaks or runs of blanks inside a paragraph
  manual    the manual page as man shows it: named after the installed program, and the range of
            whole numbers it gives for the fields the one the program accepts (asked of the
            program's own conversion, by the accepted-range helper)

NAME is the file the build installs as the program, VERSION the version it is built as. Every check
is printed; any wrong one fails the run.
"""

import argparse
import configparser
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

# The main categories of freedesktop.org's menu standard; an entry names exactly one of them.
MAIN_CATEGORIES = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics",
                   "Network", "Office", "Science", "Settings", "System", "Utility"}
# Where the program belongs: a small tool of the desktop's accessories.
MAIN_CATEGORY = "Utility"


def entry_checks(a):
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    with open(a.entry, encoding="utf-8") as f:
        parser.read_file(f)
    entry = parser["Desktop Entry"]
    categories = [c for c in entry.get("Categories", "").split(";") if c]
    checks = [
        ("Type", entry.get("Type"), "Application"),
        # It reads no arguments, so the entry passes none: no file or URL field codes either.
        ("Exec", entry.get("Exec"), a.binary),
        ("Terminal", entry.get("Terminal"), "false"),
        ("main categories in Categories=" + entry.get("Categories", "(none)"),
         sorted(MAIN_CATEGORIES.intersection(categories)), [MAIN_CATEGORY]),
    ]
    if "TryExec" in entry:
        checks.append(("TryExec", entry["TryExec"], a.binary))
    return checks


def text(node):
    return None if node is None else node.text


def metainfo_checks(a):
    root = ET.parse(a.metainfo).getroot()
    entry_name = os.path.basename(a.entry)
    releases = root.findall("releases/release")
    checks = [
        ("component type", root.get("type"), "desktop-application"),
        ("id", text(root.find("id")), entry_name.removesuffix(".desktop")),
        ("launchable desktop-id", [text(n) for n in root.findall("launchable[@type='desktop-id']")], [entry_name]),
        ("provides binary", [text(n) for n in root.findall("provides/binary")], [a.binary]),
        # Newest first, as AppStream lists them.
        ("newest release", releases[0].get("version") if releases else None, a.version),
    ]
    developer = text(root.find("developer/name"))
    checks += [
        ("developer name (AppStream 1.0)", bool(developer), True),
        ("developer_name (AppStream 0.16) as developer name", text(root.find("developer_name")), developer),
    ]
    # AppStream 0.16 keeps a paragraph's text as written, line breaks and indentation included, and
    # a software centre shows them as gaps.
    for node in root.iter():
        if node.tag in ("p", "li"):
            lang = node.get("{http://www.w3.org/XML/1998/namespace}lang", "C")
            body = "".join(node.itertext())
            checks.append((f"description {node.tag} ({lang}) {body[:30]!r}... without gaps",
                           re.search(r"^\s|\s$|\n|\s\s", body) is None, True))
    return checks


def manual_checks(a):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="1000", MANPAGER="cat", PAGER="cat")
    shown = subprocess.run(["man", "-l", a.manual], env=env, capture_output=True, text=True, check=True).stdout
    # groff's minus sign, in whatever glyph the output device has for it.
    shown = shown.replace("\u2212", "-").replace("\u2010", "-")
    name = re.search(r"^NAME\n\s*(\S+) - ", shown, re.MULTILINE)
    synopsis = re.search(r"^SYNOPSIS\n\s*(\S+)", shown, re.MULTILINE)
    stated = re.findall(r"whole\s+numbers\s+from\s+(-?\d+)\s+to\s+(-?\d+)", shown)
    accepted = subprocess.run([a.accepted_range], capture_output=True, text=True, check=True).stdout.split()
    return [
        ("NAME", name and name.group(1), a.binary),
        ("SYNOPSIS", synopsis and synopsis.group(1), a.binary),
        ("the range of whole numbers the fields take", [list(r) for r in stated], [accepted]),
    ]


CASES = {"entry": entry_checks, "metainfo": metainfo_checks, "manual": manual_checks}


def main():
    if sys.argv[1:] == ["--list-cases"]:  # for CMake, which adds a test a case
        print("\n".join(CASES))
        return 0
    p = argparse.ArgumentParser()
    p.add_argument("case", choices=CASES)
    for option in ("binary", "version", "entry", "metainfo", "manual", "accepted-range"):
        p.add_argument("--" + option, required=True)
    a = p.parse_args()
    wrong = 0
    for what, got, want in CASES[a.case](a):
        ok = got == want
        wrong += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {what}: {got!r}" + ("" if ok else f", expected {want!r}"))
    if wrong:
        print(f"FAIL: {wrong} of what the {a.case} says does not hold for the program", file=sys.stderr)
        return 1
    print(f"PASS {a.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
