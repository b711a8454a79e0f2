#!/usr/bin/python3
"""The real program in a real X server with no window manager, driven by real input.

Usage: e2e_test.py PROGRAM CASE, CASE one of: window, exit_button, close_request, typing, starts,
c_locale.

Each run starts its own Xvfb on a free display, a private XDG_RUNTIME_DIR and, for the typing
case, a private session bus with the accessibility bus, through which it reads the form the way a
screen reader does. Everything it starts is ended on the way out, however the run ends.
Run it with Debian's /usr/bin/python3: pyatspi and Xlib come from Debian packages.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "scripts"))
from xsession import BUTTON5, Failure, FormOnBus, XSession, expect, log, run_case, wait_until  # noqa: E402

# Where the layout puts things, in the window's client coordinates: (left, top, width, height).
EDIT1 = (96, 24, 60, 21)
EDIT4 = (288, 24, 60, 21)
BUTTON1 = (8, 8, 75, 25)  # dobavit
BUTTON3 = (8, 104, 75, 25)  # poisk
LABEL6 = (168, 120)
LABEL7 = (232, 120)
LABEL8 = (296, 120)


def cyrillic_keysym(letter):
    # X's Cyrillic keysyms are 0x600 plus the letter's code in KOI8-R, as a "ru" layout has them.
    try:
        return 0x600 + letter.encode("koi8_r")[0]
    except UnicodeEncodeError:
        raise Failure(f"no Cyrillic keysym for {letter!r}") from None


class Session(XSession):
    def __init__(self, program, accessible, typed):
        super().__init__(program, "dq-e2e-")
        self.accessible = accessible
        self.typed = typed
        self.window = None

    def start(self):
        self.start_x()
        self.bind_letters()
        if self.accessible:
            self.start_session_bus()
            self.start_accessibility_bus()
        self.start_program()

    def start_program(self):
        info = super().start_program()

        def field(name):
            return int(re.search(rf"^\s*{name}:\s*(-?\d+)", info, re.M).group(1))

        self.window = {"id": self.window_id, "x": field("Absolute upper-left X"), "y": field("Absolute upper-left Y"),
                       "width": field("Width"), "height": field("Height")}

    def bind_letters(self):
        """Puts the Cyrillic letters the case types on spare keys before the program starts.

        For a letter the keymap lacks, xdotool rebinds a scratch key around each keystroke, and Qt
        often fetches the new keymap only after the binding is gone again: the letter is lost or
        comes out as another (half the texts at --delay 12, still 1 in 30 at --delay 50). With the
        letters on keys of their own the keymap never changes while the program runs. Needs
        Xvfb -noreset: otherwise the server resets its keymap when this connection closes.
        """
        letters = sorted({c.lower() for text in self.typed for c in text if not c.isascii()})
        if not letters:
            return
        from Xlib import display

        d = display.Display(self.env["DISPLAY"])
        try:
            first, last = d.display.info.min_keycode, d.display.info.max_keycode
            mapping = d.get_keyboard_mapping(first, last - first + 1)
            # Keycode 8 stays free: xdotool rebinds it for anything else it cannot find.
            spare = [first + i for i, syms in enumerate(mapping) if not any(syms) and first + i > 8]
            if len(letters) > len(spare):
                raise Failure(f"{len(letters)} letters to type but only {len(spare)} spare keys")
            for code, letter in zip(spare, letters):
                d.change_keyboard_mapping(code, [[cyrillic_keysym(letter), cyrillic_keysym(letter.upper())]])
            d.sync()
        finally:
            d.close()


# ---- the cases ----

def case_window(s):
    w = s.window
    got = (w["x"], w["y"], w["width"], w["height"])
    if got != (-1, 63, 795, 310):
        raise Failure(f"window Form1 at ({got[0]}, {got[1]}) size {got[2]}x{got[3]}, "
                      "expected (-1, 63) size 795x310")
    s.check_quiet()


def case_exit_button(s):
    s.exit_by_button()


def case_close_request(s):
    s.close_request(s.window["id"])
    s.check_clean_exit("the close request")


STARTS = 100


def case_starts(s):
    # Start after start in one X server, ended by turns with "выход" and the close request.
    for i in range(STARTS):
        if i > 0:
            s.children = [c for c in s.children if c[1] is not s.proc]
            s.start_program()
        if i % 2 == 0:
            s.click(BUTTON5)
            after = f"the exit click of start {i + 1} of {STARTS}"
        else:
            s.close_request(s.window["id"])
            after = f"the close request of start {i + 1} of {STARTS}"
        s.check_clean_exit(after)
    log(f"{STARTS} starts, every one ended with code 0")


class FormReader(FormOnBus):
    """Form1's labels, edits and grid; places are relative to the window."""

    def read(self):
        form = self.form()
        if form is None:
            return None
        origin = form.queryComponent().getExtents(self.at.DESKTOP_COORDS)
        state = {"labels": {}, "edits": {}, "grid": None}
        for child in form:
            e = child.queryComponent().getExtents(self.at.DESKTOP_COORDS)
            place = (e.x - origin.x, e.y - origin.y)
            role = child.getRole()
            if role == self.at.ROLE_LABEL:
                state["labels"][place] = child.name
            elif role == self.at.ROLE_TEXT:
                state["edits"][place] = child.queryText().getText(0, -1)
            elif role == self.at.ROLE_TABLE:
                t = child.queryTable()
                state["grid"] = [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)]
                                 for r in range(t.nRows)]
        return state


