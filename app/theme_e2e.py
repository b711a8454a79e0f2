#!/usr/bin/python3
"""The program under desktop colour themes, dark ones too, in a real X server with no window manager.

Usage: theme_e2e.py PROGRAM CONTRAST THEME [SCREENSHOT_DIR], CONTRAST the contrast tool of the
build (Unit1/contrast_main.cpp: the formula the unit tests measure with), THEME one of:
  gtk3_adwaita_dark  as a GNOME desktop with the dark style starts it: Qt's gtk3 platform theme
                     (package qt6-gtk-platformtheme) with GTK_THEME=Adwaita:dark
  qt6ct_darker       qt6ct's platform theme (package qt6ct) with its colour scheme darker.conf
  plain              no desktop theme: Qt's own light palette

Adds the default record, has an error box shown, and reads the window's and the box's pixels back
from the X server; where each text stands is read over the accessibility bus. Every caption, edit, grid heading and cell, the status line and the box's text
must read at a contrast of at least 4.5:1 (WCAG) against what they are drawn on; each figure is
printed. With SCREENSHOT_DIR the pixels are also written there as PNG files, to be looked at.
Run it with Debian's /usr/bin/python3 (Xlib, pyatspi and png come from Debian packages) and scripts/
on PYTHONPATH (see app/e2e_test.py).
"""

import os
import re
import subprocess
import sys

from xsession.displays import window_gone
from xsession.driver import main
from xsession.processes import STEP_TIMEOUT, Failure, log, wait_until

LEAST = 4.5
READY_TIMEOUT = 3  # for a click's effect to be painted
BOX_TITLE = "Очередь дисков"  # the application's title, which its message boxes carry

GRID_COLUMNS = ("firma", "marka", "objom", "zena")


def inside(rect, margin):
    left, top, width, height = rect
    return (left + margin, top + margin, width - 2 * margin, height - 2 * margin)


class Shot:
    """A window's pixels as the X server shows them; what lies off the screen is left out."""

    def __init__(self, width, height, origin, visible, rgb):
        self.width, self.height = width, height
        self.origin = origin  # where the window's (0, 0) is on the screen
        self.visible = visible  # (left, top, width, height) of the part on the screen
        self.rgb = rgb

    def of_screen(self, rect):
        """rect, on the screen, in the window's coordinates."""
        left, top, width, height = rect
        return (left - self.origin[0], top - self.origin[1], width, height)

    def pixel(self, x, y):
        left, top, width, _ = self.visible
        i = 3 * ((y - top) * width + x - left)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def clip(self, rect):
        """The part of rect, in window coordinates, that is on the screen: (x0, y0, x1, y1)."""
        left, top, width, height = rect
        vl, vt, vw, vh = self.visible
        return max(left, vl), max(top, vt), min(left + width, vl + vw), min(top + height, vt + vh)

    def save_png(self, path):
        import png

        _, _, width, height = self.visible
        rows = (self.rgb[3 * width * y:3 * width * (y + 1)] for y in range(height))
        with open(path, "wb") as f:
            png.Writer(width, height, greyscale=False, bitdepth=8).write(f, rows)


def hexcolour(rgb):
    return "#%02x%02x%02x" % rgb


# As the qt6ct tool saves it once the darker colour scheme is chosen: every section, fonts included
# (the platform theme reads an absent font as an empty one, and says so on the terminal). The fonts
# are the Liberation ones the project installs.
QT6CT_CONF = """[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
standard_dialogs=default
style=Fusion

[Fonts]
fixed="Liberation Mono,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="Liberation Sans,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"

[Interface]
activate_item_on_single_click=1
buttonbox_layout=0
cursor_flash_time=1000
dialog_buttons_have_icons=1
double_click_interval=400
gui_effects=@Invalid()
keyboard_scheme=2
menus_have_icons=true
show_shortcuts_in_context_menus=true
stylesheets=@Invalid()
toolbutton_style=4
underline_shortcut=1
wheel_scroll_lines=3

[Troubleshooting]
force_raster_widgets=1
ignored_applications=@Invalid()
"""

# qt6ct 0.10 (Debian 13) qDebug()s every palette and hint it hands Qt, on every desktop that uses
# it. That is Qt's default logging category, the program's own too: muting it would mute the
# program, so only these lines of the plugin's are let pass.
QT6CT_CHATTER = re.compile(r"virtual (const QPalette\*|QVariant) Qt6CTPlatformTheme::(palette|themeHint)\(.*")


