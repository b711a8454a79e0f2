#!/usr/bin/python3
"""The program as a desktop user starts it, in a real X server or a Wayland compositor.

Usage: desktop_e2e.py PROGRAM DESKTOP_ENTRY CASE, CASE one of:
  plain       a start as from a desktop session (X server, XDG_RUNTIME_DIR, session bus): prints
              nothing, shows the installed icon, its window class is the one the desktop entry
              names, and the exit button ends it with code 0
  accessible  the same with the accessibility bus and a screen reader switched on: the window read
              through AT-SPI as a screen reader reads it, commands run from the keyboard alone,
              still nothing printed, exit code 0
  openbox     under the openbox window manager: frame and client take the layout's outer place and
              size, every control lies inside the client area, and the frame's close button ends
              the program with code 0
  wayland     as a native Wayland client of weston (headless), no X server: every control inside the
              client area, records typed and buttons pressed through the accessibility bus, the grid
              and the search read back, and vyhod ends it with code 0, nothing printed
  wayland_llvmpipe, wayland_softpipe, wayland_no_egl
              the same with Mesa's llvmpipe or softpipe driver asked for, or with no EGL to be found
  no_display  started with no display, or one that does not answer (a dead X server, a Wayland
              socket nobody listens on): it says which display it tried and ends at once, code 0

Every process it starts is its own child and is ended on the way out, however the run ends.
Run it with Debian's /usr/bin/python3 (pyatspi and Xlib come from Debian packages) and scripts/ on
PYTHONPATH (see app/e2e_test.py).
"""

import configparser
import functools
import os
import re
import subprocess
import sys

from xsession.displays import window_gone
from xsession.driver import main
from xsession.processes import STEP_TIMEOUT, Failure, expect, log, wait_until
from xsession.scenarios import case_typing


def start_screen_reader_buses(s):
    s.procs.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                  stdout=subprocess.DEVNULL, stderr=s.procs.logfile("at-spi.log"))
    wait_until("the accessibility bus is up", lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], env=s.env, capture_output=True).returncode == 0)
    s.bus = True
    # What a screen reader does when it starts: every toolkit then talks to the bus.
    s.procs.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                 "string:ScreenReaderEnabled", "variant:boolean:true"])
    log("accessibility bus up, screen reader on")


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
        win = d.create_resource_object("window", s.display.window_id)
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


def check_inside(r, area):
    """Every control lies inside area, nothing of the form cut off by its edges."""
    controls = r.controls()
    for role, name, obj in controls:
        if not inside(r.place(obj), area):
            raise Failure(f"the {role} {name!r} at {r.place(obj)} lies outside the client area {area}")
    for role, name in (("table", "очередь"), ("push button", "выход")):
        log(f"the {role} {name!r} lies at {r.place(r.control(role, name))}, inside the client area")
    log(f"all {len(controls)} controls lie inside the client area")


def case_plain(s, entry):
    s.start_x()
    s.start_session_bus()
    s.start_program()
    check_window_matches_entry(s, entry)
    s.exit_by_button()


def case_accessible(s, _entry):
    s.start_x()
    s.start_session_bus()
    start_screen_reader_buses(s)
    s.start_program()
    reader = s.on_bus()
    form = reader.form()
    if reader.role(form) != s.designed.window["role"]:
        raise Failure(f"the window reads as a {reader.role(form)}, expected a {s.designed.window['role']}")

    want = {}
    for c in s.designed.controls:
        want.setdefault(c["role"], []).append(c["accessible"])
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

    table = reader.table().queryTable()
    headings = [table.getColumnDescription(c) for c in range(table.nColumns)]
    if headings != ["firma", "marka", "objom", "zena"]:
        raise Failure(f"the grid's headings read {headings}")
    log(f"the grid's headings read {headings}")

    focused = reader.focused
    # The keyboard alone: the window starts on the grid; Tab to a button, Space presses it.
    expect("the grid has the focus at start", focused, lambda f: f == ["очередь"])
    s.display.xdotool("key", "Tab")
    expect("Tab moves the focus to dobavit", focused, lambda f: f == ["добавить"])
    s.display.xdotool("key", "space", "space")
    row = ["seagate", "barracuda", "80", "4000"]
    expect("Space twice added the typed record twice", reader.grid, lambda g: g == [row, row, ["", "", "", ""]])
    for _ in range(5):
        s.display.xdotool("key", "Tab")
    expect("five more Tabs reach udalit", focused, lambda f: f == ["удалить"])
    s.display.xdotool("key", "space")
    expect("Space removed the front record", reader.grid, lambda g: g == [row, ["", "", "", ""]])
    s.display.xdotool("key", "Tab", "Tab", "Tab", "space")
    expect("three Tabs and Space on ochistit ochered empty the queue", reader.grid,
           lambda g: g == [["", "", "", ""]])
    s.exit_by_button()


