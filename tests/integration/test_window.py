"""The main window on a real X server with a real window manager: how the start window
looks, the caption strip (drag, minimise, close), and the floating mode's window-manager
side (always above, a sizing border, the same X window throughout).

Places are the design's twips divided by 15, relative to the window (it has no frame).
"""

import re
import unittest

import harness
from harness import CAPTION, MAIN_WINDOW_SIZE, Program

NAVY = (0, 0, 128)
TEAL = (0, 128, 128)
CYAN = (0, 255, 255)

TITLE_BAR = (100, 10)  # on lblMove, left of its centred text
MINIMISE = (567, 11)  # lblMin after the load's layout: left W - 590 twips, 16 x 16 pixels
CLOSE = (586, 11)  # lblMax: left W - 310 twips
MODE_SWITCH = (549, 11)  # imgSwitch: left W - 870 twips
SIZING_BORDER = 4  # pixels the floating window's sizing border takes on each side


def category_label_box(k):
    """x, y, width, height of lblCaption(k) in the start window, short of its frame's right edge."""
    left = 7905 if k == 15 else 165 + 1105 * (k % 8)
    return (round(left / 15), round((420 + 390 * (k // 8)) / 15), 60, 13)


def ink(image, box, background):
    """The pixels of a region that are not the background: the drawn text."""
    x, y, w, h = box
    return {(px - x, py - y) for (px, py), rgb in harness.pixels(image, x, y, w, h).items() if rgb != background}


def click(wid, point, button=1):
    harness.run_tool("xdotool", "mousemove", "--window", str(wid), str(point[0]), str(point[1]), "click",
                     str(button), check=True)


def drag(wid, start, offset, button=1):
    """Presses at start (window coordinates), moves by offset in steps, releases."""
    x0, y0 = start
    harness.run_tool("xdotool", "mousemove", "--window", str(wid), str(x0), str(y0), "mousedown", str(button),
                     check=True)
    origin = harness.geometry(wid)
    for step in (1, 2, 3, 4):
        harness.run_tool("xdotool", "mousemove", str(origin.x + x0 + offset[0] * step // 4),
                         str(origin.y + y0 + offset[1] * step // 4), check=True)
    harness.run_tool("xdotool", "mouseup", str(button), check=True)


def compact_mode_switch(geo):
    """imgSwitch in the compact layout: W - 810 twips from the client area's left, 1 pixel down."""
    return (SIZING_BORDER + round((geo.width * 15 - 810) / 15) + 8, SIZING_BORDER + 1 + 8)


def net_wm_state(wid):
    return set(re.findall(r"_NET_WM_STATE_\w+", harness.window_property(wid, "_NET_WM_STATE")))


def wm_state(wid):
    match = re.search(r"window state:\s*(\w+)", harness.window_property(wid, "WM_STATE"))
    return match.group(1) if match else None


class MainWindow:
    """A started program and its main window."""

    def __init__(self, program):
        self.program = program

        self.wid = harness.wait_main_window(program, what="the main window to be mapped")

    def geometry(self):
        return harness.geometry(self.wid)

    def wait_geometry(self, predicate, what, timeout=10):
        return harness.wait_for(lambda: (lambda g: g if g and predicate(g) else None)(self.geometry()), timeout,
                                what)


def start(test, exe="lumora-testsite", **kwargs):
    """Starts the program and returns once it is all there: the window shows first, and the
    player's and the web engine's libraries are loaded after it, while the window may not
    answer at once (a drag started then can be lost)."""
    since = harness.ServerLog().mark()
    program = Program(harness.bin_path(exe), **kwargs)
    test.addCleanup(program.__exit__, None, None, None)
    window = MainWindow(program)
    harness.ServerLog().wait_request("/inform.htm", 30, since)
    return window


class StartWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_start_window_shows_the_design_colours_and_legible_captions(self):
        window = start(self)
        # The notification page is drawn once it is in; wait for the frame to stop being empty.
        def page_drawn():
            shot = harness.screenshot(window.wid, "window-start")
            return shot if harness.pixel(shot, 300, 200) != TEAL else None

        shot = harness.wait_for(page_drawn, 30, "the notification page in the player frame")
        expected = {
            "title bar (lblMove)": ((100, 10), NAVY),
            "title bar right of the text": ((480, 10), NAVY),
            "window background, left margin": ((1, 240), TEAL),
            "window background, right margin": ((597, 240), TEAL),
            "category frame shapeBox(0), top edge": ((300, 21), NAVY),
            "player frame shapeBox(1), top edge": ((300, 75), NAVY),
            "player frame shapeBox(1), left edge": ((3, 200), NAVY),
            "ticker frame shapeBox(2), top edge": ((300, 375), NAVY),
            "channel frame shapeBox(3), bottom edge": ((300, 476), NAVY),
            "category frame Shape(0), top edge": ((40, 26), NAVY),
            "ticker strip above its text": ((300, 380), TEAL),
            "ticker end box picXS2": ((580, 388), TEAL),
            "ticker end box line Line2": ((595, 388), NAVY),
        }
        for what, ((x, y), colour) in expected.items():
            with self.subTest(what):
                self.assertEqual(harness.pixel(shot, x, y), colour, f"pixel {x},{y}")

        # The player frame shows the browser's page, not the window behind it.
        frame = harness.pixels(shot, 20, 90, 560, 270)
        self.assertLess(sum(1 for rgb in frame.values() if rgb == TEAL), len(frame) // 2)

        # Captions are drawn glyphs: two different four-character captions differ, a caption
        # differs from the empty slot, and neither is a row of identical "missing glyph" boxes.
        recommended = ink(shot, category_label_box(0), TEAL)
        local = ink(shot, category_label_box(1), TEAL)
        empty = ink(shot, category_label_box(14), TEAL)
        self.assertEqual(empty, set(), "the empty category slot shows something")
        self.assertGreater(len(recommended), 60, "推荐频道 has hardly any ink")
        self.assertGreater(len(local), 60, "地方电视 has hardly any ink")
        self.assertNotEqual(recommended, local, "two different captions look the same: boxes?")

        # "－" in the fallback font for 宋体: a flat dash, not a box.
        dash = ink(shot, (560, 4, 16, 15), NAVY)
        rows = {y for _, y in dash}
        self.assertGreater(len(dash), 3, "no minimise glyph")
        self.assertLessEqual(len(rows), 3, f"the minimise glyph spans rows {sorted(rows)}")


class CaptionStripTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_left_drag_on_the_title_moves_the_window_and_right_drag_does_not(self):
        window = start(self)
        before = window.geometry()
        drag(window.wid, TITLE_BAR, (120, 80), button=3)
        drag(window.wid, TITLE_BAR, (120, 80), button=1)
        after = window.wait_geometry(lambda g: (g.x, g.y) != (before.x, before.y), "the window to move")
        self.assertEqual((after.x - before.x, after.y - before.y), (120, 80))
        self.assertEqual(after.size, MAIN_WINDOW_SIZE)

        # The drag ended cleanly: the title still drags.
        drag(window.wid, TITLE_BAR, (-60, -40))
        window.wait_geometry(lambda g: (g.x, g.y) == (after.x - 60, after.y - 40), "the second move")

    def test_minimise_then_the_window_manager_restores_the_same_window(self):
        window = start(self)
        before = window.geometry()
        click(window.wid, MINIMISE)
        harness.wait_for(lambda: wm_state(window.wid) == "Iconic", 10, "the window to be minimised")
        self.assertFalse(window.geometry().viewable)

        harness.run_tool("wmctrl", "-i", "-a", hex(window.wid), check=True)
        restored = window.wait_geometry(lambda g: g.viewable, "the window to come back")
        self.assertEqual(wm_state(window.wid), "Normal")
        self.assertEqual((restored.x, restored.y, restored.size), (before.x, before.y, MAIN_WINDOW_SIZE))

        # Restored, it answers: the title drags it.
        drag(window.wid, TITLE_BAR, (40, 30))
        window.wait_geometry(lambda g: (g.x, g.y) == (before.x + 40, before.y + 30), "a move after restoring")

    def test_closing_through_the_window_manager_ends_the_program(self):
        window = start(self)
        harness.close_window(window.wid)
        self.assertEqual(window.program.wait_exit(15), 0)

    def test_close_button_ends_the_program_and_its_web_engine_helpers(self):
        window = start(self)
        # The web engine comes up after the window has shown.
        helpers = harness.wait_for(lambda: harness.run_tool("pgrep", "-P", str(window.program.pid)).split(), 30,
                                   "the web engine's helper processes")
        click(window.wid, CLOSE)
        self.assertEqual(window.program.wait_exit(15), 0)

        def helpers_gone():
            alive = [pid for pid in helpers if harness.run_tool("ps", "-o", "stat=", "-p", pid).strip()
                     not in ("", "Z")]
            return not alive

        harness.wait_for(helpers_gone, 15, f"the web engine helpers {helpers} to end")


class FloatingWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_floating_window_is_above_others_resizable_and_the_same_x_window(self):
        window = start(self)
        # Where the user dragged the full window is where it comes back to.
        placed = window.geometry()
        drag(window.wid, TITLE_BAR, (50, 30))
        full = window.wait_geometry(lambda g: (g.x, g.y) == (placed.x + 50, placed.y + 30), "the dragged window")
        self.assertNotIn("_NET_WM_STATE_ABOVE", net_wm_state(window.wid))

        click(window.wid, MODE_SWITCH)
        floating = window.wait_geometry(lambda g: (g.x, g.y, g.width, g.height) == (200, 200, 420, 320),
                                        "the floating window at 200, 200, 420 x 320")
        harness.wait_for(lambda: "_NET_WM_STATE_ABOVE" in net_wm_state(window.wid), 10,
                         "the floating window to be kept above others")

        # The sizing border: drag the lower right corner.
        drag(window.wid, (floating.width - 2, floating.height - 2), (60, 40))
        window.wait_geometry(lambda g: g.size == (480, 360), "the window to take the dragged size")

        click(window.wid, compact_mode_switch(window.geometry()))
        back = window.wait_geometry(lambda g: g.size == MAIN_WINDOW_SIZE, "the full window again")
        self.assertEqual((back.x, back.y), (full.x, full.y))
        harness.wait_for(lambda: "_NET_WM_STATE_ABOVE" not in net_wm_state(window.wid), 10,
                         "the full window to leave the above state")

        # The floating place and size were taken from the window manager's report.
        click(window.wid, MODE_SWITCH)
        window.wait_geometry(lambda g: (g.x, g.y, g.width, g.height) == (200, 200, 480, 360),
                             "the floating window where it was left")

        # All of it happened to one X window: nothing was re-created on the way.
        self.assertEqual(harness.windows_of(window.program.pid, name=CAPTION), [window.wid])


if __name__ == "__main__":
    unittest.main()
