"""A private desktop session for the end-to-end tests: a display server (Xvfb, or weston for
Wayland), the buses, the program, and their clean-up; the program's window read over the
accessibility bus, its controls found by role and accessible name.

Imported by every driver (app/*_e2e.py, app/e2e_test.py, desktop/desktop_e2e.py); each is its
cases and a call of main(). Every process it starts is the leader of a process group of its own
and dies with the test (PR_SET_PDEATHSIG); close() ends them all, the last started first, however
the test ends.

Run as a program it is the one way the scripts start a display:
    xsession.py xvfb [WIDTHxHEIGHTxDEPTH] -- COMMAND [ARG...]
runs COMMAND with DISPLAY set to an Xvfb of its own, which ends with it.
"""

import ctypes
import os
import re
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

START_TIMEOUT = 30  # a sanitizer build starts slowly
STEP_TIMEOUT = 10
EXIT_TIMEOUT = 20  # a sanitizer build checks for leaks on its way out

T0 = time.monotonic()

# The Debian package of each tool the sessions start (scripts/setup.sh test installs them all).
PACKAGE_OF = {"Xvfb": "xvfb", "dbus-daemon": "dbus-daemon", "dbus-send": "dbus-bin", "xdotool": "xdotool",
              "xwininfo": "x11-utils", "/usr/libexec/at-spi-bus-launcher": "at-spi2-core", "openbox": "openbox",
              "weston": "weston"}

# What the desktop the tests were started from may have set; none of it reaches the session.
OUTSIDE_ENV = ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_SCALE_FACTOR", "QT_ACCESSIBILITY", "XDG_CURRENT_DESKTOP")


class Failure(Exception):
    pass


LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "Unit1", "Form1.layout.tsv")


class Designed:
    """The window Form1 as designed (Unit1/Form1.layout.tsv), for what the program cannot be asked:
    where its window belongs, and where a control stands while no accessibility bus runs."""

    def __init__(self, path=LAYOUT):
        self.window, self.controls = None, []
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or not line.strip():
                    continue
                name, kind, *numbers, text, role, accessible, label = line.rstrip("\n").split("\t")
                row = {"name": name, "kind": kind, "rect": tuple(map(int, numbers[:4])), "tab": int(numbers[5]), "text": text,
                       "role": role, "accessible": accessible, "label": label}
                if kind == "window":
                    self.window = row
                else:
                    self.controls.append(row)

    def place(self, role, name):
        """(left, top, width, height) in the client area of the control of that role and accessible
        name; of several, the highest on the form."""
        found = [c["rect"] for c in self.controls if (c["role"], c["accessible"]) == (role, name)]
        if not found:
            raise Failure(f"no {role} {name!r} in {LAYOUT}")
        return min(found, key=lambda r: r[1])


def main(cases, make_session, params="PROGRAM CASE"):
    """Runs the case the command line names and returns the exit code for the test.

    params names the arguments after the script's name; one of them is CASE, a key of cases, and
    those in brackets may be left out. make_session(**args) gets the others, named in lower case
    (program made absolute); cases[CASE](session) runs after session.start()."""
    names = params.split()
    required = [n for n in names if not n.startswith("[")]
    args = sys.argv[1:]
    if args == ["--list-cases"]:  # for CMake, which adds a test a case
        print("\n".join(cases))
        return 0
    keys = [n.strip("[]") for n in names]
    if not len(required) <= len(args) <= len(names) or args[keys.index("CASE")] not in cases:
        print(f"usage: {sys.argv[0]} {params.replace('CASE', '|'.join(cases))}", file=sys.stderr)
        return 2
    values = {k.lower(): v for k, v in zip(keys, args)}
    case = values.pop("case")
    values["program"] = os.path.abspath(values["program"])
    session = make_session(case=case, **values)

    def run(s):
        s.start()
        cases[case](s)

    return run_case(session, case, run)


