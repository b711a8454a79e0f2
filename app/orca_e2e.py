#!/usr/bin/python3
"""What a blind user hears: Debian's Orca on the program's window, driven by real keys only.

Usage: orca_e2e.py PROGRAM CASE, CASE one of:
  answers  add, search (a miss, then a hit), clear and remove, each from its button by Space:
           each answer is spoken once (the search's record or "net takogo vinta", "ochered pusta",
           the short word of add, remove and clear), while the window shows what it always did;
           the two price fields are told apart
  grid     12 records; Down, Ctrl+Home, Page Down, Down, Down in the grid read whole rows;
           Orca's flat review of a grid line begins with its row's number, not with the blank
           fixed column's "table row header"; the lines above it up to the headings hold only
           the rows in view; after a remove, the grid is read with one row fewer
  late     the program starts while accessibility is off, as on a desktop before the user turns
           the screen reader on; Orca then switches it on (org.a11y.Status IsEnabled) and hears
           the program
  presses  ten presses of "добавить" through the accessibility bus 0.05 s apart, each after its
           own text (no Orca): ten records, each with the text it was pressed with

An X server with openbox, a session bus and an accessibility bus of the test's own; Orca with its
speech dropped (app/orca/silentspeech.py) and its debug log written line by line, where each
utterance is a line "SPEECH OUTPUT: '...'". Keys are xdotool's, sent as a keyboard sends them.
Every wait is for a line in that log or for the form as the bus shows it. Run it with Debian's
/usr/bin/python3 and scripts/ on PYTHONPATH (see app/e2e_test.py). DQ_ORCA_KEEP=DIR keeps Orca's
log and the program's output there.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time

from xsession.driver import main
from xsession.processes import Failure, expect, log, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))

ORCA_TIMEOUT = 60  # Orca's start, and what it says, beside a sanitizer build on a busy machine


class Speech:
    """Orca's debug log, read as it grows: what it said, in order."""

    LINE = re.compile(r" - SPEECH OUTPUT: '(.*?)' ?\[?\{'established'", re.M)

    def __init__(self, path):
        self.path = path
        self.mark = 0  # utterances before this index have been looked at

    def all(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                return self.LINE.findall(f.read())
        except FileNotFoundError:
            return []

    def wait(self, what, check, timeout=ORCA_TIMEOUT):
        """Waits until check(the utterances since the mark) holds; returns them, and moves the
        mark past them."""
        said = {}

        def probe():
            said["last"] = self.all()[self.mark:]
            return check(said["last"])

        try:
            wait_until(what, probe, timeout)
        except Failure as f:
            raise Failure(f"{f}; Orca said: {said.get('last')}") from None
        got = said["last"]
        self.mark += len(got)
        log(f"{what}: {got}")
        return got

    def settle(self, quiet=1.0, timeout=ORCA_TIMEOUT):
        """Waits until Orca has written nothing to its log for quiet seconds: it has taken every
        event sent so far. Orca takes a focus event before the row and notice events still queued,
        so a key that moves the focus before then is read with what Orca knew before them."""
        stamp = {}

        def quiet_now():
            try:
                size = os.path.getsize(self.path)
            except FileNotFoundError:
                size = -1
            now = time.monotonic()
            if stamp.get("size") != size:
                stamp.update(size=size, since=now)
            return now - stamp["since"] >= quiet

        wait_until("Orca has taken every event", quiet_now, timeout)

    def count(self, phrase):
        return sum(says(u, phrase) for u in self.all())


def says(utterance, phrase):
    """Whether the utterance ends with phrase, in whole words (Orca may put a role before it).
    A button's role is "push button" in Orca 43 and "button" in Orca 48."""
    def plain(text):
        return text.replace("push button", "button")

    return re.search(rf"(^|\s){re.escape(plain(phrase))}\.?\s*$", plain(utterance)) is not None


def spoken(phrase):
    return lambda utterances: any(says(u, phrase) for u in utterances)


class Orca:
    """Debian's Orca in the session s, started once the program runs, and the keys it hears."""

    def __init__(self, s):
        """Starts Orca and waits until it has greeted and read the window that has the focus."""
        self.s = s
        if not os.path.exists("/usr/bin/orca"):
            raise Failure("Orca is not installed: install the Debian package orca (scripts/setup.sh test does)")
        prefs = s.procs.path("orca-prefs")
        os.mkdir(prefs)
        general = {"speechServerFactory": "silentspeech", "enableSpeech": True,
                   "activeProfile": ["Default", "default"], "startingProfile": ["Default", "default"]}
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            json.dump({"general": general, "pronunciations": {}, "keybindings": {},
                       "profiles": {"default": dict(general, profile=["Default", "default"])}}, f)
        self.speech = Speech(s.procs.path("orca.log"))
        env = dict(s.env, HOME=s.procs.path("home"), XDG_CONFIG_HOME=s.procs.path("config"),
                   XDG_DATA_HOME=s.procs.path("data"), XDG_CACHE_HOME=s.procs.path("cache"), GSETTINGS_BACKEND="memory")
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [os.path.join(HERE, "orca"), env.get("PYTHONPATH")]))
        s.procs.spawn(["/usr/bin/python3", os.path.join(HERE, "orca", "launch.py"), self.speech.path, prefs],
                      env=env, stdout=subprocess.DEVNULL, stderr=s.procs.logfile("orca.err"))
        self.speech.wait("Orca has started", spoken("Screen reader on"))

    def tab_to_add(self):
        """Tab from the grid, where the window starts, to "добавить", once Orca reads the window.

        Just after it has started, Orca 48 swaps its script and its key grabs once more, and
        the focus event of a key pressed then never reaches it, though the focus moves. So
        while Orca has not said the button, the focus goes back to the grid and comes again, up
        to five times; Orca 43 hears the first."""
        r = self.s.on_bus()
        for attempt in range(5):
            self.key("Tab")
            wait_until("the focus moves to добавить", lambda: r.focused() == ["добавить"])
            try:
                return self.speech.wait("Tab: Orca says 'добавить push button'", spoken("добавить push button"), 5)
            except Failure:
                log(f"Orca did not hear focus no. {attempt + 1} on добавить")
            self.key("shift+Tab")
            wait_until("the focus moves back to the grid", lambda: r.focused() == ["очередь"])
        raise Failure("Orca never said the button the focus moved to")

    def key(self, *keys):
        self.s.display.xdotool("key", "--delay", "40", *keys)

    def say(self, keys, phrase):
        """Presses keys and waits until Orca has said phrase; returns what it said."""
        self.key(*keys)
        return self.speech.wait(f"{' '.join(keys)}: Orca says {phrase!r}", spoken(phrase))


