#!/usr/bin/python3
"""The real program in a real X server with no window manager, driven by real input.

Usage: e2e_test.py PROGRAM CASE, CASE one of: window, exit_button, close_request, typing.

Each run starts its own Xvfb on a free display, a private XDG_RUNTIME_DIR and, for the typing
case, a private session bus with the accessibility bus, through which it reads the form the way a
screen reader does. Everything it starts is ended on the way out, however the run ends.
Run it with Debian's /usr/bin/python3: pyatspi and Xlib come from Debian packages.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Where the layout puts things, in the window's client coordinates: (left, top, width, height).
EDIT1 = (96, 24, 60, 21)
EDIT4 = (288, 24, 60, 21)
BUTTON1 = (8, 8, 75, 25)  # dobavit
BUTTON3 = (8, 104, 75, 25)  # poisk
BUTTON5 = (8, 232, 75, 25)  # vyhod
LABEL6 = (168, 120)
LABEL7 = (232, 120)
LABEL8 = (296, 120)

START_TIMEOUT = 30  # a sanitizer build starts slowly
EXIT_TIMEOUT = 15  # leak checking at exit takes a while too
STEP_TIMEOUT = 10


class Failure(Exception):
    pass


class Stop(BaseException):
    """A signal asked us to stop; cleanup still runs."""


def stop(signum, _frame):
    raise Stop(signal.Signals(signum).name)


_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent():
    # PR_SET_PDEATHSIG: if this script is killed outright (a CTest timeout), so are its children.
    _libc.prctl(1, signal.SIGKILL)


def log(message):
    print(f"[{time.monotonic() - T0:6.2f}s] {message}", flush=True)


def read_line(fd, what):
    data = b""
    deadline = time.monotonic() + STEP_TIMEOUT
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Failure(f"{what} said nothing within {STEP_TIMEOUT} s")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise Failure(f"{what} ended before it said where it listens")
        data += chunk
    os.close(fd)
    return data.decode().strip()


def wait_until(what, probe, timeout=STEP_TIMEOUT):
    """Polls probe until it returns something true; fails with the last value seen."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {timeout} s")
        time.sleep(0.05)


def cyrillic_keysym(letter):
    # X's Cyrillic keysyms are 0x600 plus the letter's code in KOI8-R, as a "ru" layout has them.
    try:
        return 0x600 + letter.encode("koi8_r")[0]
    except UnicodeEncodeError:
        raise Failure(f"no Cyrillic keysym for {letter!r}") from None


def centre(rect):
    left, top, width, height = rect
    return left + width // 2, top + height // 2


