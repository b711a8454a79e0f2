"""The program in a private desktop session: what a driver's case drives."""

import os
import subprocess
import time

from xsession.bus import FormOnBus
from xsession.displays import X, Weston
from xsession.layout import Designed
from xsession.processes import EXIT_TIMEOUT, Failure, Processes, log, missing_tool, read_line

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# What the desktop the tests were started from may have set; none of it reaches the session.
OUTSIDE_ENV = ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_SCALE_FACTOR", "QT_ACCESSIBILITY", "XDG_CURRENT_DESKTOP")


class Session:
    """The program, started in its own processes (procs) with a private XDG_RUNTIME_DIR, on the
    display server a case starts (display: an X or a Weston), with the buses it starts; its
    terminal output gathered in one file."""

    def __init__(self, program, prefix):
        self.designed = Designed()
        env = {k: v for k, v in os.environ.items() if k not in OUTSIDE_ENV}
        self.procs = Processes(prefix, env)
        self.program = program
        self.proc = None  # the program, once started
        self.out = None  # where its terminal output goes
        self.display = None
        self.bus = False  # whether the program talks to an accessibility bus
        self.reader = None  # a FormOnBus, once the program has started on that bus
        runtime = self.procs.path("runtime")
        os.mkdir(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        # Without a bus of its own the program would have one auto-launched, which outlives it.
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        # In a sanitizer build: libxkbcommon-x11 strndup()s atom names that have no NUL after them,
        # which is right, but with strict_string_checks ASan's strndup check reads on to a NUL and
        # stops the program before its window shows. Only that one check is turned off.
        asan = env.get("ASAN_OPTIONS")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_strndup=0"

    @property
    def env(self):
        """The environment of every process the session starts, the program's too."""
        return self.procs.env

    def start_x(self, screen="1280x1024x24"):
        self.display = X(self.procs, screen)

    def start_weston(self):
        self.display = Weston(self.procs)

    def start_session_bus(self):
        r, w = os.pipe()
        self.procs.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={w}"],
                         pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.procs.logfile("dbus.log"))
        os.close(w)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(r, "dbus-daemon")
        log("session bus up")

    def start_accessibility_bus(self):
        """Has the session bus start the accessibility bus, and the program talk to it."""
        if not os.path.exists(LAUNCHER):  # the session bus would only say it knows no such service
            raise missing_tool([LAUNCHER])
        self.procs.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.a11y.Bus.GetAddress"])
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.bus = True
        log("accessibility bus up")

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
        x, y = self.display.client_origin(self)
        return (x + left, y + top, width, height)

    def push(self, name):
        """Pushes the button of that accessible name, as the session's user does."""
        self.display.push(self, name)

    def enter(self, name, text):
        """Puts text into the field of that accessible name (the highest of several), as the
        session's user does."""
        self.display.enter(self, name, text)

    def _fresh_output(self):
        """Where the next start of the program writes, as a desktop gathers its terminal output: one file."""
        if self.out is not None:
            self.out.close()
        self.out = self.procs.logfile("program.out")
        return {"stdout": self.out, "stderr": subprocess.STDOUT}

    def launch_program(self, env):
        """Starts the program in env, and does not wait for a window."""
        self.proc = self.procs.spawn([self.program], env=env, **self._fresh_output())

    def start_program(self):
        """Starts the program and waits until its window shows; returns what the display's
        wait_window() returns."""
        self.proc = self.procs.spawn([self.program], **self._fresh_output())
        return self.display.wait_window(self)

    def restart_program(self):
        """Starts the program again, once the last start has ended."""
        self.procs.forget(self.proc)
        self.start_program()

    def printed(self):
        """What the program printed on its terminal so far."""
        self.out.flush()
        with open(self.procs.path("program.out"), errors="replace") as f:
            return f.read()

    def printed_note(self):
        text = self.printed()
        return f"; it printed:\n{text}" if text else ""

    def check_quiet(self, allow=None):
        """The program printed nothing, but for lines that the regular expression allow matches whole."""
        lines = self.printed().splitlines()
        other = [line for line in lines if not (allow and allow.fullmatch(line))]
        if other:
            raise Failure("the program printed on its terminal:\n" + "\n".join(other))
        if lines:
            log(f"the program printed {len(lines)} lines let pass")

    def wait_exit(self, timeout, after):
        """The program's exit code once it ends, within timeout seconds of what happened after."""
        started = time.monotonic()
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout} s after {after}") from None
        log(f"program ended with code {code} after {time.monotonic() - started:.2f} s")
        return code

    def check_clean_exit(self, after, allow=None):
        """The program ends within EXIT_TIMEOUT of after, with code 0, having printed nothing (see
        check_quiet)."""
        code = self.wait_exit(EXIT_TIMEOUT, after)
        if code != 0:
            raise Failure(f"the program ended with code {code} after {after}, expected 0{self.printed_note()}")
        self.check_quiet(allow)

    def exit_by_button(self, allow=None):
        self.push("выход")
        self.check_clean_exit("the push of vyhod", allow)
        log("the exit button ended the program with code 0, nothing else printed")

    def show_output(self):
        """Prints what the program printed, once a case has failed."""
        if self.out is not None:
            text = self.printed()
            if text:
                print(f"--- the program printed:\n{text}", flush=True)

    def close(self):
        self.procs.close()
        if self.out is not None:
            self.out.close()
