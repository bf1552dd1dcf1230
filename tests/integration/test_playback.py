"""Playback in the real program: channels played by libmpv in the main window, full
screen and back, the player's right button, streams that fail, and a picture that
survives the window being hidden, shown and switched to the floating mode.

The player reports what it does on standard error when LUMORA_PLAYER_TRACE=1
("player: playing t=...", "player: first-frame 80 ms t=...", "player: error
无法连接 t=..."); the tests wait for those lines and look at the screen.
"""

import functools
import os
import re
import tempfile
import unittest
from pathlib import Path

import harness
from harness import MAIN_WINDOW_SIZE, Program

TRACE_ENV = {"LUMORA_PLAYER_TRACE": "1"}

# Rows of category 0, in label order; category 1 bounds it, and the end mark follows.
HLS, MP4, LONG_CLIP, MISSING, REFUSED, GARBAGE, SILENT, MP3, PAGE, WITH_HEADERS = range(10)


def catalogue_rows(server, long_clip_url):
    media = server + "/media/"
    return [
        ("0", "HLS", media + "hls/index.m3u8", "M"),
        ("0", "MP4", media + "clip.mp4", "M"),
        ("0", "长片", long_clip_url, "M"),
        ("0", "缺失", media + "missing.mp4", "M"),
        ("0", "拒绝", "http://127.0.0.1:9/refused.mp4", "M"),
        ("0", "乱码", media + "garbage.mp4", "M"),
        ("0", "不答", media + "hang.mp4", "M"),
        ("0", "广播", media + "tone.mp3", "M"),
        ("0", "网页", server + "/index.htm", "F"),
        ("0", "头部", media + "clip.mp4?headers|User-Agent=LumoraTest/1%20(X11)&Referer=http://127.0.0.1:8765/ref",
         "M"),
        ("1", "其他", media + "clip.mp4", "M"),
        ("2", "end", "", "F"),
    ]


# --- where things are in the main window (twips of the design, 15 to a pixel) --------------------


