"""Full screen as people expect it of a player, on the real program: a double-click on the
picture enters and leaves it; Esc, F11 and F leave; the pointer and the player's bar go after 3 s
without mouse movement and come back with it; and the window is the window manager's full-screen
window, not one that stays on top, so another program brought to the front is in front of it."""

import ctypes
import ctypes.util
import os
import subprocess
import tempfile
import time
import unittest

import harness
from player_session import ChannelSession, live_ts
from test_playback import FULL_SCREEN_LABEL, VIDEO_POINT, screen_size

BAR = (32, 32, 32)  # the player's bar


def double_click(wid, point):
    harness.run_tool("xdotool", "mousemove", "--window", str(wid), str(point[0]), str(point[1]),
                     "click", "--repeat", "2", "--delay", "80", "1", check=True)


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def pointer_visible():
    """Whether the pointer shown on the screen has any opaque pixel (XFixes), or None when the
    X libraries cannot be loaded."""
    try:
        xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    except OSError:
        return None
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(os.environ["DISPLAY"].encode())
    if not display:
        return None
    try:
        image = xfixes.XFixesGetCursorImage(display)
        if not image:
            return None
        cursor = image.contents
        opaque = any((cursor.pixels[i] >> 24) & 0xFF for i in range(cursor.width * cursor.height))
        xlib.XFree(image)
        return opaque
    finally:
        xlib.XCloseDisplay(display)


def stacking_order():
    out = harness.run_tool("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(w, 16) for w in out.split("#", 1)[-1].replace(",", " ").split() if w.startswith("0x")]


class FullScreenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="lumora-fullscreen-")
        self.session = ChannelSession(self.folder.name, [("长片", live_ts())])
        self.session.play(0)
        self.width, self.height = screen_size()

    def tearDown(self):
        self.session.close()
        self.folder.cleanup()

    def full_screen_window(self):
        for wid in harness.windows_of(self.session.program.pid):
            geo = harness.geometry(wid)
            if geo and geo.viewable and (geo.x, geo.y, geo.size) == (0, 0, (self.width, self.height)):
                return wid
        return None

    def enter_by_double_click(self):
        s = self.session
        since = s.trace.mark()
        double_click(s.main, VIDEO_POINT)
        s.trace.wait(r"fullscreen on", 10, since)
        return harness.wait_for(self.full_screen_window, 10, "the full-screen window")

    def enter_by_label(self):
        s = self.session
        since = s.trace.mark()
        harness.run_tool("xdotool", "mousemove", "--window", str(s.main), str(FULL_SCREEN_LABEL[0]),
                         str(FULL_SCREEN_LABEL[1]), "click", "1", check=True)
        s.trace.wait(r"fullscreen on", 10, since)
        return harness.wait_for(self.full_screen_window, 10, "the full-screen window")

    def bar_pixel(self, name):
        """A pixel of the bar's place at the right end of the screen's last rows."""
        shot = harness.screenshot("root", name)
        return harness.pixel(shot, self.width - 4, self.height - 12)

    def test_double_click_and_keys_enter_and_leave_full_screen(self):
        s = self.session
        for how in ("Escape", "F11", "f", "double-click"):
            with self.subTest(how):
                window = self.enter_by_double_click()
                since = s.trace.mark()
                if how == "double-click":
                    double_click(window, (self.width // 2, self.height // 2))
                else:
                    harness.activate_and_press(window, how)
                s.trace.wait(r"fullscreen off", 10, since)
                harness.wait_for(lambda: self.full_screen_window() is None, 10, "the full-screen window to go")
        # The label still enters it as before.
        self.enter_by_label()

    def test_pointer_and_bar_hide_when_the_mouse_rests_and_return_when_it_moves(self):
        s = self.session
        window = self.enter_by_label()
        harness.run_tool("xdotool", "mousemove", "--window", str(window), "600", "400", check=True)
        moved = time.monotonic()
        self.assertEqual(self.bar_pixel("fullscreen-bar-shown"), BAR, "the bar is not there at first")
        since = s.trace.mark()
        s.trace.wait(r"pointer hidden", 10, since)
        self.assertGreaterEqual(time.monotonic() - moved, 2.5, "went before the mouse rested 3 s")
        harness.wait_for(lambda: self.bar_pixel("fullscreen-bar-hidden") != BAR, 5, "the bar to go")
        self.assertIn(pointer_visible(), (False, None), "the pointer is still drawn")

        since = s.trace.mark()
        harness.run_tool("xdotool", "mousemove", "--window", str(window), "640", "420", check=True)
        s.trace.wait(r"pointer shown", 5, since)
        harness.wait_for(lambda: self.bar_pixel("fullscreen-bar-back") == BAR, 5, "the bar to come back")
        self.assertIn(pointer_visible(), (True, None), "the pointer did not come back")

    def test_another_program_brought_to_the_front_comes_in_front_of_full_screen(self):
        window = self.enter_by_label()
        state = harness.window_property(window, "_NET_WM_STATE")
        self.assertIn("_NET_WM_STATE_FULLSCREEN", state)
        self.assertNotIn("_NET_WM_STATE_ABOVE", state)
        other = subprocess.Popen(["xmessage", "-name", "lumora-other", "-geometry", "+100+100", "other program"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def other_window():
                found = harness.windows_of(other.pid)
                return found[0] if found else None

            # xmessage sets no _NET_WM_PID: find it by its name.
            def by_name():
                out = harness.run_tool("xdotool", "search", "--onlyvisible", "--classname", "lumora-other")
                ids = [int(w) for w in out.split()]
                return ids[0] if ids else None

            other_id = harness.wait_for(lambda: other_window() or by_name(), 10, "the other program's window")
            harness.run_tool("xdotool", "windowactivate", "--sync", str(other_id), timeout=15)

            def other_above():
                order = stacking_order()
                return other_id in order and window in order and order.index(other_id) > order.index(window)

            harness.wait_for(other_above, 5, "the other program above the full-screen window")
            self.assertTrue(self.session.program.running())
        finally:
            other.terminate()
            other.wait(10)


if __name__ == "__main__":
    unittest.main()
