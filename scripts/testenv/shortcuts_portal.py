#!/usr/bin/python3
"""A desktop's side of the GlobalShortcuts portal, for tests: it implements
org.freedesktop.impl.portal.GlobalShortcuts (and the Session objects it makes) for the real
xdg-desktop-portal, binds what it is asked to bind, and presses a shortcut when the test asks.

Run it on a private session bus, with xdg-desktop-portal pointed at a .portal file that names it:

    XDG_DESKTOP_PORTAL_DIR=DIR XDG_CURRENT_DESKTOP=lumoratest \\
        dbus-run-session -- /usr/bin/python3 shortcuts_portal.py --ready FILE --log FILE [--mode MODE]

It writes the bus address to the ready file once its name is on the bus, and one JSON line per
thing it was asked (create, bind, close) to the log. Sessions belong to the portal process that
asked for them: when that process leaves the bus (it ended, or was restarted), its sessions are
forgotten (logged as forget), as a desktop does. Modes: bind (answers and binds every
shortcut), refuse (answers the binding with an error response), unbound (answers the binding
without binding anything), silent (never answers the session request), late (answers the session
request after 3 s).

The test presses a shortcut through this program's own interface:
    gdbus call --address ADDRESS --dest org.freedesktop.impl.portal.desktop.lumoratest \\
        --object-path /org/freedesktop/portal/desktop --method org.lumora.test.Shortcuts.Press ID REPEATS
which emits Activated for each open session that bound ID (REPEATS more times, 40 ms apart, as
a held key repeats), then Deactivated, and answers with the number of sessions;
PressWithoutRelease(ID, REPEATS) does the same without the Deactivated; CloseSessions() ends every
open session from the desktop's side.

Uses the system's python3-dbus and python3-gi (hence /usr/bin/python3).
"""

import argparse
import json
import os
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.impl.portal.desktop.lumoratest"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
SESSION = "org.freedesktop.impl.portal.Session"
CONTROL = "org.lumora.test.Shortcuts"
REPEAT_INTERVAL_MS = 40
LATE_ANSWER_MS = 3000  # past the program's 2 s


class Log:
    def __init__(self, path):
        self.path = path
        open(path, "w").close()

    def write(self, **entry):
        with open(self.path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")


class Session(dbus.service.Object):
    def __init__(self, bus, path, app_id, backend, portal):
        super().__init__(bus, path)
        self.path = path
        self.app_id = app_id
        self.backend = backend
        self.portal = portal  # the unique bus name of the portal process that made it
        self.shortcuts = {}

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.backend.session_closed(self)
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="")
    def Closed(self):
        pass


