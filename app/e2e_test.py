#!/usr/bin/python3
"""The real program in a real X server with no window manager, driven by real input.

Usage: e2e_test.py PROGRAM CASE, CASE one of: window, exit_button, close_request, typing, starts,
c_locale.

Each run starts its own Xvfb on a free display, a private XDG_RUNTIME_DIR and, for the typing
case, a private session bus with the accessibility bus, through which it finds the controls and
reads the form the way a screen reader does. Everything it starts is ended on the way out, however
the run ends. Run it with Debian's /usr/bin/python3 (pyatspi and Xlib come from Debian packages)
and scripts/ on PYTHONPATH, from the top of the tree:
    PYTHONPATH=scripts /usr/bin/python3 app/e2e_test.py build/app/diskqueue window
"""

import sys

from xsession.driver import main
from xsession.processes import Failure, log
from xsession.scenarios import FIRMS, case_typing


def case_window(s):
    want, got = s.designed.window["rect"], s.display.window
    if got != want:
        raise Failure(f"window Form1 at ({got[0]}, {got[1]}) size {got[2]}x{got[3]}, "
                      f"expected ({want[0]}, {want[1]}) size {want[2]}x{want[3]}")
    s.check_quiet()


def case_exit_button(s):
    s.exit_by_button()


def case_close_request(s):
    s.display.close_request(s.display.window_id)
    s.check_clean_exit("the close request")


STARTS = 100


def case_starts(s):
    # Start after start in one X server, ended by turns with "выход" and the close request.
    for i in range(STARTS):
        if i > 0:
            s.restart_program()
        if i % 2 == 0:
            s.push("выход")
            after = f"the exit click of start {i + 1} of {STARTS}"
        else:
            s.display.close_request(s.display.window_id)
            after = f"the close request of start {i + 1} of {STARTS}"
        s.check_clean_exit(after)
    log(f"{STARTS} starts, every one ended with code 0")


def case_c_locale(s):
    # Started where no locale is set (LANG unset: the "C" locale, whose characters are ASCII), as
    # from a bare service or a fresh system: as quiet as anywhere else.
    s.exit_by_button()
    for name in [n for n in s.env if n == "LANG" or n.startswith("LC_")]:
        del s.env[name]
    s.restart_program()
    s.exit_by_button()
    log("started in the C locale, ended with code 0, nothing printed")


CASES = {"window": case_window, "exit_button": case_exit_button, "close_request": case_close_request,
         "typing": case_typing, "starts": case_starts, "c_locale": case_c_locale}


def run(s, case):
    s.start_x()
    if case == "typing":
        s.display.bind_letters(FIRMS)
        s.start_session_bus()
        s.start_accessibility_bus()
    s.start_program()
    CASES[case](s)


if __name__ == "__main__":
    sys.exit(main(CASES, run))