def missing_tool(argv):
    package = PACKAGE_OF.get(argv[0])
    where = f"the Debian package {package}" if package else "its Debian package"
    return Failure(f"{argv[0]} is not installed: install {where} (scripts/setup.sh test does)")


class Stop(BaseException):
    """A signal asked us to stop; cleanup still runs."""


def _stop(signum, _frame):
    raise Stop(signal.Signals(signum).name)


def stop_on_signals():
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, _stop)


_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: a killed test (a CTest timeout) takes its children along


def run_case(session, name, case):
    """Runs case(session) and ends everything the session started; the exit code for the test.

    Stops with a signal are reported as such. After a failure, session.after_failure() may add
    what the program left to go on."""
    stop_on_signals()
    try:
        case(session)
        log(f"PASS {name}")
        return 0
    except (Failure, OSError) as f:
        log(f"FAIL {name}: {f}")
        session.after_failure()
        return 1
    except Stop as why:
        log(f"stopped by {why}")
        return 1
    finally:
        session.close()


def window_gone():
    """The X errors that say a window was destroyed after it was named (listed by query_tree, or
    found a moment earlier): every query about a window the program or a window manager may
    destroy catches these and takes the window as gone."""
    from Xlib import error

    return (error.BadWindow, error.BadDrawable)


def log(message):
    print(f"[{time.monotonic() - T0:6.2f}s] {message}", flush=True)


