#!/usr/bin/python3
"""The keyboard and the grid as a user meets them, in a real X server with no window manager.

Usage: keys_e2e.py PROGRAM CASE, CASE one of:
  enter  Tab to "добавить", Return and keypad Enter each add one record; the same keys typed into
         the fields add nothing
  grid   ten records, so that the grid's scroll bar shows, the second with the longest price; clicks
         on the price column that the bar half covers, one of them moving a pixel while the button
         is down, then End, Home, Up, End and Ctrl+End: the clicks move nothing, the keys scroll by
         whole columns and rows only, and sideways only to the longest price, which the bar cuts
  copy   two records; a click on a price and Ctrl+C, then Ctrl+A and Ctrl+C: another X client reads
         the price, then both records as tab-separated lines, off the clipboard; Ctrl+V puts the
         price into a field; the menu key opens the grid's menu at the current cell, and its
         Select All, then Ctrl+C, copies both records again

Keys and clicks are xdotool's; the controls are found and the form is read over the accessibility
bus, as a screen reader reads it, and the grid's lines on the X server's pixels. Run it with
Debian's /usr/bin/python3 and scripts/ on PYTHONPATH (see app/e2e_test.py).
"""

import sys

from xsession import processes
from xsession.driver import main
from xsession.processes import Failure, log, wait_until

RECORDS = 10
LONGEST_PRICE = "-2147483648"  # the second record's: the scroll bar cuts its last pixel
FRAME = 2  # the grid's border, inside its place


def records(grid):
    """The records the grid lists, up to its first blank row."""
    out = []
    for row in grid:
        if not any(row):
            break
        out.append(row)
    return out


def key(s, *keys):
    # To the window with the keyboard focus, as a keyboard types: an event sent to a window is
    # marked as sent, and Qt takes no keys of that kind.
    s.display.xdotool("key", *keys)


def expect(what, read, check):
    """processes.expect, with a read of None (the bus does not show the form) taken as not yet."""
    processes.expect(what, read, lambda got: got is not None and check(got))


def case_enter(s):
    r = s.on_bus()
    result = r.index("label", "результат")
    key(s, "Tab")  # from the grid, where the window starts, to "добавить"
    key(s, "Return")
    expect("Return on добавить added one record", r.grid, lambda g: len(records(g)) == 1)
    key(s, "KP_Enter")
    expect("keypad Enter on добавить added one more", r.grid, lambda g: len(records(g)) == 2)
    # Into the four fields in turn; Return and Enter in each.
    for _ in range(4):
        key(s, "Tab", "Return", "KP_Enter")
    s.push("поиск")  # after the keys above, in order: once its answer shows, they have been handled
    expect("the search answers", lambda: r.names_at([result]), lambda names: names == ["net"])
    if len(records(r.grid())) != 2:
        raise Failure(f"Return and Enter in the fields changed the grid: {records(r.grid())}")
    log("2 key presses on the button added 2 records; 8 in the fields added none")
    s.exit_by_button()


