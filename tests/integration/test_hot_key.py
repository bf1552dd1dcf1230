"""The boss key as a global hot key grabbed from the X server: Alt+1 toggles the main window
while another program has the focus, whatever Num Lock and Caps Lock say; other keys with
the 1 do nothing; a copy of another user on the same display runs without the key (the same
user's second start only shows the running copy: test_one_copy); the key is given back when the
program closes.
"""

import ctypes
import ctypes.util
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from test_window import CLOSE, MINIMISE, MODE_SWITCH, click, net_wm_state, start, wm_state

# How long a key that must do nothing is watched for doing something.
QUIET_PERIOD = 1.0


def press(*keys):
    harness.run_tool("xdotool", "key", *keys, check=True)


# The modifier bits of the server's keyboard state (xdotool can report none of them).
LOCK_BITS = {"Caps_Lock": 0x2, "Num_Lock": 0x10}


def modifier_state():
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        windows = [ctypes.c_ulong(), ctypes.c_ulong()]
        coordinates = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        xlib.XQueryPointer(display, xlib.XDefaultRootWindow(display), *map(ctypes.byref, windows),
                           *map(ctypes.byref, coordinates), ctypes.byref(mask))
        return mask.value
    finally:
        xlib.XCloseDisplay(display)


def set_lock(key, on):
    """Presses a lock key until the server's state says it is on (or off)."""
    for _ in range(2):
        if bool(modifier_state() & LOCK_BITS[key]) == on:
            return
        press(key)
    raise AssertionError(f"{key} does not turn {'on' if on else 'off'}")