def show_orca(s):
    """What Orca printed, once a case has failed; with DQ_ORCA_KEEP, its log kept there."""
    if os.path.exists(s.procs.path("orca.err")):
        with open(s.procs.path("orca.err"), errors="replace") as f:
            text = f.read().strip()
        if text:
            print(f"--- Orca printed:\n{text[-3000:]}", flush=True)
    keep = os.environ.get("DQ_ORCA_KEEP")
    if keep:
        os.makedirs(keep, exist_ok=True)
        for name in ("orca.log", "orca.err", "program.out"):
            if os.path.exists(s.procs.path(name)):
                shutil.copy(s.procs.path(name), keep)
        log(f"kept Orca's log in {keep}")


# What Qt prints while Orca reads it, of its own accord: Orca's flat review takes longer than Qt
# waits for the screen reader to see a key; Orca asks the table for the place of its scroll bar,
# which Qt does not count among the table's children; Orca 48 listens for an event Qt 6.8 does
# not know.
QT_NOISE = re.compile(r'QSpiApplication::keyEventError .*|QSpiApplication::notifyKeyboardListenerCallback with no '
                      r'queued key called|WARNING QAccessibleTable::indexOfChild Fix my children.*|'
                      r'qt\.accessibility\.atspi: Subscription string not handled: "Window:Destroy:"|\s*')


def exit_by_button(s):
    """The exit button ends the program with code 0, having printed nothing but QT_NOISE."""
    s.exit_by_button(QT_NOISE)


def notice(s):
    """The window's notices: (name, extents) of its children of role notification."""
    r = s.on_bus()
    return [(c.name, r.place(c)) for c in r.form() if c.getRole() == r.at.ROLE_NOTIFICATION]


