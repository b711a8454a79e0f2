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
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BUTTON5 = (8, 232, 75, 25)  # vyhod, in the window's client coordinates
START_TIMEOUT = 30  # a sanitizer build starts slowly
EXIT_TIMEOUT = 20  # and checks for leaks on its way out
STEP_TIMEOUT = 10
T0 = time.monotonic()


class Failure(Exception):
    pass


class Stop(BaseException):
    """A signal asked us to stop; cleanup still runs."""


def on_signal(signum, _frame):
    raise Stop(signal.Signals(signum).name)


_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: a killed test takes its children along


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
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {timeout} s")
        time.sleep(0.05)


class Session:
    def __init__(self, program):
        self.program = program
        self.children = []  # (name, Popen), each the leader of its own process group
        self.proc = None
        self.dir = tempfile.mkdtemp(prefix="dq-desktop-")
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                 "AT_SPI_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                                 "QT_SCALE_FACTOR", "QT_ACCESSIBILITY", "XDG_CURRENT_DESKTOP")}
        self.env["XDG_RUNTIME_DIR"] = runtime
        # libxkbcommon-x11 strndup()s key names that end without a NUL, as strndup allows; strict
        # string checks take that for an overflow, and the xcb platform could not start at all.
        if "ASAN_OPTIONS" in self.env:
            self.env["ASAN_OPTIONS"] += ":strict_string_checks=0"

    def path(self, name):
        return os.path.join(self.dir, name)

    def spawn(self, name, argv, pass_fds=(), **kw):
        proc = subprocess.Popen(argv, env=self.env, pass_fds=pass_fds, stdin=subprocess.DEVNULL,
                                start_new_session=True, preexec_fn=die_with_parent, **kw)
        self.children.append((name, proc))
        return proc

    def start_x(self):
        # -noreset: by default the server resets when its last client leaves (a probe, the
        # accessibility bus launcher setting its root window property), and a program that
        # connects during the reset is refused.
        r, w = os.pipe()
        self.spawn("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                            "-noreset"],
                   pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=open(self.path("xvfb.log"), "w"))
        os.close(w)
        self.env["DISPLAY"] = ":" + read_line(r, "Xvfb")
        log(f"Xvfb on {self.env['DISPLAY']}")

    def start_session_bus(self):
        # As in any desktop session. Without one the toolkit would autolaunch a bus of its own,
        # which outlives the test.
        r, w = os.pipe()
        self.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={w}"],
                   pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=open(self.path("dbus.log"), "w"))
        os.close(w)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(r, "dbus-daemon")
        log("session bus up")

    def start_screen_reader_buses(self):
        self.spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                   stdout=subprocess.DEVNULL, stderr=open(self.path("at-spi.log"), "w"))
        wait_until("the accessibility bus is up", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True).returncode == 0)
        # What a screen reader does when it starts: every toolkit then talks to the bus.
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                  "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                  "string:ScreenReaderEnabled", "variant:boolean:true"])
        log("accessibility bus up, screen reader on")

    def start_program(self):
        self.out = open(self.path("program.out"), "w")
        self.proc = self.spawn("program", [self.program], stdout=self.out, stderr=subprocess.STDOUT)
        self.window = wait_until("the window Form1 shows", self.find_window, START_TIMEOUT)
        log(f"window 0x{self.window:x} shows")

    def find_window(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program ended with code {self.proc.returncode} before its window showed"
                          f"{self.printed_note()}")
        r = self.run(["xwininfo", "-name", "Form1"], check=False)
        if r.returncode != 0 or "Map State: IsViewable" not in r.stdout:
            return None
        return int(r.stdout.split("Window id: ")[1].split()[0], 16)

    def run(self, argv, check=True):
        r = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=STEP_TIMEOUT)
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed with code {r.returncode}: {r.stderr.strip()}")
        return r

    def xdotool(self, *args):
        self.run(["xdotool", *map(str, args)])

    def click(self, rect):
        left, top, width, height = rect
        # No --sync: a move to where the pointer already is would wait ~15 s for motion.
        self.xdotool("mousemove", "--window", self.window, left + width // 2, top + height // 2, "click", "1")

    def printed(self):
        self.out.flush()
        with open(self.path("program.out"), errors="replace") as f:
            return f.read()

    def printed_note(self):
        text = self.printed()
        return f"; it printed:\n{text}" if text else ""

    def exit_by_button(self):
        self.click(BUTTON5)
        try:
            code = self.proc.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {EXIT_TIMEOUT} s after the exit click") from None
        if code != 0:
            raise Failure(f"the program ended with code {code}, expected 0{self.printed_note()}")
        log("the exit button ended the program with code 0")
        text = self.printed()
        if text:
            raise Failure(f"the program printed on its terminal:\n{text}")
        log("nothing printed")

    @staticmethod
    def end(proc):
        try:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    pass
            os.killpg(proc.pid, signal.SIGKILL)  # and whatever it started in its group
        except (ProcessLookupError, PermissionError):
            pass
        if proc.poll() is None:
            proc.wait()

    def close(self):
        for _name, proc in reversed(self.children):  # the program first, the X server last
            self.end(proc)
        shutil.rmtree(self.dir, ignore_errors=True)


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
        win = d.create_resource_object("window", s.window)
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


class Reader:
    """Form1 as the accessibility bus shows it."""

    def __init__(self, env):
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[name] = env[name]
        import pyatspi  # connects to the bus named above

        self.at = pyatspi

    def form(self):
        for app in self.at.Registry.getDesktop(0):
            if app is not None and app.name == "diskqueue":
                app.clearCache()
                for window in app:
                    if window is not None and window.name == "Form1" and window.childCount > 0:
                        return window
        return None

    def controls(self):
        """Role name and accessible name of every child, with the object, in the window's order."""
        form = self.form()
        return [] if form is None else [(c.getRoleName(), c.name, c) for c in form]

    def grid(self):
        table = next(c for role, _, c in self.controls() if role == "table").queryTable()
        return [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]


def expect(what, probe):
    state = {}

    def check():
        state["last"] = probe()
        return state["last"] is True

    try:
        wait_until(what, check)
    except Failure as f:
        raise Failure(f"{f}; last seen: {state.get('last')}") from None
    log(what)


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
    if form.getRoleName() != "frame":
        raise Failure(f"the window reads as a {form.getRoleName()}, expected a frame")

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
    expect("the grid has the focus at start", lambda: focused() == ["очередь"] or focused())
    s.xdotool("key", "Tab")
    expect("Tab moves the focus to dobavit", lambda: focused() == ["добавить"] or focused())
    s.xdotool("key", "space", "space")
    row = ["seagate", "barracuda", "80", "4000"]
    expect("Space twice added the typed record twice", lambda: reader.grid() == [row, row, ["", "", "", ""]]
           or reader.grid())
    for _ in range(5):
        s.xdotool("key", "Tab")
    expect("five more Tabs reach udalit", lambda: focused() == ["удалить"] or focused())
    s.xdotool("key", "space")
    expect("Space removed the front record", lambda: reader.grid() == [row, ["", "", "", ""]] or reader.grid())
    s.xdotool("key", "Tab", "Tab", "Tab", "space")
    expect("three Tabs and Space on ochistit ochered empty the queue",
           lambda: reader.grid() == [["", "", "", ""]] or reader.grid())
    s.exit_by_button()


CASES = {"plain": case_plain, "accessible": case_accessible}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(f"usage: {sys.argv[0]} PROGRAM DESKTOP_ENTRY {'|'.join(CASES)}", file=sys.stderr)
        return 2
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, on_signal)
    program, entry_path, case = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    session = Session(program)
    try:
        CASES[case](session, read_entry(entry_path))
        log(f"PASS {case} {program}")
        return 0
    except (Failure, OSError) as f:
        log(f"FAIL {case} {program}: {f}")
        return 1
    except Stop as why:
        log(f"stopped by {why}")
        return 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main())
