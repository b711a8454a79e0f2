#!/usr/bin/python3
"""The program under desktop colour themes, dark ones too, in a real X server with no window manager.

Usage: theme_e2e.py PROGRAM THEME [SCREENSHOT_DIR], THEME one of:
  gtk3_adwaita_dark  as a GNOME desktop with the dark style starts it: Qt's gtk3 platform theme
                     (package qt6-gtk-platformtheme) with GTK_THEME=Adwaita:dark
  qt6ct_darker       qt6ct's platform theme (package qt6ct) with its colour scheme darker.conf
  plain              no desktop theme: Qt's own light palette

Adds the default record, has an error box shown, and reads the window's and the box's pixels back
from the X server. Every caption, edit, grid heading and cell, the status line and the box's text
must read at a contrast of at least 4.5:1 (WCAG) against what they are drawn on; each figure is
printed. With SCREENSHOT_DIR the pixels are also written there as PNG files, to be looked at.
Run it with Debian's /usr/bin/python3: Xlib comes from a Debian package.
"""

import os
import re
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "scripts"))
from xsession import Failure, XSession, log, run_case, wait_until, window_gone  # noqa: E402

LEAST = 4.5
READY_TIMEOUT = 3  # for a click's effect to be painted
BOX_TITLE = "Очередь дисков"  # the application's title, which its message boxes carry

# Where the layout puts things, in the window's client coordinates: (left, top, width, height).
BUTTONS = {"добавить": (8, 8, 75, 25), "удалить": (8, 64, 75, 25), "поиск": (8, 104, 75, 25),
           "очистить очередь": (8, 160, 97, 25), "выход": (8, 232, 75, 25)}
EDITS = {"seagate": (96, 24, 60, 21), "barracuda": (160, 24, 60, 21), "80": (224, 24, 60, 21),
         "4000": (288, 24, 60, 21), "700": (96, 112, 60, 21)}
LABELS = {"фирма": (96, 8, 34, 13), "марка": (160, 8, 32, 13), "объем": (232, 8, 33, 13),
          "цена": (288, 8, 24, 13), "цена (поиска)": (96, 96, 24, 13), "результат": (168, 120, 51, 13),
          " поиска": (232, 120, 39, 13), "по цене": (296, 120, 39, 13)}
STATUS = (160, 248, 100, 20)  # Label9, "ochered pusta" once the queue is cleared
EDIT3 = EDITS["80"]
# The grid at (360, 0) inside a two-pixel border: a 25-pixel header row, then 25-pixel rows; an
# 81-pixel blank first column, then 81-pixel columns.
GRID_COLUMNS = ("firma", "marka", "objom", "zena")
RECORD = ("seagate", "barracuda", "80", "4000")


def grid_cell(col, row):
    """The inside of cell (col, row) of the grid, col 1..4, row 0 the headings."""
    return (362 + 81 * col + 3, 2 + 25 * row + 3, 81 - 6, 25 - 6)


def inside(rect, margin):
    left, top, width, height = rect
    return (left + margin, top + margin, width - 2 * margin, height - 2 * margin)


