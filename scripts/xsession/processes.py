"""The processes a test starts, and how it waits for them.

Every process is the leader of a process group of its own and dies with the test
(PR_SET_PDEATHSIG); Processes.close() ends them all, the last started first, however the test ends.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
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


class Failure(Exception):
    pass


class Stop(BaseException):
    """A signal asked us to stop; cleanup still runs."""


def _stop(signum, _frame):
    raise Stop(signal.Signals(signum).name)


def stop_on_signals():
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, _stop)


def log(message):
    print(f"[{time.monotonic() - T0:6.2f}s] {message}", flush=True)


def missing_tool(argv):
    package = PACKAGE_OF.get(argv[0])
    where = f"the Debian package {package}" if package else "its Debian package"
    return Failure(f"{argv[0]} is not installed: install {where} (scripts/setup.sh test does)")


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


_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: a killed test (a CTest timeout) takes its children along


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


class Processes:
    """A scratch folder, the environment the processes get (env, changed as servers start), and
    the processes started in it, ended together by close()."""

    def __init__(self, prefix, env):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.env = env
        self.children = []  # Popen objects, in start order

    def path(self, name):
        return os.path.join(self.dir, name)

    def logfile(self, name):
        return open(self.path(name), "w")

    def spawn(self, argv, pass_fds=(), env=None, **kw):
        try:
            proc = subprocess.Popen(argv, env=env or self.env, pass_fds=pass_fds, stdin=subprocess.DEVNULL,
                                    start_new_session=True, preexec_fn=_die_with_parent, **kw)
        except FileNotFoundError:
            raise missing_tool(argv) from None
        self.children.append(proc)
        return proc

    def forget(self, proc):
        """Leaves proc, which has ended, out of close()."""
        self.children.remove(proc)

    def run(self, argv, check=True):
        try:
            r = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=STEP_TIMEOUT)
        except FileNotFoundError:
            raise missing_tool(argv) from None
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed with code {r.returncode}: {r.stderr.strip()}")
        return r

    def close(self):
        for proc in reversed(self.children):  # the program first, the display server last
            _end(proc)
        shutil.rmtree(self.dir, ignore_errors=True)
