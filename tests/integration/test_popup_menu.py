"""Popup menus and what the pointer does on the real X server: a menu opens at the pointer
with its visible items, its commands and submenu items run after it closed, the mini window
is placed from the real screen size, and the channel label under the pointer turns black.
"""

import unittest

import harness
from harness import MAIN_WINDOW_SIZE
from test_window import click, start, wm_state

ICON = (12, 10)  # imgMain in the full layout
ICON_COMPACT = (4 + 40 // 15 + 8, 4 + 1 + 8)  # inside the sizing border, at 40, 15 twips
TOOLS = ((165 + 1105 * 5) // 15 + 31, (420 + 390) // 15 + 6)  # lblCaption(13) "必备工具"
CATEGORY_0 = (42, 34)


def channel_label_box(k):
    return ((195 + 1095 * (k % 7)) // 15, (6150, 6480, 6825)[k // 7] // 15, 72, 13)


def pointer():
    out = harness.run_tool("xdotool", "getmouselocation", check=True)
    fields = dict(item.split(":") for item in out.split() if ":" in item)
    return int(fields["x"]), int(fields["y"])


class PopupMenuTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def open_menu(self, window, point):
        """Clicks point; returns the geometry of the menu window that opens."""
        before = set(harness.windows_of(window.program.pid))
        click(window.wid, point)

        def menu():
            for wid in set(harness.windows_of(window.program.pid)) - before:
                geo = harness.geometry(wid)
                if geo and geo.viewable:
                    return geo
            return None

        return harness.wait_for(menu, 10, "a popup menu")

    def test_icon_menu_opens_at_the_pointer_and_its_items_follow_the_mode(self):
        window = start(self)
        menu = self.open_menu(window, ICON)
        x, y = pointer()
        self.assertLessEqual(abs(menu.x - x) + abs(menu.y - y), 2, f"menu at {menu.x},{menu.y}, pointer at {x},{y}")

        # The first item, "切换到迷你摸式": the mini window, placed from the screen's size in twips.
        harness.run_tool("xdotool", "key", "Down", "Return", check=True)
        width, height = (int(v) for v in harness.run_tool("xdotool", "getdisplaygeometry", check=True).split())
        expected = (round((width * 15 - 2450) / 15), round((height * 15 - 2500) / 15), round(2200 / 15),
                    round(1980 / 15))
        window.wait_geometry(lambda g: (g.x, g.y, g.width, g.height) == expected, f"the mini window at {expected}")

        # In the mini mode the menu has no mini item: one item less.
        harness.run_tool("xdotool", "key", "Escape")
        smaller = self.open_menu(window, ICON_COMPACT)
        self.assertLess(smaller.height, menu.height)
        self.assertGreater(smaller.height, menu.height // 2)

        # "最小化", now the second item.
        harness.run_tool("xdotool", "key", "Down", "Down", "Return", check=True)
        harness.wait_for(lambda: wm_state(window.wid) == "Iconic", 10, "the window to be minimised")

    def test_tools_submenu_item_opens_its_page_in_the_embedded_browser(self):
        log = harness.ServerLog()
        window = start(self)
        log.wait_request("/inform.htm", 30)
        since = log.mark()
        self.open_menu(window, TOOLS)
        # Past the leading separator: "必备软件", then "便民服务", into it, its first item "收视指南".
        harness.run_tool("xdotool", "key", "Down", "Down", "Right", "Return", check=True)
        request = log.wait_request("/tvguide/index.shtml", 30, since)
        self.assertIn("QtWebEngine", request["user_agent"])
        self.assertEqual(harness.windows_of(window.program.pid), [window.wid], "the menu stayed open")
        self.assertEqual(window.geometry().size, MAIN_WINDOW_SIZE)


class HoverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def hover_watch(self, window):
        """For channel label 3: its box, and a test of whether its text is drawn black in a new screenshot."""
        x, y, w, h = channel_label_box(3)

        def label_colours(name):
            shot = harness.screenshot(window.wid, name)
            return set(harness.pixels(shot, x, y, w, h).values())

        def black_text(name):  # text drawn in black, smoothed at its edges
            return any(max(rgb) < 48 for rgb in label_colours(name))

        harness.wait_for(lambda: len(label_colours("hover-filled")) > 2, 10, "the channel labels to be filled")
        return (x, y, w, h), black_text

    def test_the_channel_label_under_the_pointer_turns_black(self):
        window = start(self)
        click(window.wid, CATEGORY_0)
        (x, y, w, h), black_text = self.hover_watch(window)
        self.assertFalse(black_text("hover-before"))
        harness.run_tool("xdotool", "mousemove", "--window", str(window.wid), str(x + w // 2), str(y + h // 2),
                         check=True)
        harness.wait_for(lambda: black_text("hover-on"), 10, "the label under the pointer to turn black")
        # Just outside its rectangle it is no longer under the pointer.
        harness.run_tool("xdotool", "mousemove", "--window", str(window.wid), str(x + w // 2), str(y + h + 2),
                         check=True)
        harness.wait_for(lambda: not black_text("hover-off"), 10, "the label to lose its black")

    def test_the_hover_follows_a_window_moved_under_a_still_pointer_and_ends_outside_it(self):
        window = start(self)
        click(window.wid, CATEGORY_0)
        (x, y, w, h), black_text = self.hover_watch(window)
        harness.run_tool("xdotool", "mousemove", "--window", str(window.wid), str(x + w // 2), str(y + h // 2),
                         check=True)
        harness.wait_for(lambda: black_text("moved-on"), 10, "the label under the pointer to turn black")
        # The window moves down beneath the pointer, which stays inside it but above the label.
        at = harness.geometry(window.wid)
        harness.run_tool("xdotool", "windowmove", str(window.wid), str(at.x), str(at.y + 40), check=True)
        harness.wait_for(lambda: harness.geometry(window.wid).y == at.y + 40, 10, "the window to move")
        harness.wait_for(lambda: not black_text("moved-off"), 10, "the label to lose its black after the move")
        # Back on the label, then off the window altogether (its right, outside its box).
        harness.run_tool("xdotool", "mousemove", "--window", str(window.wid), str(x + w // 2), str(y + h // 2),
                         check=True)
        harness.wait_for(lambda: black_text("moved-on-again"), 10, "the label to turn black again")
        harness.run_tool("xdotool", "mousemove", str(at.x + at.width + 20), str(at.y + 40 + y + h // 2), check=True)
        harness.wait_for(lambda: not black_text("left-window"), 10, "the label to lose its black outside the window")

if __name__ == "__main__":
    unittest.main()
