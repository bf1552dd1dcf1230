"""The user's own channel list from the real program's window: Ctrl+O, an address and Enter import a
GBK TXT list that the grid shows at once; a 404, a page that is no list and a cancelled slow
download leave the list byte for byte and say why; a list handed over by a later start (as a file
manager or a drop gives it) imports; the update fetches the same address again; the restore brings
the bundled list back; a stream that plays goes on through an import.

Each test runs the program with a data folder of its own (XDG_DATA_HOME) and serves its lists
from the test server's media folder. The player's trace tells what it loads and which boxes the
import showed ("list box TEXT").
"""

import os
import tempfile
import time
import unittest
from pathlib import Path

import harness
import test_playback as playback
from harness import Program
from test_channel_list import ListSession
from test_playback import channel_point, click


def gbk_txt(server, tag):
    """A TXT list in GBK whose only group is 卫视频道 (category 1, 地方电视), its streams local."""
    media = server + "/media/"
    return (f"卫视频道,#genre#\n"
            f"湖南卫视,{media}clip.mp4?{tag}-1#{media}clip.mp4?{tag}-1b\n"
            f"浙江卫视,{media}clip.mp4?{tag}-2\n").encode("gbk")


class UserListSession(ListSession):
    def __init__(self, folder, data_home, extra_env=None):
        server = os.environ["LUMORA_SERVER_URL"]
        rows = playback.catalogue_rows(server, server + "/media/clip.mp4")
        super().__init__(folder, harness.catalogue_bytes(rows),
                         extra_env={"XDG_DATA_HOME": str(data_home), **(extra_env or {})})

    def windows_named(self, name):
        return [w for w in harness.windows_of(self.program.pid, name=name) if w != self.main]

    def keys(self, wid, *keys):
        harness.run_tool("xdotool", "windowactivate", "--sync", str(wid), timeout=15)
        harness.run_tool("xdotool", "key", "--clearmodifiers", "--delay", "40", *keys, check=True)

    def import_by_keys(self, address):
        """Ctrl+O on the main window, the address typed into the dialog's field, Enter. Returns the
        trace mark before it."""
        since = self.trace.mark()

        def dialog():
            self.keys(self.main, "ctrl+o")
            try:
                self.trace.wait(r"list dialog", 2, since)
            except AssertionError:
                return None
            return harness.wait_for(lambda: (self.windows_named("导入频道列表") or [None])[0], 10,
                                    "the import dialog")

        wid = harness.wait_for(dialog, 20, "Ctrl+O to open the import dialog")
        # The field has the focus: typing goes into it, Enter imports.
        harness.run_tool("xdotool", "windowactivate", "--sync", str(wid), timeout=15)
        harness.run_tool("xdotool", "type", "--delay", "10", address, check=True)
        harness.run_tool("xdotool", "key", "Return", check=True)
        return since

    def box(self, since, timeout=30):
        """Waits for the import's box; returns its text and closes it with Enter (its "确定")."""
        match, _ = self.trace.wait(r"list box (.*)", timeout, since)
        boxes = harness.wait_for(lambda: self.windows_named(harness.CAPTION), 10, "the box's window")
        self.keys(boxes[0], "Return")
        harness.wait_for(lambda: not self.windows_named(harness.CAPTION), 10, "the box to close")
        return match.group(1)

    def channel_loads(self, k):
        """Clicks label k of the page shown (no category clicked) and returns what the player loads."""
        since = playback.click_channel_until_taken(self.main, self.trace, k, answer=r"load .*")
        match, _ = self.trace.wait(r"load (.*)", 5, since)
        return match.group(1)


class UserListTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()
        cls.server = os.environ["LUMORA_SERVER_URL"]
        cls.media = Path(os.environ["LUMORA_MEDIA_DIR"])

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="lumora-userlist-")
        self.data_home = Path(self.folder.name) / "data"
        self.list = self.data_home / "lumora" / "DEZUV.dll"
        self.served = []
        self.session = UserListSession(Path(self.folder.name) / "program", self.data_home)

    def tearDown(self):
        self.session.close()
        for name in self.served:
            (self.media / name).unlink(missing_ok=True)
        self.folder.cleanup()

    def serve(self, name, data):
        """Puts data where the test server answers /media/NAME; returns the address."""
        name = f"{os.getpid()}-{self.id().rsplit('.', 1)[-1]}-{name}"
        (self.media / name).write_bytes(data)
        self.served.append(name)
        return name

    def import_gbk_list(self, tag="first"):
        name = self.serve("list.txt", gbk_txt(self.server, tag))
        since = self.session.import_by_keys(f"{self.server}/media/{name}")
        return name, self.session.box(since)

    def test_ctrl_o_imports_a_gbk_txt_list_that_the_grid_shows_without_a_restart(self):
        _, text = self.import_gbk_list()
        self.assertEqual(text, "已导入 2 个频道（3 条线路），分在 1 个分类。")
        self.assertEqual(self.list.stat().st_mode & 0o777, 0o600)
        # The grid moved to 地方电视, page 1, by itself: its first label is the list's first channel.
        self.assertEqual(self.session.channel_loads(0), f"{self.server}/media/clip.mp4?first-1")
        self.assertEqual(self.session.channel_loads(1), f"{self.server}/media/clip.mp4?first-2")

    def test_failures_and_a_cancel_leave_the_list_byte_for_byte_and_say_why(self):
        self.import_gbk_list()
        before = self.list.read_bytes()
        page = self.serve("page.txt", b"<html><body>no list here</body></html>\n")
        cases = [
            (f"{self.server}/media/missing.mp4", "导入失败：这个网址上没有频道列表（找不到，HTTP 404）。频道列表没有改动。"),
            (f"{self.server}/media/{page}",
             "导入失败：这不是频道列表（既不是 M3U 播放列表，也不是 TXT 频道表）。频道列表没有改动。"),
        ]
        for address, expected in cases:
            with self.subTest(address=address):
                since = self.session.import_by_keys(address)
                self.assertEqual(self.session.box(since), expected)
                self.assertEqual(self.list.read_bytes(), before)

        # A server that trickles: the progress dialog comes after half a second, and its "取消" ends it.
        slow = self.serve("slow.txt", gbk_txt(self.server, "slow") * 40)
        since = self.session.import_by_keys(f"{self.server}/slow/{slow}")
        self.session.trace.wait(r"list progress", 10, since)
        progress = harness.wait_for(lambda: self.session.windows_named(harness.CAPTION), 10, "the progress dialog")
        self.session.keys(progress[0], "Escape")  # the progress dialog's "取消"
        self.assertEqual(self.session.box(since), "导入已取消。频道列表没有改动。")
        self.assertEqual(self.list.read_bytes(), before)

    def test_a_list_handed_over_by_a_later_start_imports(self):
        # What a file manager does with "Open with Lumora", and what a drop gives the window: a path.
        local = Path(self.folder.name) / "dropped.txt"
        local.write_bytes(gbk_txt(self.server, "dropped"))
        since = self.session.trace.mark()
        exe = Path(self.folder.name) / "program" / "lumora-testsite"
        with Program(exe, args=[str(local)], extra_env={"XDG_DATA_HOME": str(self.data_home)}) as later:
            self.assertEqual(later.wait_exit(20), 0, "the later start handed over and ended")
        self.assertEqual(self.session.box(since), "已导入 2 个频道（3 条线路），分在 1 个分类。")
        self.assertEqual(self.session.channel_loads(0), f"{self.server}/media/clip.mp4?dropped-1")

    def test_update_fetches_the_same_address_again_and_restore_brings_back_the_bundled_list(self):
        name, _ = self.import_gbk_list("before")
        (self.media / name).write_bytes(gbk_txt(self.server, "after"))
        since = self.session.trace.mark()
        self.choose_tools_item(2)  # 更新频道列表, the group's second item
        self.assertEqual(self.session.box(since), "已导入 2 个频道（3 条线路），分在 1 个分类。")
        self.assertEqual(self.session.channel_loads(0), f"{self.server}/media/clip.mp4?after-1")

        since = self.session.trace.mark()
        self.choose_tools_item(3)  # 恢复自带频道列表
        self.session.trace.wait(r"list question .*", 10, since)
        question = harness.wait_for(lambda: self.session.windows_named(harness.CAPTION), 10, "the question")
        self.session.keys(question[0], "Tab", "Return")  # from "取消" (the default) to "确定"
        harness.wait_for(lambda: not self.list.exists(), 10, "the user's list to go")
        # The bundled list's first category, first label: its HLS channel.
        self.assertEqual(self.session.channel_loads(0), f"{self.server}/media/hls/index.m3u8")

    def choose_tools_item(self, n):
        """Opens the tools menu from the category strip and chooses item n of its last group."""
        click(self.session.main, playback.category_point(13))
        menu = harness.wait_for(lambda: [w for w in harness.windows_of(self.session.program.pid)
                                         if w != self.session.main and harness.window_name(w) != harness.CAPTION]
                                or None, 10, "the tools menu")
        # From the bottom: restore is last, update before it (both shown here), import before that.
        presses = {1: 3, 2: 2, 3: 1}[n]
        harness.run_tool("xdotool", "key", "--delay", "80", *(["Up"] * presses), "Return", check=True)
        del menu

    def test_a_stream_that_plays_goes_on_through_an_import(self):
        since = self.session.open_channel(playback.MP4)
        self.session.trace.wait(r"playing", 20, since)
        frames = self.session.trace.frames_after(since, 0)
        before_import = self.session.trace.mark()
        self.import_gbk_list()
        # Frames go on after the import and its box, and nothing was loaded again.
        self.session.trace.frames_after(self.session.trace.mark(), frames + 10, timeout=20)
        loads = [what for what, _ in self.session.trace.lines()[before_import:] if what.startswith("load ")]
        self.assertEqual(loads, [])

if __name__ == "__main__":
    unittest.main()