class Session:
    def __init__(self, program, accessible, typed):
        self.program = program
        self.accessible = accessible
        self.typed = typed
        self.children = []  # (name, Popen) in start order, each the leader of its own group
        self.proc = None
        self.dir = tempfile.mkdtemp(prefix="dq-e2e-")
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.env = dict(os.environ)
        # Whatever desktop the tests were started from stays out of it.
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                     "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "AT_SPI_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        # Without a bus of its own the program would have one auto-launched, which outlives it.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        # In a sanitizer build: libxkbcommon-x11 strndup()s atom names that have no NUL after them,
        # which is right, but with strict_string_checks ASan's strndup check reads on to a NUL and
        # stops the program before its window shows. Only that one check is turned off.
        asan = self.env.get("ASAN_OPTIONS")
        self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_strndup=0"
        self.stderr_path = os.path.join(self.dir, "program.stderr")

    def spawn(self, name, argv, pass_fds=(), **kw):
        proc = subprocess.Popen(argv, env=self.env, pass_fds=pass_fds, stdin=subprocess.DEVNULL,
                                start_new_session=True, preexec_fn=die_with_parent, **kw)
        self.children.append((name, proc))
        return proc

    def logfile(self, name):
        return open(os.path.join(self.dir, name), "w")

    def start(self):
        r, w = os.pipe()
        self.spawn("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                            "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                   stdout=subprocess.DEVNULL, stderr=self.logfile("xvfb.log"))
        os.close(w)
        self.env["DISPLAY"] = ":" + read_line(r, "Xvfb")
        log(f"Xvfb on {self.env['DISPLAY']}")
        self.bind_letters()
        if self.accessible:
            r, w = os.pipe()
            self.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", f"--print-address={w}"],
                       pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.logfile("dbus.log"))
            os.close(w)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(r, "dbus-daemon")
            # Starts the accessibility bus (the session bus activates it) and waits until it is up.
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                           env=self.env, check=True, stdout=subprocess.DEVNULL, timeout=STEP_TIMEOUT)
            self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            log("accessibility bus up")
        self.start_program()

    def start_program(self):
        self.proc = self.spawn("program", [self.program], stdout=self.logfile("program.stdout"),
                               stderr=self.logfile("program.stderr"))
        self.window = wait_until("the window Form1 shows", self.viewable_window, START_TIMEOUT)
        log(f"window {self.window['id']} shows")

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

    def viewable_window(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program ended with code {self.proc.returncode} before its window showed")
        r = self.run(["xwininfo", "-name", "Form1"], check=False)
        if r.returncode != 0 or "Map State: IsViewable" not in r.stdout:
            return None
        def field(name):
            return int(re.search(rf"^\s*{name}:\s*(-?\d+)", r.stdout, re.M).group(1))
        return {"id": int(re.search(r"Window id: (0x[0-9a-f]+)", r.stdout).group(1), 16),
                "x": field("Absolute upper-left X"), "y": field("Absolute upper-left Y"),
                "width": field("Width"), "height": field("Height")}

    def run(self, argv, check=True):
        r = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=STEP_TIMEOUT)
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed with code {r.returncode}: {r.stderr.strip()}")
        return r

    def xdotool(self, *args):
        self.run(["xdotool", *map(str, args)])

    def click(self, rect):
        # No --sync: a move to where the pointer already is would wait ~15 s for motion.
        x, y = centre(rect)
        self.xdotool("mousemove", "--window", self.window["id"], x, y, "click", "1")

    def type_into(self, rect, text):
        self.click(rect)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "12", text)

    def program_stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def wait_exit(self):
        started = time.monotonic()
        try:
            code = self.proc.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {EXIT_TIMEOUT} s later") from None
        log(f"program ended with code {code} after {time.monotonic() - started:.2f} s")
        return code

    def close(self):
        # The program first, then the buses, then the X server.
        for name, proc in reversed(self.children):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
                except ProcessLookupError:
                    pass
            # What the bus activated lives on in the bus's group.
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        shutil.rmtree(self.dir, ignore_errors=True)


def check_clean_exit(s):
    code = s.wait_exit()
    if code != 0:
        raise Failure(f"the program ended with code {code}, expected 0")
    check_quiet(s)


def check_quiet(s):
    err = s.program_stderr()
    if err:
        raise Failure(f"the program printed on stderr:\n{err}")


# ---- the cases ----

def case_window(s):
    w = s.window
    got = (w["x"], w["y"], w["width"], w["height"])
    if got != (-1, 63, 795, 310):
        raise Failure(f"window Form1 at ({got[0]}, {got[1]}) size {got[2]}x{got[3]}, "
                      "expected (-1, 63) size 795x310")
    check_quiet(s)


def case_exit_button(s):
    s.click(BUTTON5)
    check_clean_exit(s)


