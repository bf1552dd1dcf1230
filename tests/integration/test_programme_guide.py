"""The programme guide in the real program: a list imported from a playlist that names a gzipped
XMLTV guide on the local server is read once the window is there, off the user-interface thread;
the channel label's tool tip (as a screen reader reads it) and the player's status line then say
the programme; a guide the server does not have changes nothing but one line on standard error.
With the channel's archive, the player's menu plays the programme on now from its start and goes
back to live."""

import datetime
import gzip
import os
import tempfile
import unittest

import harness
from harness import Program
from test_playback import (MAIN_WINDOW_SIZE, MODE_SWITCH_IMAGE, VIDEO_POINT, PlayerTrace, Session, TRACE_ENV,
                           category_point, click)
from test_screen_reader import Reader

BEIJING = datetime.timezone(datetime.timedelta(hours=8))
CHANNEL_LABEL = "push button"  # as a screen reader has a channel label: it opens its channel


def xmltv_time(moment):
    return moment.astimezone(BEIJING).strftime("%Y%m%d%H%M%S +0800")


def clock(moment):
    return moment.astimezone(BEIJING).strftime("%H:%M")


def evening():
    """Three programmes on channel "1": one on now, the next, and one after."""
    now = datetime.datetime.now(datetime.timezone.utc).replace(second=0, microsecond=0)
    edges = [now - datetime.timedelta(minutes=10), now + datetime.timedelta(minutes=21),
             now + datetime.timedelta(minutes=28), now + datetime.timedelta(minutes=60)]
    titles = ["新闻联播", "焦点访谈", "晚间新闻"]
    return [(titles[i], edges[i], edges[i + 1]) for i in range(3)]


def guide_bytes(programmes):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<tv>",
             '<channel id="1"><display-name>CCTV1</display-name></channel>']
    for title, start, stop in programmes:
        lines.append(f'<programme channel="1" start="{xmltv_time(start)}" stop="{xmltv_time(stop)}">'
                     f"<title>{title}</title></programme>")
    lines.append("</tv>")
    return gzip.compress("\n".join(lines).encode())


def playseek(moment):
    return moment.astimezone(BEIJING).strftime("%Y%m%d%H%M%S")


def imported_list(folder, guide_url, live="hls/index.m3u8"):
    """The catalogue import-m3u makes of a playlist naming guide_url, with one channel on the server
    (media/LIVE) whose archive is its address with "?playseek=BEGIN-END" appended."""
    media = os.environ["LUMORA_SERVER_URL"] + "/media/"
    playlist = os.path.join(folder, "list.m3u")
    with open(playlist, "w", encoding="utf-8") as out:
        out.write(f'#EXTM3U x-tvg-url="{guide_url}" catchup="append" '
                  'catchup-source="?playseek=${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}"\n'
                  '#EXTINF:-1 tvg-id="1" group-title="推荐频道",CCTV-1综合\n'
                  f"{media}{live}\n"
                  '#EXTINF:-1 tvg-id="9" group-title="推荐频道",别的台\n'
                  f"{media}clip.mp4\n")
    catalogue = os.path.join(folder, "DEZUV.dll")
    harness.run_tool(harness.bin_path("lumora-catalogue"), "import-m3u", playlist, "-o", catalogue, check=True)
    with open(catalogue, "rb") as source:
        return source.read()


class GuideSession(Session):
    """The program over an imported list, its player traced, on the reader's bus, in Beijing time."""

    def __init__(self, test, exe, reader):  # pylint: disable=super-init-not-called
        self.program = Program(exe, extra_env={**TRACE_ENV, **reader.program_env(TZ="Asia/Shanghai")})
        test.addCleanup(self.program.__exit__, None, None, None)
        self.trace = PlayerTrace(self.program)
        self.main = self.wait_main_window()


class ProgrammeGuideTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def start(self, folder, guide_url, reader, **list_options):
        exe = harness.copy_player(os.path.join(folder, "player"),
                                  catalogue=imported_list(folder, guide_url, **list_options))
        return GuideSession(self, exe, reader)

    def local_guide(self, programmes):
        """The guide of programmes as a gzipped file on the test server; returns its address."""
        name = f"guide-{os.getpid()}-{self._testMethodName}.xml.gz"
        path = os.path.join(os.environ["LUMORA_MEDIA_DIR"], name)
        with open(path, "wb") as out:
            out.write(guide_bytes(programmes))
        self.addCleanup(os.remove, path)
        return os.environ["LUMORA_SERVER_URL"] + "/media/" + name

    def label(self, reader, program, name):
        nodes = reader.probe("walk", program.pid) or []
        for node in nodes:
            if node["role"] == CHANNEL_LABEL and node["name"] == name and node["showing"]:
                return node
        return None

    def test_a_local_guide_shows_in_the_tool_tip_and_the_status_line(self):
        programmes = evening()
        name = f"guide-{os.getpid()}.xml.gz"
        path = os.path.join(os.environ["LUMORA_MEDIA_DIR"], name)
        with open(path, "wb") as out:
            out.write(guide_bytes(programmes))
        self.addCleanup(os.remove, path)
        reader = Reader(self)
        log = harness.ServerLog()
        since = log.mark()
        with tempfile.TemporaryDirectory(prefix="lumora-guide-") as folder:
            session = self.start(folder, os.environ["LUMORA_SERVER_URL"] + "/media/" + name, reader)
            program = session.program
            log.wait_request("/media/" + name, 30, since)
            click(session.main, category_point(0))
            (now_title, now_start, now_stop), (next_title, next_start, _) = programmes[0], programmes[1]
            tip = (f"正在播出 {now_title} {clock(now_start)}–{clock(now_stop)}\n"
                   f"下一个 {next_title} {clock(next_start)}")

            def told():
                node = self.label(reader, program, "CCTV-1综合")
                return node if node and node["description"] == tip else None

            try:
                harness.wait_for(told, 30, f"the tool tip {tip!r}", interval=0.5)
            except harness.WaitTimeout as timeout:
                seen = self.label(reader, program, "CCTV-1综合")
                raise AssertionError(f"{timeout}; the label reads {seen}; standard error ends:\n"
                                     f"{program.stderr()[-1500:]}") from None
            other = self.label(reader, program, "别的台")
            self.assertIsNotNone(other)
            self.assertEqual(other["description"], "", "a channel the guide does not know shows nothing")

            since = session.open_channel(0)
            session.trace.wait(rf"status 正在播放 · {now_title}", 20, since)
            self.assertNotIn("无法读取节目单", program.stderr())

    def test_a_guide_the_server_does_not_have_changes_nothing_else(self):
        reader = Reader(self)
        log = harness.ServerLog()
        since = log.mark()
        with tempfile.TemporaryDirectory(prefix="lumora-guide-") as folder:
            url = os.environ["LUMORA_SERVER_URL"] + "/media/no-such-guide.xml.gz"
            session = self.start(folder, url, reader)
            program = session.program
            log.wait_request("/media/no-such-guide.xml.gz", 30, since)
            harness.wait_for(lambda: program.stderr().count("无法读取节目单") == 1 or None, 15,
                             "the failure said on standard error")
            trace = session.trace
            trace.wait(r"playing", 20, session.open_channel(0))
            node = harness.wait_for(lambda: self.label(reader, program, "CCTV-1综合"), 15, "the channel label")
            self.assertEqual(node["description"], "")
            self.assertFalse([line for line, _ in trace.lines() if line.startswith("status ")],
                             "the status line says no programme")
            self.assertEqual(program.stderr().count("无法读取节目单"), 1, program.stderr()[-2000:])
            self.assertTrue(program.running())

    def player_menu(self, reader, session):
        """Pops up the player's menu with the right button on the picture; returns the captions of
        its items, as a screen reader reads them (separators left out)."""
        names = reader.probe("menu", session.program.pid, "xdotool", "mousemove", "--window", session.main,
                             VIDEO_POINT[0], VIDEO_POINT[1], "click", "3")
        self.assertIsNotNone(names, "no player menu popped up")
        return [name for name in names if name]

    def choose(self, items, caption):
        """Chooses the item of the open menu by the keyboard, as a user without a mouse does."""
        self.assertIn(caption, items)
        harness.run_tool("xdotool", "key", *(["Down"] * (items.index(caption) + 1)), "Return", check=True)

    def test_from_the_start_plays_the_archive_and_back_to_live_plays_the_channel_again(self):
        programmes = evening()
        title, start, stop = programmes[0]
        reader = Reader(self)
        log = harness.ServerLog()
        since = log.mark()
        with tempfile.TemporaryDirectory(prefix="lumora-catchup-") as folder:
            # A 90 s stream: the archive does not end by itself while the test runs.
            session = self.start(folder, self.local_guide(programmes), reader, live="live.ts")
            program = session.program
            trace = session.trace
            log.wait_request(f"/media/guide-{os.getpid()}-{self._testMethodName}.xml.gz", 30, since)
            opened = session.open_channel(0)
            trace.wait(rf"status 正在播放 · {title}", 30, opened)

            items = self.player_menu(reader, session)
            self.assertIn("节目单", items)
            self.assertNotIn("返回直播", items, "nothing from the archive plays yet")
            since = log.mark()
            mark = trace.mark()
            self.choose(items, "从头播放")
            archive = f"/media/live.ts?playseek={playseek(start)}-{playseek(stop)}"
            harness.wait_for(lambda: any(e["path"] == archive for e in log.entries()[since:]) or None, 20,
                             f"a request for {archive}")
            trace.wait(rf"status 回看 {title} {clock(start)}–{clock(stop)}", 20, mark)

            items = self.player_menu(reader, session)
            since = log.mark()
            mark = trace.mark()
            self.choose(items, "返回直播")
            harness.wait_for(lambda: any(e["path"] == "/media/live.ts" for e in log.entries()[since:]) or None, 20,
                             "a request for the live address")
            trace.wait(rf"status 正在播放 · {title}", 20, mark)
            self.assertNotIn("返回直播", self.player_menu(reader, session))
            harness.run_tool("xdotool", "key", "Escape")
            self.assertTrue(program.running())

    def test_after_a_zap_in_the_floating_window_the_programme_goes_over_the_picture(self):
        title = evening()[0][0]
        reader = Reader(self)
        log = harness.ServerLog()
        since = log.mark()
        with tempfile.TemporaryDirectory(prefix="lumora-zap-") as folder:
            guide = self.local_guide(evening())
            session = self.start(folder, guide, reader)
            trace = session.trace
            log.wait_request(guide[len(os.environ["LUMORA_SERVER_URL"]):], 30, since)
            trace.wait(rf"status 正在播放 · {title}", 30, session.open_channel(0))  # the guide is in

            click(session.main, MODE_SWITCH_IMAGE)

            def floating():
                found = session.main_windows()
                return found[0][0] if found and found[0][1].size != MAIN_WINDOW_SIZE else None

            session.main = harness.wait_for(floating, 10, "the floating window")

            def zap(keys):
                mark = trace.mark()
                harness.run_tool("xdotool", "windowactivate", "--sync", str(session.main), timeout=15)
                harness.run_tool("xdotool", "key", "--clearmodifiers", keys, check=True)
                return mark

            # To the channel the guide does not know: nothing of a programme over its picture.
            mark = zap("ctrl+Down")
            trace.wait(r"load .*clip\.mp4", 10, mark)
            trace.wait(r"playing", 20, mark)
            trace.expect_none(r"osd 别的台 · .*", 2, mark)

            mark = zap("ctrl+Up")
            trace.wait(rf"osd CCTV-1综合 · {title}", 20, mark)
            trace.wait(r"playing", 20, mark)
            trace.wait(r"osd off", 15, mark)
            self.assertTrue(session.program.running())


if __name__ == "__main__":
    unittest.main()
