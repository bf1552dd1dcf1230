"""The program on desktops as people have them: screens scaled to 150 % and 200 %, long
channel titles, double-clicks on a channel, and a full window that the window manager may
not resize.

Places are the design's twips divided by 15: logical pixels, which a scaled screen shows
as that many times more device pixels. The tests reach the window through device pixels,
as the user's pointer does.
"""

import os
import re
import tempfile
import unittest
from pathlib import Path

import harness
from harness import MAIN_WINDOW_SIZE, Program
from test_playback import PlayerTrace
from test_window import net_wm_state

CATEGORY_0 = (42, 34)
CATEGORY_1 = ((165 + 1105) // 15 + 31, 34)
NEXT_PAGE = ((8520 + 127) // 15, (6450 + 277) // 15)  # cmdNext
MODE_SWITCH = (8190 // 15 + 8, 45 // 15 + 8)  # imgSwitch in the full layout
ICON_FULL = (12, 10)  # imgMain in the full layout
ICON_COMPACT = (4 + 40 // 15 + 8, 4 + 1 + 8)  # imgMain inside the floating window's sizing border
CHANNELS = 25  # in category 0: a second page of four

# Titles wider than a 72-pixel channel label, and one that fits.
LONG_TITLES = ["滁州市广播电视台 新闻综合频道", "滁州市广播电视台 公共频道", "短名"]


def channel_box(k):
    """x, y, width, height of channel label k (logical pixels of the full window)."""
    return ((195 + 1095 * (k % 7)) // 15, (6150, 6480, 6825)[k // 7] // 15, 72, 13)


def channel_point(k):
    x, y, w, h = channel_box(k)
    return (x + w // 2, y + h // 2)


def channel_address(k):
    return os.environ["LUMORA_SERVER_URL"] + f"/media/clip.mp4?channel={k}"


def catalogue_bytes():
    rows = [("0", f"频道{k}", channel_address(k), "M") for k in range(CHANNELS)]
    rows += [("1", title, channel_address(100 + i), "M") for i, title in enumerate(LONG_TITLES)]
    rows.append(("2", "end", "", "F"))
    return harness.catalogue_bytes(rows)


def screen_size():
    width, height = harness.run_tool("xdotool", "getdisplaygeometry", check=True).split()
    return int(width), int(height)


def near(a, b, slack=1):
    return abs(a - b) <= slack


class ScaledProgram:
    """The test build beside the catalogue above, started on a screen scaled by scale."""

    def __init__(self, test, scale=1.0):
        self.scale = scale
        folder = tempfile.TemporaryDirectory(prefix="lumora-desktop-")
        test.addCleanup(folder.cleanup)
        exe = harness.copy_player(folder.name, catalogue=catalogue_bytes())
        env = {"LUMORA_PLAYER_TRACE": "1"}
        if scale != 1.0:
            env["QT_SCALE_FACTOR"] = str(scale)
        self.program = Program(exe, extra_env=env)
        test.addCleanup(self.program.__exit__, None, None, None)
        self.trace = PlayerTrace(self.program)
        size = self.device(MAIN_WINDOW_SIZE)
        self.wid = harness.wait_main_window(self.program,
                                            lambda geo: near(geo.width, size[0]) and near(geo.height, size[1]),
                                            what=f"the main window at {size} device pixels")

    def device(self, point):
        """Logical pixels to device pixels."""
        return tuple(round(v * self.scale) for v in point)

    def geometry(self):
        return harness.geometry(self.wid)

    def wait_geometry(self, predicate, what, timeout=10):
        return harness.wait_for(lambda: (lambda g: g if g and predicate(g) else None)(self.geometry()), timeout,
                                what)

    def move_to(self, point):
        x, y = self.device(point)
        harness.run_tool("xdotool", "mousemove", "--window", str(self.wid), str(x), str(y), check=True)

    def click(self, point, repeat=1):
        self.move_to(point)
        harness.run_tool("xdotool", "click", "--repeat", str(repeat), "--delay", "60", "1", check=True)

    def label_colours(self, k, name):
        """The colours of channel label k as the screen shows it."""
        geo = self.geometry()
        x, y, w, h = channel_box(k)
        shot = harness.screenshot("root", name)
        dx, dy = self.device((x, y))
        dw, dh = self.device((w, h))
        return set(harness.pixels(shot, geo.x + dx, geo.y + dy, dw, dh).values())

    def click_channel_until_loaded(self, k, address):
        """Clicks channel label k until the player loads address; the labels appear one after another
        after a category or page click, so an early click may meet an empty label."""

        def act():
            since = self.trace.mark()
            self.click(channel_point(k))
            return since

        harness.until_taken(self.program, act, lambda since: self.trace.find(r"load " + re.escape(address), since),
                            f"channel {k} to load {address}")


def black_text(colours):
    """Text drawn in black, smoothed at its edges."""
    return any(max(rgb) < 48 for rgb in colours)


class ScaledScreenTest(unittest.TestCase):
    """Pointer, clicks, paging, the floating switch and the mini window agree with what the screen
    shows at every scale: the system's twips are logical pixels, never device pixels."""

    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_pointer_clicks_and_window_places_at_each_scale(self):
        screen_w, screen_h = screen_size()
        for scale in (1.0, 1.5, 2.0):
            with self.subTest(scale=scale):
                p = ScaledProgram(self, scale)
                p.click(CATEGORY_0)
                harness.wait_for(lambda: len(p.label_colours(3, f"scale{scale}-filled")) > 2, 10,
                                 "the channel labels to be filled")

                # Hover: the label under the pointer turns black, and loses it when the pointer leaves.
                self.assertFalse(black_text(p.label_colours(3, f"scale{scale}-before")))
                p.move_to(channel_point(3))
                harness.wait_for(lambda: black_text(p.label_colours(3, f"scale{scale}-hover")), 10,
                                 "the label under the pointer to turn black")
                x, y, w, h = channel_box(3)
                p.move_to((x + w // 2, y + h + 3))
                harness.wait_for(lambda: not black_text(p.label_colours(3, f"scale{scale}-left")), 10,
                                 "the label to lose its black")

                # A click plays the channel under the pointer; after paging, the same label is row 21.
                p.click_channel_until_loaded(2, channel_address(2))
                p.click(NEXT_PAGE)
                p.click_channel_until_loaded(0, channel_address(21))

                # The floating switch: 200, 200, 420 x 320 logical pixels.
                p.click(MODE_SWITCH)
                want = p.device((200, 200)) + p.device((420, 320))
                p.wait_geometry(lambda g: all(near(a, b) for a, b in zip((g.x, g.y, g.width, g.height), want)),
                                f"the floating window at {want}")

                # The mini window from the floating one: 2250 and 2400 twips short of the screen's
                # right and bottom edges, 2200 x 1980 twips: on the screen, in its corner.
                before = set(harness.windows_of(p.program.pid))
                p.click(ICON_COMPACT)
                harness.wait_for(lambda: set(harness.windows_of(p.program.pid)) - before, 10, "the icon menu")
                harness.run_tool("xdotool", "key", "Down", "Return", check=True)
                gap = p.device(((2250 - 2200) / 15, (2400 - 1980) / 15))
                size = p.device((2200 / 15, 1980 / 15))

                def in_corner(g):
                    return (near(g.width, size[0], 2) and near(g.height, size[1], 2)
                            and near(screen_w - g.x - g.width, gap[0], 3)
                            and near(screen_h - g.y - g.height, gap[1], 3))

                try:
                    p.wait_geometry(in_corner, f"a {size} mini window {gap} short of the screen's corner")
                except harness.WaitTimeout as error:
                    raise AssertionError(f"{error}; the window is at {p.geometry()}") from None
                p.program.stop()


class TwoMonitorsAndAPanelTest(unittest.TestCase):
    """The mini window goes to the corner of the monitor the window is on, above the panel: the
    screen is split into two monitors side by side, and the window manager keeps a strip at the
    bottom free (as for a taskbar)."""

    PANEL = 40

    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def split_screen(self):
        width, height = screen_size()
        half = width // 2
        for name, x in (("lumora-left", 0), ("lumora-right", half)):
            harness.run_tool("xrandr", "--setmonitor", name, f"{half}/200x{height}/300+{x}+0", "none", check=True)
            self.addCleanup(harness.run_tool, "xrandr", "--delmonitor", name)
        return half, height

    def keep_panel_free(self):
        config = Path(os.environ["XDG_CONFIG_HOME"]) / "openbox" / "rc.xml"
        config.parent.mkdir(parents=True, exist_ok=True)
        text = Path("/etc/xdg/openbox/rc.xml").read_text(encoding="utf-8")
        text, count = re.subn(r"(<margins>.*?<bottom>)0(</bottom>)", rf"\g<1>{self.PANEL}\g<2>", text, flags=re.S)
        self.assertEqual(count, 1, "no margins in openbox's configuration")
        config.write_text(text, encoding="utf-8")

        def restore():
            config.unlink()
            harness.run_tool("openbox", "--reconfigure")

        self.addCleanup(restore)
        harness.run_tool("openbox", "--reconfigure", check=True)

        def work_area_bottom():
            match = re.search(r"= (-?\d+), (-?\d+), (\d+), (\d+)", harness.run_tool("xprop", "-root", "_NET_WORKAREA"))
            return match and int(match.group(2)) + int(match.group(4))

        harness.wait_for(lambda: work_area_bottom() == screen_size()[1] - self.PANEL, 10, "the work area to shrink")

    def mini_window(self, p, at, from_floating):
        """Moves the full window to at, then asks for the mini window from the icon menu of the full or
        of the floating window."""
        harness.run_tool("xdotool", "windowmove", str(p.wid), str(at[0]), str(at[1]), check=True)
        p.wait_geometry(lambda g: (g.x, g.y) == at, f"the window at {at}")
        icon = ICON_FULL
        if from_floating:
            p.click(MODE_SWITCH)
            p.wait_geometry(lambda g: (g.x, g.y, g.width, g.height) == (200, 200, 420, 320), "the floating window")
            icon = ICON_COMPACT
        before = set(harness.windows_of(p.program.pid))
        p.click(icon)
        harness.wait_for(lambda: set(harness.windows_of(p.program.pid)) - before, 10, "the icon menu")
        harness.run_tool("xdotool", "key", "Down", "Return", check=True)

    def assert_in_corner(self, p, right, bottom, from_floating):
        # 2450 and 2500 twips short of the corner from the full window, 2250 and 2400 from the
        # floating one; 2200 x 1980 twips.
        short = (2250, 2400) if from_floating else (2450, 2500)
        want = (round((right * 15 - short[0]) / 15), round((bottom * 15 - short[1]) / 15), round(2200 / 15),
                round(1980 / 15))
        try:
            p.wait_geometry(lambda g: (g.x, g.y, g.width, g.height) == want, f"the mini window at {want}")
        except harness.WaitTimeout as error:
            raise AssertionError(f"{error}; the window is at {p.geometry()}") from None

    def test_the_mini_window_goes_to_the_free_corner_of_its_monitor(self):
        width, height = screen_size()
        with self.subTest("a panel"):
            self.keep_panel_free()
            p = ScaledProgram(self)
            self.mini_window(p, (10, 10), from_floating=True)
            self.assert_in_corner(p, width, height - self.PANEL, from_floating=True)
            p.program.stop()
        half, _ = self.split_screen()
        # The monitor the window is on when the user asks, not the first one, nor the one the
        # floating window passes through on the way.
        for name, at, right in (("the second monitor", (half + 10, 10), width), ("the first monitor", (10, 10), half)):
            with self.subTest(f"two monitors and a panel, from {name}"):
                p = ScaledProgram(self)
                self.mini_window(p, at, from_floating=False)
                self.assert_in_corner(p, right, height - self.PANEL, from_floating=False)
                p.program.stop()


class DoubleClickTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_a_double_click_on_a_channel_opens_it_once(self):
        p = ScaledProgram(self)
        p.click(CATEGORY_0)
        p.click_channel_until_loaded(4, channel_address(4))
        since = p.trace.mark()
        p.click(channel_point(5), repeat=2)
        # A single click after it: once its channel loads, the double-click's events are all in.
        p.click(channel_point(6))
        p.trace.wait(r"load " + re.escape(channel_address(6)), 10, since)
        loads = [what for what, _ in p.trace.lines()[since:] if what.startswith("load ")]
        self.assertEqual(loads, ["load " + channel_address(5), "load " + channel_address(6)])


class FullWindowSizeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def size_hints(self, wid):
        out = harness.window_property(wid, "WM_NORMAL_HINTS")
        found = {}
        for which in ("minimum", "maximum"):
            match = re.search(rf"program specified {which} size: (\d+) by (\d+)", out)
            found[which] = (int(match.group(1)), int(match.group(2))) if match else None
        return found

    def allowed_actions(self, wid):
        return set(re.findall(r"_NET_WM_ACTION_\w+", harness.window_property(wid, "_NET_WM_ALLOWED_ACTIONS")))

    def test_the_full_window_keeps_its_size_and_the_floating_one_is_the_users(self):
        p = ScaledProgram(self)
        wid = p.wid
        self.assertEqual(self.size_hints(wid), {"minimum": MAIN_WINDOW_SIZE, "maximum": MAIN_WINDOW_SIZE})
        actions = self.allowed_actions(wid)
        self.assertIn("_NET_WM_ACTION_MOVE", actions)
        self.assertFalse({"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                          "_NET_WM_ACTION_RESIZE"} & actions, actions)

        # Asked to maximise and to resize, the window manager leaves the size; a move still takes.
        harness.run_tool("wmctrl", "-i", "-r", hex(wid), "-b", "add,maximized_vert,maximized_horz")
        harness.run_tool("xdotool", "windowsize", str(wid), "800", "600")
        harness.run_tool("xdotool", "windowmove", str(wid), "30", "40", check=True)
        moved = p.wait_geometry(lambda g: (g.x, g.y) == (30, 40), "the window to move")
        self.assertEqual(moved.size, MAIN_WINDOW_SIZE)
        self.assertFalse({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} & net_wm_state(wid))

        # The floating window has its sizing border and may be resized, down to its smallest size.
        p.click(MODE_SWITCH)
        floating = p.wait_geometry(lambda g: (g.x, g.y, g.width, g.height) == (200, 200, 420, 320),
                                   "the floating window")
        harness.wait_for(lambda: "_NET_WM_ACTION_RESIZE" in self.allowed_actions(wid), 10,
                         "the floating window to be resizable")
        self.assertIsNone(self.size_hints(wid)["maximum"])
        # Asked for less than its smallest size, the window manager stops at it: the form told it
        # 100 x 80 (an interactive drag of the border proved too easily lost on a busy display to
        # judge the size by).
        self.assertEqual(self.size_hints(wid)["minimum"], (100, 80))
        harness.run_tool("xdotool", "windowsize", str(wid), "60", "50", check=True)
        try:
            p.wait_geometry(lambda g: g.size == (100, 80), "the window to stop at its smallest size, 100 x 80")
        except harness.WaitTimeout as error:
            raise AssertionError(f"{error}; the window is at {p.geometry()}") from None

        # Back in the full mode, the size is fixed again.
        p.click((4 + round((100 * 15 - 810) / 15) + 8, 4 + 1 + 8))
        p.wait_geometry(lambda g: g.size == MAIN_WINDOW_SIZE, "the full window again")
        harness.wait_for(lambda: self.size_hints(wid)["maximum"] == MAIN_WINDOW_SIZE, 10,
                         "the full window's size to be fixed again")
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", self.allowed_actions(wid))


class LongTitleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def tool_tips(self, program, before):
        found = []
        for wid in set(harness.windows_of(program.pid)) - before:
            if "_NET_WM_WINDOW_TYPE_TOOLTIP" in harness.window_types(wid):
                geo = harness.geometry(wid)
                if geo and geo.viewable:
                    found.append(geo)
        return found

    def test_a_long_title_ends_in_an_ellipsis_and_shows_whole_as_a_tool_tip(self):
        p = ScaledProgram(self)
        p.click(CATEGORY_1)
        x, y, w, h = channel_box(0)

        def ink_rows(k, name):
            """Rows of label k with ink, in its rightmost 14 pixels and in the rest."""
            bx, by, bw, bh = channel_box(k)
            geo = p.geometry()
            shot = harness.screenshot("root", name)
            background = harness.pixel(shot, geo.x + bx, geo.y + by)
            right, rest = set(), set()
            for (px, py), rgb in harness.pixels(shot, geo.x + bx, geo.y + by, bw, bh).items():
                if rgb != background:
                    (right if px - geo.x - bx >= bw - 14 else rest).add(py - geo.y - by)
            return right, rest

        harness.wait_for(lambda: ink_rows(2, "titles-filled")[1], 10, "the titles to show")
        for k in (0, 1):
            right, rest = ink_rows(k, f"title-{k}")
            # The left part holds whole characters; the end is an ellipsis: dots on one or two rows of
            # the lower half, where a cut-off character would fill most of the height.
            self.assertGreater(len(rest), 6, f"label {k}: no characters")
            self.assertTrue(right, f"label {k}: nothing at its end")
            self.assertLessEqual(len(right), 2, f"label {k}: its end spans rows {sorted(right)}")
            self.assertGreaterEqual(min(right), h // 2, f"label {k}: its end is not on the baseline")

        # Resting on the long title brings its whole text as a tool tip, wider than the label.
        before = set(harness.windows_of(p.program.pid))
        p.move_to(channel_point(0))
        tips = harness.wait_for(lambda: self.tool_tips(p.program, before), 10, "a tool tip")
        self.assertGreater(tips[0].width, w + 40, "the tool tip is not the whole title")

        # A title that fits has none.
        harness.run_tool("xdotool", "mousemove", "--window", str(p.wid), "300", "200", check=True)
        harness.wait_for(lambda: not self.tool_tips(p.program, before), 10, "the tool tip to go")
        p.move_to(channel_point(2))
        harness.expect_quiet(p.program, lambda: self.tool_tips(p.program, before), 3,
                             "a tool tip on a title that fits")


if __name__ == "__main__":
    unittest.main()