def read_frame(s):
    """The window manager's frame around Form1: its extents (left, right, top, bottom) as the
    manager announces them, the client area and the frame window, each (left, top, width, height)
    on the screen. None until the manager has announced the extents, or while it replaces the
    windows around the client."""
    from Xlib import display

    d = display.Display(s.env["DISPLAY"])
    try:
        return _read_frame(d, s.display.window_id)
    except window_gone():
        return None
    finally:
        d.close()


def _read_frame(d, window_id):
    client = d.create_resource_object("window", window_id)
    prop = client.get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"), 0)
    if prop is None:
        return None
    root = d.screen().root
    g = client.get_geometry()
    at = client.translate_coords(root, 0, 0)
    top = client
    while top.query_tree().parent != root:
        top = top.query_tree().parent
    f = top.get_geometry()
    return {"extents": tuple(prop.value), "client": (-at.x, -at.y, g.width, g.height),
            "frame": (f.x, f.y, f.width + 2 * f.border_width, f.height + 2 * f.border_width), "frame_id": top.id}


def outer_of(frame):
    """The outer rectangle that the extents and the client's place make."""
    left, right, top, bottom = frame["extents"]
    x, y, w, h = frame["client"]
    return (x - left, y - top, w + left + right, h + top + bottom)


def close_button_of(s, frame):
    """The middle of the frame's close button, on the screen: the rightmost square button of the
    title bar (openbox's title layout ends with the close button)."""
    from Xlib import X, display

    d = display.Display(s.env["DISPLAY"])
    try:
        root = d.screen().root
        fx, fy, fw, _ = frame["frame"]
        title_bottom = frame["client"][1]
        buttons = []
        todo = [d.create_resource_object("window", frame["frame_id"])]
        while todo:
            w = todo.pop()
            try:
                children = w.query_tree().children
            except window_gone():  # the manager may replace a part of its frame at any time
                continue
            for child in children:
                todo.append(child)
                try:
                    if child.get_attributes().map_state != X.IsViewable:
                        continue
                    g = child.get_geometry()
                    at = child.translate_coords(root, 0, 0)
                except window_gone():
                    continue
                x, y = -at.x, -at.y
                if g.width == g.height and 8 <= g.width <= 40 and fy <= y and y + g.height <= title_bottom \
                        and fx <= x and x + g.width <= fx + fw:
                    buttons.append((x, y, g.width, g.height))
        if not buttons:
            raise Failure("no button in the frame's title bar")
        x, y, w, h = max(buttons)
        log(f"the frame's title bar holds {len(buttons)} buttons; the close button is {w}x{h} at ({x}, {y})")
        return x + w // 2, y + h // 2
    finally:
        d.close()


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


def case_openbox(s, _entry):
    s.start_x()
    s.start_session_bus()
    start_screen_reader_buses(s)
    s.display.start_window_manager(["openbox", "--sm-disable"])
    s.start_program()
    outer = s.designed.window["rect"]  # where the window belongs, frame and all
    frame = {}

    def framed(f):
        frame.update(f or {})
        return f is not None and outer_of(f) == outer

    expect(f"frame and client take {outer[2]}x{outer[3]} at ({outer[0]}, {outer[1]})", lambda: read_frame(s), framed)
    log(f"frame extents {frame['extents']} (left, right, top, bottom); client {frame['client']}; "
        f"frame window {frame['frame']}")
    if not any(frame["extents"]):
        raise Failure("the window manager put no frame around the window")
    if frame["frame"] != outer:
        raise Failure(f"the frame window is {frame['frame']}, the extents say {outer}")

    # Nothing of the form is cut off: every control lies inside the client area.
    reader = s.on_bus()
    form = reader.form()
    if reader.place(form) != frame["client"]:
        raise Failure(f"the form reads as {reader.place(form)} on the accessibility bus, "
                      f"its client area is {frame['client']}")
    check_inside(reader, frame["client"])

    x, y = close_button_of(s, frame)
    s.display.xdotool("mousemove", x, y, "click", "1")
    s.check_clean_exit("the click on the frame's close button")
    log("the frame's close button ended the program with code 0, nothing printed")


# How Qt's Wayland client may draw, as machines differ: with what Mesa's EGL picks (llvmpipe where
# there is no GPU), with each of Mesa's software drivers by name, and with no EGL at all, as where
# libegl-mesa0 is not installed (glvnd then finds no vendor, and Qt draws into shared memory).
# Each: (what the program's environment adds, whether Mesa's EGL is loaded).
MESA_EGL = "libEGL_mesa.so"
WAYLAND_GRAPHICS = {
    "wayland": ({}, None),
    "wayland_llvmpipe": ({"GALLIUM_DRIVER": "llvmpipe"}, True),
    "wayland_softpipe": ({"GALLIUM_DRIVER": "softpipe"}, True),
    "wayland_no_egl": ({"__EGL_VENDOR_LIBRARY_FILENAMES": "/nonexistent/egl_vendor.json"}, False),
}


def loaded_libraries(pid):
    """The file names of the shared objects mapped into process pid."""
    with open(f"/proc/{pid}/maps") as f:
        return {os.path.basename(line.split()[-1]) for line in f if "/" in line}


