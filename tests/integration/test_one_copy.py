"""One copy per user and display: a second start shows the window of the copy that runs (as the boss
key's next press would, sound included, when the key hid it) and ends with status 0 before it builds
a window, loads the player or the web engine, or asks for a page; the first copy's stream goes on.

Without a session bus the copies meet at a local socket in $XDG_RUNTIME_DIR; with one, at a name on
the bus (a private dbus-daemon here). A copy killed without its unload leaves nothing in the way.
"""

import os
import re
import shutil
import signal
import socket
import tempfile
import threading
import unittest
from pathlib import Path

import harness
from harness import MAIN_WINDOW_SIZE, Program
from player_session import ChannelSession, live_ts
from test_hot_key import press
from test_playback import TRACE_ENV
from test_window import MINIMISE, click, start, wm_state


def display_number():
    return re.match(r":(\d+)", os.environ["DISPLAY"]).group(1)


def main_windows_on_display():
    """Viewable top-level windows captioned Lumora of the main window's size, of any process."""
    return [wid for wid, _ in harness.captioned_windows(None, MAIN_WINDOW_SIZE)]


class OneCopyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()

    def second_start(self, extra_env=None):
        """Starts the program again; returns it once it has ended, after checking how it ended."""
        log = harness.ServerLog()
        since = log.mark()
        second = Program(harness.bin_path("lumora-testsite"), extra_env={**TRACE_ENV, **(extra_env or {})})
        self.addCleanup(second.__exit__, None, None, None)
        seen = set()

        def ended():
            seen.update(harness.windows_of(second.pid, visible_only=False))
            return not second.running()

        harness.wait_for(ended, 20, "the second start to end")
        self.assertEqual(second.returncode, 0, second.stderr())
        self.assertIn("already runs on this display", second.stderr())
        self.assertEqual(seen, set(), "the second start made windows")
        self.assertNotIn("player:", second.stderr(), "the second start loaded the player")
        self.assertEqual([e["path"] for e in log.entries()[since:] if e["path"] == "/inform.htm"], [],
                         "the second start asked for the notice page")
        return second

    def test_a_second_start_brings_back_the_hidden_window_and_the_stream_plays_on(self):
        with tempfile.TemporaryDirectory(prefix="lumora-onecopy-") as folder:
            s = ChannelSession(folder, [("长片", live_ts())])
            self.addCleanup(s.close)
            since = s.open_channel(0)
            s.trace.wait(r"playing", 15, since)
            frames = s.trace.frames_after(since, 0)

            press("alt+1")
            harness.wait_for(lambda: not harness.geometry(s.main).viewable, 10, "Alt+1 to hide the window")
            s.trace.wait(r"volume 0", 10, since)
            hidden = s.trace.mark()

            self.second_start()
            harness.wait_for(lambda: harness.geometry(s.main).viewable, 10, "the hidden window to come back")
            # The key's own way back: the sound returns; the stream was never stopped or loaded again.
            volume, _ = s.trace.wait(r"volume (\d+)", 10, hidden)
            self.assertGreater(int(volume.group(1)), 0)
            s.trace.frames_after(hidden, frames)
            after = [what for what, _ in s.trace.lines()[hidden:]]
            self.assertEqual([w for w in after if re.match(r"load |stop|error ", w)], [], after)
            self.assertEqual(main_windows_on_display(), [s.main])
            self.assertTrue(s.program.running())

            # The key goes on from there: its next press hides the window again.
            press("alt+1")
            harness.wait_for(lambda: not harness.geometry(s.main).viewable, 10, "Alt+1 to hide it again")
            press("alt+1")
            harness.wait_for(lambda: harness.geometry(s.main).viewable, 10, "Alt+1 to show it again")

            # Killed, the copy leaves its socket behind; the next start runs all the same.
            os.kill(s.program.pid, signal.SIGKILL)
            s.program.process.wait(10)
            third = start(self)
            self.assertTrue(third.geometry().viewable)

    def test_on_a_session_bus_a_second_start_restores_the_minimised_window(self):
        bus = harness.PrivateBus(self)
        env = {"DBUS_SESSION_BUS_ADDRESS": bus.address}
        first = start(self, extra_env=env)
        name = f"org.lumora.Lumora.Display_{display_number()}"
        self.assertEqual(bus.owner_pid(name), first.program.pid)
        # The bus is the meeting place, not the socket.
        self.assertEqual(list(Path(os.environ["XDG_RUNTIME_DIR"]).glob("lumora-display-*")), [])

        click(first.wid, MINIMISE)
        harness.wait_for(lambda: wm_state(first.wid) == "Iconic", 10, "the window to be minimised")
        self.second_start(env)
        # Qt may give the window a new X id when it maps it again (once the web engine drew into it).
        restored = harness.wait_for(
            lambda: [w for w in main_windows_on_display() if w in harness.windows_of(first.program.pid)], 10,
            "the minimised window to be restored")
        self.assertEqual(wm_state(restored[0]), "Normal")
        self.assertEqual(main_windows_on_display(), restored)

        # Closed, the copy gives the name up; a new start is the one copy then.
        first.program.stop()
        self.assertIsNone(bus.owner_pid(name))
        second = start(self, extra_env=env)
        self.assertEqual(bus.owner_pid(name), second.program.pid)

    def test_a_socket_planted_in_a_runtime_folder_others_can_write_stops_no_start(self):
        """The one-copy socket is only looked for in a folder nobody else can write to: one planted
        by another user in a shared folder (a runtime folder of someone else's, or the shared
        temporary folder) would answer our starts, and the program would end at once."""
        if os.getuid() != 0:
            self.skipTest("needs root to make a folder of another user's")
        shared = tempfile.mkdtemp(prefix="lumora-sharedrun-")
        private_tmp = tempfile.mkdtemp(prefix="lumora-tmp-")
        for folder in (shared, private_tmp):
            self.addCleanup(shutil.rmtree, folder, True)
        planted = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        planted.bind(os.path.join(shared, f"lumora-display-{display_number()}"))
        planted.listen(4)
        self.addCleanup(planted.close)
        os.chmod(shared, 0o777)
        os.chown(shared, 65534, 65534)  # nobody's
        answered = []

        def answer():
            while True:
                try:
                    peer, _ = planted.accept()
                except OSError:
                    return
                with peer:
                    peer.recv(64)
                    peer.sendall(b"shown\n")
                    answered.append(True)

        threading.Thread(target=answer, daemon=True).start()
        first = start(self, extra_env={"XDG_RUNTIME_DIR": shared, "TMPDIR": private_tmp})
        self.assertTrue(first.program.running())
        self.assertEqual(answered, [], "the program asked the planted socket")
        # It keeps to one copy all the same, in a folder of the user's own.
        own = list(Path(private_tmp).glob("*/lumora-display-*"))
        self.assertEqual(len(own), 1, own)
        self.assertEqual(own[0].parent.stat().st_mode & 0o077, 0)
        self.assertEqual(own[0].parent.stat().st_uid, os.getuid())

if __name__ == "__main__":
    unittest.main()
