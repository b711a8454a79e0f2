#!/usr/bin/python3
"""The program as a desktop user starts it, in a real X server with no window manager.

Usage: desktop_e2e.py PROGRAM DESKTOP_ENTRY CASE, CASE one of:
  plain       a start as from a desktop session (X server, XDG_RUNTIME_DIR, session bus): prints
              nothing, shows the installed icon, its window class is the one the desktop entry
              names, and the exit button ends it with code 0
  accessible  the same with the accessibility bus and a screen reader switched on: the window read
              through AT-SPI as a screen reader reads it, commands run from the keyboard alone,
              still nothing printed, exit code 0

Every process it starts is its own child and is ended on the way out, however the run ends.
Run it with Debian's /usr/bin/python3: pyatspi and Xlib come from Debian packages.
"""

import configparser
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "scripts"))
from xsession import Failure, FormOnBus, XSession, expect, log, run_case, wait_until  # noqa: E402


class Session(XSession):
    def __init__(self, program):
        super().__init__(program, "dq-desktop-")

    def start_screen_reader_buses(self):
        self.spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   stdout=subprocess.DEVNULL, stderr=self.logfile("at-spi.log"))
        wait_until("the accessibility bus is up", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True).returncode == 0)
        # What a screen reader does when it starts: every toolkit then talks to the bus.
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                  "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                  "string:ScreenReaderEnabled", "variant:boolean:true"])
        log("accessibility bus up, screen reader on")


def read_entry(path):
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]


def check_window_matches_entry(s, entry):
    from Xlib import display

    d = display.Display(s.env["DISPLAY"])
    try:
        win = d.create_resource_object("window", s.window_id)
        wm_class = win.get_wm_class()
        if wm_class is None or wm_class[1] != entry.get("StartupWMClass"):
            raise Failure(f"window class {wm_class}, the desktop entry says StartupWMClass="
                          f"{entry.get('StartupWMClass')}: the desktop would not match window and entry")
        prop = win.get_full_property(d.intern_atom("_NET_WM_ICON"), 0)
        if prop is None:
            raise Failure("the window has no icon (_NET_WM_ICON)")
        data, sizes, i = prop.value, [], 0
        while i + 2 <= len(data):
            w, h = data[i], data[i + 1]
            pixels = data[i + 2:i + 2 + w * h]
            opaque = sum(1 for p in pixels if (p >> 24) & 0xFF == 0xFF)
            if opaque < w * h // 3:
                raise Failure(f"the window's {w}x{h} icon is mostly empty ({opaque} opaque pixels)")
            sizes.append(f"{w}x{h}")
            i += 2 + w * h
        if "16x16" not in sizes or "64x64" not in sizes:
            raise Failure(f"the window's icon comes in sizes {sizes}, expected 16x16 and 64x64 among them")
        log(f"window class {wm_class[1]} as the entry names it; icon in sizes {', '.join(sizes)}")
    finally:
        d.close()


class Reader(FormOnBus):
    """Form1's controls and grid."""

    # What a screen reader acts on is the role itself; the library's name for a role is only a
    # label and differs between releases (libatspi 2.46 says "push button", 2.56 "button").
    ROLE_WORDS = {"ROLE_FRAME": "frame", "ROLE_PUSH_BUTTON": "push button", "ROLE_TEXT": "text",
                  "ROLE_TABLE": "table", "ROLE_LABEL": "label"}

    def role(self, obj):
        """The word for obj's role, the same on every release; an unexpected role by its number."""
        role = obj.getRole()
        for attr, word in self.ROLE_WORDS.items():
            if role == getattr(self.at, attr):
                return word
        return f"role {int(role)}"

    def controls(self):
        """Role and accessible name of every child, with the object, in the window's order."""
        form = self.form()
        return [] if form is None else [(self.role(c), c.name, c) for c in form]

    def grid(self):
        table = next(c for role, _, c in self.controls() if role == "table").queryTable()
        return [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]


def case_plain(s, entry):
    s.start_x()
    s.start_session_bus()
    s.start_program()
    check_window_matches_entry(s, entry)
    s.exit_by_button()


def case_accessible(s, entry):
    s.start_x()
    s.start_session_bus()
    s.start_screen_reader_buses()
    s.start_program()
    reader = Reader(s.env)
    form = wait_until("Form1 shows on the accessibility bus", reader.form)
    if reader.role(form) != "frame":
        raise Failure(f"the window reads as a {reader.role(form)}, expected a frame")

    want = {
        "push button": ["добавить", "удалить", "поиск", "очистить очередь", "выход"],
        "text": ["фирма", "марка", "объем", "цена", "цена"],
        "table": ["очередь"],
        "label": ["фирма", "марка", "объем", "цена", " поиска", "цена", "результат", "по цене", ""],
    }
    got = {}
    for role, name, _ in reader.controls():
        got.setdefault(role, []).append(name)
    for role in want:
        if sorted(got.get(role, [])) != sorted(want[role]):
            raise Failure(f"the {role}s are named {got.get(role)}, expected {want[role]}")
    if sorted(got) != sorted(want):
        raise Failure(f"the window holds {sorted(got)}, expected only {sorted(want)}")
    log("every control has its role and name; each field is named by its label")

    for role, name, obj in reader.controls():
        if role != "text":
            continue
        labels = [t.name for rel in obj.getRelationSet()
                  if rel.getRelationType() == reader.at.RELATION_LABELLED_BY
                  for t in (rel.getTarget(i) for i in range(rel.getNTargets()))]
        if labels != [name]:
            raise Failure(f"the field {name!r} is labelled by {labels}")

    table = next(c for role, _, c in reader.controls() if role == "table").queryTable()
    headings = [table.getColumnDescription(c) for c in range(table.nColumns)]
    if headings != ["firma", "marka", "objom", "zena"]:
        raise Failure(f"the grid's headings read {headings}")
    log(f"the grid's headings read {headings}")

    def focused():
        return [name for role, name, c in reader.controls()
                if c.getState().contains(reader.at.STATE_FOCUSED)]

    # The keyboard alone: the window starts on the grid; Tab to a button, Space presses it.
    expect("the grid has the focus at start", focused, lambda f: f == ["очередь"])
    s.xdotool("key", "Tab")
    expect("Tab moves the focus to dobavit", focused, lambda f: f == ["добавить"])
    s.xdotool("key", "space", "space")
    row = ["seagate", "barracuda", "80", "4000"]
    expect("Space twice added the typed record twice", reader.grid, lambda g: g == [row, row, ["", "", "", ""]])
    for _ in range(5):
        s.xdotool("key", "Tab")
    expect("five more Tabs reach udalit", focused, lambda f: f == ["удалить"])
    s.xdotool("key", "space")
    expect("Space removed the front record", reader.grid, lambda g: g == [row, ["", "", "", ""]])
    s.xdotool("key", "Tab", "Tab", "Tab", "space")
    expect("three Tabs and Space on ochistit ochered empty the queue", reader.grid,
           lambda g: g == [["", "", "", ""]])
    s.exit_by_button()


CASES = {"plain": case_plain, "accessible": case_accessible}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(f"usage: {sys.argv[0]} PROGRAM DESKTOP_ENTRY {'|'.join(CASES)}", file=sys.stderr)
        return 2
    program, entry_path, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    return run_case(Session(program), f"{case} {program}", lambda s: CASES[case](s, read_entry(entry_path)))


if __name__ == "__main__":
    sys.exit(main())