def category_point(k):
    return ((165 + 1105 * (k % 8)) // 15 + 31, (420 + 390 * (k // 8)) // 15 + 6)


def channel_point(k):
    return ((195 + 1095 * (k % 7)) // 15 + 36, (6150, 6480, 6825)[k // 7] // 15 + 6)


FULL_SCREEN_LABEL = (7995 // 15 + 25, 6150 // 15 + 6)
MODE_SWITCH_IMAGE = (8190 // 15 + 8, 45 // 15 + 8)
# Inside the picture in the full layout, clear of the letterbox bars and the control bar.
VIDEO_POINT = (300, 200)
VIDEO_BOX = (200, 130, 200, 150)  # x, y, width, height


def click(wid, point, button=1):
    harness.run_tool("xdotool", "mousemove", "--window", str(wid), str(point[0]), str(point[1]),
                     "click", str(button), check=True)


def colours_in(image, box):
    """How many distinct colours a region of a screenshot has: a test picture has hundreds, black one."""
    x, y, w, h = box
    out = harness.run_tool("convert", str(image), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-format", "%k",
                           "info:", check=True)
    return int(out.strip() or 0)


@functools.lru_cache(maxsize=None)
def screen_size():
    out = harness.run_tool("xdpyinfo", check=True)
    match = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out)
    return (int(match.group(1)), int(match.group(2)))


def not_full_screen(geo):
    """The main window in either of its modes: any size but the whole screen's."""
    return geo.size != screen_size()


class PlayerTrace:
    """The player's trace lines on the program's standard error."""

    LINE = re.compile(r"^player: (.*) t=([0-9.]+)$")

    def __init__(self, program):
        self.program = program

    def lines(self):
        found = []
        for line in self.program.stderr().splitlines():
            match = self.LINE.match(line)
            if match:
                found.append((match.group(1), float(match.group(2))))
        return found

    def mark(self):
        return len(self.lines())

    def find(self, pattern, since=0):
        """(match, its time) of the first line matching pattern after position since, or None."""
        regex = re.compile(pattern)
        for what, at in self.lines()[since:]:
            match = regex.fullmatch(what)
            if match:
                return match, at
        return None

    def after(self, pattern, since=0):
        """The trace position just after the first line matching pattern at or after since: later
        waits start from that event, not from now (the trace moves on while a test waits)."""
        regex = re.compile(pattern)
        return next(i for i, (what, _) in enumerate(self.lines()) if i >= since and regex.fullmatch(what)) + 1

    def wait(self, pattern, timeout, since=0):
        """Waits for a line matching pattern after position since; returns (match, its time)."""
        def find():
            self.program.assert_running(f"while waiting for {pattern!r}")
            return self.find(pattern, since)

        try:
            return harness.wait_for(find, timeout, f"player trace {pattern!r}")
        except harness.WaitTimeout as timeout_error:
            recent = "\n".join(f"  {what}" for what, _ in self.lines()[-15:])
            raise AssertionError(f"{timeout_error}; the player's last lines:\n{recent}") from None

    def expect_none(self, pattern, seconds, since):
        """Proves that no line matching pattern comes after position since for seconds, while the
        program runs on (a crash fails it, with the program's last words)."""
        regex = re.compile(pattern)

        def seen():
            return [what for what, _ in self.lines()[since:] if regex.fullmatch(what)]

        harness.expect_quiet(self.program, seen, seconds, f"player trace {pattern!r}")

    def frames_after(self, since, more_than, timeout=10):
        """Waits until the player has drawn more than more_than frames in all, reported after since."""
        def find():
            for what, _ in self.lines()[since:]:
                match = re.fullmatch(r"frames (\d+)", what)
                if match and int(match.group(1)) > more_than:
                    return int(match.group(1))
            return None

        return harness.wait_for(find, timeout, f"more than {more_than} frames drawn")



def click_channel_until_taken(wid, trace, k, answer=r"load .*|error .*|stopped"):
    """Clicks channel label k until the player answers; returns the trace mark before the click that
    took. The labels appear one after another after a category click, so an early click may land
    on a label that is not there yet."""

    def act():
        since = trace.mark()
        click(wid, channel_point(k))
        return since

    since, _ = harness.until_taken(trace.program, act, lambda since: trace.find(answer, since),
                                   f"channel {k} to open")
    return since


def engine_process_tree(pid):
    """The web engine's processes anywhere below the program, and every process's parent."""
    parent, engine = {}, set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            parent[int(entry)] = int(Path(f"/proc/{entry}/stat").read_text().rsplit(")", 1)[1].split()[1])
            argv = Path(f"/proc/{entry}/cmdline").read_bytes().split(b"\0")
        except (OSError, IndexError, ValueError):
            continue
        if argv[0].endswith(b"QtWebEngineProcess"):
            engine.add(int(entry))

    def below(p):
        while p > 1:
            p = parent.get(p, 0)
            if p == pid:
                return True
        return False

    return sorted(p for p in engine if below(p)), parent


def page_processes(pid):
    """The web engine's page processes below the program: forked by its zygote, they are the
    engine's processes whose parent is one of the engine's processes too."""
    engine, parent = engine_process_tree(pid)
    return [p for p in engine if parent.get(p) in engine]


class Session:
    """The test build of the program beside a catalogue of local streams, with its player traced."""

    def __init__(self, folder, long_clip_url):
        server = os.environ["LUMORA_SERVER_URL"]
        exe = harness.copy_player(folder, catalogue=harness.catalogue_bytes(catalogue_rows(server, long_clip_url)))
        self.program = Program(exe, extra_env=TRACE_ENV)
        self.trace = PlayerTrace(self.program)
        self.main = self.wait_main_window()

    def close(self):
        self.program.__exit__(None, None, None)

    def main_windows(self):
        return harness.captioned_windows(self.program.pid, not_full_screen)

    def wait_main_window(self, timeout=30):
        return harness.wait_main_window(self.program, not_full_screen, timeout)

    def open_channel(self, k):
        """Shows category 0 and clicks its channel label k until the player takes it; returns the trace
        mark before the click that took."""
        click(self.main, category_point(0))
        return click_channel_until_taken(self.main, self.trace, k)

    def play(self, k):
        since = self.open_channel(k)
        self.trace.wait(r"playing", 15, since)
        return since

    def picture_colours(self, name, box=VIDEO_BOX):
        """Colours in a region of the main window as the screen shows it. The picture is a native
        child window of its own, which a screenshot of the main window alone does not include."""
        geo = harness.geometry(self.main)
        shot = harness.screenshot("root", name)
        x, y, w, h = box
        return colours_in(shot, (geo.x + x, geo.y + y, w, h)), shot


class PlaybackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()
        cls.folder = tempfile.TemporaryDirectory(prefix="lumora-playback-")
        cls.long_clip_url = harness.make_long_clip(cls.folder.name, seconds=90, size="640x360")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        self.run_folder = tempfile.TemporaryDirectory(prefix="lumora-run-", dir=self.folder.name)
        self.session = Session(self.run_folder.name, self.long_clip_url)

    def tearDown(self):
        self.session.close()
        self.run_folder.cleanup()

    def assertPicture(self, colours_and_shot, what):
        colours, shot = colours_and_shot
        self.assertGreater(colours, 50, f"{what}: the picture is blank ({shot})")

    def test_channel_click_plays_stream_with_a_picture(self):
        s = self.session
        log = harness.ServerLog()
        for k, name, path in [(HLS, "hls", "/media/hls/index.m3u8"), (MP4, "mp4", "/media/clip.mp4")]:
            with self.subTest(name):
                since_request = log.mark()
                since = s.open_channel(k)
                s.trace.wait(r"first-frame \d+ ms", 15, since)
                s.trace.wait(r"playing", 15, since)
                request = log.wait_request(path, 10, since_request)
                self.assertIn("libmpv", request["user_agent"], "the stream was not fetched by the player")
                self.assertPicture(s.picture_colours(f"playback-{name}"), name)

    def test_the_page_behind_a_stream_gives_its_process_back_until_a_page_shows(self):
        s = self.session
        log = harness.ServerLog()
        log.wait_request("/inform.htm", 30)
        harness.wait_for(lambda: page_processes(s.program.pid), 30, "the notice page's process")
        s.play(LONG_CLIP)
        harness.wait_for(lambda: not page_processes(s.program.pid), 15,
                         "the page process behind the stream to end")
        since = log.mark()
        click(s.main, channel_point(PAGE))
        log.wait_request("/index.htm", 30, since)
        harness.wait_for(lambda: page_processes(s.program.pid), 15, "a page process for the shown page")

    def test_header_fields_of_an_address_reach_the_server_for_that_channel_only(self):
        s = self.session
        log = harness.ServerLog()
        since_request = log.mark()
        s.trace.wait(r"playing", 15, s.open_channel(WITH_HEADERS))
        request = log.wait_request("/media/clip.mp4", 10, since_request)
        self.assertEqual(request["user_agent"], "LumoraTest/1 (X11)")
        self.assertEqual(request["referer"], "http://127.0.0.1:8765/ref")

        since_request = log.mark()
        s.trace.wait(r"playing", 15, s.open_channel(MP4))
        request = log.wait_request("/media/clip.mp4", 10, since_request)
        self.assertIn("libmpv", request["user_agent"])
        self.assertEqual(request["referer"], "")

    def test_full_screen_fills_the_screen_and_escape_brings_the_window_back(self):
        s = self.session
        s.play(LONG_CLIP)
        frames = s.trace.frames_after(0, 0)

        since = s.trace.mark()
        click(s.main, FULL_SCREEN_LABEL)
        s.trace.wait(r"fullscreen on", 10, since)
        width, height = screen_size()

        def full_screen_window():
            for wid in harness.windows_of(s.program.pid):
                geo = harness.geometry(wid)
                if geo and geo.viewable and (geo.x, geo.y, geo.width, geo.height) == (0, 0, width, height):
                    return wid
            return None

        window = harness.wait_for(full_screen_window, 10, "a window of the program covering the screen")
        frames = s.trace.frames_after(since, frames)
        shot = harness.screenshot("root", "playback-full-screen")
        self.assertPicture((colours_in(shot, (width // 2 - 200, height // 2 - 150, 400, 300)), shot), "full screen")

        since = s.trace.mark()
        harness.activate_and_press(window, "Escape")
        s.trace.wait(r"fullscreen off", 10, since)
        harness.wait_for(lambda: full_screen_window() is None, 10, "the full-screen window to go")
        self.assertEqual([geo.size for _, geo in s.main_windows()], [MAIN_WINDOW_SIZE])
        s.trace.frames_after(since, frames)
        self.assertPicture(s.picture_colours("playback-after-full-screen"), "back in the window")

    def test_right_button_on_the_picture_opens_the_player_menu_whose_items_stop_and_play(self):
        s = self.session
        s.play(LONG_CLIP)

        def choose(presses, expect):
            since = s.trace.mark()
            before = set(harness.windows_of(s.program.pid))
            click(s.main, VIDEO_POINT, button=3)
            s.trace.wait(r"mouse 2", 10, since)

            def menu():  # a new window of the program, small and not captioned like the main one
                for wid in set(harness.windows_of(s.program.pid)) - before:
                    geo = harness.geometry(wid)
                    if geo and geo.viewable and geo.width < 300 and harness.window_name(wid) != harness.CAPTION:
                        return wid
                return None

            harness.wait_for(menu, 10, "the player menu")
            harness.run_tool("xdotool", "key", *(["Down"] * presses), "Return", check=True)
            s.trace.wait(expect, 10, since)

        choose(1, r"stopped")  # "暂停"
        choose(2, r"playing")  # "播放": the same address again, from its start

    def test_bad_streams_end_in_a_status_text_and_the_window_keeps_answering(self):
        s = self.session
        for k, text in [(MISSING, "找不到该节目"), (REFUSED, "无法连接"), (GARBAGE, "不支持的格式")]:
            with self.subTest(text):
                since = s.open_channel(k)
                s.trace.wait(r"error " + text, 15, since)
                # The window still takes clicks and the player plays the next channel.
                s.play(MP3)

    def test_a_server_that_never_answers_times_out_and_blocks_nothing(self):
        s = self.session
        # While the player waits for it, another channel can be chosen and plays at once.
        since = s.open_channel(SILENT)
        s.trace.wait(r"connecting", 5, since)
        s.play(MP4)

        since = s.open_channel(SILENT)
        _, loaded = s.trace.wait(r"load .*hang\.mp4", 5, since)
        _, gave_up = s.trace.wait(r"error 连接超时", 30, since)
        self.assertGreaterEqual(gave_up - loaded, 14, "timed out before the stream had its 15 s")
        s.play(MP3)

    def test_page_channel_stops_playback_and_shows_the_page(self):
        s = self.session
        log = harness.ServerLog()
        s.play(MP4)
        since_request = log.mark()
        since = s.open_channel(PAGE)
        s.trace.wait(r"stopped", 10, since)
        request = log.wait_request("/index.htm", 30, since_request)
        self.assertIn("QtWebEngine", request["user_agent"])

    def test_picture_survives_hide_and_show_and_the_floating_mode(self):
        s = self.session
        s.play(LONG_CLIP)
        frames = s.trace.frames_after(0, 0)

        # The boss key hides the window and shows it again.
        harness.run_tool("xdotool", "key", "--clearmodifiers", "alt+1", check=True)
        harness.wait_for(lambda: not s.main_windows(), 10, "the boss key to hide the window")
        since = s.trace.mark()
        harness.run_tool("xdotool", "key", "--clearmodifiers", "alt+1", check=True)
        s.main = s.wait_main_window(10)
        frames = s.trace.frames_after(since, frames)
        self.assertPicture(s.picture_colours("playback-after-hide-show"), "after hide and show")

        # The floating mode puts the window above the others, which makes Qt build a new X window.
        since = s.trace.mark()
        click(s.main, MODE_SWITCH_IMAGE)

        def floating():
            found = s.main_windows()
            return found[0] if found and found[0][1].size != MAIN_WINDOW_SIZE else None

        s.main, geo = harness.wait_for(floating, 10, "the floating window")
        s.trace.frames_after(since, frames)
        box = (geo.width // 4, geo.height // 4, geo.width // 2, geo.height // 2)
        self.assertPicture(s.picture_colours("playback-floating", box), "floating")
        self.assertEqual([what for what, _ in s.trace.lines() if what.startswith("error")], [])


if __name__ == "__main__":
    unittest.main()
