"""A channel with several lines (sources), on the real program: when a line fails to start (404,
refused, a server that never answers) the next plays with no click; a live stream that dies for
good moves on after its reconnect tries; L moves on by hand and wraps; a channel whose lines all
fail ends in the failure words. The streams come from the local test server."""

import os
import random
import re
import statistics
import tempfile
import unittest
import uuid

import harness
from player_session import ChannelSession

SERVER = os.environ.get("LUMORA_SERVER_URL", "http://127.0.0.1:8765")
NOT_FOUND = SERVER + "/media/missing.mp4"
REFUSED = "http://127.0.0.1:9/refused.ts"  # nothing listens there
SILENT = SERVER + "/media/hang.mp4"


def live(drop=0, down=0):
    """A live MPEG-TS stream of its own; with drop, its first connection is cut after drop seconds
    and every request fails for down seconds after that."""
    return f"{SERVER}/live/{uuid.uuid4().hex}.ts?drop={drop}&down={down}"


def lines(*addresses):
    return "^".join(addresses)


def url_of(address):
    return address.split("|", 1)[0]


class ChannelLinesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def session(self, channels):
        folder = tempfile.TemporaryDirectory(prefix="lumora-lines-")
        self.addCleanup(folder.cleanup)
        s = ChannelSession(folder.name, channels)
        self.addCleanup(s.close)
        return s

    def loads_since(self, s, since):
        return [w[len("load "):] for w, _ in s.trace.lines()[since:] if w.startswith("load ")]

    def test_a_line_that_fails_to_start_gives_way_to_the_next_with_no_click(self):
        cases = [("找不到", NOT_FOUND, "找不到该节目", 3), ("拒绝", REFUSED, "无法连接", 3),
                 ("不答", SILENT, "连接超时", 17)]
        seconds = {}
        second_lines = [live() for _ in cases]
        s = self.session([(title, lines(dead, good)) for (title, dead, _, _), good in zip(cases, second_lines)])
        for k, ((title, dead, words, within), good) in enumerate(zip(cases, second_lines)):
            with self.subTest(title):
                since = s.open_channel(k)
                _, loaded = s.trace.wait(r"load " + re.escape(dead), 5, since)
                _, moved = s.trace.wait(r"line 2 after " + words, within + 5, since)
                s.trace.wait(r"load " + re.escape(good), 2, since)
                s.trace.wait(r"status " + re.escape(words) + "，正在尝试线路 2/2", 2, since)
                _, playing = s.trace.wait(r"playing", 15, since)
                s.trace.wait(r"status 正在播放（线路 2/2）", 2, since)
                # Within one timeout of the failure, and no error shown on the way.
                self.assertLess(playing - moved, 15)
                self.assertLess(moved - loaded, within)
                seconds[title] = round(playing - loaded, 2)
                self.assertEqual([w for w, _ in s.trace.lines()[since:] if w.startswith("error")], [])
                self.assertEqual(self.loads_since(s, since), [dead, good])
        print(f"first line dead -> second playing, s: {seconds}")

    def test_a_live_line_that_dies_for_good_moves_on_after_its_reconnect_tries(self):
        dying, good = live(drop=4, down=3600), live()
        s = self.session([("直播", lines(dying, good))])
        since = s.play(0)
        _, dropped = s.trace.wait(r"reconnecting", 20, since)
        s.trace.wait(r"reconnect gave up", 35, since)
        _, moved = s.trace.wait(r"line 2 after .*", 2, since)
        # From the move itself: the next line may already play by the time the move is read here.
        mark = s.trace.after(r"line 2 after .*", since)
        self.assertLessEqual(moved - dropped, 31, "the tries outlasted their 30 s")
        tries = [w for w, _ in s.trace.lines()[since:] if w.startswith("retry")]
        self.assertEqual(len(tries), 3, tries)
        s.trace.wait(r"playing", 15, mark)
        s.trace.frames_after(mark, s.trace.frames_after(mark, 0) + 25)  # it goes on playing
        self.assertEqual(self.loads_since(s, since), [dying] * 4 + [good])

    def test_l_moves_to_the_next_line_and_wraps(self):
        first, second = live(), live()
        s = self.session([("两条", lines(first, second))])
        since = s.play(0)

        def press_l(expect_load):
            mark = s.trace.mark()
            harness.run_tool("xdotool", "windowactivate", "--sync", str(s.main), timeout=15)
            harness.run_tool("xdotool", "key", "--clearmodifiers", "l", check=True)
            s.trace.wait(r"load " + re.escape(expect_load), 10, mark)
            s.trace.wait(r"playing", 15, mark)
            return mark

        mark = press_l(second)
        s.trace.wait(r"status 正在播放（线路 2/2）", 5, mark)
        mark = press_l(first)
        s.trace.wait(r"status 正在播放（线路 1/2）", 5, mark)
        self.assertEqual(self.loads_since(s, since), [first, second, first])

    def test_over_a_list_whose_first_lines_are_half_dead_the_living_channels_play_with_no_click(self):
        """A list of the shape real ones have: half the channels lead with a dead source (each way a
        source dies), the other half with a living one, and two channels with no living line.
        Zapping through it, every channel with a living line should reach a first frame."""
        dead_kinds = [NOT_FOUND, REFUSED, SERVER + "/media/garbage.mp4", SILENT, "http://no-such-host.invalid/live.ts"]

        def alive(n):
            return [live(), f"{SERVER}/media/clip.mp4?n={n}", f"{SERVER}/media/hls/index.m3u8?n={n}"][n % 3]

        channels = []  # (title, address, has a living line, first line dead)
        for n in range(16):
            channels.append((f"先死{n}", lines(dead_kinds[n % len(dead_kinds)], alive(n)), True, True))
        for n in range(14):
            extra = [alive(n + 1)] if n % 2 else []
            channels.append((f"先活{n}", lines(alive(n), *extra), True, False))
        channels += [("全坏1", lines(NOT_FOUND, REFUSED), False, True), ("全坏2", lines(REFUSED), False, True)]
        random.Random(7).shuffle(channels)

        s = self.session([(title, address) for title, address, _, _ in channels])
        results = []  # (has a living line, first line dead, seconds from the first load to a frame or None)
        for k, (title, _, living, first_dead) in enumerate(channels):
            if k == 0:
                since = s.open_channel(0)
            else:
                since = s.trace.mark()
                harness.run_tool("xdotool", "windowactivate", "--sync", str(s.main), timeout=15)
                harness.run_tool("xdotool", "key", "--clearmodifiers", "ctrl+Down", check=True)
            _, loaded = s.trace.wait(r"load .*", 10, since)
            try:
                _, shown = s.trace.wait(r"first-frame .*|error .*", 40, since)
                frame = [at for w, at in s.trace.lines()[since:] if w.startswith("first-frame")]
            except AssertionError:
                frame = []
            results.append((living, first_dead, round(frame[0] - loaded, 2) if frame else None))
            if not living:
                self.assertEqual(frame, [], title)
        living = [r for r in results if r[0]]
        reached = [r for r in living if r[2] is not None]
        share = len(reached) / len(living)
        lead_alive = round(statistics.median(r[2] for r in reached if not r[1]), 3)
        lead_dead = round(statistics.median(r[2] for r in reached if r[1]), 3)
        print(f"held-out list: {len(reached)}/{len(living)} channels with a living line reached a first frame "
              f"({share:.0%}); median seconds to it: first line alive {lead_alive}, first line dead {lead_dead} "
              f"(extra {lead_dead - lead_alive:.2f}); by channel: {results}")
        self.assertGreaterEqual(share, 0.95)

    def test_a_channel_whose_lines_all_fail_ends_in_the_failure_words(self):
        s = self.session([("全坏", lines(NOT_FOUND, REFUSED))])
        since = s.open_channel(0)
        s.trace.wait(r"error 无法连接", 15, since)
        s.trace.expect_none(r"load .*", 4, s.trace.mark())
        self.assertEqual(self.loads_since(s, since), [NOT_FOUND, REFUSED])
        errors = [w for w, _ in s.trace.lines()[since:] if w.startswith("error")]
        self.assertEqual(errors, ["error 无法连接"])


if __name__ == "__main__":
    unittest.main()