def read_line(fd, what):
    """The first line a child writes to the pipe fd, which is closed after."""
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
    """Polls probe until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {timeout} s")
        time.sleep(0.05)


def expect(what, read, check):
    """Polls read() until check() holds for what it returned; a failure says what was read last."""
    state = {}

    def probe():
        state["last"] = read()
        return check(state["last"])

    try:
        wait_until(what, probe)
    except Failure as f:
        raise Failure(f"{f}; last read: {state.get('last')}") from None
    log(what)


class Session:
    """A private XDG_RUNTIME_DIR, the buses, the program and its output; a display server of its
    own comes with XSession or WaylandSession."""

    def __init__(self, program, prefix):
        self.program = program
        self.children = []  # (name, Popen) in start order
        self.proc = None  # the program, once started
        self.out = None  # where its terminal output goes
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.designed = Designed()
        self.bus = False  # whether the program talks to an accessibility bus
        self.reader = None  # a FormOnBus, once the program has started on that bus
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in OUTSIDE_ENV}
        self.env["XDG_RUNTIME_DIR"] = runtime
        # Without a bus of its own the program would have one auto-launched, which outlives it.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        # In a sanitizer build: libxkbcommon-x11 strndup()s atom names that have no NUL after them,
        # which is right, but with strict_string_checks ASan's strndup check reads on to a NUL and
        # stops the program before its window shows. Only that one check is turned off.
        asan = self.env.get("ASAN_OPTIONS")
        self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_strndup=0"

    def start(self):
        """What every case of a driver starts with; a case may start more itself."""

    def path(self, name):
        return os.path.join(self.dir, name)

    def on_bus(self):
        """The form on the accessibility bus; the session must have started it."""
        if not self.bus:
            raise Failure("this case runs without the accessibility bus")
        if self.reader is None:
            self.reader = FormOnBus(self.env)
        return self.reader

    def find(self, role, name):
        """Where the control of that role and accessible name lies on the screen: (left, top,
        width, height), as the program reports it on the accessibility bus; without one, where the
        designed layout puts it in the window."""
        if self.bus:
            r = self.on_bus()
            return r.place(r.control(role, name))
        left, top, width, height = self.designed.place(role, name)
        x, y = self.client_origin()
        return (x + left, y + top, width, height)

    def client_origin(self):
        raise NotImplementedError

    def logfile(self, name):
        return open(self.path(name), "w")

    def spawn(self, name, argv, pass_fds=(), env=None, **kw):
        try:
            proc = subprocess.Popen(argv, env=env or self.env, pass_fds=pass_fds, stdin=subprocess.DEVNULL,
                                    start_new_session=True, preexec_fn=_die_with_parent, **kw)
        except FileNotFoundError:
            raise missing_tool(argv) from None
        self.children.append((name, proc))
        return proc

    def spawn_program(self, **kw):
        """Starts the program with Popen's keywords kw and waits until its window shows."""
        raise NotImplementedError

    def start_session_bus(self):
        r, w = os.pipe()
        self.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={w}"],
                   pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.logfile("dbus.log"))
        os.close(w)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(r, "dbus-daemon")
        log("session bus up")

    def start_accessibility_bus(self):
        """Has the session bus start the accessibility bus, and the program talk to it."""
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):  # the session bus would only say it knows no such service
            raise missing_tool([launcher])
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                  "org.a11y.Bus.GetAddress"])
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.bus = True
        log("accessibility bus up")

    def _fresh_output(self):
        """Where the next start of the program writes, as a desktop gathers its terminal output: one file."""
        if self.out is not None:
            self.out.close()
        self.out = self.logfile("program.out")
        return {"stdout": self.out, "stderr": subprocess.STDOUT}

    def launch_program(self, env):
        """Starts the program in env, and does not wait for a window."""
        self.proc = self.spawn("program", [self.program], env=env, **self._fresh_output())

    def start_program(self):
        """Starts the program and waits until its window shows; returns what spawn_program() returns."""
        return self.spawn_program(**self._fresh_output())

    def printed(self):
        """What the program printed on its terminal so far."""
        self.out.flush()
        with open(self.path("program.out"), errors="replace") as f:
            return f.read()

    def printed_note(self):
        text = self.printed()
        return f"; it printed:\n{text}" if text else ""

    def after_failure(self):
        """Called once a case has failed, before close()."""
        if self.out is not None:
            text = self.printed()
            if text:
                print(f"--- the program printed:\n{text}", flush=True)

    def ended_note(self):
        """Said after 'the program ended with code N': what else it left to go on."""
        return self.printed_note()

    def check_quiet(self):
        text = self.printed()
        if text:
            raise Failure(f"the program printed on its terminal:\n{text}")

    def check_clean_exit(self, after):
        """The program ends within EXIT_TIMEOUT of after, with code 0, having printed nothing."""
        code = self.wait_exit(EXIT_TIMEOUT, after)
        if code != 0:
            raise Failure(f"the program ended with code {code} after {after}, expected 0{self.printed_note()}")
        self.check_quiet()

    def push(self, name):
        """Pushes the button of that accessible name, as the session's user does."""
        raise NotImplementedError

    def enter(self, name, text):
        """Puts text into the field of that accessible name (the highest of several), as the
        session's user does."""
        raise NotImplementedError

    def exit_by_button(self):
        self.push("выход")
        self.check_clean_exit("the push of vyhod")
        log("the exit button ended the program with code 0, nothing printed")

    def run(self, argv, check=True):
        try:
            r = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=STEP_TIMEOUT)
        except FileNotFoundError:
            raise missing_tool(argv) from None
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed with code {r.returncode}: {r.stderr.strip()}")
        return r

    def wait_exit(self, timeout, after):
        """The program's exit code once it ends, within timeout seconds of what happened after."""
        started = time.monotonic()
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout} s after {after}") from None
        log(f"program ended with code {code} after {time.monotonic() - started:.2f} s")
        return code

    @staticmethod
    def _end(proc):
        try:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    pass
            os.killpg(proc.pid, signal.SIGKILL)  # and whatever it started in its group, such as a bus's services
        except (ProcessLookupError, PermissionError):
            pass
        if proc.poll() is None:
            proc.wait()

    def close(self):
        for _name, proc in reversed(self.children):  # the program first, the display server last
            self._end(proc)
        if self.out is not None:
            self.out.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class XSession(Session):
    """An X server of its own, with no window manager unless a case starts one."""

    def __init__(self, program, prefix):
        super().__init__(program, prefix)
        self.window_id = None  # the program's window Form1, once viewable
        self.window = None  # its place and size on the screen: (left, top, width, height)

    def start_x(self, screen="1280x1024x24"):
        # -noreset: by default the server resets when its last client leaves (a probe, the
        # accessibility bus launcher setting its root window property), and a program that
        # connects during the reset is refused. A reset would also undo keys bound for typing.
        r, w = os.pipe()
        self.spawn("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp",
                            "-noreset"],
                   pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.logfile("xvfb.log"))
        os.close(w)
        self.env["DISPLAY"] = ":" + read_line(r, "Xvfb")
        log(f"Xvfb on {self.env['DISPLAY']}")

    def start_window_manager(self, argv):
        """Starts openbox (argv: "openbox" and its options) and waits until it manages windows. Its
        configuration is the system's, whatever the user running the test has set up.

        Openbox sets _NET_SUPPORTING_WM_CHECK as soon as it owns the screen, well before it handles
        a window: a MapRequest that comes in while it still loads its theme and menus can be left
        in its own event queue, unseen by its main loop, and that window then never maps (seen
        under load: Form1 unmapped, _NET_CLIENT_LIST empty, openbox idle). It runs its --startup
        command only once it has taken every existing window and is about to enter that loop."""
        ready = self.path("wm-ready")
        argv = [*argv, "--startup", shlex.join(["touch", ready])]
        env = dict(self.env, XDG_CONFIG_HOME=self.path("config"), XDG_CACHE_HOME=self.path("cache"))
        wm = self.spawn(argv[0], argv, env=env, stdout=subprocess.DEVNULL, stderr=self.logfile("wm.log"))

        def managing():
            if wm.poll() is not None:
                with open(self.path("wm.log"), errors="replace") as f:
                    raise Failure(f"{argv[0]} ended with code {wm.returncode}: {f.read()}")
            return os.path.exists(ready)

        wait_until(f"{argv[0]} manages the screen", managing)
        log(f"{argv[0]} manages the screen")

    def spawn_program(self, **kw):
        """Starts the program and waits until its window Form1 is viewable; returns xwininfo's text."""
        self.proc = self.spawn("program", [self.program], **kw)
        info = wait_until("the window Form1 shows", self._viewable_form, START_TIMEOUT)
        self.window_id = int(info.split("Window id: ")[1].split()[0], 16)

        def field(name):
            return int(re.search(rf"^\s*{name}:\s*(-?\d+)", info, re.M).group(1))

        self.window = (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))
        log(f"window 0x{self.window_id:x} shows")
        if self.bus:
            wait_until("Form1 shows on the accessibility bus", self.on_bus().form)
        return info

    def restart_program(self):
        """Starts the program again, once the last start has ended."""
        self.children = [c for c in self.children if c[1] is not self.proc]
        self.start_program()

    def client_origin(self):
        return self.window[:2]

    def _viewable_form(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program ended with code {self.proc.returncode} before its window showed"
                          f"{self.ended_note()}")
        r = self.run(["xwininfo", "-name", "Form1"], check=False)
        return r.stdout if r.returncode == 0 and "Map State: IsViewable" in r.stdout else None

    def xdotool(self, *args):
        self.run(["xdotool", *map(str, args)])

    def click(self, rect):
        """A left click in the middle of rect, (left, top, width, height) on the screen."""
        left, top, width, height = rect
        # No --sync: a move to where the pointer already is waits for motion until xdotool gives up.
        self.xdotool("mousemove", left + width // 2, top + height // 2, "click", "1")

    def push(self, name):
        """Clicks the button of that accessible name."""
        self.click(self.find("push button", name))

    def enter(self, name, text):
        """Replaces the text of the field of that accessible name (the highest of several) with
        text, typed key by key into it."""
        self.click(self.find("text", name))
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "12", "--", text)  # "--": a text may begin with "-"

    def bind_letters(self, texts):
        """Puts the Cyrillic letters of texts on spare keys before the program starts.

        For a letter the keymap lacks, xdotool rebinds a scratch key around each keystroke, and Qt
        often fetches the new keymap only after the binding is gone again: the letter is lost or
        comes out as another (half the texts at --delay 12, still 1 in 30 at --delay 50). With the
        letters on keys of their own the keymap never changes while the program runs. Needs
        Xvfb -noreset: otherwise the server resets its keymap when this connection closes.
        """
        letters = sorted({c.lower() for text in texts for c in text if not c.isascii()})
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

    def close_request(self, window_id):
        """Sends window_id exactly what a window manager's close button sends."""
        from Xlib import X, display, protocol

        d = display.Display(self.env["DISPLAY"])
        try:
            win = d.create_resource_object("window", window_id)
            wm_protocols = d.intern_atom("WM_PROTOCOLS")
            wm_delete = d.intern_atom("WM_DELETE_WINDOW")
            if wm_delete not in (win.get_wm_protocols() or []):
                raise Failure(f"window 0x{window_id:x} does not take WM_DELETE_WINDOW in WM_PROTOCOLS")
            event = protocol.event.ClientMessage(window=win, client_type=wm_protocols,
                                                 data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
            win.send_event(event, event_mask=X.NoEventMask)
            d.sync()
        finally:
            d.close()



def cyrillic_keysym(letter):
    # X's Cyrillic keysyms are 0x600 plus the letter's code in KOI8-R, as a "ru" layout has them.
    try:
        return 0x600 + letter.encode("koi8_r")[0]
    except UnicodeEncodeError:
        raise Failure(f"no Cyrillic keysym for {letter!r}") from None


class WaylandSession(Session):
    """A Wayland compositor of its own (weston, headless, drawing in memory) and no X server; the
    program runs as a native Wayland client, seen and driven through the accessibility bus."""

    SOCKET = "wayland-dq"

    def __init__(self, program, prefix):
        super().__init__(program, prefix)
        self.env.pop("DISPLAY", None)  # no way back to an X server
        self.env["QT_QPA_PLATFORM"] = "wayland"
        # In a sanitizer build: Qt's Wayland client has Mesa's EGL load a Gallium driver, which
        # allocates for good in its set-up and is unloaded before the leak check. The default
        # unwinder stops at the unloaded driver's first frame, so only the slow full unwinder
        # reaches the frames scripts/lsan.supp names (libEGL_mesa.so). Only here: it makes every
        # allocation several times dearer.
        self.env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0:malloc_context_size=40"

    def start_weston(self):
        argv = ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={self.SOCKET}",
                "--idle-time=0", "--no-config"]
        weston = self.spawn("weston", argv, stdout=subprocess.DEVNULL, stderr=self.logfile("weston.log"))
        path = os.path.join(self.env["XDG_RUNTIME_DIR"], self.SOCKET)

        def listening():
            if weston.poll() is not None:
                with open(self.path("weston.log"), errors="replace") as f:
                    raise Failure(f"weston ended with code {weston.returncode}: {f.read()[-2000:]}")
            with socket.socket(socket.AF_UNIX) as probe:
                try:
                    probe.connect(path)
                    return True
                except OSError:
                    return False

        wait_until("weston listens", listening)
        self.env["WAYLAND_DISPLAY"] = self.SOCKET
        log(f"weston listens on {self.SOCKET}")

    def spawn_program(self, **kw):
        """Starts the program and waits until its window Form1 shows on the accessibility bus;
        returns it."""
        r = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", "qt6-wayland"], capture_output=True,
                           text=True)
        if r.stdout != "installed":
            raise Failure("qt6-wayland is not installed, so the program cannot be a Wayland client: install the "
                          "Debian package qt6-wayland (scripts/setup.sh test does)")
        self.proc = self.spawn("program", [self.program], **kw)
        reader = self.on_bus()

        def shown():
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with code {self.proc.returncode} before its window showed"
                              f"{self.ended_note()}")
            return reader.form()

        form = wait_until("the window Form1 shows on the accessibility bus", shown, START_TIMEOUT)
        log("window Form1 shows on the accessibility bus")
        return form

    def client_origin(self):
        return self.on_bus().place(self.on_bus().form())[:2]

    def push(self, name):
        """Presses the button of that accessible name through its Press action."""
        r = self.on_bus()
        r.press(r.control("push button", name))

    def enter(self, name, text):
        """Replaces the text of the field of that accessible name (the highest of several)."""
        r = self.on_bus()
        r.set_text(r.control("text", name), text)