def grab(s, window_id):
    """The pixels of the window, read from the screen (the form stands one pixel off it)."""
    from Xlib import X, display

    d = display.Display(s.env["DISPLAY"])
    try:
        root = d.screen().root
        win = d.create_resource_object("window", window_id)
        g = win.get_geometry()
        at = root.translate_coords(win, 0, 0)
        x0, y0 = max(at.x, 0), max(at.y, 0)
        x1 = min(at.x + g.width, d.screen().width_in_pixels)
        y1 = min(at.y + g.height, d.screen().height_in_pixels)
        image = root.get_image(x0, y0, x1 - x0, y1 - y0, X.ZPixmap, 0xFFFFFFFF)
    finally:
        d.close()
    width, height = x1 - x0, y1 - y0
    data = image.data
    if len(data) != 4 * width * height:
        raise Failure(f"window 0x{window_id:x}: {len(data)} bytes of pixels for {width}x{height}, "
                      "expected 32 bits a pixel")
    rgb = bytearray(3 * width * height)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]  # the server's BGRX
    return Shot(g.width, g.height, (at.x, at.y), (x0 - at.x, y0 - at.y, width, height), bytes(rgb))


def find_window(s, title):
    """A viewable top-level window of the program's titled title, or None."""
    from Xlib import X, display

    d = display.Display(s.env["DISPLAY"])
    try:
        net_wm_name, utf8 = d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING")
        for win in d.screen().root.query_tree().children:
            try:
                if win.get_attributes().map_state != X.IsViewable:
                    continue
                prop = win.get_full_property(net_wm_name, utf8)
            except window_gone():  # destroyed since the tree was read, as a closing box is
                continue
            if prop is not None and prop.value.decode("utf-8", "replace") == title:
                return win.id
        return None
    finally:
        d.close()


class Theme:
    """The case's theme, and the measures taken under it: WCAG's contrasts by the build's contrast
    tool, the figures, and where the screenshots go."""

    def __init__(self, s, name, contrast, screenshot_dir):
        self.s, self.name, self.tool = s, name, os.path.abspath(contrast)
        self.shots = os.path.abspath(screenshot_dir) if screenshot_dir else None
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
        self.figures = []  # (what, ratio, ink, paper)

    def contrasts(self, paper, colours):
        """WCAG's contrast of each of colours against paper, as the unit tests work it out."""
        line = " ".join("%02x%02x%02x" % c for c in [paper, *colours])
        r = subprocess.run([self.tool], input=line + "\n", capture_output=True, text=True, timeout=STEP_TIMEOUT)
        if r.returncode != 0:
            raise Failure(f"{self.tool} failed with code {r.returncode}: {r.stderr.strip()}")
        return [float(v) for v in r.stdout.split()]

    def ink_in(self, shot, rect):
        """(ratio, ink, paper) of the text in rect: paper the commonest colour there, ink the pixel
        that stands out from it the most (the edges of glyphs are blends of the two)."""
        x0, y0, x1, y1 = shot.clip(rect)
        seen = {}
        for y in range(y0, y1):
            for x in range(x0, x1):
                p = shot.pixel(x, y)
                seen[p] = seen.get(p, 0) + 1
        if not seen:
            raise Failure(f"{rect} lies outside the {shot.width}x{shot.height} window")
        paper = max(seen, key=seen.get)
        colours = list(seen)
        ratio, ink = max(zip(self.contrasts(paper, colours), colours))
        return ratio, ink, paper

    def shows_text(self, place):
        return lambda shot: self.ink_in(shot, shot.of_screen(place))[0] > 1.5

    def not_dark(self, shot, blank):
        """What is wrong when the form's background is not as dark as a dark theme's; None when it is."""
        _, _, face = self.ink_in(shot, shot.of_screen(blank))
        log(f"the form's background is {hexcolour(face)}")
        # A relative luminance of at most 0.2: at most 5:1 against black.
        if self.name not in PACKAGES or self.contrasts((0, 0, 0), [face])[0] <= 5:
            return None
        return (f"the form's background is {hexcolour(face)}, not dark: Qt did not take the theme "
                f"(is {PACKAGES[self.name]} installed?), or the form does not follow it")

    def save(self, shot, name):
        if self.shots:
            path = os.path.join(self.shots, f"{name}.png")
            shot.save_png(path)
            log(f"{name}: {shot.width}x{shot.height}, saved as {path}")

    def measure(self, shot, what, place, margin=0):
        """The contrast of the text at place on the screen, margin pixels in from its edges."""
        rect = inside(shot.of_screen(place), margin)
        ratio, ink, paper = self.ink_in(shot, rect)
        self.figures.append((what, ratio, ink, paper))
        log(f"  {what} at {rect}: {ratio:.2f}:1 ({hexcolour(ink)} on {hexcolour(paper)})")

    def grab_when(self, what, window_id, name, ready):
        """The window's pixels once ready(pixels) is true: the program paints a while after it is
        told. Text drawn in the colour of its background never looks ready: after a while the
        pixels are taken as they are, and the measure tells."""
        last = {}

        def probe():
            last["shot"] = grab(self.s, window_id)
            return last["shot"] if ready(last["shot"]) else None

        try:
            shot = wait_until(what, probe, READY_TIMEOUT)
        except Failure as f:
            log(f"{f}: measuring what it shows")
            shot = last["shot"]
        self.save(shot, name)
        return shot