class Cells:
    """The grid as it first shows, in the window's pixels: where the cells begin right of the fixed
    column and under the headings, and how far apart the columns are."""

    def __init__(self, s):
        self.s = s
        wx, wy, _, _ = s.display.window
        tx, ty, tw, th = s.on_bus().place(s.on_bus().table())
        cells = s.on_bus().cells()
        first, right, below = cells[0][0]["rect"], cells[0][1]["rect"], cells[1][0]["rect"]
        self.left, self.top = first[0] - wx, first[1] - wy
        self.pitch = right[0] - first[0]  # a column and its line
        self.row = below[1] - first[1]  # a row and its line
        self.right, self.bottom = tx + tw - wx, ty + th - FRAME - wy
        self.whole = [self.left + self.pitch - 1 + self.pitch * k for k in range(3)]  # the lines in view

    def read(self):
        """The grid's cells, each with its rect in the window's pixels."""
        wx, wy, _, _ = self.s.display.window
        cells = self.s.on_bus().cells()
        for row in cells:
            for c in row:
                x, y, w, h = c["rect"]
                c["x"], c["y"], c["w"], c["h"] = x - wx, y - wy, w, h
        return cells

    def lines(self):
        """x of the grid's vertical lines right of the fixed column, on the server's pixels."""
        from Xlib import X, display

        d = display.Display(self.s.env["DISPLAY"])
        try:
            win = d.create_resource_object("window", self.s.display.window_id)
            width, height = self.right - self.left, self.row * 9  # the cells' area, down to the last row seen whole
            image = win.get_image(self.left, self.top, width, height, X.ZPixmap, 0xFFFFFFFF)
        finally:
            d.close()
        data = image.data

        def pixel(x, y):
            i = 4 * (y * width + x)
            return data[i:i + 3]

        line = pixel(width // 2, self.row - 1)  # the line under the first row
        return [self.left + x for x in range(width) if all(pixel(x, y) == line for y in range(height))]


def case_grid(s):
    r = s.on_bus()
    for i in range(1, RECORDS + 1):
        s.enter("цена", LONGEST_PRICE if i == 2 else str(i * 100))
        s.push("добавить")
    expect(f"the grid lists {RECORDS} records", r.grid, lambda g: len(records(g)) == RECORDS)
    grid = Cells(s)
    before = grid.lines()
    log(f"column lines at x = {before}; cells from ({grid.left}, {grid.top}) to ({grid.right}, {grid.bottom}), "
        f"{grid.pitch} apart, rows {grid.row} high")
    if before != grid.whole:
        raise Failure(f"column lines at {before}, expected {grid.whole}")

    def firma_x(cells):
        return cells[0][0]["x"]

    def top_row(cells):  # the first row whose cells start at or below the headings
        return next(i for i, row in enumerate(cells) if row[0]["y"] >= grid.top)

    def whole_cells(cells):  # every cell that shows starts right of the fixed column and under the headings
        return all(c["x"] >= grid.left and c["y"] >= grid.top for row in cells for c in row
                   if c["x"] + c["w"] > grid.left and c["y"] + c["h"] > grid.top and c["y"] < grid.bottom)

    def moves():
        """Whether the grid scrolls within a second: Qt scrolls a clicked cell into view once the
        time for a double click has passed."""
        try:
            wait_until("the grid moves", lambda: firma_x(grid.read()) != grid.left, 1)
            return True
        except Failure:
            return False

    price = grid.read()[0][3]
    wx, wy, _, _ = s.display.window
    # The price column, half under the scroll bar: the click selects its cell and moves nothing.
    s.display.xdotool("mousemove", wx + price["x"] + 34, wy + grid.top + 12, "click", "1")
    expect("the click selected the first price cell", grid.read, lambda cells: cells[0][3]["selected"])
    moved = moves()
    cells = grid.read()
    if moved or firma_x(cells) != grid.left or grid.lines() != grid.whole:
        raise Failure(f"the click moved the grid: firma at x = {firma_x(cells)}, lines at {grid.lines()}")
    log(f"after the click: firma at x = {firma_x(cells)}, lines at {grid.lines()}")
    # As a hand clicks: the pointer moves a pixel while the button is down, here by the scroll bar.
    s.display.xdotool("mousemove", wx + price["x"] + 64, wy + grid.top + grid.row + 12, "mousedown", "1")
    s.display.xdotool("mousemove_relative", "--", "-1", "0")
    moved = moves()
    s.display.xdotool("mouseup", "1")
    expect("the nudged click selected the second price cell", grid.read, lambda cells: cells[1][3]["selected"])
    moved = moves() or moved
    cells = grid.read()
    if moved or firma_x(cells) != grid.left or grid.lines() != grid.whole:
        raise Failure(f"the nudged click moved the grid: firma at x = {firma_x(cells)}, lines at {grid.lines()}")
    log(f"after a click nudged by a pixel: firma at x = {firma_x(cells)}, lines at {grid.lines()}")

    key(s, "End")
    expect("End on the longest price scrolled one whole column over", grid.read,
             lambda cells: firma_x(cells) == grid.left - grid.pitch and whole_cells(cells))
    if grid.lines() != grid.whole:
        raise Failure(f"after End the lines are at {grid.lines()}, expected {grid.whole}")
    key(s, "Home")
    expect("Home scrolled back to firma", grid.read,
             lambda cells: cells[1][0]["selected"] and firma_x(cells) == grid.left and whole_cells(cells))
    # A price that reads whole beside the bar: End selects it and leaves firma in view. The key
    # scrolls, if at all, before its cell shows selected.
    key(s, "Up", "End")
    expect("End on a price that reads whole selected it", grid.read, lambda cells: cells[0][3]["selected"])
    cells = grid.read()
    if firma_x(cells) != grid.left or grid.lines() != grid.whole:
        raise Failure(f"End on {cells[0][3]['text']} moved the grid: firma at x = {firma_x(cells)}, "
                      f"lines at {grid.lines()}")
    key(s, "ctrl+End")
    expect("Ctrl+End shows the last rows, the top one whole under the headings, and firma", grid.read,
             lambda cells: cells[-1][3]["selected"] and top_row(cells) == RECORDS + 1 - 9 and
             cells[top_row(cells)][0]["y"] == grid.top and firma_x(cells) == grid.left and whole_cells(cells))
    if grid.lines() != grid.whole:
        raise Failure(f"after Ctrl+End the lines are at {grid.lines()}, expected {grid.whole}")
    log(f"after End and Ctrl+End: lines at {grid.lines()}, first row in view {top_row(grid.read()) + 1}")
    s.exit_by_button()


def clipboard(s):
    """The text the X clipboard's owner gives another client that asks for it, or None."""
    from Xlib import X, display

    d = display.Display(s.env["DISPLAY"])
    try:
        window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        into = d.intern_atom("DQ_PASTED")
        window.convert_selection(d.intern_atom("CLIPBOARD"), d.intern_atom("UTF8_STRING"), into, X.CurrentTime)
        d.flush()

        def answered():
            while d.pending_events():
                e = d.next_event()
                if e.type == X.SelectionNotify:
                    return e
            return None

        if wait_until("the clipboard's owner answers", answered).property == X.NONE:
            return None
        value = window.get_full_property(into, X.AnyPropertyType).value
        return value.decode("utf-8") if isinstance(value, bytes) else str(value)
    finally:
        d.close()


def popups(s):
    """(left, top, width, height) of each pop-up window the X server shows: mapped, and placed by
    the program itself rather than a window manager, as menus are."""
    from Xlib import X, display

    d = display.Display(s.env["DISPLAY"])
    try:
        found = []
        for win in d.screen().root.query_tree().children:
            a = win.get_attributes()
            if a.map_state == X.IsViewable and a.override_redirect:
                g = win.get_geometry()
                found.append((g.x, g.y, g.width, g.height))
        return found
    finally:
        d.close()


def case_copy(s):
    r = s.on_bus()
    s.push("добавить")  # the record the fields hold as the window opens: seagate, barracuda, 80, 4000
    s.enter("фирма", "WD")
    s.enter("цена", "2500")
    s.push("добавить")
    expect("the grid lists 2 records", r.grid, lambda g: len(records(g)) == 2)
    s.display.click(r.cells()[0][3]["rect"])
    expect("the click selected the first price", r.cells, lambda cells: cells[0][3]["selected"])
    key(s, "ctrl+c")
    expect("another client reads the price off the clipboard", lambda: clipboard(s), lambda text: text == "4000")
    key(s, "ctrl+a")
    expect("Ctrl+A selected both records and not the blank row", r.cells,
             lambda cells: all(c["selected"] for row in cells[:2] for c in row) and
             not any(c["selected"] for c in cells[2]))
    key(s, "ctrl+c")
    both = "seagate\tbarracuda\t80\t4000\nWD\tbarracuda\t80\t2500"
    expect("another client reads both records off the clipboard", lambda: clipboard(s), lambda text: text == both)
    log(f"copied: {both!r}")
    # Back to the price alone (the current cell stayed there), and into the record's price field.
    key(s, "Down", "Up")
    expect("Down and Up selected the first price alone", r.cells,
             lambda cells: cells[0][3]["selected"] and not cells[1][3]["selected"])
    key(s, "ctrl+c")
    expect("the clipboard holds the price", lambda: clipboard(s), lambda text: text == "4000")
    s.display.click(s.find("text", "цена"))
    key(s, "ctrl+a", "ctrl+v")
    expect("Ctrl+V put the price into the field", lambda: r.text(r.control("text", "цена")), lambda t: t == "4000")
    # The menu key, wherever the pointer is, opens the menu at the current cell.
    cell = r.cells()[0][2]
    s.display.click(cell["rect"])
    expect("the click selected a cell", r.cells, lambda cells: cells[0][2]["selected"] and not cells[0][3]["selected"])
    s.display.xdotool("mousemove", 5, 5)
    key(s, "Menu")
    x, y, w, h = cell["rect"]
    menu = wait_until("the grid's menu shows", lambda: [p for p in popups(s) if x <= p[0] < x + w and y <= p[1] < y + h])
    log(f"the menu key opened a menu at {menu[0][:2]}, in the current cell at {(x, y)}")
    key(s, "Down", "Down", "Return")  # Copy, Select All
    wait_until("the menu closes", lambda: not popups(s))
    expect("Select All in the menu selected both records", r.cells,
             lambda cells: all(c["selected"] for row in cells[:2] for c in row) and not any(c["selected"] for c in cells[2]))
    key(s, "ctrl+c")
    expect("another client reads both records off the clipboard again", lambda: clipboard(s), lambda text: text == both)
    s.exit_by_button()


CASES = {"enter": case_enter, "grid": case_grid, "copy": case_copy}


def run(s, case):
    s.start_x()
    s.start_session_bus()
    s.start_accessibility_bus()
    s.start_program()
    # The pointer over the window, on a blank part of the form.
    x, y, _, _ = s.on_bus().blank(8, 8)
    s.display.xdotool("mousemove", x, y)
    CASES[case](s)


if __name__ == "__main__":
    sys.exit(main(CASES, run))
