"""The boss key in a Wayland session: bound through the desktop's GlobalShortcuts portal, on a
private session bus with the real xdg-desktop-portal and a desktop side of the test's own
(scripts/testenv/shortcuts_portal.py). The program still draws through the X server (XWayland in
a real session, Xvfb here); the Wayland variables are what tell it which session it is in.

Shown here: it binds Alt+1 through the portal and grabs nothing from the X server; each
activation hides the window and silences the player and the page, the next brings them back; a
held key toggles once; only the first of two copies binds the key, and its portal session closes with it;
a portal that is restarted (a new process under a new unique name, whose desktop side forgot the old
sessions) gets the key bound again; a portal that lacks the shortcuts, refuses them or stays silent
leaves the key to the X grab, within 2 s.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import harness
from test_hot_key import QUIET_PERIOD, OtherProgram, press
from test_window import CLOSE, click, start

PORTAL_BACKEND = harness.REPO / "scripts" / "testenv" / "shortcuts_portal.py"
DESKTOP = "lumoratest"
PORTAL_NAME = "org.freedesktop.portal.Desktop"
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with python3-dbus and python3-gi
TRACE = {"LUMORA_PLAYER_TRACE": "1"}
# How long the program gives the portal, and what the machine may add to it.
PORTAL_TIMEOUT = 2.0
SLACK = 0.75


class PortalBus:
    """A private session bus (dbus-run-session) whose portal is the real xdg-desktop-portal, started
    by the bus when the program first calls it, with the test's desktop side behind it."""

    def __init__(self, test, mode="bind", interfaces="org.freedesktop.impl.portal.GlobalShortcuts"):
        self.dir = Path(tempfile.mkdtemp(prefix="lumora-portal-"))
        test.addCleanup(shutil.rmtree, self.dir, True)
        portals = self.dir / "portals"
        portals.mkdir()
        (portals / f"{DESKTOP}.portal").write_text(
            f"[portal]\nDBusName=org.freedesktop.impl.portal.desktop.{DESKTOP}\n"
            f"Interfaces={interfaces}\nUseIn={DESKTOP}\n")
        self.log_path = self.dir / "portal.jsonl"
        ready = self.dir / "address"
        env = dict(os.environ, XDG_DESKTOP_PORTAL_DIR=str(portals), XDG_CURRENT_DESKTOP=DESKTOP)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.stderr = open(self.dir / "bus.log", "wb")
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", SYSTEM_PYTHON, str(PORTAL_BACKEND), "--ready", str(ready), "--log",
             str(self.log_path), "--mode", mode],
            env=env, stdin=subprocess.DEVNULL, stdout=self.stderr, stderr=self.stderr, start_new_session=True)
        test.addCleanup(self.stop)
        self.address = harness.wait_for(lambda: ready.exists() and ready.read_text(), 15,
                                        "the test's portal backend on its bus")

    def program_env(self):
        """What a program in a Wayland session of this bus sees."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "WAYLAND_DISPLAY": "wayland-lumora-test",
                "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": DESKTOP, **TRACE}

    def events(self, kind=None):
        try:
            lines = self.log_path.read_text(encoding="utf-8").splitlines()
        except FileNotFoundError:
            return []
        entries = [json.loads(line) for line in lines if line.strip()]
        return [e for e in entries if kind is None or e["event"] == kind]

    def wait_events(self, kind, count, what, timeout=15):
        return harness.wait_for(lambda: (lambda found: found if len(found) >= count else None)(self.events(kind)),
                                timeout, what)

    def press(self, shortcut_id, repeats=0, release=True):
        """The desktop reports the shortcut pressed (and held for repeats more reports), then released
        unless release is False; returns how many sessions it was reported to."""
        method = "Press" if release else "PressWithoutRelease"
        out = harness.run_tool(
            "gdbus", "call", "--address", self.address, "--dest",
            f"org.freedesktop.impl.portal.desktop.{DESKTOP}", "--object-path", "/org/freedesktop/portal/desktop",
            "--method", f"org.lumora.test.Shortcuts.{method}", shortcut_id, str(repeats), check=True)
        return int(re.search(r"\(uint32 (\d+),\)", out).group(1))

    def dbus(self, dest, path, method, *args):
        return harness.run_tool("gdbus", "call", "--address", self.address, "--dest", dest, "--object-path", path,
                                "--method", method, *args, check=True)

    def portal_owner(self):
        """The unique name and process id of the portal (xdg-desktop-portal) now on the bus, or None."""
        try:
            owner = self.dbus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner",
                              PORTAL_NAME)
        except RuntimeError:
            return None
        name = re.search(r"'([^']+)'", owner).group(1)
        pid = self.dbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
        return name, int(re.search(r"\(uint32 (\d+),\)", pid).group(1))

    def restart_portal(self):
        """Ends the portal's process and starts a new one the way the bus does, on the first call to
        its name; returns (old unique name, new unique name)."""
        old_name, pid = self.portal_owner()
        os.kill(pid, signal.SIGTERM)
        harness.wait_for(lambda: self.portal_owner() is None, 10, "the portal to leave the bus")
        self.dbus(PORTAL_NAME, "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Peer.Ping")
        new_name, _ = harness.wait_for(self.portal_owner, 10, "the portal to come back")
        return old_name, new_name

    def stop(self):
        if self.process.poll() is None:
            # The whole session: the bus, the backend and the portal the bus started.
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(10)
        self.stderr.close()


def stderr_line(program, pattern, timeout, what):
    return harness.wait_for(lambda: re.search(pattern, program.stderr(), re.M), timeout, what)


def trace_count(program, line):
    return program.stderr().count(line + "\n")


class PortalBossKeyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.require_environment()
        if not Path("/usr/libexec/xdg-desktop-portal").exists():
            raise AssertionError("xdg-desktop-portal is not installed (scripts/install-deps.sh test installs it)")

    def wait_viewable(self, window, viewable, what):
        return window.wait_geometry(lambda g: g.viewable == viewable, what)

    def assertStaysViewable(self, window, what):
        harness.expect_quiet(window.program, lambda: (lambda g: g is None or not g.viewable)(window.geometry()),
                             QUIET_PERIOD, f"the window hidden ({what})")

    def start_bound(self, bus):
        """Starts a copy and waits until the desktop has bound its shortcut; returns (window, id)."""
        binds_before = len(bus.events("bind"))
        window = start(self, extra_env=bus.program_env())
        bind = bus.wait_events("bind", binds_before + 1, "the program to bind its shortcut")[-1]
        stderr_line(window.program, r"bound through the desktop's shortcut portal", 10, "the portal's binding")
        return window, bind

    def test_the_key_is_bound_through_the_portal_and_toggles_window_player_and_page(self):
        bus = PortalBus(self)
        window, bind = self.start_bound(bus)
        self.assertEqual(len(bind["shortcuts"]), 1, bind)
        shortcut = bind["shortcuts"][0]
        self.assertEqual(shortcut["preferred_trigger"], "ALT+1")
        self.assertTrue(shortcut["description"])
        program = window.program

        # No X grab: Alt+1 typed over another X client does nothing.
        other = OtherProgram(self)
        other.focus()
        press("alt+1")
        self.assertStaysViewable(window, "Alt+1 through the X server reached a program bound through the portal")

        self.assertEqual(bus.press(shortcut["id"]), 1)
        self.wait_viewable(window, False, "the portal's activation to hide the window")
        harness.wait_for(lambda: trace_count(program, "browser: audio muted") == 1, 10, "the page to be muted")
        self.assertRegex(program.stderr(), r"(?m)^player: volume 0 ")

        self.assertEqual(bus.press(shortcut["id"]), 1)
        self.wait_viewable(window, True, "the next activation to show it again")
        harness.wait_for(lambda: trace_count(program, "browser: audio on") == 1, 10, "the page's sound back")
        volumes = re.findall(r"^player: volume (\d+) ", program.stderr(), re.M)
        self.assertEqual(volumes[-2:], ["0", "50"], "the player's volume is not back where it was")

        # A held key: the desktop reports it again and again until its release; one toggle. The
        # reports come in order on the bus, so once the next press has shown the window every report
        # of the held one has been handled, and each toggle would have mapped or unmapped it.
        with harness.MapWatch(window.wid) as watch:
            bus.press(shortcut["id"], repeats=15)
            self.wait_viewable(window, False, "the held key to hide the window")
            bus.press(shortcut["id"])
            self.wait_viewable(window, True, "the next press after the held one to show the window")
            self.assertEqual(watch.toggles("map"), ["unmap", "map"], "the held key toggled the window more than once")

    def test_an_activation_sent_by_another_bus_client_does_not_hide_the_window(self):
        # Any client of the session bus may emit a signal that looks like the portal's; only the
        # portal's own count. The same session and shortcut, pressed and released, from a connection
        # of the test's that stays on the bus until its signals are through.
        bus = PortalBus(self)
        window, bind = self.start_bound(bus)
        session, shortcut_id = bind["session"], bind["shortcuts"][0]["id"]
        spoof = ("import dbus, sys, time\n"
                 "bus = dbus.bus.BusConnection(sys.argv[1])\n"
                 "for name in ('Activated', 'Deactivated'):\n"
                 "    signal = dbus.lowlevel.SignalMessage('/org/freedesktop/portal/desktop',\n"
                 "                                         'org.freedesktop.portal.GlobalShortcuts', name)\n"
                 "    signal.append(dbus.ObjectPath(sys.argv[2]), sys.argv[3], dbus.UInt64(0),\n"
                 "                  dbus.Dictionary({}, signature='sv'), signature='osta{sv}')\n"
                 "    bus.send_message(signal)\n"
                 "bus.flush()\n"
                 "time.sleep(1)\n")
        with harness.MapWatch(window.wid) as watch:
            subprocess.run([SYSTEM_PYTHON, "-c", spoof, bus.address, session, shortcut_id], check=True, timeout=30)
            harness.expect_quiet(window.program, watch.events, QUIET_PERIOD,
                                 "the window toggled by an activation from another client")
            # The portal's own activation of the same session and shortcut does hide it.
            self.assertEqual(bus.press(shortcut_id), 1)
            self.assertEqual(watch.toggles("unmap"), ["unmap"])

    def test_on_a_desktop_that_never_reports_the_release_each_press_still_toggles_once(self):
        # Without a release, a report more than a second after the last one is a new press; the
        # repeats of one held key, 40 ms apart, are still one.
        bus = PortalBus(self)
        window, bind = self.start_bound(bus)
        shortcut_id = bind["shortcuts"][0]["id"]
        with harness.MapWatch(window.wid) as watch:
            self.assertEqual(bus.press(shortcut_id, repeats=10, release=False), 1)
            self.wait_viewable(window, False, "the held key to hide the window")
            time.sleep(2.5)  # the gap that makes the next report a new press, well over its second
            self.assertEqual(bus.press(shortcut_id, repeats=10, release=False), 1)
            self.wait_viewable(window, True, "the next press, with no release between, to show the window")
            # Reports are handled in order: once a later press has hidden the window again, every
            # report of the second held one has been handled, and each toggle would have shown in
            # the window's maps.
            time.sleep(2.5)
            self.assertEqual(bus.press(shortcut_id), 1)
            self.wait_viewable(window, False, "a later press to hide the window again")
            self.assertEqual(watch.toggles("unmap"), ["unmap", "map", "unmap"],
                             "a press without a release toggled more than once")

    def test_only_the_first_copy_binds_the_key_and_its_session_closes_with_it(self):
        bus = PortalBus(self)
        first, bind = self.start_bound(bus)
        shortcut_id = bind["shortcuts"][0]["id"]
        # Two copies on one bus and display run only when asked to (the user's second start shows the
        # first copy instead: test_one_copy); what they share is still only one key.
        second = start(self, extra_env={**bus.program_env(), "LUMORA_ALLOW_SECOND_COPY": "1"})
        # The second copy asks the portal nothing, and grabs nothing from the X server either.
        self.assertStaysViewable(second, "the second copy")
        self.assertEqual(len(bus.events("create")), 1, bus.events())
        press("alt+1")
        self.assertStaysViewable(first, "an X key reached the first copy")
        self.assertStaysViewable(second, "an X key reached the second copy")

        self.assertEqual(bus.press(shortcut_id), 1)
        self.wait_viewable(first, False, "the activation to hide the first copy")
        self.assertTrue(second.geometry().viewable, "the second copy answered a key it does not hold")
        bus.press(shortcut_id)
        self.wait_viewable(first, True, "the first copy to come back")

        click(first.wid, CLOSE)
        self.assertEqual(first.program.wait_exit(15), 0)
        closed = bus.wait_events("close", 1, "the first copy's portal session to be closed")
        self.assertEqual(closed[0]["session"], bind["session"])

        # The key is free again: a new copy binds it (the second, already running, stays without).
        third, third_bind = self.start_bound(bus)
        self.assertNotEqual(third_bind["session"], bind["session"])
        self.assertEqual(bus.press(third_bind["shortcuts"][0]["id"]), 1)
        self.wait_viewable(third, False, "the activation to hide the new copy")
        self.assertTrue(second.geometry().viewable)
        self.assertTrue(second.program.running())

    def test_the_key_is_bound_again_when_the_portal_restarts(self):
        bus = PortalBus(self)
        window, bind = self.start_bound(bus)
        program = window.program
        shortcut_id = bind["shortcuts"][0]["id"]

        old_name, new_name = bus.restart_portal()
        self.assertNotEqual(old_name, new_name)
        # The desktop side dropped the sessions of the portal that ended: the old binding is gone.
        forgotten = bus.wait_events("forget", 1, "the desktop to forget the ended portal's session")
        self.assertEqual(forgotten[0]["session"], bind["session"])

        rebound = bus.wait_events("bind", 2, "the program to bind its shortcut again with the new portal")[-1]
        self.assertNotEqual(rebound["session"], bind["session"])
        self.assertEqual([s["id"] for s in rebound["shortcuts"]], [shortcut_id])
        self.assertEqual(bus.events("create")[-1]["portal"], new_name)
        stderr_line(program, r"^lumora: the desktop's shortcut portal left the session bus; the boss key is "
                    r"unavailable", 10, "the key's loss to be noted")
        stderr_line(program, r"bound through the desktop's shortcut portal again", 10, "the new binding")

        self.assertEqual(bus.press(shortcut_id), 1)
        self.wait_viewable(window, False, "the activation after the restart to hide the window")
        self.assertEqual(bus.press(shortcut_id), 1)
        self.wait_viewable(window, True, "the next activation to show it again")
        # Still the portal's key: no X grab was taken while the portal was away.
        other = OtherProgram(self)
        other.focus()
        press("alt+1")
        self.assertStaysViewable(window, "Alt+1 through the X server reached a program bound through the portal")

        click(window.wid, CLOSE)
        self.assertEqual(program.wait_exit(15), 0)
        closed = bus.wait_events("close", 1, "the new session to be closed at the end")
        self.assertEqual([c["session"] for c in closed], [rebound["session"]])

    def test_when_the_desktop_closes_the_session_the_x_grab_takes_the_key(self):
        bus = PortalBus(self)
        window, bind = self.start_bound(bus)
        closed = bus.dbus(f"org.freedesktop.impl.portal.desktop.{DESKTOP}", "/org/freedesktop/portal/desktop",
                          "org.lumora.test.Shortcuts.CloseSessions")
        self.assertIn("uint32 1", closed)
        stderr_line(window.program, r"did not bind the boss key \(the desktop closed its session\); it is grabbed "
                    r"from the X server instead", 10, "the fallback to the X grab")
        self.assertEqual(bus.press(bind["shortcuts"][0]["id"]), 0, "the desktop still reports the key")
        other = OtherProgram(self)
        other.focus()
        press("alt+1")
        self.wait_viewable(window, False, "Alt+1 through the X grab to hide the window")
        press("alt+1")
        self.wait_viewable(window, True, "Alt+1 through the X grab to show it again")
        self.assertTrue(window.program.running())

    def test_without_a_working_portal_the_x_grab_takes_the_key_within_two_seconds(self):
        cases = [
            # what, backend mode, interfaces the portal file names, whether the portal asks the desktop
            ("a portal without global shortcuts", "bind", "org.freedesktop.impl.portal.Inhibit", False),
            ("a desktop that refuses the shortcut", "refuse", None, True),
            ("a desktop that binds no key", "unbound", None, True),
            ("a desktop that never answers", "silent", None, True),
            ("a desktop that answers after the program gave up", "late", None, True),
        ]
        for what, mode, interfaces, asked in cases:
            with self.subTest(what):
                kwargs = {"interfaces": interfaces} if interfaces else {}
                bus = PortalBus(self, mode=mode, **kwargs)
                window = start(self, extra_env=bus.program_env())
                mapped = time.monotonic() - window.program.started
                found = stderr_line(window.program, r"did not bind the boss key \((.*)\); it is grabbed from the "
                                    r"X server instead.*\(after (\d+) ms\)$", mapped + PORTAL_TIMEOUT + SLACK + 5,
                                    "the fallback to the X grab")
                seen = time.monotonic() - window.program.started
                waited = int(found.group(2)) / 1000
                self.assertLessEqual(waited, PORTAL_TIMEOUT + SLACK, found.group(0))
                # The portal is asked while the window is being made, before it shows.
                self.assertLessEqual(seen, mapped + PORTAL_TIMEOUT + SLACK, found.group(0))
                if mode in ("silent", "late"):
                    self.assertGreaterEqual(waited, PORTAL_TIMEOUT - 0.05, found.group(0))
                self.assertEqual(bool(bus.events("create")), asked, bus.events())

                other = OtherProgram(self)
                other.focus()
                press("alt+1")
                self.wait_viewable(window, False, f"Alt+1 through the X grab to hide the window ({what})")
                press("alt+1")
                self.wait_viewable(window, True, f"Alt+1 through the X grab to show it again ({what})")
                if mode == "late":
                    # The session that came after the program gave up is closed at once, and the key
                    # stays the X grab's.
                    bus.wait_events("close", 1, "the late session to be closed")
                    press("alt+1")
                    self.wait_viewable(window, False, "Alt+1 through the X grab after the late session")
                window.program.stop()
                other.close()
                bus.stop()
                # A session the program gave up on is closed: the desktop keeps nothing of it.
                self.assertEqual(len(bus.events("close")), len(bus.events("create")) if mode != "silent" else 0,
                                 bus.events())


if __name__ == "__main__":
    unittest.main()
