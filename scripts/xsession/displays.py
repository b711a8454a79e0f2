"""The display servers a session runs the program on, with what its user does there: an X server
of its own (Xvfb), under a window manager if a case starts one, driven by xdotool; or a Wayland
compositor (weston), driven over the accessibility bus. Each sees the program's window show, and
pushes a button or fills a field the way that session's user does."""

import os
import re
import shlex
import socket
import subprocess

from xsession.processes import START_TIMEOUT, Failure, log, read_line, wait_until


def window_gone():
    """The X errors that say a window was destroyed after it was named (listed by query_tree, or
    found a moment earlier): every query about a window the program or a window manager may
    destroy catches these and takes the window as gone."""
    from Xlib import error

    return (error.BadWindow, error.BadDrawable)


def cyrillic_keysym(letter):
    # X's Cyrillic keysyms are 0x600 plus the letter's code in KOI8-R, as a "ru" layout has them.
    try:
        return 0x600 + letter.encode("koi8_r")[0]
    except UnicodeEncodeError:
        raise Failure(f"no Cyrillic keysym for {letter!r}") from None


def ended_before_window(s):
    if s.proc.poll() is not None:
        raise Failure(f"the program ended with code {s.proc.returncode} before its window showed{s.printed_note()}")


class X:
    """An X server of the session's own, with no window manager unless a case starts one."""

    def __init__(self, procs, screen="1280x1024x24"):
        self.procs = procs
        self.window_id = None  # the program's window Form1, once viewable
        self.window = None  # its place and size on the screen: (left, top, width, height)
        # -noreset: by default the server resets when its last client leaves (a probe, the
        # accessibility bus launcher setting its root window property), and a program that
        # connects during the reset is refused. A reset would also undo keys bound for typing.
        r, w = os.pipe()
        procs.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                    pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=procs.logfile("xvfb.log"))
        os.close(w)
        procs.env["DISPLAY"] = ":" + read_line(r, "Xvfb")
        log(f"Xvfb on {procs.env['DISPLAY']}")

    def start_window_manager(self, argv):
        """Starts openbox (argv: "openbox" and its options) and waits until it manages windows. Its
        configuration is the system's, whatever the user running the test has set up.

        Openbox sets _NET_SUPPORTING_WM_CHECK as soon as it owns the screen, well before it handles
        a window: a MapRequest that comes in while it still loads its theme and menus can be left
        in its own event queue, unseen by its main loop, and that window then never maps (seen
        under load: Form1 unmapped, _NET_CLIENT_LIST empty, openbox idle). It runs its --startup
        command only once it has taken every existing window and is about to enter that loop."""
        ready = self.procs.path("wm-ready")
        argv = [*argv, "--startup", shlex.join(["touch", ready])]
        env = dict(self.procs.env, XDG_CONFIG_HOME=self.procs.path("config"), XDG_CACHE_HOME=self.procs.path("cache"))
        wm = self.procs.spawn(argv, env=env, stdout=subprocess.DEVNULL, stderr=self.procs.logfile("wm.log"))

        def managing():
            if wm.poll() is not None:
                with open(self.procs.path("wm.log"), errors="replace") as f:
                    raise Failure(f"{argv[0]} ended with code {wm.returncode}: {f.read()}")
            return os.path.exists(ready)

        wait_until(f"{argv[0]} manages the screen", managing)
        log(f"{argv[0]} manages the screen")

    def wait_window(self, s):
        """Waits until the window Form1 of the program s started is viewable, and on the
        accessibility bus if s has one; returns xwininfo's text."""
        def viewable():
            ended_before_window(s)
            r = self.procs.run(["xwininfo", "-name", "Form1"], check=False)
            return r.stdout if r.returncode == 0 and "Map State: IsViewable" in r.stdout else None

        info = wait_until("the window Form1 shows", viewable, START_TIMEOUT)
        self.window_id = int(info.split("Window id: ")[1].split()[0], 16)

        def field(name):
            return int(re.search(rf"^\s*{name}:\s*(-?\d+)", info, re.M).group(1))

        self.window = (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))
        log(f"window 0x{self.window_id:x} shows")
        if s.bus:
            wait_until("Form1 shows on the accessibility bus", s.on_bus().form)
        return info

    def client_origin(self, _s):
        return self.window[:2]

    def xdotool(self, *args):
        self.procs.run(["xdotool", *map(str, args)])

    def click(self, rect):
        """A left click in the middle of rect, (left, top, width, height) on the screen."""
        left, top, width, height = rect
        # No --sync: a move to where the pointer already is waits for motion until xdotool gives up.
        self.xdotool("mousemove", left + width // 2, top + height // 2, "click", "1")

    def push(self, s, name):
        """Clicks the button of that accessible name."""
        self.click(s.find("push button", name))

    def enter(self, s, name, text):
        """Replaces the text of the field of that accessible name (the highest of several) with
        text, typed key by key into it."""
        self.click(s.find("text", name))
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

        d = display.Display(self.procs.env["DISPLAY"])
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

        d = display.Display(self.procs.env["DISPLAY"])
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


class Weston:
    """A Wayland compositor of the session's own (weston, headless, drawing in memory) and no X
    server; the program runs as a native Wayland client, seen and driven through the accessibility
    bus."""

    SOCKET = "wayland-dq"

    def __init__(self, procs):
        r = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", "qt6-wayland"], capture_output=True,
                           text=True)
        if r.stdout != "installed":
            raise Failure("qt6-wayland is not installed, so the program cannot be a Wayland client: install the "
                          "Debian package qt6-wayland (scripts/setup.sh test does)")
        env = procs.env
        env.pop("DISPLAY", None)  # no way back to an X server
        env["QT_QPA_PLATFORM"] = "wayland"
        # In a sanitizer build: Qt's Wayland client has Mesa's EGL load a Gallium driver, which
        # allocates for good in its set-up and is unloaded before the leak check. The default
        # unwinder stops at the unloaded driver's first frame, so only the slow full unwinder
        # reaches the frames scripts/lsan.supp names (libEGL_mesa.so). Only here: it makes every
        # allocation several times dearer.
        env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0:malloc_context_size=40"
        argv = ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={self.SOCKET}",
                "--idle-time=0", "--no-config"]
        weston = procs.spawn(argv, stdout=subprocess.DEVNULL, stderr=procs.logfile("weston.log"))
        path = os.path.join(env["XDG_RUNTIME_DIR"], self.SOCKET)

        def listening():
            if weston.poll() is not None:
                with open(procs.path("weston.log"), errors="replace") as f:
                    raise Failure(f"weston ended with code {weston.returncode}: {f.read()[-2000:]}")
            with socket.socket(socket.AF_UNIX) as probe:
                try:
                    probe.connect(path)
                    return True
                except OSError:
                    return False

        wait_until("weston listens", listening)
        env["WAYLAND_DISPLAY"] = self.SOCKET
        log(f"weston listens on {self.SOCKET}")

    def wait_window(self, s):
        """Waits until the window Form1 of the program s started shows on the accessibility bus;
        returns it."""
        reader = s.on_bus()

        def shown():
            ended_before_window(s)
            return reader.form()

        form = wait_until("the window Form1 shows on the accessibility bus", shown, START_TIMEOUT)
        log("window Form1 shows on the accessibility bus")
        return form

    def client_origin(self, s):
        return s.on_bus().place(s.on_bus().form())[:2]

    def push(self, s, name):
        """Presses the button of that accessible name through its Press action."""
        r = s.on_bus()
        r.press(r.control("push button", name))

    def enter(self, s, name, text):
        """Replaces the text of the field of that accessible name (the highest of several)."""
        r = s.on_bus()
        r.set_text(r.control("text", name), text)