class OtherProgram:
    """A small window of another client that holds the keyboard focus."""

    def __init__(self, test):
        self.process = subprocess.Popen(["xmessage", "-geometry", "+900+50", "another program"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.close)
        # xmessage does not say its process id: find it by its class.
        self.wid = harness.wait_for(self.find, 15, "the other program's window")

    @staticmethod
    def find():
        found = harness.run_tool("xdotool", "search", "--onlyvisible", "--class", "Xmessage").split()
        return int(found[0]) if found else None

    def focus(self):
        harness.run_tool("xdotool", "windowactivate", "--sync", str(self.wid), timeout=15, check=True)
        active = harness.run_tool("xdotool", "getactivewindow").strip()
        if active != str(self.wid):
            raise AssertionError(f"the other program has no focus (active: {active})")

    def close(self):
        self.process.terminate()
        self.process.wait(10)


class BossKeyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def wait_viewable(self, window, viewable, what):
        return harness.wait_for(lambda: (lambda g: g if g and g.viewable == viewable else None)(window.geometry()),
                                10, what)

    def assertStaysViewable(self, window, keys):
        harness.expect_quiet(window.program, lambda: (lambda g: g is None or not g.viewable)(window.geometry()),
                             QUIET_PERIOD, f"{keys} hiding the window")

    def test_alt_1_toggles_the_window_from_another_program_and_nothing_else_does(self):
        window = start(self)
        other = OtherProgram(self)
        before = window.geometry()

        other.focus()
        press("alt+1")
        self.wait_viewable(window, False, "Alt+1 to hide the window")
        press("alt+1")
        shown = self.wait_viewable(window, True, "the second Alt+1 to show it again")
        self.assertEqual((shown.x, shown.y, shown.size), (before.x, before.y, before.size))

        self.addCleanup(lambda: [set_lock(key, False) for key in LOCK_BITS])
        for keys in ("ctrl+alt+1", "alt+shift+1", "alt+KP_1", "1"):
            with self.subTest(keys):
                other.focus()
                press(keys)
                self.assertStaysViewable(window, keys)

        # Num Lock and Caps Lock on make no difference.
        for locks in (["Num_Lock"], ["Caps_Lock"], ["Num_Lock", "Caps_Lock"]):
            with self.subTest(locks):
                for key in LOCK_BITS:
                    set_lock(key, key in locks)
                press("alt+1")
                self.wait_viewable(window, False, f"Alt+1 with {locks} on to hide the window")
                press("alt+1")
                self.wait_viewable(window, True, f"Alt+1 with {locks} on to show it again")

    def test_holding_alt_1_toggles_once_though_the_key_repeats(self):
        window = start(self)
        with harness.MapWatch(window.wid) as watch:
            harness.run_tool("xdotool", "keydown", "alt+1", check=True)
            try:
                self.wait_viewable(window, False, "the held Alt+1 to hide the window")
                # The server repeats a held key about 25 times a second after a short delay: hold it
                # through many repeats.
                time.sleep(1.5)
            finally:
                harness.run_tool("xdotool", "keyup", "alt+1", check=True)
            # The program takes its keys in order: once the next press has shown the window, every
            # repeat before it has been handled, and each toggle would have mapped or unmapped it.
            press("alt+1")
            self.wait_viewable(window, True, "the next press to show the window again")
            self.assertEqual(watch.toggles("map"), ["unmap", "map"], "the held key toggled the window more than once")

    def test_a_window_restored_by_the_window_manager_comes_back_restored(self):
        window = start(self)
        click(window.wid, MINIMISE)
        harness.wait_for(lambda: wm_state(window.wid) == "Iconic", 10, "the window to be minimised")
        harness.run_tool("wmctrl", "-i", "-a", hex(window.wid), check=True)
        harness.wait_for(lambda: wm_state(window.wid) == "Normal", 10, "the window manager to restore it")

        press("alt+1")
        self.wait_viewable(window, False, "Alt+1 to hide the window")
        press("alt+1")
        self.wait_viewable(window, True, "Alt+1 to show it again")
        self.assertEqual(wm_state(window.wid), "Normal")

    def test_floating_window_comes_back_above_others_in_its_place(self):
        window = start(self)
        click(window.wid, MODE_SWITCH)
        floating = window.wait_geometry(lambda g: g.size == (420, 320), "the floating window")
        harness.wait_for(lambda: "_NET_WM_STATE_ABOVE" in net_wm_state(window.wid), 10, "the above state")

        press("alt+1")
        self.wait_viewable(window, False, "Alt+1 to hide the floating window")
        press("alt+1")
        shown = self.wait_viewable(window, True, "Alt+1 to show it again")
        self.assertEqual((shown.x, shown.y, shown.size), (floating.x, floating.y, floating.size))
        harness.wait_for(lambda: "_NET_WM_STATE_ABOVE" in net_wm_state(window.wid), 10,
                         "the shown floating window to be above others again")

    def test_another_users_copy_runs_without_the_key_and_the_first_gives_it_back_when_closed(self):
        first = start(self)
        # Another user's session on the same X server: a runtime folder of its own, and so a copy of
        # its own; the X server's key is still only one.
        other_runtime = tempfile.mkdtemp(prefix="lumora-other-user-")
        self.addCleanup(shutil.rmtree, other_runtime, True)
        second = start(self, extra_env={"XDG_RUNTIME_DIR": other_runtime})
        self.assertNotEqual(first.wid, second.wid)

        press("alt+1")
        self.wait_viewable(first, False, "Alt+1 to hide the first copy")
        self.assertTrue(second.geometry().viewable, "the second copy answered the key it could not have")
        press("alt+1")
        self.wait_viewable(first, True, "Alt+1 to show the first copy again")
        self.assertTrue(second.program.running())

        click(first.wid, CLOSE)
        self.assertEqual(first.program.wait_exit(15), 0)
        third = start(self)
        press("alt+1")
        self.wait_viewable(third, False, "the key, given back by the first copy, to work for a new one")
        self.assertTrue(second.geometry().viewable)
        press("alt+1")
        self.wait_viewable(third, True, "the new copy's window to come back")


if __name__ == "__main__":
    unittest.main()
