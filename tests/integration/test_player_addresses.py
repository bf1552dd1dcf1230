"""Addresses the player refuses, on the real program: libmpv understands addresses that read the
program's own inputs, open devices or other files (fd://, "-", edl://, av://, lavf://, memory://);
a channel list has no business with them, so they end in "不支持的地址" and nothing is opened.
FFmpeg's filters can write files: such a row never creates its file, clicked in the player or
checked by `lumora-catalogue probe`."""

import os
import tempfile
import unittest
from pathlib import Path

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
    ("整个磁盘", "file:///"),
    ("标准输入文件", "file:///dev/stdin"),
]


def writers(folder):
    """Rows whose filter graph would write a file into `folder`, and the files."""
    files = [Path(folder) / "written-av.txt", Path(folder) / "written-avdevice.txt"]
    graph = "lavfi:color=s=16x16:d=0.2,metadata=mode=print:file="
    return [("写文件", f"av://{graph}{files[0]}"), ("设备写文件", f"avdevice://{graph}{files[1]}")], files


class PlayerAddressTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def test_addresses_outside_the_allowed_schemes_are_refused_and_the_next_channel_plays(self):
        with tempfile.TemporaryDirectory(prefix="lumora-addresses-") as folder:
            tone = os.environ["LUMORA_SERVER_URL"] + "/media/tone.mp3"
            rows, files = writers(folder)
            refused = REFUSED + rows
            s = ChannelSession(folder, refused + [("广播", tone)])
            try:
                for k, (title, address) in enumerate(refused):
                    with self.subTest(address):
                        click(s.main, category_point(0))
                        since = click_channel_until_taken(s.main, s.trace, k, answer=r"refused .*|load .*")
                        after = [w for w, _ in s.trace.lines()[since:]]
                        self.assertEqual([w for w in after if w.startswith("load")], [], f"{title}: handed to mpv")
                        # The status line says so (a repeated refusal leaves the same text standing).
                        errors = [w for w, _ in s.trace.lines() if w.startswith("error")]
                        self.assertEqual(errors[-1:], ["error 不支持的地址"])
                s.play(len(refused))
            finally:
                s.close()
            for written in files:
                self.assertFalse(written.exists(), f"{written} was written")

    def test_probe_reports_them_not_allowed_and_never_opens_them(self):
        with tempfile.TemporaryDirectory(prefix="lumora-probe-addresses-") as folder:
            tone = os.environ["LUMORA_SERVER_URL"] + "/media/tone.mp3"
            rows, files = writers(folder)
            channels = REFUSED + rows + [("广播", tone)]
            catalogue = harness.write_catalogue(Path(folder) / "DEZUV.dll", [
                ("0", title, address, "M") for title, address in channels] + [("1", "end", "", "")])
            done, verdicts = harness.probe(catalogue)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertEqual(verdicts.pop("广播"), ("alive", None))
            for title, address in REFUSED + rows:
                with self.subTest(address):
                    verdict, reason = verdicts[title]
                    self.assertEqual(verdict, "dead")
                    self.assertTrue(reason.startswith("address not allowed: "), reason)
            # Only the one allowed channel was handed to a stream helper.
            self.assertEqual(done.stderr.count("probe "), 1, done.stderr)
            for written in files:
                self.assertFalse(written.exists(), f"{written} was written")


if __name__ == "__main__":
    unittest.main()