class ShortcutsBackend(dbus.service.Object):
    def __init__(self, bus, mode, log):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.mode = mode
        self.log = log
        self.sessions = {}
        self.pending = []  # the answers a silent desktop never gives
        bus.add_signal_receiver(self.name_owner_changed, signal_name="NameOwnerChanged",
                                dbus_interface="org.freedesktop.DBus", bus_name="org.freedesktop.DBus",
                                path="/org/freedesktop/DBus")

    # --- the portal backend ---

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}",
                         async_callbacks=("reply", "error"), sender_keyword="sender")
    def CreateSession(self, handle, session_handle, app_id, options, reply, error, sender=None):
        self.log.write(event="create", session=str(session_handle), app_id=str(app_id), mode=self.mode,
                       portal=str(sender))
        if self.mode == "silent":
            self.pending.append((reply, error))
            return

        def answer():
            self.sessions[str(session_handle)] = Session(self.bus, session_handle, app_id, self, str(sender))
            # The shortcuts the session already has (none: this desktop remembers nothing between sessions).
            reply(dbus.UInt32(0), dbus.Dictionary({"session_handle": dbus.String(session_handle),
                                                   "shortcuts": dbus.Array([], signature="(sa{sv})")},
                                                  signature="sv"))
            return False

        if self.mode == "late":
            GLib.timeout_add(LATE_ANSWER_MS, answer)
        else:
            answer()

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        wanted = [{"id": str(sid), **{str(k): str(v) for k, v in props.items()}} for sid, props in shortcuts]
        self.log.write(event="bind", session=str(session_handle), shortcuts=wanted, parent_window=str(parent_window))
        session = self.sessions.get(str(session_handle))
        if session is None or self.mode == "refuse":
            return dbus.UInt32(2), dbus.Dictionary({}, signature="sv")
        bound = dbus.Array([], signature="(sa{sv})")
        if self.mode == "bind":
            for shortcut in wanted:
                session.shortcuts[shortcut["id"]] = shortcut
                bound.append(dbus.Struct((shortcut["id"], dbus.Dictionary(
                    {"description": shortcut.get("description", ""),
                     "trigger_description": shortcut.get("preferred_trigger", "")}, signature="sv"))))
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": bound}, signature="sv")

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        session = self.sessions.get(str(session_handle))
        listed = dbus.Array([], signature="(sa{sv})")
        for sid, shortcut in (session.shortcuts.items() if session else []):
            listed.append(dbus.Struct((sid, dbus.Dictionary(
                {"description": shortcut.get("description", "")}, signature="sv"))))
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": listed}, signature="sv")

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == IMPL and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary({"version": dbus.UInt32(1)} if interface == IMPL else {}, signature="sv")

    def name_owner_changed(self, name, old_owner, new_owner):
        if name != old_owner or new_owner:
            return
        gone = [session for session in self.sessions.values() if session.portal == name]
        for session in gone:
            self.sessions.pop(session.path, None)
            session.remove_from_connection()
            self.log.write(event="forget", session=str(session.path), portal=str(name))

    def session_closed(self, session):
        self.sessions.pop(session.path, None)
        self.log.write(event="close", session=str(session.path))

    # --- the test's own controls ---

    @dbus.service.method(CONTROL, in_signature="su", out_signature="u", async_callbacks=("reply", "error"))
    def Press(self, shortcut_id, repeats, reply, error):
        """Answers once the key is released, as no key is pressed again before that."""
        self.report(shortcut_id, repeats, True, reply)

    @dbus.service.method(CONTROL, in_signature="su", out_signature="u", async_callbacks=("reply", "error"))
    def PressWithoutRelease(self, shortcut_id, repeats, reply, error):
        """The same, on a desktop that never reports the key's release (some do not)."""
        self.report(shortcut_id, repeats, False, reply)

    @dbus.service.method(CONTROL, in_signature="", out_signature="u")
    def CloseSessions(self):
        """The desktop ends every open session itself (as when the user takes a shortcut back);
        answers with how many it closed."""
        closing = list(self.sessions.values())
        for session in closing:
            self.sessions.pop(session.path, None)
            session.Closed()
            session.remove_from_connection()
            self.log.write(event="closed by the desktop", session=str(session.path))
        return dbus.UInt32(len(closing))

    def report(self, shortcut_id, repeats, release, reply):
        targets = [path for path, s in self.sessions.items() if shortcut_id in s.shortcuts]
        self.log.write(event="press", shortcut=str(shortcut_id), repeats=int(repeats), release=release,
                       sessions=targets)
        steps = ["Activated"] * (int(repeats) + 1) + (["Deactivated"] if release else [])

        def emit():
            signal = steps.pop(0)
            stamp = dbus.UInt64(int(time.monotonic() * 1000))
            for path in targets:
                getattr(self, signal)(dbus.ObjectPath(path), shortcut_id, stamp,
                                      dbus.Dictionary({}, signature="sv"))
            if not steps:
                reply(dbus.UInt32(len(targets)))
            return bool(steps)

        emit()
        GLib.timeout_add(REPEAT_INTERVAL_MS, emit)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ready", required=True, help="file that receives the bus address")
    parser.add_argument("--log", required=True, help="JSON lines of what the portal asked")
    parser.add_argument("--mode", choices=("bind", "refuse", "unbound", "silent", "late"), default="bind")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = ShortcutsBackend(bus, args.mode, Log(args.log))
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    tmp = args.ready + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    os.replace(tmp, args.ready)
    GLib.MainLoop().run()
    del name, backend


if __name__ == "__main__":
    main()