def qt_version(libraries):
    """Qt's version, as (major, minor), from the file name its core library is mapped from."""
    for name in libraries:
        m = re.fullmatch(r"libQt6Core\.so\.6\.(\d+)\.\d+", name)
        if m:
            return 6, int(m.group(1))
    raise Failure("Qt's core library is not mapped into the program")


# Qt 6.4's Wayland client sets up Mesa's EGL at the first show of any window, to ask whether it
# may draw a frame; Qt 6.8's sets it up only for a window drawn with OpenGL, which the program has
# none of (measured: Debian 12 and 13, with libegl-mesa0 installed).
EGL_AT_FIRST_SHOW_BEFORE = (6, 8)


def case_wayland(s, _entry, graphics="wayland"):
    """A native Wayland client: the compositor places the window and Qt draws its frame, so only
    the client area can be read; it is driven the way a screen reader's user drives it."""
    env, egl = WAYLAND_GRAPHICS[graphics]
    s.env.update(env)
    s.start_weston()
    s.start_session_bus()
    s.start_accessibility_bus()
    form = s.start_program()
    r = s.on_bus()
    libraries = loaded_libraries(s.proc.pid)
    has_egl = any(name.startswith(MESA_EGL) for name in libraries)
    qt = qt_version(libraries)
    log(f"{' '.join(f'{k}={v}' for k, v in env.items()) or 'as the machine has it'}: Mesa's EGL "
        f"{'loaded' if has_egl else 'not loaded'}, Qt {qt[0]}.{qt[1]}")
    if egl and qt >= EGL_AT_FIRST_SHOW_BEFORE:
        egl = False  # nothing of the program's asks for it: the driver named is never loaded
    if egl is not None and has_egl != egl:
        raise Failure(f"Mesa's EGL is {'not ' if egl else ''}loaded, which this case is not about"
                      f"{' (libegl-mesa0 and libgl1-mesa-dri come with Qt)' if egl else ''}")
    client = r.place(form)
    outer = s.designed.window["rect"]
    log(f"the client area is {client[2]}x{client[3]}")
    # The frame Qt draws comes out of the layout's outer size, as a window manager's does. Without
    # EGL, Qt 6.4 draws no frame, and the client area is the whole outer size.
    framed = client[2] < outer[2] and client[3] < outer[3]
    if not framed and (has_egl or client[2:] != outer[2:]):
        raise Failure(f"the client area is {client[2]}x{client[3]}: the frame Qt draws around it does not fit "
                      f"in the window's {outer[2]}x{outer[3]}")
    check_inside(r, client)
    case_typing(s)  # records set and buttons pressed through the accessibility bus


def dead_x_display():
    """A display number no X server listens on (nor has a lock for)."""
    for n in range(4000 + os.getpid() % 1000, 6000):
        if not any(os.path.exists(p) for p in (f"/tmp/.X11-unix/X{n}", f"/tmp/.X{n}-lock")):
            return f":{n}"
    raise Failure("no free X display number")


def case_no_display(s, _entry):
    """Started where no window system answers, the program says which display it tried and ends by
    itself at once, with the entry's code 0: no hang, no abort."""
    base = {k: v for k, v in s.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    dead_x = dead_x_display()
    faults = [
        ("no display at all", {}, "DISPLAY"),
        ("DISPLAY names a server that is not running", {"DISPLAY": dead_x}, f"DISPLAY={dead_x}"),
        ("WAYLAND_DISPLAY names a socket nobody listens on, Wayland asked for",
         {"WAYLAND_DISPLAY": "wayland-nobody", "QT_QPA_PLATFORM": "wayland"}, "WAYLAND_DISPLAY=wayland-nobody"),
        ("WAYLAND_DISPLAY names a socket nobody listens on, no platform asked for",
         {"WAYLAND_DISPLAY": "wayland-nobody"}, "WAYLAND_DISPLAY=wayland-nobody"),
        ("the X platform asked for, no DISPLAY", {"QT_QPA_PLATFORM": "xcb"}, "DISPLAY"),
    ]
    for what, env, named in faults:
        s.launch_program(dict(base, **env))
        code = s.wait_exit(STEP_TIMEOUT, f"its start with {what}")
        text = s.printed()
        if code != 0:
            raise Failure(f"with {what} the program ended with code {code}, expected 0; it printed:\n{text}")
        said = [line for line in text.splitlines() if line.startswith("Очередь дисков: ")]
        if len(said) != 1 or named not in said[0]:
            raise Failure(f"with {what} the program did not say once which display it tried ({named}); "
                          f"it printed:\n{text}")
        log(f"{what}: {said[0]}")


CASES = {"plain": case_plain, "accessible": case_accessible, "openbox": case_openbox, "no_display": case_no_display,
         **{name: functools.partial(case_wayland, graphics=name) for name in WAYLAND_GRAPHICS}}


def run(s, case, desktop_entry):
    """Each case starts its own display server and buses; it gets the desktop entry as read."""
    CASES[case](s, read_entry(desktop_entry))


if __name__ == "__main__":
    sys.exit(main(CASES, run, "PROGRAM DESKTOP_ENTRY CASE"))
