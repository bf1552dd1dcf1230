"""Live streams that drop, on the real program: the test server sends MPEG-TS over HTTP without
length or end, as a broadcast does, and cuts the connection. The player brings the stream back by
itself ("正在重新连接" meanwhile), gives up with the failure after its tries when the server stays
down, and does not start a video on demand again that really ended. Without the bar (the floating
window) the news shows as text over the picture for a few seconds. A live HLS stream (a rolling
playlist without an end mark) whose server goes away comes back the same way."""

import functools
import os
import re
import subprocess
import tempfile
import threading
import unittest
import uuid
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

import harness
from player_session import ChannelSession
from test_playback import MODE_SWITCH_IMAGE, MAIN_WINDOW_SIZE, click, colours_in


def live_address(drop, down, hold=0):
    return (f"{os.environ['LUMORA_SERVER_URL']}/live/{uuid.uuid4().hex}.ts?drop={drop}&down={down}"
            + (f"&hold={hold}" if hold else ""))


def position_of(s, what, since):
    """The trace position just after the first line what at or after since."""
    return s.trace.after(re.escape(what), since)


class QuietHandler(SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass


class RollingHls:
    """A live HLS stream as most channels send it: ffmpeg writes a playlist of the last few
    one-second segments, with no end mark, while a small HTTP server of its own serves the folder.
    The server can go away (connections refused) and come back on the same port while ffmpeg
    goes on, so the stream has moved on when it returns."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, "hls")
        os.makedirs(self.folder)
        self.ffmpeg = subprocess.Popen(
            ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re",
             "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
             "-f", "hls", "-hls_time", "1", "-hls_list_size", "6", "-hls_flags", "delete_segments",
             os.path.join(self.folder, "live.m3u8")])
        self.server = None
        self.port = 0
        self.start()
        self.url = f"http://127.0.0.1:{self.port}/live.m3u8"
        harness.wait_for(lambda: self.segments() >= 3, 20, "the first segments of the live playlist")

    def segments(self):
        try:
            with open(os.path.join(self.folder, "live.m3u8"), encoding="utf-8") as f:
                return f.read().count("#EXTINF")
        except OSError:
            return 0

    def start(self):
        self.server = ThreadingHTTPServer(
            ("127.0.0.1", self.port), functools.partial(QuietHandler, directory=self.folder))
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def close(self):
        self.stop()
        self.ffmpeg.terminate()
        self.ffmpeg.wait(10)


class LiveStreamTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="lumora-live-")

    def tearDown(self):
        self.folder.cleanup()

    def session(self, channels):
        s = ChannelSession(self.folder.name, channels)
        self.addCleanup(s.close)
        return s

    def to_floating(self, s):
        click(s.main, MODE_SWITCH_IMAGE)

        def floating():
            found = s.main_windows()
            return found[0] if found and found[0][1].size != MAIN_WINDOW_SIZE else None

        s.main, geo = harness.wait_for(floating, 10, "the floating window")
        return geo

    def text_over_picture(self, s, geo, name):
        """Colours in the lower middle of the floating window's picture, where the text goes."""
        box = (geo.width // 8, geo.height // 2, geo.width * 3 // 4, geo.height // 2 - 4)
        shot = harness.screenshot("root", name)
        return colours_in(shot, (geo.x + box[0], geo.y + box[1], box[2], box[3]))

    def wait_text_while_shown(self, s, geo, name, shown):
        """Waits for the text over the picture for as long as the program shows it: from its trace line
        at position shown until its "osd off" (a fixed time would race the machine's load, both ways)."""

        def seen():
            gone = "osd off" in [w for w, _ in s.trace.lines()[shown:]]  # before the screenshot
            if self.text_over_picture(s, geo, name) > 20:
                return True
            if gone:
                raise AssertionError("the text went (osd off) and was never seen over the picture")
            return False

        harness.wait_for(seen, 30, "text over the picture")

    def assertComesBack(self, s, since, dropped, within, taken_as_ended=("error",)):
        """After its reconnecting, the stream plays again within the given seconds of the drop and goes
        on playing, and nothing since the click was taken for its end (lines starting with any of
        taken_as_ended). Returns the trace lines since the click."""
        mark = position_of(s, "reconnecting", since)
        _, back = s.trace.wait(r"playing", within, mark)
        self.assertLess(back - dropped, within)
        s.trace.frames_after(mark, s.trace.frames_after(mark, 0) + 25)  # it goes on playing
        after = [what for what, _ in s.trace.lines()[since:]]
        self.assertEqual([w for w in after if w.startswith(taken_as_ended)], [])
        return after

    def test_a_stream_that_drops_comes_back_without_a_click(self):
        s = self.session([("直播", live_address(drop=5, down=2))])
        since = s.play(0)
        geo = self.to_floating(s)
        _, dropped = s.trace.wait(r"reconnecting", 20, since)
        # Without the bar the news goes over the picture.
        s.trace.wait(r"osd 正在重新连接", 2, since)
        self.wait_text_while_shown(s, geo, "live-reconnecting", position_of(s, "osd 正在重新连接", since))
        after = self.assertComesBack(s, since, dropped, 30)
        # Playing again puts nothing over the picture.
        self.assertNotIn("osd 正在播放", after)
        self.assertIn("osd off", after[after.index("osd 正在重新连接"):])

    def test_a_stream_that_stalls_is_connected_again(self):
        s = self.session([("直播", live_address(drop=4, down=0, hold=120))])
        since = s.play(0)
        _, stalled = s.trace.wait(r"buffering \d+", 15, since)
        _, dropped = s.trace.wait(r"reconnecting", 25, since)
        self.assertGreaterEqual(dropped - stalled, 14, "gave up on the stall before 15 s")
        self.assertComesBack(s, since, dropped, 15)

    def test_a_server_that_stays_down_ends_in_the_failure_within_the_limit(self):
        s = self.session([("直播", live_address(drop=4, down=3600))])
        since = s.play(0)
        geo = self.to_floating(s)
        _, dropped = s.trace.wait(r"reconnecting", 20, since)
        _, failed = s.trace.wait(r"error 无法连接", 35, since)
        self.assertLessEqual(failed - dropped, 30, "the tries outlasted their 30 s")
        tries = [w for w, _ in s.trace.lines()[since:] if w.startswith("retry")]
        self.assertEqual(len(tries), 3, tries)
        s.trace.wait(r"osd 无法连接", 2, since)
        self.wait_text_while_shown(s, geo, "live-failed", position_of(s, "osd 无法连接", since))
        # The text goes after a few seconds; the picture stays black.
        s.trace.wait(r"osd off", 8, position_of(s, "osd 无法连接", since))
        harness.wait_for(lambda: self.text_over_picture(s, geo, "live-failed-later") <= 2, 10,
                         "the text to go")

    def test_a_live_hls_stream_whose_server_goes_away_for_a_while_comes_back(self):
        folder = tempfile.TemporaryDirectory(prefix="lumora-hls-")
        self.addCleanup(folder.cleanup)
        hls = RollingHls(folder.name)
        self.addCleanup(hls.close)  # before its folder goes
        s = self.session([("直播HLS", hls.url)])
        since = s.play(0)
        s.trace.frames_after(since, 25)
        hls.stop()
        comeback = threading.Timer(8, hls.start)
        self.addCleanup(comeback.cancel)
        comeback.start()
        ended, dropped = s.trace.wait(r"reconnecting|stopped|error .*", 30, since)
        self.assertEqual(ended.group(0), "reconnecting", "the live stream was taken as ended")
        self.assertComesBack(s, since, dropped, 30, taken_as_ended=("error", "stopped"))

    def test_a_video_on_demand_that_ended_is_not_started_again(self):
        s = self.session([("点播", os.environ["LUMORA_SERVER_URL"] + "/media/clip.mp4")])
        since = s.play(0)
        s.trace.wait(r"stopped", 25, since)
        s.trace.expect_none(r"reconnecting|retry .*|load .*", 4, s.trace.mark())


if __name__ == "__main__":
    unittest.main()