def case_answers(s):
    s.start_accessibility_bus()
    s.start_program()
    r = s.on_bus()
    designed = [(role, name, r.place(c)) for role, name, c in r.controls()]
    orca = Orca(s)
    result = [r.index("label", name) for name in ("результат", " поиска", "по цене")]

    # Each phrase: what the window's user hears after a press of Space, and how often in all.
    heard = {}

    def press(phrase):
        orca.say(["space"], phrase)
        heard[phrase] = heard.get(phrase, 0) + 1

    orca.tab_to_add()
    press("dobavleno")
    press("dobavleno")
    # Through the record's fields: the record's price is "цена" alone.
    said = orca.say(["Tab"] * 4, "цена text")
    if any("для поиска" in u for u in said):
        raise Failure(f"the record's price field is described as the search's: {said}")
    orca.say(["Tab"], "удалить push button")
    press("udaleno")
    orca.say(["Tab"], "поиск push button")
    press("net takogo vinta")  # 700, as the window opens, is no record's price
    # The search field is told from the record's.
    said = orca.say(["Tab"], "для поиска")
    if not any(says(u, "цена text") for u in said):
        raise Failure(f"the search field is not read as a price field: {said}")
    orca.key("ctrl+a", "4", "0", "0", "0")
    search = [c for role, _, c in r.controls() if role == "text"][-1]  # the last field made
    expect("the search field reads 4000", lambda: r.text(search), lambda text: text == "4000")
    orca.say(["shift+Tab"], "поиск push button")
    press("seagate barracuda 80")
    if r.names_at(result) != ["seagate", "barracuda", "80"]:
        raise Failure(f"the search result's labels read {r.names_at(result)}")
    orca.say(["Tab", "Tab"], "очистить очередь push button")
    press("ochishcheno ochered pusta")
    orca.say(["shift+Tab"] * 3, "удалить push button")
    press("udaleno ochered pusta")
    orca.say(["Tab"], "поиск push button")  # the last step's end: nothing more comes of it
    for phrase, times in heard.items():
        got = orca.speech.count(phrase)
        if got != times:
            raise Failure(f"Orca said {phrase!r} {got} times for {times} presses: {orca.speech.all()}")
    log(f"each answer spoken once: {heard}")

    # What the window shows is what it showed before: every control where it was (a label sized
    # to its new caption), and a notice of no size.
    def place(role, rect):
        return rect[:2] if role == "label" else rect

    now = [(role, name, r.place(c)) for role, name, c in r.controls() if c.getRole() != r.at.ROLE_NOTIFICATION]
    moved = [(a, b) for a, b in zip(designed, now) if (a[0], place(*a[::2])) != (b[0], place(*b[::2]))]
    if len(now) != len(designed) or moved:
        raise Failure(f"the window's controls changed: {moved or now}")
    for name, (_, _, w, h) in notice(s):
        if (w, h) != (0, 0):
            raise Failure(f"the notice {name!r} takes {w}x{h} pixels of the window")
    log("the window shows what it did: every control in its place, the notice of no size")
    exit_by_button(s)


# Orca's echo of the keys the grid case presses.
KEY_ECHO = re.compile(r"(left |right )?(control|shift)|page (up|down)")


