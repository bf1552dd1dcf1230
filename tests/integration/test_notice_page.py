"""The notice page, the program's own document, is drawn without the web engine: the program starts,
shows the page, plays a stream and hides behind the boss key with no engine library loaded and none
of the engine's processes. The engine comes when a page needs it: a page channel, or a link followed
out of the notice page (a link to a place further down the same page only scrolls it). Once the
notice page is back in front, the engine's page process is given back.
"""

import os
import shutil
import tempfile
import unittest
from pathlib import Path

import harness
from harness import MAIN_WINDOW_SIZE, Program
from test_playback import (PlayerTrace, category_point, channel_point, click_channel_until_taken, engine_process_tree,
                           page_processes)
from test_web_browser import trace_lines, wait_loaded
from test_window import NAVY, TEAL, MainWindow, click

SERVER = os.environ.get("LUMORA_SERVER_URL", "http://127.0.0.1:8765")
CLIP, GAME = range(2)
HEADER_POINT = (500, 95)  # the notice page's title bar, right of its title
LINKS_POINT = (500, 132)  # its bar of links, right of the last
CHECK_LINK = (190, 132)  # "检查列表": #check, further down the same page
HELP_LINK = (257, 132)  # "使用帮助": answer.htm
HELP_MENU = (553, 60)  # lblCaption(15) "使用帮助", whose first item is the notice page
GAME_BAR = (0, 0, 128)  # the games' title bar in site/demo/demo.css
GAME_BAR_POINT = (300, 88)
# How long the engine is given to show up where it should not: in the build that loaded it at the
# start it was there within a second of the player's library.
QUIET_SECONDS = 3


def engine_processes(pid):
    """The web engine's processes anywhere below the program."""
    return engine_process_tree(pid)[0]


def mapped(pid, library):
    try:
        return library in Path(f"/proc/{pid}/maps").read_text()
    except OSError:
        return False


class NoticePageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="lumora-notice-"))
        self.addCleanup(lambda: shutil.rmtree(self.folder, ignore_errors=True))
        # The program as it is installed: the notice page is the one in the site beside it.
        self.exe = harness.copy_player(self.folder / "app", exe_name="lumora", catalogue=harness.catalogue_bytes([
            ("0", "clip", SERVER + "/media/clip.mp4", "M"),
            ("0", "game", "@SITE@/demo/snake.htm", "F"),
            ("1", "end", "", "F"),
        ]))

    def start(self):
        self.program = Program(self.exe, extra_env={"LUMORA_PLAYER_TRACE": "1"})
        self.addCleanup(self.program.__exit__, None, None, None)
        self.window = MainWindow(self.program)
        self.trace = PlayerTrace(self.program)
        wait_loaded(self.program, "lumora://site/inform.htm")

    def colour_at(self, point, name):
        return harness.pixel(harness.screenshot(self.window.wid, name), *point)

    def assert_no_engine(self, what):
        """Watches for QUIET_SECONDS that neither the engine's library nor any of its processes comes."""
        pid = self.program.pid

        def engine():
            if mapped(pid, "liblumora_web.so"):
                return "its library is loaded"
            return engine_processes(pid) and f"its processes run: {engine_processes(pid)}"

        harness.expect_quiet(self.program, engine, QUIET_SECONDS, f"the web engine {what}", interval=0.1)

    def wait_engine(self, what):
        pid = self.program.pid
        harness.wait_for(lambda: mapped(pid, "liblumora_web.so") and engine_processes(pid), 30,
                         f"the engine to start for {what}")

    def wait_notice_page(self, name):
        """Waits until the notice page's two bars are on the screen, at its top."""
        def drawn():
            shot = harness.screenshot(self.window.wid, name)
            return harness.pixel(shot, *HEADER_POINT) == NAVY and harness.pixel(shot, *LINKS_POINT) == TEAL

        harness.wait_for(drawn, 30, "the notice page at its top")

    def open_game(self):
        """Clicks the page channel until the browser takes it (the engine's library is asked for): the
        labels may still be coming one after another."""
        click(self.window.wid, category_point(0))
        harness.until_taken(self.program, lambda: click(self.window.wid, channel_point(GAME)),
                            lambda _: "lumora: liblumora_web.so" in self.program.stderr() or
                            mapped(self.program.pid, "liblumora_web.so"),
                            "the page channel to be taken (the engine's library asked for)", timeout=30)

    def test_the_notice_page_a_stream_and_the_boss_key_need_no_engine_and_a_page_channel_starts_it(self):
        self.start()
        pid = self.program.pid
        self.wait_notice_page("notice-native-start")
        # The player's library comes once the window is up; the engine's does not come with it.
        harness.wait_for(lambda: mapped(pid, "liblumora_mpv.so"), 30, "the player's library")
        self.assert_no_engine("at the start")

        click(self.window.wid, category_point(0))
        since = click_channel_until_taken(self.window.wid, self.trace, CLIP)
        self.trace.wait(r"playing", 15, since)
        self.assert_no_engine("while a stream plays")

        # The boss key mutes the page and gives its sound back, as for a page in the engine.
        harness.run_tool("xdotool", "key", "alt+1", check=True)
        harness.wait_for(lambda: "browser: audio muted" in trace_lines(self.program, "browser: audio"), 10,
                         "the page to be muted behind the boss key")
        harness.run_tool("xdotool", "key", "alt+1", check=True)
        harness.wait_for(lambda: trace_lines(self.program, "browser: audio")[-1:] == ["browser: audio on"], 10,
                         "the page's sound back")
        self.assert_no_engine("after the boss key")

        self.open_game()
        self.wait_engine("the page channel")
        wait_loaded(self.program, "lumora://site/demo/snake.htm")
        harness.wait_for(lambda: self.colour_at(GAME_BAR_POINT, "notice-game") == GAME_BAR, 30,
                         "the game on the screen")

    def test_the_notice_page_is_drawn_to_the_scale_of_a_high_density_screen(self):
        # The page is laid out in the window's own pixels: at 150 % and 200 % its bars and its links
        # are where the window's scale puts them, its text drawn there, not a small page in a corner.
        for scale in (1.5, 2.0):
            with self.subTest(scale=scale):
                def device(point):
                    return tuple(round(v * scale) for v in point)

                size = device(MAIN_WINDOW_SIZE)
                with Program(self.exe, extra_env={"LUMORA_PLAYER_TRACE": "1", "QT_SCALE_FACTOR": str(scale)}) as program:
                    wid = harness.wait_main_window(
                        program, lambda g: abs(g.width - size[0]) <= 2 and abs(g.height - size[1]) <= 2,
                        what=f"the main window at {size} device pixels")
                    wait_loaded(program, "lumora://site/inform.htm")

                    def drawn():
                        shot = harness.screenshot(wid, f"notice-scaled-{scale}")
                        bars = (harness.pixel(shot, *device(HEADER_POINT)) == NAVY and
                                harness.pixel(shot, *device(LINKS_POINT)) == TEAL)
                        return shot if bars else None

                    shot = harness.wait_for(drawn, 30, f"the notice page's bars at {scale:g} times")
                    x, y = device(HELP_LINK)
                    half = device((12, 6))
                    link = set(harness.pixels(shot, x - half[0], y - half[1], 2 * half[0], 2 * half[1]).values())
                    self.assertGreater(len(link - {TEAL}), 2, f"no text of the help link at {x},{y}: {link}")

    def test_a_link_out_of_the_notice_page_opens_in_the_engine_and_the_page_back_frees_it(self):
        self.start()
        pid = self.program.pid
        self.wait_notice_page("notice-native-links")
        harness.wait_for(lambda: mapped(pid, "liblumora_mpv.so"), 30, "the player's library")

        # A place further down the same page: the page scrolls, the engine stays away.
        click(self.window.wid, CHECK_LINK)
        harness.wait_for(lambda: self.colour_at(HEADER_POINT, "notice-scrolled") != NAVY, 10,
                         "the page to scroll to its section")
        self.assert_no_engine("after a link inside the page")

        # The help menu's first item shows the notice page again, at its top; then a link out of it.
        before = set(harness.windows_of(pid))
        click(self.window.wid, HELP_MENU)
        harness.wait_for(lambda: set(harness.windows_of(pid)) - before, 10, "the help menu")
        harness.run_tool("xdotool", "key", "Down", "Return", check=True)
        self.wait_notice_page("notice-native-again")
        click(self.window.wid, HELP_LINK)
        self.wait_engine("the link")
        wait_loaded(self.program, "lumora://site/answer.htm")
        harness.wait_for(lambda: page_processes(pid), 30, "the linked page's process")
        harness.wait_for(lambda: self.colour_at(HEADER_POINT, "notice-answer") == NAVY and
                         self.colour_at(LINKS_POINT, "notice-answer") == TEAL, 30,
                         "the help page, in the site's colours")

        # The notice page back in front, drawn natively: the engine's page process goes.
        before = set(harness.windows_of(pid))
        click(self.window.wid, HELP_MENU)
        harness.wait_for(lambda: set(harness.windows_of(pid)) - before, 10, "the help menu")
        harness.run_tool("xdotool", "key", "Down", "Return", check=True)
        self.wait_notice_page("notice-native-back")
        harness.wait_for(lambda: not page_processes(pid), 15, "the engine's page process to end")
        self.assertEqual(trace_lines(self.program, "browser: refused"), [])
        self.assertEqual(trace_lines(self.program, "browser: failed"), [])

    def test_an_engine_that_fails_when_first_needed_shows_the_message_and_ends(self):
        # The engine's files are there at the start (its library, though broken): the window and the
        # notice page show, and only the page that needs the engine finds it broken.
        (self.exe.parent / "plugins" / "liblumora_web.so").write_bytes(b"not a library\n")
        self.start()
        self.wait_notice_page("notice-broken-engine")
        self.open_game()

        def message_box():
            for wid, _ in harness.captioned_windows(self.program.pid):
                if wid != self.window.wid:
                    return wid
            if not self.program.running():
                raise AssertionError(f"the program ended (status {self.program.returncode}) without a message")
            return None

        box = harness.wait_for(message_box, 30, "the component-missing message box")
        harness.activate_and_press(box, "Return")
        self.assertEqual(self.program.wait_exit(15), 1)


if __name__ == "__main__":
    unittest.main()
