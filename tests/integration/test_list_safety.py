"""Lists a stranger could write, on the real program: a local playlist that names a pipe before a
good clip, a remote playlist that names itself after a dead address, and a row of sixteen thousand
refused lines. None may open what the address rule refuses, loop, or take the program down; each
ends in play or in the failure words."""

import os
import re
import shutil
import tempfile
import threading
import time
import unittest
import uuid

import harness
from player_session import ChannelSession

SERVER = os.environ.get("LUMORA_SERVER_URL", "http://127.0.0.1:8765")


class ListSafetyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def session(self, channels):
        folder = tempfile.TemporaryDirectory(prefix="lumora-safety-")
        self.addCleanup(folder.cleanup)
        s = ChannelSession(folder.name, channels)
        self.addCleanup(s.close)
        return s, folder.name

    def assert_still_runs(self, s, seconds):
        """The program answers for `seconds` more: a crash after the failure words would pass a
        test that only waited for them."""
        harness.expect_quiet(s.program, lambda: None, seconds, "the rest of the run", interval=0.1)

    def test_a_local_playlist_never_opens_a_pipe_and_its_good_entry_plays(self):
        folder = tempfile.mkdtemp(prefix="lumora-pipe-")
        self.addCleanup(shutil.rmtree, folder)
        pipe = os.path.join(folder, "pipe.ts")
        os.mkfifo(pipe)
        opened = threading.Event()

        def watch():
            # Opening the pipe for writing returns once someone opens it for reading.
            with open(pipe, "wb"):
                opened.set()

        threading.Thread(target=watch, daemon=True).start()
        clip = os.path.join(os.environ["LUMORA_MEDIA_DIR"], "clip.mp4")
        playlist = os.path.join(folder, "list.m3u")
        with open(playlist, "w", encoding="utf-8") as f:
            f.write(f"#EXTM3U\n#EXTINF:-1,pipe\n{pipe}\n#EXTINF:-1,clip\n{clip}\n")
        s, _ = self.session([("本地列表", "file://" + playlist)])
        since = s.open_channel(0)
        s.trace.wait(r"playing", 20, since)
        self.assertFalse(opened.is_set(), "the pipe was opened")
        s.trace.wait(r"refused entry " + re.escape(pipe) + ": .*", 1, since)
        # Let the watcher go.
        fd = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        os.close(fd)

    def test_a_remote_playlist_that_names_itself_is_fetched_a_few_times_and_ends_in_the_failure(self):
        name = f"self-{uuid.uuid4().hex}.m3u"
        path = os.path.join(os.environ["LUMORA_MEDIA_DIR"], name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"#EXTM3U\n#EXTINF:-1,dead\nhttp://127.0.0.1:9/dead.ts\n#EXTINF:-1,again\n{SERVER}/media/{name}\n")
        self.addCleanup(os.unlink, path)
        log = harness.ServerLog()
        mark = log.mark()
        s, _ = self.session([("自己", f"{SERVER}/media/{name}")])
        clicked = time.monotonic()
        since = s.open_channel(0)
        s.trace.wait(r"error 无法连接", 20, since)
        # Nothing more for the rest of 20 s from the click.
        self.assert_still_runs(s, max(1.0, 20 - (time.monotonic() - clicked)))
        asked = [e for e in log.entries()[mark:] if e["path"].split("?", 1)[0] == f"/media/{name}"]
        self.assertLessEqual(len(asked), 10, f"asked for the playlist {len(asked)} times")
        self.assertGreaterEqual(len(asked), 1)

    def test_a_row_of_thousands_of_refused_lines_ends_in_the_failure_and_the_program_runs_on(self):
        for title, row in [("字母", "^".join(["a"] * 16000)), ("符号", "^" * 14500)]:
            with self.subTest(title):
                s, _ = self.session([(title, row)])
                since = s.open_channel(0)
                s.trace.wait(r"error 不支持的地址", 10, since)
                self.assert_still_runs(s, 2)
                s.close()

if __name__ == "__main__":
    unittest.main()