def case_grid(s):
    s.start_accessibility_bus()
    s.start_program()
    r = s.on_bus()
    orca = Orca(s)
    orca.tab_to_add()
    # Orca hears the grid's size once before the records come, and keeps it: it must be told
    # that rows came.
    orca.say(["shift+Tab"], "table with 1 row 4 columns")
    orca.say(["Tab"], "добавить push button")
    orca.key(*["space"] * 12)
    expect("the grid lists 12 records", r.grid, lambda g: sum(1 for row in g if row[0]) == 12)
    orca.speech.settle()
    orca.key("shift+Tab")
    orca.speech.wait("shift+Tab: Orca reads the grid", lambda u: any("table with 13 rows 4 columns" in x for x in u))
    row = "seagate. barracuda. 80. 4000."
    # Down first: the current cell is the first one already, and Ctrl+Home would say nothing.
    for keys in (["Down"], ["ctrl+Home"], ["Page_Down"], ["Down"], ["Down"]):
        said = orca.say(keys, "4000")
        # Orca 48 also says "not selected" of the row's cells other than the current one, which
        # alone is selected, and its echo of a key has no blank after it; Orca 43 neither.
        cells = [re.sub(r"^(not selected ?)+", "", u.strip()) for u in said
                 if u.strip() and not u.endswith(" ") and not KEY_ECHO.fullmatch(u.strip())]
        words = ". ".join(c.rstrip(".") for c in cells if c) + "."
        if words != row:
            raise Failure(f"{keys[0]} read {said}, not the whole row {row!r}")
    log("every row read whole")

    # Flat review's current line (keypad 8, KP_Up without Num Lock) is the current row, its row
    # header, the row's number, first.
    orca.key("KP_Up")
    said = orca.speech.wait("KP_Up: Orca reads the flat review line", lambda u: any("seagate barracuda 80 4000" in x for x in u))
    line = next(x for x in said if "seagate barracuda 80 4000" in x)
    if not re.fullmatch(r"\d+ seagate barracuda 80 4000", line):
        raise Failure(f"flat review reads the grid line as {line!r}, not as its row's number and cells")
    # Up the lines (keypad 7) to the grid's headings. Flat review reads the window's lines, the
    # grid's among its other controls': the rows in view, 11 up to 4 (the current row, 12, is
    # the last in view), each once; none scrolled out of view, as behind the heading row, whose
    # cells would share the headings' line.
    numbers, line = [], ""
    for _ in range(25):
        orca.key("KP_Home")
        said = orca.speech.wait("KP_Home: Orca reads the line above", lambda u: any(x.strip() for x in u))
        line = " ".join(x.strip() for x in said if x.strip())
        if "firma" in line:
            break
        numbers += [int(n) for n in re.findall(r"(\d+) seagate barracuda 80 4000", line)]
    else:
        raise Failure("flat review never reached the grid's headings")
    if "seagate" in line or "barracuda" in line:
        raise Failure(f"flat review reads the headings' line as {line!r}: a row out of view behind the headings")
    if numbers != list(range(11, 3, -1)):
        raise Failure(f"flat review reads the rows numbered {numbers} above the current one, not 11 to 4")
    log(f"flat review: the rows above the current one, {numbers}, then the headings' line {line!r}")

    # A removed record is heard as a table with one row fewer.
    orca.key(*["Tab"] * 6)
    wait_until("the focus moves to удалить", lambda: r.focused() == ["удалить"])
    orca.say(["space"], "udaleno")
    orca.speech.settle()
    orca.key(*["shift+Tab"] * 6)
    wait_until("the focus moves back to the grid", lambda: r.focused() == ["очередь"])
    orca.speech.wait("shift+Tab: Orca reads the grid with one row fewer",
                     lambda u: any("table with 12 rows 4 columns" in x for x in u) or
                     any("table with 13 rows" in x for x in u))
    said = [u for u in orca.speech.all() if "table with" in u][-1]
    if "table with 12 rows 4 columns" not in said:
        raise Failure(f"after a remove Orca reads the grid as {said!r}, not with 12 rows")
    exit_by_button(s)


def enabled(s, status):
    """Whether org.a11y.Status says accessibility is on: "on" or "off"."""
    out = s.procs.run(status + ["org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status",
                                "string:IsEnabled"]).stdout
    return "on" if "boolean true" in out else "off"


def case_late(s):
    # The buses as a desktop has them while no screen reader runs: accessibility is off.
    s.start_accessibility_bus()
    s.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
    status = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus"]
    log(f"accessibility was {enabled(s, status)}")
    for name in ("IsEnabled", "ScreenReaderEnabled"):
        s.procs.run(status + ["org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", f"string:{name}",
                              "variant:boolean:false"])
    if enabled(s, status) != "off":
        raise Failure("accessibility cannot be switched off")
    s.bus = False  # not yet: the window is waited for on the X server
    s.start_program()
    s.bus = True
    orca = Orca(s)
    orca.tab_to_add()
    orca.say(["space"], "dobavleno")
    log("the program is heard once Orca has switched accessibility on")
    exit_by_button(s)


def case_presses(s):
    s.start_accessibility_bus()
    s.start_program()
    r = s.on_bus()
    firm, add = r.control("text", "фирма"), r.control("push button", "добавить")
    names = [f"firm{i}" for i in range(10)]
    for name in names:
        r.set_text(firm, name)
        r.press(add)
        time.sleep(0.05)  # how fast the presses come, not a wait for the program
    expect("ten records, each with the firm it was pressed with", r.grid,
           lambda g: [row[0] for row in g if row[0]] == names)
    exit_by_button(s)


CASES = {"answers": case_answers, "grid": case_grid, "late": case_late, "presses": case_presses}

def run(s, case):
    try:
        s.start_x()
        s.display.start_window_manager(["openbox"])
        s.start_session_bus()
        CASES[case](s)
    except (Failure, OSError):
        show_orca(s)
        raise


if __name__ == "__main__":
    sys.exit(main(CASES, run))
