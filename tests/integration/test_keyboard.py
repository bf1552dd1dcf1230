"""The keyboard on the real program: keys reach the main window and move over
the grid, the search field finds a channel by its pinyin initials and Enter
plays it, Ctrl+Down zaps, and a page the user clicked into keeps its keys until
Esc.

The program runs with the catalogue it ships (its first channels are the local
demo clip and the demo radio); the player's trace lines tell what it loads.
"""

import tempfile
import unittest

import harness
from harness import Program
from test_playback import TRACE_ENV, VIDEO_POINT, PlayerTrace, category_point, channel_point, click, not_full_screen
from test_web_browser import trace_lines

# Inside the player frame of the full layout, where the page is shown.
PAGE_POINT = (300, 200)
# Label of 小星星 (a local page) in category 0 of the shipped catalogue.
PAGE_LABEL = 11


class KeyboardSession:
    def __init__(self, folder):
        shipped = harness.bin_path("DEZUV.dll").read_bytes()
        exe = harness.copy_player(folder, catalogue=shipped)
        self.program = Program(exe, extra_env=TRACE_ENV)
        self.trace = PlayerTrace(self.program)
        self.main = harness.wait_main_window(self.program, not_full_screen)
        harness.run_tool("xdotool", "windowactivate", "--sync", str(self.main), timeout=15)

    def keys(self, *keys):
        harness.run_tool("xdotool", "windowactivate", "--sync", str(self.main), timeout=15)
        harness.run_tool("xdotool", "key", "--clearmodifiers", "--delay", "60", *keys, check=True)

    def type(self, text):
        harness.run_tool("xdotool", "type", "--clearmodifiers", "--delay", "60", text, check=True)

    def until_loaded(self, pattern, keys, timeout=15):
        """Presses keys until the player loads an address matching pattern (a key pressed before the
        window has the focus goes nowhere); returns the trace mark before the press that took."""

        def act():
            since = self.trace.mark()
            keys()
            return since

        since, _ = harness.until_taken(self.program, act, lambda since: self.trace.find(r"load " + pattern, since),
                                       f"a load of {pattern}", each=3, timeout=timeout)
        return since

    def close(self):
        self.program.__exit__(None, None, None)


class KeyboardTest(unittest.TestCase):
    def setUp(self):
        harness.require_environment()
        self.folder = tempfile.TemporaryDirectory(prefix="lumora-keys-")
        self.s = KeyboardSession(self.folder.name)

    def tearDown(self):
        self.s.close()
        self.folder.cleanup()

    def test_search_by_initials_then_enter_plays_the_demo_clip(self):
        s = self.s

        def search():
            s.keys("Escape", "ctrl+f")
            s.type("sldp")  # 示例短片
            s.keys("Return")

        since = s.until_loaded(r".*/media/demo-clip\.mp4", search)
        s.trace.wait(r"playing", 15, since)
        # Zapping goes on through the category of the channel opened from the search.
        since = s.trace.mark()
        s.keys("ctrl+Down")
        s.trace.wait(r"load .*/media/demo-radio\.mp3", 10, since)
        s.trace.wait(r"playing", 15, since)

    def test_arrow_keys_and_enter_reach_the_window(self):
        s = self.s
        # The notice page is in front, but the user has not clicked into it: the keys are the window's.
        # Tab shows the first category; the first arrow shows the cursor on its first channel, the
        # second moves it to the demo radio.
        since = s.trace.mark()
        s.keys("Tab", "Right", "Right", "Return")
        s.trace.wait(r"load .*/media/demo-radio\.mp3", 10, since)
        s.trace.wait(r"playing", 15, since)
        since = s.trace.mark()
        s.keys("ctrl+Up")
        s.trace.wait(r"load .*/media/demo-clip\.mp4", 10, since)
        s.trace.wait(r"playing", 15, since)

        # The player's keys, and the wheel over the picture.
        for keys, answer in [(("plus",), r"volume 55"), (("minus", "minus"), r"volume 45"),
                             (("m",), r"mute on"), (("m",), r"mute off"), (("space",), r"stopped")]:
            with self.subTest(keys=keys):
                since = s.trace.mark()
                s.keys(*keys)
                s.trace.wait(answer, 5, since)
        since = s.trace.mark()
        click(s.main, VIDEO_POINT, button=4)  # the wheel, one notch away from the user
        s.trace.wait(r"volume 50", 5, since)

        since = s.trace.mark()
        s.keys("space")
        s.trace.wait(r"playing", 15, since)
        since = s.trace.mark()
        s.keys("f")
        s.trace.wait(r"fullscreen on", 5, since)
        harness.run_tool("xdotool", "key", "Escape", check=True)  # the full-screen window has the keys now
        s.trace.wait(r"fullscreen off", 5, since)

    def test_a_page_clicked_into_keeps_its_keys_until_escape(self):
        s = self.s
        click(s.main, category_point(0))

        # The labels appear one after another: click the page's until the browser has shown a page.
        def act():
            before = len(trace_lines(s.program, "browser: loaded"))
            click(s.main, channel_point(PAGE_LABEL))
            return before

        harness.until_taken(s.program, act, lambda before: len(trace_lines(s.program, "browser: loaded")) > before,
                            "the page channel to be taken (a page shown)", each=3)
        click(s.main, PAGE_POINT)  # into the page
        since = s.trace.mark()
        s.keys("Return")
        s.trace.expect_none(r"load .*", 1.5, since)  # Return would reach the grid
        # Esc gives the keys back: Return opens the channel under the cursor (the page's first).
        since = s.trace.mark()
        s.keys("Escape", "Return")
        s.trace.wait(r"load .*/media/demo-clip\.mp4", 10, since)


if __name__ == "__main__":
    unittest.main()
