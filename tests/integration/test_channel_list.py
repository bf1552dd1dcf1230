"""The channel list as people have it, in the real program: the header fields of an address
reach the stream's server for that channel only, and a line written into a field's value never
does; the user's own list comes before the one beside the program; a malformed list, the
user's or the bundled one, ends the program without a window and names the file."""

import os
import tempfile
import unittest
from pathlib import Path

import harness
import test_playback as playback
from harness import Program

FIELDS, INJECTED, PLAIN = range(3)


class ListSession(playback.Session):
    """The traced test build beside a catalogue of the test's own rows."""

    def __init__(self, folder, catalogue, extra_env=None):  # pylint: disable=super-init-not-called
        exe = harness.copy_player(folder, catalogue=catalogue)
        self.program = Program(exe, extra_env={**playback.TRACE_ENV, **(extra_env or {})})
        self.trace = playback.PlayerTrace(self.program)
        self.main = self.wait_main_window()


def header(entry, name):
    """The values of header `name` in a server log entry (any case)."""
    return [value for key, value in entry["headers"] if key.lower() == name.lower()]


class HeaderFieldsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()
        cls.folder = tempfile.TemporaryDirectory(prefix="lumora-fields-")
        media = os.environ["LUMORA_SERVER_URL"] + "/media/clip.mp4"
        rows = [
            ("0", "字段", media + "?fields|Origin=http://origin.test&Cookie=a%3D1, b%3D2&X-Token=t0k", "M"),
            ("0", "注入", media + "?injected|User-Agent=abc%0D%0AX-Injected: yes"
                                "&Origin=o%0AX-Injected-Too: yes&Referer=http://127.0.0.1:8765/ref", "M"),
            ("0", "平常", media + "?plain", "M"),
            ("1", "end", "", ""),
        ]
        cls.session = ListSession(cls.folder.name, harness.catalogue_bytes(rows))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        cls.folder.cleanup()

    def request_for(self, k):
        """The server's first entry for the stream of channel k, after opening it."""
        log = harness.ServerLog()
        since = log.mark()
        self.session.trace.wait(r"playing", 20, self.session.open_channel(k))
        first = log.wait_request("/media/clip.mp4", 10, since)
        # Any further request of this load arrives meanwhile; a program that died would send none.
        harness.expect_quiet(self.session.program, lambda: None, 0.5, "the rest of the load's requests")
        return first, [e for e in log.entries()[since:] if e["path"].startswith("/media/clip.mp4")]

    def test_fields_reach_the_server_for_that_channel_only(self):
        entry, _ = self.request_for(FIELDS)
        self.assertEqual(header(entry, "Origin"), ["http://origin.test"])
        self.assertEqual(header(entry, "Cookie"), ["a=1, b=2"])
        self.assertEqual(header(entry, "X-Token"), ["t0k"])

        entry, _ = self.request_for(PLAIN)
        for name in ("Origin", "Cookie", "X-Token"):
            self.assertEqual(header(entry, name), [], f"{name} of the previous channel was sent again")

    def test_a_line_written_into_a_value_is_never_sent(self):
        first, entries = self.request_for(INJECTED)
        for entry in entries:
            names = [key.lower() for key, _ in entry["headers"]]
            self.assertNotIn("x-injected", names, entry)
            self.assertNotIn("x-injected-too", names, entry)
            self.assertEqual(header(entry, "Origin"), [], entry)
        # The other fields of the address still apply; the refused agent leaves the player's own.
        self.assertEqual(first["referer"], "http://127.0.0.1:8765/ref")
        self.assertIn("libmpv", first["user_agent"])
        self.assertNotIn("abc", first["user_agent"])


class UserListTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="lumora-userlist-")
        self.addCleanup(self.folder.cleanup)
        self.data = Path(self.folder.name) / "data"
        self.user_list = self.data / "lumora" / "DEZUV.dll"
        self.media = os.environ["LUMORA_SERVER_URL"] + "/media/clip.mp4"

    def write_user_list(self, rows):
        self.user_list.parent.mkdir(parents=True)
        self.user_list.write_bytes(harness.catalogue_bytes(rows))

    def test_the_users_own_list_comes_first(self):
        self.write_user_list([("0", "我的", self.media + "?mine", "M"), ("1", "end", "", "")])
        bundled = harness.catalogue_bytes([("0", "自带", self.media + "?bundled", "M"), ("1", "end", "", "")])
        session = ListSession(Path(self.folder.name) / "bin", bundled, {"XDG_DATA_HOME": str(self.data)})
        try:
            session.trace.wait(r"load .*\?mine", 20, session.open_channel(0))
        finally:
            session.close()

    def test_a_malformed_list_ends_the_program_without_a_window_and_names_the_file(self):
        good = [("0", "好", self.media, "M"), ("1", "end", "", "")]
        malformed = b"0;;;;a;;b;;M\r\n0;;x;;y\r\n"
        cases = [
            # name, the list beside the program, the user's list or None, the file the line names
            ("bundled", malformed, None, "bin/DEZUV.dll"),
            ("user", harness.catalogue_bytes(good), malformed, "data/lumora/DEZUV.dll"),
        ]
        for name, beside, user, named in cases:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="lumora-malformed-") as folder:
                data = Path(folder) / "data"
                if user is not None:
                    (data / "lumora").mkdir(parents=True)
                    (data / "lumora" / "DEZUV.dll").write_bytes(user)
                exe = harness.copy_player(Path(folder) / "bin", catalogue=beside)
                with Program(exe, extra_env={"XDG_DATA_HOME": str(data)}) as program:
                    windows = set()

                    def ended():
                        windows.update(harness.windows_of(program.pid))
                        return not program.running()

                    harness.wait_for(ended, 30, "the program to end")
                    self.assertEqual(program.returncode, 1)
                    self.assertEqual(windows, set(), "a window was shown")
                    self.assertIn(f"lumora: {Path(folder) / named}: line 2: ", program.stderr())


if __name__ == "__main__":
    unittest.main()
