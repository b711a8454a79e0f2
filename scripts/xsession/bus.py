"""The page object of the program's window on the accessibility bus."""

import os
import time

from xsession.processes import Failure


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
        from gi.repository import GLib
        self.GError = GLib.GError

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

    SETTLE_TIMEOUT = 10  # s: how long a read waits for the window's children to stay

    def role(self, obj):
        """The word for obj's role, the same on every release; an unexpected role by its number."""
        role = obj.getRole()
        for attr, word in self.ROLE_WORDS.items():
            if role == getattr(self.at, attr):
                return word
        return f"role {int(role)}"

    def controls(self, window=None):
        """Role and accessible name of every child of window (Form1 unless given), with the
        object, in the window's order; none while the bus does not show it. A child that goes
        away as the window is read (the program deletes its old notices) comes back as None,
        or fails as it is read: then the whole window is read again, so that the list is of one moment and its indexes
        hold (index(), names_at())."""
        deadline = time.monotonic() + self.SETTLE_TIMEOUT
        while True:
            read = window or self.form()
            if read is None:
                return []
            try:
                children = list(read)
                if None not in children:
                    return [(self.role(c), c.name, c) for c in children]
            except self.GError:  # "No such object path": gone after it was listed
                pass
            if time.monotonic() > deadline:
                raise Failure(f"the window's children kept going away as they were read, for {self.SETTLE_TIMEOUT} s")
            time.sleep(0.05)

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
