#!/usr/bin/python3
"""The keyboard and the grid as a user meets them, in a real X server with no window manager.

Usage: keys_e2e.py PROGRAM CASE, CASE one of:
  enter  Tab to "добавить", Return and keypad Enter each add one record; the same keys typed into
         the fields add nothing
  grid   ten records, so that the grid's scroll bar shows; clicks on the price column that the
         bar half covers, one of them moving a pixel while the button is down, then End, then
         Ctrl+End: the clicks move nothing, the keys scroll by whole columns and rows only

Keys and clicks are xdotool's; the form is read over the accessibility bus, as a screen reader
reads it, and the grid's lines on the X server's pixels. Run it with Debian's /usr/bin/python3.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "scripts"))
from xsession import Failure, FormOnBus, XSession, expect, log, run_case, wait_until  # noqa: E402

# The layout, in the window's client coordinates: (left, top, width, height).
BUTTON1 = (8, 8, 75, 25)  # dobavit
BUTTON3 = (8, 104, 75, 25)  # poisk
EDIT4 = (288, 24, 60, 21)
LABEL6 = (168, 120)
# The grid at (360, 0) inside a two-pixel border: an 81-pixel fixed column and a 25-pixel heading
# row, then the cells, 81 by 25 pixels with their lines.
CELLS_LEFT, CELLS_TOP = 360 + 2 + 81, 0 + 2 + 25
CELLS_BOTTOM = 265 - 2
RECORDS = 10


class Grid(FormOnBus):
    """The grid's cells: text, and place relative to the window; and the result label."""

    def read(self):
        form = self.form()
        if form is None:
            return None
        origin = form.queryComponent().getExtents(self.at.DESKTOP_COORDS)
        state = {"cells": [], "label6": None}
        for child in form:
            role = child.getRole()
            e = child.queryComponent().getExtents(self.at.DESKTOP_COORDS)
            if role == self.at.ROLE_LABEL and (e.x - origin.x, e.y - origin.y) == LABEL6:
                state["label6"] = child.name
            elif role == self.at.ROLE_TABLE:
                t = child.queryTable()
                for r in range(t.nRows):
                    row = []
                    for c in range(t.nColumns):
                        cell = t.getAccessibleAt(r, c)
                        x = cell.queryComponent().getExtents(self.at.DESKTOP_COORDS)
                        row.append({"text": cell.name, "x": x.x - origin.x, "y": x.y - origin.y, "w": x.width,
                                    "h": x.height, "selected": cell.getState().contains(self.at.STATE_SELECTED)})
                    state["cells"].append(row)
        return state


def records(state):
    """The records the grid lists, up to its first blank row."""
    out = []
    for row in state["cells"]:
        texts = [c["text"] for c in row]
        if not any(texts):
            break
        out.append(texts)
    return out


