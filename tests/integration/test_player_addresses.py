"""Addresses the player refuses, on the real program: libmpv understands addresses that read the
program's own inputs, open devices or other files (fd://, "-", edl://, av://, lavf://, memory://);
a channel list has no business with them, so they end in "不支持的地址" and nothing is opened."""

import os
import tempfile
import unittest

import harness
from player_session import ChannelSession
from test_playback import category_point, click, click_channel_until_taken

REFUSED = [
    ("标准输入", "-"),
    ("描述符", "fd://0"),
    ("剪辑表", "edl://file:///etc/hostname,0,1"),
    ("设备", "av://lavfi:sine"),
    ("过滤", "lavf://file:///etc/hostname"),
    ("内存", "memory://abc"),
    ("无协议", "/etc/hostname"),
]


class PlayerAddressTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_addresses_outside_the_allowed_schemes_are_refused_and_the_next_channel_plays(self):
        with tempfile.TemporaryDirectory(prefix="lumora-addresses-") as folder:
            tone = os.environ["LUMORA_SERVER_URL"] + "/media/tone.mp3"
            s = ChannelSession(folder, REFUSED + [("广播", tone)])
            try:
                for k, (title, address) in enumerate(REFUSED):
                    with self.subTest(address):
                        click(s.main, category_point(0))
                        since = click_channel_until_taken(s.main, s.trace, k, answer=r"refused .*|load .*")
                        after = [w for w, _ in s.trace.lines()[since:]]
                        self.assertEqual([w for w in after if w.startswith("load")], [], f"{title}: handed to mpv")
                        # The status line says so (a repeated refusal leaves the same text standing).
                        errors = [w for w, _ in s.trace.lines() if w.startswith("error")]
                        self.assertEqual(errors[-1:], ["error 不支持的地址"])
                s.play(len(REFUSED))
            finally:
                s.close()


if __name__ == "__main__":
    unittest.main()
