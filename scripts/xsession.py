"""A private desktop session for the end-to-end tests: a display server (Xvfb, or weston for
Wayland), the buses, the program, and their clean-up.

Imported by app/e2e_test.py and desktop/desktop_e2e.py. Every process it starts is the leader of a
process group of its own and dies with the test (PR_SET_PDEATHSIG); close() ends them all, the
last started first, however the test ends.
"""

import ctypes
import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time

START_TIMEOUT = 30  # a sanitizer build starts slowly
STEP_TIMEOUT = 10
EXIT_TIMEOUT = 20  # a sanitizer build checks for leaks on its way out

BUTTON5 = (8, 232, 75, 25)  # vyhod, in the window's client coordinates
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

    def path(self, name):
        return os.path.join(self.dir, name)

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

    def start_x(self):
        # -noreset: by default the server resets when its last client leaves (a probe, the
        # accessibility bus launcher setting its root window property), and a program that
        # connects during the reset is refused. A reset would also undo keys bound for typing.
        r, w = os.pipe()
        self.spawn("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                            "-noreset"],
                   pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.logfile("xvfb.log"))
        os.close(w)
        self.env["DISPLAY"] = ":" + read_line(r, "Xvfb")
        log(f"Xvfb on {self.env['DISPLAY']}")

    def start_window_manager(self, argv):
        """Starts a window manager and waits until it manages the screen. Its configuration is the
        system's, whatever the user running the test has set up."""
        env = dict(self.env, XDG_CONFIG_HOME=self.path("config"), XDG_CACHE_HOME=self.path("cache"))
        wm = self.spawn(argv[0], argv, env=env, stdout=subprocess.DEVNULL, stderr=self.logfile("wm.log"))
        from Xlib import display

        d = display.Display(self.env["DISPLAY"])
        try:
            check = d.intern_atom("_NET_SUPPORTING_WM_CHECK")

            def managing():
                if wm.poll() is not None:
                    with open(self.path("wm.log"), errors="replace") as f:
                        raise Failure(f"{argv[0]} ended with code {wm.returncode}: {f.read()}")
                return d.screen().root.get_full_property(check, 0) is not None

            wait_until(f"{argv[0]} manages the screen", managing)
        finally:
            d.close()
        log(f"{argv[0]} manages the screen")

    def spawn_program(self, **kw):
        """Starts the program and waits until its window Form1 is viewable; returns xwininfo's text."""
        self.proc = self.spawn("program", [self.program], **kw)
        info = wait_until("the window Form1 shows", self._viewable_form, START_TIMEOUT)
        self.window_id = int(info.split("Window id: ")[1].split()[0], 16)
        log(f"window 0x{self.window_id:x} shows")
        return info

    def _viewable_form(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program ended with code {self.proc.returncode} before its window showed"
                          f"{self.ended_note()}")
        r = self.run(["xwininfo", "-name", "Form1"], check=False)
        return r.stdout if r.returncode == 0 and "Map State: IsViewable" in r.stdout else None

    def xdotool(self, *args):
        self.run(["xdotool", *map(str, args)])

    def click(self, rect):
        """A left click in the middle of rect, (left, top, width, height) in the window's client area."""
        left, top, width, height = rect
        # No --sync: a move to where the pointer already is waits for motion until xdotool gives up.
        self.xdotool("mousemove", "--window", self.window_id, left + width // 2, top + height // 2, "click", "1")

    def type_into(self, rect, text):
        """Replaces the text of the edit at rect with text, typed key by key."""
        self.click(rect)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "12", text)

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

    def exit_by_button(self):
        self.click(BUTTON5)
        self.check_clean_exit("the exit click")
        log("the exit button ended the program with code 0, nothing printed")


class WaylandSession(Session):
    """A Wayland compositor of its own (weston, headless, drawing in memory) and no X server; the
    program runs as a native Wayland client, seen and driven through the accessibility bus."""

    SOCKET = "wayland-dq"
    reader_class = None  # FormOnBus or a subclass: what spawn_program() reads the form with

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
        self.reader = None  # a FormOnBus, once the program is started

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
        if self.reader is None:
            self.reader = (self.reader_class or FormOnBus)(self.env)

        def shown():
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with code {self.proc.returncode} before its window showed"
                              f"{self.ended_note()}")
            return self.reader.form()

        form = wait_until("the window Form1 shows on the accessibility bus", shown, START_TIMEOUT)
        log("window Form1 shows on the accessibility bus")
        return form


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
        for app in self.at.Registry.getDesktop(0):
            if app is not None and app.name == "diskqueue":
                app.clearCache()
                for window in app:
                    if window is not None and window.name == "Form1" and window.childCount > 0:
                        return window
        return None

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