def box_text(r):
    """Where the error box's text stands on the screen, as the accessibility bus reports its label
    (the longest text of the box); None while the bus does not show the box with its text."""
    box = r.window(BOX_TITLE)
    labels = [(name, c) for role, name, c in r.controls(box) if role == "label" and name] if box else []
    if not labels:
        return None
    return r.place(max(labels, key=lambda label: len(label[0]))[1])


PACKAGES = {"gtk3_adwaita_dark": "qt6-gtk-platformtheme", "qt6ct_darker": "qt6ct"}


def case_theme(s, t):
    r = s.on_bus()
    blank = r.blank(200, 40)  # where only the form's background is drawn
    s.push("добавить")  # the default record, for a row of cells
    cells = r.cells()
    form = t.grab_when("the grid lists the record", s.display.window_id, "form", t.shows_text(cells[0][0]["rect"]))
    problems = [p for p in [t.not_dark(form, blank)] if p]
    controls = r.controls()
    for role, what, margin in (("label", "label", 0), ("push button", "button", 4), ("text", "edit", 3)):
        for _, name, c in ((ro, n, c) for ro, n, c in controls if ro == role and (n.strip() or role != "label")):
            t.measure(form, f"{what} «{r.text(c) if role == 'text' else name}»", r.place(c), margin)
    for col, heading in enumerate(GRID_COLUMNS):
        x, y, w, h = cells[0][col]["rect"]
        row = cells[1][col]["rect"][1] - y  # a row and its line, as high as the headings
        t.measure(form, f"heading «{heading}»", (x, y - row, w, h), 3)
    for cell in cells[0]:
        t.measure(form, f"cell «{cell['text']}»", cell["rect"], 3)

    s.push("очистить очередь")
    wait_until("the status line reads ochered pusta", lambda: any(n == "ochered pusta" for _, n, _ in r.controls()))
    status = r.place(r.control("label", "ochered pusta"))
    cleared = t.grab_when("the status line reads", s.display.window_id, "form-cleared", t.shows_text(status))
    t.measure(cleared, "status line «ochered pusta»", status)

    s.enter("объем", "abc")
    s.push("добавить")  # refused: the application shows an error box
    box_id = wait_until("the error box shows", lambda: find_window(s, BOX_TITLE))
    text = wait_until("the error box shows its text on the accessibility bus", lambda: box_text(r))
    box = t.grab_when("the error box shows its text", box_id, "error-box", t.shows_text(text))
    t.measure(box, "error box text", text)

    s.display.close_request(box_id)
    wait_until("the error box closes", lambda: find_window(s, BOX_TITLE) is None)
    least = min(t.figures, key=lambda f: f[1])
    log(f"{len(t.figures)} texts, the least contrast {least[1]:.2f}:1 ({least[0]})")
    low = [f for f in t.figures if f[1] < LEAST]
    if low:
        problems.append(f"unreadable under {t.name}: " + "; ".join(
            f"{what} {ratio:.2f}:1 ({hexcolour(ink)} on {hexcolour(paper)})" for what, ratio, ink, paper in low))
    if problems:
        raise Failure("; ".join(problems))
    s.exit_by_button(QT6CT_CHATTER if t.name == "qt6ct_darker" else None)


CASES = dict.fromkeys(("plain", *PACKAGES), case_theme)


def run(s, case, contrast, screenshot_dir=None):
    t = Theme(s, case, contrast, screenshot_dir)
    for name in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_THEME", "XDG_CONFIG_HOME"):
        s.env.pop(name, None)
    if case == "gtk3_adwaita_dark":
        # As a GNOME session with the dark style starts a Qt program.
        s.env["QT_QPA_PLATFORMTHEME"] = "gtk3"
        s.env["GTK_THEME"] = "Adwaita:dark"
    elif case == "qt6ct_darker":
        config = s.procs.path("config")
        os.makedirs(os.path.join(config, "qt6ct"))
        with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w") as f:
            f.write(QT6CT_CONF)
        s.env["QT_QPA_PLATFORMTHEME"] = "qt6ct"
        s.env["XDG_CONFIG_HOME"] = config
    s.start_x()
    # A desktop session always has a session bus; the platform themes look for one. Where each
    # text stands is read on the accessibility bus.
    s.start_session_bus()
    s.start_accessibility_bus()
    s.start_program()
    CASES[case](s, t)


if __name__ == "__main__":
    sys.exit(main(CASES, run, "PROGRAM CONTRAST CASE [SCREENSHOT_DIR]"))
