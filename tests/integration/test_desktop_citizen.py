"""What the desktop around the window sees of the program, on a private session bus with stand-ins
of the test's own for the desktop's services (scripts/testenv/inhibit_portal.py): the screen kept
awake through the Inhibit portal (or the older ScreenSaver service) exactly while a video plays in
sight, and the media-player interface that the desktop's media keys and widgets speak. While the
boss key hides the window, neither gives the program away.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from harness import Program
from test_hot_key import press
from test_playback import PlayerTrace, Session, channel_point, click

STAND_IN = harness.REPO / "scripts" / "testenv" / "inhibit_portal.py"
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with python3-dbus and python3-gi
MPRIS_NAME = "org.mpris.MediaPlayer2.Lumora"
MPRIS_PATH = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
REASON = "正在播放"
IDLE = 8

# Category 0, in label order.
LONG, CLIP, RADIO, PAGE = range(4)
TITLES = {LONG: "长片", CLIP: "片段", RADIO: "广播", PAGE: "网页"}


def catalogue_rows(server, long_clip_url):
    media = server + "/media/"
    return [
        ("0", TITLES[LONG], long_clip_url, "M"),
        ("0", TITLES[CLIP], media + "clip.mp4", "M"),
        ("0", TITLES[RADIO], media + "tone.mp3", "M"),
        ("0", TITLES[PAGE], server + "/index.htm", "F"),
        ("1", "其他", media + "clip.mp4", "M"),
        ("2", "end", "", "F"),
    ]


class DesktopBus:
    """A private session bus (dbus-run-session) on which the stand-in answers as the Inhibit portal
    (serve="portal"), as the ScreenSaver service (serve="screensaver"), or as a portal that refuses
    every inhibition (serve="refuse"). Given a test, it ends with
    the test; else call close()."""

    def __init__(self, test=None, serve="portal"):
        self.dir = Path(tempfile.mkdtemp(prefix="lumora-desktop-bus-"))
        if test is not None:
            test.addCleanup(shutil.rmtree, self.dir, True)
        self.service = "org.freedesktop.ScreenSaver" if serve == "screensaver" else "org.freedesktop.portal.Desktop"
        self.log_path = self.dir / "inhibit.jsonl"
        ready = self.dir / "address"
        env = dict(os.environ)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.stderr = open(self.dir / "bus.log", "wb")
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", SYSTEM_PYTHON, str(STAND_IN), "--ready", str(ready), "--log",
             str(self.log_path), "--serve", serve],
            env=env, stdin=subprocess.DEVNULL, stdout=self.stderr, stderr=self.stderr, start_new_session=True)
        if test is not None:
            test.addCleanup(self.stop)
        self.address = harness.wait_for(lambda: ready.exists() and ready.read_text(), 15, "the stand-in on its bus")

    def call(self, dest, path, method, *args):
        return harness.run_tool("gdbus", "call", "--address", self.address, "--dest", dest, "--object-path", path,
                                "--method", method, *args, check=True)

    def held(self):
        """(inhibitions held now, the most ever held at once). Asked after the program answered a call
        of the test's, it counts everything the program asked for before that answer."""
        out = self.call(self.service, "/org/lumora/test", "org.lumora.test.Inhibit.Held")
        now, most = re.fullmatch(r"\(uint32 (\d+), uint32 (\d+)\)", out.strip()).groups()
        return int(now), int(most)

    def wait_held(self, count, what, timeout=10):
        return harness.wait_for(lambda: self.held()[0] == count, timeout, f"{count} inhibition(s) held: {what}")

    def events(self):
        try:
            return [json.loads(line) for line in self.log_path.read_text(encoding="utf-8").splitlines()
                    if line.strip()]
        except FileNotFoundError:
            return []

    def listed(self):
        out = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                        MPRIS_NAME)
        return "true" in out

    def player_property(self, name):
        """The media-player property as gdbus prints it."""
        return self.call(MPRIS_NAME, MPRIS_PATH, "org.freedesktop.DBus.Properties.Get", PLAYER, name)

    def status_and_title(self):
        status = re.search(r"'(\w+)'", self.player_property("PlaybackStatus")).group(1)
        title = re.search(r"'xesam:title': <'([^']*)'>", self.player_property("Metadata"))
        return status, title.group(1) if title else None

    def wait_status(self, status, title, what, timeout=15):
        def reached():
            try:
                return self.status_and_title() == (status, title)
            except RuntimeError:  # not on the bus (yet)
                return False

        try:
            harness.wait_for(reached, timeout, what)
        except harness.WaitTimeout as error:
            raise AssertionError(f"{error}; last seen: {self.last_status()}") from None

    def last_status(self):
        try:
            return self.status_and_title()
        except RuntimeError as error:
            return str(error)

    def close(self):
        self.stop()
        shutil.rmtree(self.dir, True)

    def stop(self):
        if self.stderr.closed:
            return
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(10)
        self.stderr.close()