class Shot:
    """A window's pixels as the X server shows them; what lies off the screen is left out."""

    def __init__(self, width, height, visible, rgb):
        self.width, self.height = width, height
        self.visible = visible  # (left, top, width, height) of the part on the screen
        self.rgb = rgb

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
        _, _, width, height = self.visible
        rows = b"".join(b"\0" + self.rgb[3 * width * y:3 * width * (y + 1)] for y in range(height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def luminance(rgb):
    def linear(v):
        s = v / 255
        return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4

    r, g, b = map(linear, rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def hexcolour(rgb):
    return "#%02x%02x%02x" % rgb


def ink_in(shot, rect):
    """(ratio, ink, paper) of the text in rect: paper the commonest colour there, ink the pixel that
    stands out from it the most (the edges of glyphs are blends of the two)."""
    x0, y0, x1, y1 = shot.clip(rect)
    seen = {}
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = shot.pixel(x, y)
            seen[p] = seen.get(p, 0) + 1
    if not seen:
        raise Failure(f"{rect} lies outside the {shot.width}x{shot.height} window")
    paper = max(seen, key=seen.get)
    ink = max(seen, key=lambda p: contrast(p, paper))
    return contrast(ink, paper), ink, paper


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


class Session(XSession):
    def __init__(self, program, theme, shots):
        super().__init__(program, "dq-theme-")
        self.theme = theme
        self.shots = shots
        self.figures = []  # (what, ratio, ink, paper)
        for name in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GTK_THEME", "XDG_CONFIG_HOME"):
            self.env.pop(name, None)
        if theme == "gtk3_adwaita_dark":
            # As a GNOME session with the dark style starts a Qt program.
            self.env["QT_QPA_PLATFORMTHEME"] = "gtk3"
            self.env["GTK_THEME"] = "Adwaita:dark"
        elif theme == "qt6ct_darker":
            config = self.path("config")
            os.makedirs(os.path.join(config, "qt6ct"))
            with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w") as f:
                f.write(QT6CT_CONF)
            self.env["QT_QPA_PLATFORMTHEME"] = "qt6ct"
            self.env["XDG_CONFIG_HOME"] = config

    def check_quiet(self):
        """Nothing printed but the qt6ct plugin's own debug lines (see QT6CT_CHATTER)."""
        text = self.printed()
        if self.theme == "qt6ct_darker":
            lines = text.splitlines(keepends=True)
            text = "".join(line for line in lines if not QT6CT_CHATTER.fullmatch(line.rstrip("\n")))
            passed = len(lines) - len(text.splitlines())
            if passed:
                log(f"{passed} debug lines of qt6ct's let pass")
        if text:
            raise Failure(f"the program printed on its terminal:\n{text}")

    def start(self):
        self.start_x()
        # A desktop session always has a session bus; the platform themes look for one.
        self.start_session_bus()
        self.start_program()

    def grab(self, window_id):
        """The pixels of the window, read from the screen (the form stands one pixel off it)."""
        from Xlib import X, display

        d = display.Display(self.env["DISPLAY"])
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
        return Shot(g.width, g.height, (x0 - at.x, y0 - at.y, width, height), bytes(rgb))

    def save(self, shot, name):
        if self.shots:
            path = os.path.join(self.shots, f"{name}.png")
            shot.save_png(path)
            log(f"{name}: {shot.width}x{shot.height}, saved as {path}")

    def measure(self, shot, what, rect):
        ratio, ink, paper = ink_in(shot, rect)
        self.figures.append((what, ratio, ink, paper))
        log(f"  {what} at {rect}: {ratio:.2f}:1 ({hexcolour(ink)} on {hexcolour(paper)})")

    def find_window(self, title):
        """A viewable top-level window of the program's titled title, or None."""
        from Xlib import X, display

        d = display.Display(self.env["DISPLAY"])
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

    def grab_when(self, what, window_id, name, ready):
        """The window's pixels once ready(pixels) is true: the program paints a while after it is
        told. Text drawn in the colour of its background never looks ready: after a while the
        pixels are taken as they are, and the measure tells."""
        last = {}

        def probe():
            last["shot"] = self.grab(window_id)
            return last["shot"] if ready(last["shot"]) else None

        try:
            shot = wait_until(what, probe, READY_TIMEOUT)
        except Failure as f:
            log(f"{f}: measuring what it shows")
            shot = last["shot"]
        self.save(shot, name)
        return shot


def runs(flags):
    """(start, end) of each run of true flags."""
    found, start = [], None
    for i, flag in enumerate(list(flags) + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            found.append((start, i))
            start = None
    return found


def box_text(box):
    """Where a message box's text stands, right of its icon and above its button; None while the
    box does not show all three."""
    _, _, paper = ink_in(box, (0, 0, box.width, box.height))
    grid = [[box.pixel(x, y) != paper for x in range(box.width)] for y in range(box.height)]
    columns = runs(any(row[x] for row in grid) for x in range(box.width))
    if len(columns) < 2:
        return None
    text_left = columns[0][1]  # the first run of columns is the icon
    rows = runs(any(row[text_left:]) for row in grid)
    if len(rows) < 2:
        return None
    text_bottom = rows[-1][0]  # the last run of rows is the button's
    return (text_left, 0, box.width - text_left, text_bottom)


def shows_text(rect):
    return lambda shot: ink_in(shot, rect)[0] > 1.5


PACKAGES = {"gtk3_adwaita_dark": "qt6-gtk-platformtheme", "qt6ct_darker": "qt6ct"}


def not_dark(shot, theme):
    """What is wrong when the form's background is not as dark as a dark theme's; None when it is."""
    # Below the labels, where nothing else is drawn.
    _, _, face = ink_in(shot, (120, 200, 200, 40))
    log(f"the form's background is {hexcolour(face)}")
    if theme not in PACKAGES or luminance(face) <= 0.2:
        return None
    return (f"the form's background is {hexcolour(face)}, not dark: Qt did not take the theme "
            f"(is {PACKAGES[theme]} installed?), or the form does not follow it")


def case_theme(s):
    s.click(BUTTONS["добавить"])  # the default record, for a row of cells
    form = s.grab_when("the grid lists the record", s.window_id, "form", shows_text(grid_cell(1, 1)))
    problems = [p for p in [not_dark(form, s.theme)] if p]
    for text, rect in LABELS.items():
        s.measure(form, f"label «{text}»", rect)
    for text, rect in BUTTONS.items():
        s.measure(form, f"button «{text}»", inside(rect, 4))
    for text, rect in EDITS.items():
        s.measure(form, f"edit «{text}»", inside(rect, 3))
    for col, heading in enumerate(GRID_COLUMNS, 1):
        s.measure(form, f"heading «{heading}»", grid_cell(col, 0))
    for col, text in enumerate(RECORD, 1):
        s.measure(form, f"cell «{text}»", grid_cell(col, 1))

    s.click(BUTTONS["очистить очередь"])
    cleared = s.grab_when("the status line reads", s.window_id, "form-cleared", shows_text(STATUS))
    s.measure(cleared, "status line «ochered pusta»", STATUS)

    s.type_into(EDIT3, "abc")
    s.click(BUTTONS["добавить"])  # refused: the application shows an error box
    box_id = wait_until("the error box shows", lambda: s.find_window(BOX_TITLE))
    box = s.grab_when("the error box shows its icon, text and button", box_id, "error-box",
                      lambda shot: box_text(shot) is not None)
    text = box_text(box)
    if text is None:
        raise Failure("the error box shows no icon with text beside it and a button below: nothing to measure")
    s.measure(box, "error box text", text)

    s.close_request(box_id)
    wait_until("the error box closes", lambda: s.find_window(BOX_TITLE) is None)
    least = min(s.figures, key=lambda f: f[1])
    log(f"{len(s.figures)} texts, the least contrast {least[1]:.2f}:1 ({least[0]})")
    low = [f for f in s.figures if f[1] < LEAST]
    if low:
        problems.append(f"unreadable under {s.theme}: " + "; ".join(
            f"{what} {ratio:.2f}:1 ({hexcolour(ink)} on {hexcolour(paper)})" for what, ratio, ink, paper in low))
    if problems:
        raise Failure("; ".join(problems))
    s.exit_by_button()


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in ("plain", *PACKAGES):
        print(f"usage: {sys.argv[0]} PROGRAM plain|{'|'.join(PACKAGES)} [SCREENSHOT_DIR]", file=sys.stderr)
        return 2
    theme = sys.argv[2]
    shots = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else None
    if shots:
        os.makedirs(shots, exist_ok=True)
    session = Session(os.path.abspath(sys.argv[1]), theme, shots)

    def run(s):
        s.start()
        case_theme(s)

    return run_case(session, theme, run)


if __name__ == "__main__":
    sys.exit(main())