def case_typing(s):
    reader = FormReader(s.env)
    first = wait_until("Form1 shows on the accessibility bus", reader.read)
    log(f"read the form: grid {first['grid']}")

    def expect_form(what, check):
        expect(what, reader.read, lambda st: st is not None and check(st))

    def edit(rect):
        return lambda st: st["edits"].get(rect[:2])

    def add(firm, price):
        s.type_into(EDIT1, firm)
        s.type_into(EDIT4, price)
        expect_form(f"the edits read {firm!r} and {price!r}",
                    lambda st: edit(EDIT1)(st) == firm and edit(EDIT4)(st) == price)
        s.click(BUTTON1)

    add(FIRMS[0], "4500")
    expect_form("the grid lists the record, a blank row below",
                lambda st: st["grid"] == [[FIRMS[0], "barracuda", "80", "4500"], ["", "", "", ""]])
    add(FIRMS[1], "700")
    expect_form("the grid lists both records in order",
                lambda st: st["grid"] == [[FIRMS[0], "barracuda", "80", "4500"],
                                          [FIRMS[1], "barracuda", "80", "700"], ["", "", "", ""]])
    s.click(BUTTON3)  # looks up the price in Edit5, 700 as the layout sets it
    expect_form("the search shows the second record",
                lambda st: [st["labels"].get(p) for p in (LABEL6, LABEL7, LABEL8)] == [FIRMS[1], "barracuda", "80"])
    s.exit_by_button()


def case_c_locale(s):
    # Started where no locale is set (LANG unset: the "C" locale, whose characters are ASCII), as
    # from a bare service or a fresh system: as quiet as anywhere else.
    s.exit_by_button()
    for name in [n for n in s.env if n == "LANG" or n.startswith("LC_")]:
        del s.env[name]
    s.children = [c for c in s.children if c[1] is not s.proc]
    s.start_program()
    s.exit_by_button()
    log("started in the C locale, ended with code 0, nothing printed")


FIRMS = ("Сигейт", "Хитачи")

# name: (run, needs the accessibility bus, texts it types)
CASES = {
    "window": (case_window, False, ()),
    "exit_button": (case_exit_button, False, ()),
    "close_request": (case_close_request, False, ()),
    "typing": (case_typing, True, FIRMS),
    "starts": (case_starts, False, ()),
    "c_locale": (case_c_locale, False, ()),
}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(f"usage: {sys.argv[0]} PROGRAM {'|'.join(CASES)}", file=sys.stderr)
        return 2
    case, accessible, typed = CASES[sys.argv[2]]
    session = Session(os.path.abspath(sys.argv[1]), accessible, typed)

    def run(s):
        s.start()
        case(s)

    return run_case(session, sys.argv[2], run)


if __name__ == "__main__":
    sys.exit(main())