class FormOnBus:
    """The program's window Form1 as the accessibility bus shows it, read the way a screen reader
    reads it. Needs the session's bus and display; pyatspi connects to them on import."""

    def __init__(self, env):
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            if name in env:
                os.environ[name] = env[name]
            else:
                os.environ.pop(name, None)
        try:
            import pyatspi
        except ImportError:
            raise Failure("pyatspi is missing: install the Debian packages python3-pyatspi and gir1.2-atspi-2.0 "
                          "(scripts/setup.sh test does), and run this with /usr/bin/python3") from None

        self.at = pyatspi

    def form(self):
        """Form1 with its controls, read afresh; None while the bus does not show it yet."""
        return self.window("Form1")

    def window(self, title):
        """The program's top-level window of that title with its children, read afresh; None
        while the bus does not show it."""
        for app in self.at.Registry.getDesktop(0):
            if app is not None and app.name == "diskqueue":
                app.clearCache()
                for window in app:
                    if window is not None and window.name == title and window.childCount > 0:
                        return window
        return None

    # What a screen reader acts on is the role itself; the library's name for a role is only a
    # label and differs between releases (libatspi 2.46 says "push button", 2.56 "button").
    ROLE_WORDS = {"ROLE_FRAME": "frame", "ROLE_PUSH_BUTTON": "push button", "ROLE_TEXT": "text",
                  "ROLE_TABLE": "table", "ROLE_LABEL": "label", "ROLE_DIALOG": "dialog", "ROLE_ALERT": "alert"}

    def role(self, obj):
        """The word for obj's role, the same on every release; an unexpected role by its number."""
        role = obj.getRole()
        for attr, word in self.ROLE_WORDS.items():
            if role == getattr(self.at, attr):
                return word
        return f"role {int(role)}"

    def controls(self, window=None):
        """Role and accessible name of every child of window (Form1 unless given), with the
        object, in the window's order; none while the bus does not show it."""
        window = window or self.form()
        return [] if window is None else [(self.role(c), c.name, c) for c in window]

    def control(self, role, name):
        """The control of that role and accessible name; of several, the highest on the form."""
        found = [c for r, n, c in self.controls() if (r, n) == (role, name)]
        if not found:
            raise Failure(f"no {role} {name!r} on the form")
        return min(found, key=lambda c: self.place(c)[1])

    def index(self, role, name):
        """The place in the form's order of the control of that role and accessible name, which
        stays when its name changes (a label showing a result); of several, the first."""
        for i, (r, n, _) in enumerate(self.controls()):
            if (r, n) == (role, name):
                return i
        raise Failure(f"no {role} {name!r} on the form")

    def names_at(self, indexes):
        """The accessible names of the form's controls at indexes (see index()), read afresh."""
        controls = self.controls()
        return [controls[i][1] for i in indexes] if controls else None

    def place(self, obj):
        """Where obj lies on the screen, as the program reports it: (left, top, width, height)."""
        e = obj.queryComponent().getExtents(self.at.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def text(self, obj):
        return obj.queryText().getText(0, -1)

    def table(self):
        return next(c for role, _, c in self.controls() if role == "table")

    def grid(self):
        """The grid's cell texts, row by row."""
        table = self.table().queryTable()
        return [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]

    def cells(self):
        """The grid's cells row by row, each {"text", "rect" on the screen, "selected"}."""
        table = self.table().queryTable()
        return [[{"text": cell.name, "rect": self.place(cell), "selected": cell.getState().contains(self.at.STATE_SELECTED)}
                 for cell in (table.getAccessibleAt(r, c) for c in range(table.nColumns))] for r in range(table.nRows)]

    def focused(self):
        """The names of the form's controls that have the keyboard focus."""
        return [name for _, name, c in self.controls() if c.getState().contains(self.at.STATE_FOCUSED)]

    def blank(self, width, height):
        """A width x height part of the form's client area, on the screen, that no control
        overlaps: where only the form's background is drawn."""
        fx, fy, fw, fh = self.place(self.form())
        taken = [self.place(c) for _, _, c in self.controls()]
        for y in range(fy + 4, fy + fh - height - 4, 4):
            for x in range(fx + 4, fx + fw - width - 4, 4):
                if not any(x < cx + cw and cx < x + width and y < cy + ch and cy < y + height
                           for cx, cy, cw, ch in taken):
                    return (x, y, width, height)
        raise Failure(f"no blank {width}x{height} part of the form")

    def press(self, button):
        """Presses button through its Action interface, as a screen reader's user does."""
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            raise Failure(f"the button {button.name!r} offers the actions {names}, no Press")
        if not action.doAction(names.index("Press")):
            raise Failure(f"the button {button.name!r} refused its Press action")

    def set_text(self, edit, text):
        """Replaces the whole text of edit through its EditableText interface."""
        if not edit.queryEditableText().setTextContents(text):
            raise Failure(f"the edit {edit.name!r} refused the text {text!r}")


FIRMS = ("Сигейт", "Хитачи")  # what case_typing types, for XSession.bind_letters


def case_typing(s):
    """Two records entered and added, the grid read back in order, then a search for the second:
    the same case with an X server's keys and clicks and with a Wayland client's accessibility
    actions. Needs the accessibility bus."""
    r = s.on_bus()
    firm, price = r.control("text", "фирма"), r.control("text", "цена")
    result = [r.index("label", name) for name in ("результат", " поиска", "по цене")]
    blank = ["", "", "", ""]
    rows = []
    for name, cost in ((FIRMS[0], "4500"), (FIRMS[1], "700")):
        s.enter("фирма", name)
        s.enter("цена", cost)
        expect(f"the edits read {name!r} and {cost!r}", lambda: (r.text(firm), r.text(price)),
               lambda got, want=(name, cost): got == want)
        s.push("добавить")
        rows.append([name, "barracuda", "80", cost])
        expect(f"the grid lists {[row[0] for row in rows]} in order, a blank row below", r.grid,
               lambda g, want=rows + [blank]: g == want)
    s.push("поиск")  # looks up the price in the search field, 700 as the layout sets it
    expect("the search shows the second record", lambda: r.names_at(result),
           lambda names: names == [FIRMS[1], "barracuda", "80"])
    s.exit_by_button()


def _display_main(argv):
    """xsession.py xvfb [WIDTHxHEIGHTxDEPTH] -- COMMAND [ARG...]"""
    if len(argv) < 3 or argv[0] != "xvfb" or "--" not in argv or argv.index("--") > 2 or argv[-1] == "--":
        print("usage: xsession.py xvfb [WIDTHxHEIGHTxDEPTH] -- COMMAND [ARG...]", file=sys.stderr)
        return 2
    cut = argv.index("--")
    screen = argv[1] if cut == 2 else "1280x1024x24"
    stop_on_signals()
    session = XSession(argv[cut + 1], "dq-display-")
    try:
        session.start_x(screen)
        env = dict(os.environ, DISPLAY=session.env["DISPLAY"])
        return subprocess.run(argv[cut + 1:], env=env).returncode
    except Failure as f:
        print(f"xsession.py: {f}", file=sys.stderr)
        return 1
    except Stop:
        return 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(_display_main(sys.argv[1:]))