class Session(XSession):
    def __init__(self, program):
        super().__init__(program, "dq-keys-")
        self.grid = None

    def start(self):
        self.start_x()
        self.start_session_bus()
        self.start_accessibility_bus()
        self.start_program()
        self.grid = Grid(self.env)
        wait_until("Form1 shows on the accessibility bus", self.grid.read)
        # The pointer over the window, on a blank part of the form.
        self.xdotool("mousemove", "--window", self.window_id, 300, 200)

    def key(self, *keys):
        # To the window with the keyboard focus, as a keyboard types: an event sent to a window
        # is marked as sent, and Qt takes no keys of that kind.
        self.xdotool("key", *keys)

    def expect(self, what, check):
        expect(what, self.grid.read, lambda st: st is not None and check(st))

    def lines(self):
        """x of the grid's vertical lines right of the fixed column, on the server's pixels."""
        from Xlib import X, display

        d = display.Display(self.env["DISPLAY"])
        try:
            win = d.create_resource_object("window", self.window_id)
            left, top = CELLS_LEFT, CELLS_TOP
            width, height = 409 - 2 - 81, 25 * 9  # the cells' area, down to the last row seen whole
            image = win.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
        finally:
            d.close()
        data = image.data

        def pixel(x, y):
            i = 4 * (y * width + x)
            return data[i:i + 3]

        line = pixel(width // 2, 24)  # the line under the first row
        return [left + x for x in range(width) if all(pixel(x, y) == line for y in range(height))]


def case_enter(s):
    s.key("Tab")  # from the grid, where the window starts, to "добавить"
    s.key("Return")
    s.expect("Return on добавить added one record", lambda st: len(records(st)) == 1)
    s.key("KP_Enter")
    s.expect("keypad Enter on добавить added one more", lambda st: len(records(st)) == 2)
    # Into the four fields in turn; Return and Enter in each.
    for _ in range(4):
        s.key("Tab", "Return", "KP_Enter")
    s.click(BUTTON3)  # after the keys above, in order: once its answer shows, they have been handled
    s.expect("the search answers", lambda st: st["label6"] == "net")
    state = s.grid.read()
    if len(records(state)) != 2:
        raise Failure(f"Return and Enter in the fields changed the grid: {records(state)}")
    log("2 key presses on the button added 2 records; 8 in the fields added none")
    s.exit_by_button()


def case_grid(s):
    for i in range(1, RECORDS + 1):
        s.type_into(EDIT4, str(i * 100))
        s.click(BUTTON1)
    s.expect(f"the grid lists {RECORDS} records", lambda st: len(records(st)) == RECORDS)
    before = s.lines()
    log(f"column lines at x = {before}")
    whole = [CELLS_LEFT + 80 + 81 * k for k in range(3)]
    if before != whole:
        raise Failure(f"column lines at {before}, expected {whole}")

    def firma_x(st):
        return st["cells"][0][0]["x"]

    def top_row(st):  # the first row whose cells start at or below the headings
        return next(r for r, row in enumerate(st["cells"]) if row[0]["y"] >= CELLS_TOP)

    def whole_cells(st):  # every cell that shows starts right of the fixed column and under the headings
        return all(c["x"] >= CELLS_LEFT and c["y"] >= CELLS_TOP for row in st["cells"] for c in row
                   if c["x"] + c["w"] > CELLS_LEFT and c["y"] + c["h"] > CELLS_TOP and c["y"] < CELLS_BOTTOM)

    def moves():
        """Whether the grid scrolls within a second: Qt scrolls a clicked cell into view once the
        time for a double click has passed."""
        try:
            wait_until("the grid moves", lambda: firma_x(s.grid.read()) != CELLS_LEFT, 1)
            return True
        except Failure:
            return False

    # The price column, half under the scroll bar: the click selects its cell and moves nothing.
    s.xdotool("mousemove", "--window", s.window_id, 720, CELLS_TOP + 12, "click", "1")
    s.expect("the click selected the first price cell", lambda st: st["cells"][0][3]["selected"])
    moved = moves()
    state = s.grid.read()
    if moved or firma_x(state) != CELLS_LEFT or s.lines() != whole:
        raise Failure(f"the click moved the grid: firma at x = {firma_x(state)}, lines at {s.lines()}")
    log(f"after the click: firma at x = {firma_x(state)}, lines at {s.lines()}")
    # As a hand clicks: the pointer moves a pixel while the button is down, here by the scroll bar.
    s.xdotool("mousemove", "--window", s.window_id, 750, CELLS_TOP + 25 + 12, "mousedown", "1")
    s.xdotool("mousemove_relative", "--", "-1", "0")
    moved = moves()
    s.xdotool("mouseup", "1")
    s.expect("the nudged click selected the second price cell", lambda st: st["cells"][1][3]["selected"])
    moved = moves() or moved
    state = s.grid.read()
    if moved or firma_x(state) != CELLS_LEFT or s.lines() != whole:
        raise Failure(f"the nudged click moved the grid: firma at x = {firma_x(state)}, lines at {s.lines()}")
    log(f"after a click nudged by a pixel: firma at x = {firma_x(state)}, lines at {s.lines()}")

    s.key("End")
    s.expect("End scrolled one whole column over", lambda st: firma_x(st) == CELLS_LEFT - 81 and whole_cells(st))
    if s.lines() != whole:
        raise Failure(f"after End the lines are at {s.lines()}, expected {whole}")
    s.key("ctrl+End")
    s.expect("Ctrl+End shows the last rows, the top one whole under the headings",
             lambda st: st["cells"][-1][3]["selected"] and top_row(st) == RECORDS + 1 - 9 and
             st["cells"][top_row(st)][0]["y"] == CELLS_TOP and whole_cells(st))
    if s.lines() != whole:
        raise Failure(f"after Ctrl+End the lines are at {s.lines()}, expected {whole}")
    log(f"after End and Ctrl+End: lines at {s.lines()}, first row in view {top_row(s.grid.read()) + 1}")
    s.exit_by_button()


CASES = {"enter": case_enter, "grid": case_grid}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(f"usage: {sys.argv[0]} PROGRAM {'|'.join(CASES)}", file=sys.stderr)
        return 2
    case = CASES[sys.argv[2]]
    session = Session(os.path.abspath(sys.argv[1]))

    def run(s):
        s.start()
        case(s)

    return run_case(session, sys.argv[2], run)


if __name__ == "__main__":
    sys.exit(main())