def send_close_request(s):
    from Xlib import X, display, protocol

    d = display.Display(s.env["DISPLAY"])
    try:
        win = d.create_resource_object("window", s.window["id"])
        wm_protocols = d.intern_atom("WM_PROTOCOLS")
        wm_delete = d.intern_atom("WM_DELETE_WINDOW")
        if wm_delete not in (win.get_wm_protocols() or []):
            raise Failure("the window does not take WM_DELETE_WINDOW in WM_PROTOCOLS")
        # Exactly what a window manager's close button sends.
        event = protocol.event.ClientMessage(window=win, client_type=wm_protocols,
                                             data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
        win.send_event(event, event_mask=X.NoEventMask)
        d.sync()
    finally:
        d.close()


def case_close_request(s):
    send_close_request(s)
    check_clean_exit(s)


STARTS = 100


def case_starts(s):
    # Start after start in one X server, ended by turns with "выход" and the close request.
    for i in range(STARTS):
        if i > 0:
            s.children = [c for c in s.children if c[1] is not s.proc]
            s.start_program()
        if i % 2 == 0:
            s.click(BUTTON5)
        else:
            send_close_request(s)
        code = s.wait_exit()
        if code != 0:
            raise Failure(f"start {i + 1} of {STARTS} ended with code {code}, expected 0")
        check_quiet(s)
    log(f"{STARTS} starts, every one ended with code 0")


class FormReader:
    """Form1 as the accessibility bus shows it; places are relative to the window."""

    def __init__(self, env):
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = env[name]
        import pyatspi  # connects to the bus named above

        self.pyatspi = pyatspi

    def form(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "diskqueue" and app.childCount > 0:
                app.clearCache()
                form = app.getChildAtIndex(0)
                if form.name == "Form1" and form.childCount > 0:
                    return form
        return None

    def read(self):
        form = self.form()
        if form is None:
            return None
        origin = form.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        state = {"labels": {}, "edits": {}, "grid": None}
        for child in form:
            e = child.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
            place = (e.x - origin.x, e.y - origin.y)
            role = child.getRole()
            if role == self.pyatspi.ROLE_LABEL:
                state["labels"][place] = child.name
            elif role == self.pyatspi.ROLE_TEXT:
                state["edits"][place] = child.queryText().getText(0, -1)
            elif role == self.pyatspi.ROLE_TABLE:
                t = child.queryTable()
                state["grid"] = [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)]
                                 for r in range(t.nRows)]
        return state


def case_typing(s):
    reader = FormReader(s.env)
    first = wait_until("Form1 shows on the accessibility bus", reader.read)
    log(f"read the form: grid {first['grid']}")

    def expect(what, check):
        state = {}

        def probe():
            state["last"] = reader.read()
            return state["last"] is not None and check(state["last"])

        try:
            wait_until(what, probe)
        except Failure as f:
            raise Failure(f"{f}; the form shows {state.get('last')}") from None
        log(what)

    def edit(rect):
        return lambda st: st["edits"].get(rect[:2])

    def add(firm, price):
        s.type_into(EDIT1, firm)
        s.type_into(EDIT4, price)
        expect(f"the edits read {firm!r} and {price!r}",
               lambda st: edit(EDIT1)(st) == firm and edit(EDIT4)(st) == price)
        s.click(BUTTON1)

    add(FIRMS[0], "4500")
    expect("the grid lists the record, a blank row below",
           lambda st: st["grid"] == [[FIRMS[0], "barracuda", "80", "4500"], ["", "", "", ""]])
    add(FIRMS[1], "700")
    expect("the grid lists both records in order",
           lambda st: st["grid"] == [[FIRMS[0], "barracuda", "80", "4500"],
                                     [FIRMS[1], "barracuda", "80", "700"], ["", "", "", ""]])
    s.click(BUTTON3)  # looks up the price in Edit5, 700 as the layout sets it
    expect("the search shows the second record",
           lambda st: [st["labels"].get(p) for p in (LABEL6, LABEL7, LABEL8)] == [FIRMS[1], "barracuda", "80"])
    s.click(BUTTON5)
    check_clean_exit(s)


FIRMS = ("Сигейт", "Хитачи")

# name: (run, needs the accessibility bus, texts it types)
CASES = {
    "window": (case_window, False, ()),
    "exit_button": (case_exit_button, False, ()),
    "close_request": (case_close_request, False, ()),
    "typing": (case_typing, True, FIRMS),
    "starts": (case_starts, False, ()),
}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print(f"usage: {sys.argv[0]} PROGRAM {'|'.join(CASES)}", file=sys.stderr)
        return 2
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    case, accessible, typed = CASES[sys.argv[2]]
    session = Session(os.path.abspath(sys.argv[1]), accessible, typed)
    try:
        session.start()
        case(session)
        log(f"PASS {sys.argv[2]}")
        return 0
    except Failure as f:
        log(f"FAIL {sys.argv[2]}: {f}")
        if session.proc is not None and os.path.exists(session.stderr_path):
            err = session.program_stderr()
            if err:
                print(f"--- the program's stderr:\n{err}", flush=True)
        return 1
    except Stop as why:
        log(f"stopped by {why}")
        return 1
    finally:
        session.close()


T0 = time.monotonic()
if __name__ == "__main__":
    sys.exit(main())