class CitizenSession(Session):
    """The test build beside this file's catalogue, its player traced, on the test's bus."""

    def __init__(self, folder, long_clip_url, bus):
        server = os.environ["LUMORA_SERVER_URL"]
        exe = harness.copy_player(folder, catalogue=harness.catalogue_bytes(catalogue_rows(server, long_clip_url)))
        self.program = Program(exe, extra_env={"LUMORA_PLAYER_TRACE": "1", "DBUS_SESSION_BUS_ADDRESS": bus.address})
        self.trace = PlayerTrace(self.program)
        self.main = self.wait_main_window()

    def keys(self, *keys):
        harness.run_tool("xdotool", "windowactivate", "--sync", str(self.main), timeout=15)
        harness.run_tool("xdotool", "key", "--clearmodifiers", *keys, check=True)

    def viewable(self):
        geo = harness.geometry(self.main)
        return geo is not None and geo.viewable


class DesktopCitizenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()
        cls.folder = tempfile.TemporaryDirectory(prefix="lumora-citizen-")
        cls.long_clip_url = harness.make_long_clip(cls.folder.name, seconds=120, size="320x180")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def start(self, serve="portal"):
        bus = DesktopBus(self, serve)
        run_folder = tempfile.TemporaryDirectory(prefix="lumora-run-", dir=self.folder.name)
        self.addCleanup(run_folder.cleanup)
        session = CitizenSession(run_folder.name, self.long_clip_url, bus)
        self.addCleanup(session.close)
        harness.wait_for(bus.listed, 15, "the media-player name on the bus once the window shows")
        return bus, session

    def play(self, s, bus, k):
        s.play(k)
        bus.wait_status("Playing", TITLES[k], f"the desktop to see {TITLES[k]} playing")

    def test_the_screen_is_kept_awake_exactly_while_a_video_plays_in_sight(self):
        bus, s = self.start()
        self.assertEqual(bus.held()[0], 0, "an inhibition before anything plays")

        self.play(s, bus, LONG)
        bus.wait_held(1, "a video plays")
        taken = [e for e in bus.events() if e["event"] == "inhibit"]
        self.assertEqual((taken[0]["flags"], taken[0]["reason"]), (IDLE, REASON))

        since = s.trace.mark()
        s.keys("space")
        s.trace.wait(r"stopped", 10, since)
        bus.wait_held(0, "the player stopped")

        self.play(s, bus, LONG)
        bus.wait_held(1, "the video plays again")
        since = harness.ServerLog().mark()
        click(s.main, channel_point(PAGE))
        harness.ServerLog().wait_request("/index.htm", 30, since)
        bus.wait_held(0, "a page in front")

        self.play(s, bus, RADIO)
        # The desktop was told the radio plays: whatever the program asked before, the stand-in has.
        self.assertEqual(bus.held()[0], 0, "a radio channel (sound only) keeps the screen awake")

        self.play(s, bus, LONG)
        bus.wait_held(1, "a video after the radio")

        press("alt+1")
        harness.wait_for(lambda: not s.viewable(), 10, "the boss key to hide the window")
        bus.wait_held(0, "the boss key hides the window")
        self.assertFalse(bus.listed(), "the media-player name stays on the bus behind the boss key")
        press("alt+1")
        harness.wait_for(s.viewable, 10, "the second press to show the window")
        bus.wait_held(1, "the window is back and the video plays")
        harness.wait_for(bus.listed, 10, "the media-player name back on the bus")
        bus.wait_status("Playing", TITLES[LONG], "the desktop to see the video again")

        s.program.stop()
        self.assertEqual(s.program.returncode, 0)
        bus.wait_held(0, "the program ended")
        self.assertEqual(bus.held()[1], 1, "more than one inhibition at once")
        given_back = [e["event"] for e in bus.events() if e["event"] != "inhibit"]
        self.assertNotIn("dropped", given_back, "an inhibition was left for the bus to drop at exit")
        self.assertNotIn("refused", given_back)

    def test_the_media_controls_zap_and_follow_the_channel(self):
        bus, s = self.start()
        root = bus.call(MPRIS_NAME, MPRIS_PATH, "org.freedesktop.DBus.Properties.GetAll", "org.mpris.MediaPlayer2")
        self.assertIn("'Identity': <'Lumora'>", root)
        self.assertIn("'DesktopEntry': <'org.lumora.Lumora'>", root)
        self.assertIn("'CanSeek': <false>", bus.call(MPRIS_NAME, MPRIS_PATH, "org.freedesktop.DBus.Properties.GetAll",
                                                     PLAYER))
        monitor = subprocess.Popen(["gdbus", "monitor", "--address", bus.address, "--dest", MPRIS_NAME],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(monitor.wait, 10)
        self.addCleanup(monitor.terminate)

        self.play(s, bus, LONG)
        log = harness.ServerLog()
        since = log.mark()
        bus.call(MPRIS_NAME, MPRIS_PATH, PLAYER + ".Next")
        log.wait_request("/media/clip.mp4", 15, since)
        bus.wait_status("Playing", TITLES[CLIP], "the metadata to follow Next")

        since = s.trace.mark()
        bus.call(MPRIS_NAME, MPRIS_PATH, PLAYER + ".Previous")
        s.trace.wait(r"load .*/long\.mp4", 10, since)
        bus.wait_status("Playing", TITLES[LONG], "the metadata to follow Previous")

        since = s.trace.mark()
        bus.call(MPRIS_NAME, MPRIS_PATH, PLAYER + ".PlayPause")
        s.trace.wait(r"stopped", 10, since)
        bus.wait_status("Stopped", TITLES[LONG], "PlayPause to stop the player")
        bus.call(MPRIS_NAME, MPRIS_PATH, PLAYER + ".Play")
        s.trace.wait(r"playing", 15, since)
        bus.wait_status("Playing", TITLES[LONG], "Play to play again")

        since = s.trace.mark()
        bus.call(MPRIS_NAME, MPRIS_PATH, "org.freedesktop.DBus.Properties.Set", PLAYER, "Volume", "<0.3>")
        s.trace.wait(r"volume 30", 5, since)
        harness.wait_for(lambda: abs(float(re.search(r"<([0-9.]+)>", bus.player_property("Volume")).group(1)) - 0.3)
                         < 1e-9, 5, "the volume property to follow")

        press("alt+1")
        harness.wait_for(lambda: not s.viewable(), 10, "the boss key to hide the window")
        harness.wait_for(lambda: not bus.listed(), 5, "the media-player name to leave the bus")
        press("alt+1")
        harness.wait_for(s.viewable, 10, "the second press to show the window")
        harness.wait_for(bus.listed, 5, "the media-player name back on the bus")
        self.assertEqual(bus.status_and_title(), ("Playing", TITLES[LONG]))

        # Every change above was signalled, the channels' titles with it.
        monitor.terminate()
        signals = monitor.communicate(timeout=10)[0]
        changes = [line for line in signals.splitlines() if "PropertiesChanged" in line]
        for title in (TITLES[CLIP], TITLES[LONG]):
            self.assertTrue(any(f"'xesam:title': <'{title}'>" in line for line in changes),
                            f"no PropertiesChanged with the title {title}:\n" + "\n".join(changes[-10:]))
        self.assertTrue(any("'PlaybackStatus': <'Stopped'>" in line for line in changes))

    def test_without_a_portal_the_screen_saver_service_is_asked(self):
        bus, s = self.start(serve="screensaver")
        self.play(s, bus, LONG)
        bus.wait_held(1, "a video plays")
        taken = [e for e in bus.events() if e["event"] == "inhibit"]
        self.assertEqual((taken[0]["application"], taken[0]["reason"]), ("Lumora", REASON))
        since = s.trace.mark()
        s.keys("space")
        s.trace.wait(r"stopped", 10, since)
        bus.wait_held(0, "the player stopped")
        s.program.stop()
        self.assertEqual([e["event"] for e in bus.events()], ["inhibit", "close"])

    def test_a_refused_inhibition_is_asked_again_only_when_next_wanted(self):
        bus, s = self.start(serve="refuse")

        def denied():
            return sum(1 for e in bus.events() if e["event"] == "denied")

        for round_ in (1, 2):
            self.play(s, bus, LONG)
            harness.wait_for(lambda: denied() >= round_, 10, "the program to ask for an inhibition")
            # Asked once, and not again while nothing changes (no service left to ask).
            frames = s.trace.frames_after(s.trace.mark(), 0)
            s.trace.frames_after(0, frames + 25)
            self.assertEqual(denied(), round_, "a refused inhibition is asked for again and again")
            since = s.trace.mark()
            s.keys("space")
            s.trace.wait(r"stopped", 10, since)
        self.assertEqual(bus.held(), (0, 0))


if __name__ == "__main__":
    unittest.main()
