#!/usr/bin/python3
"""The desktop's idle inhibition, for tests: a stand-in for org.freedesktop.portal.Inhibit (on
the portal's own name) or for the older org.freedesktop.ScreenSaver service, which counts the
inhibitions a program holds.

Run it on a private session bus:

    dbus-run-session -- /usr/bin/python3 inhibit_portal.py --ready FILE --log FILE [--serve WHAT]

WHAT is portal (only org.freedesktop.portal.Desktop answers; the default), screensaver (only
org.freedesktop.ScreenSaver answers; the portal's name is left to nobody) or refuse (the portal
answers every Inhibit with an error, and nothing else answers). It writes the bus
address to the ready file once its names are on the bus, and one JSON line per event to the log:
inhibit (with flags, reason and the handle or cookie), denied (an Inhibit answered with an
error, in refuse mode), close (given back by the program: a
Request's Close, or UnInhibit), dropped (still held when its owner left the bus, as a real
desktop would drop it) and refused (an unknown handle or cookie).

The test asks for the count held now through this program's own interface, on the same names:
    gdbus call --address ADDRESS --dest org.freedesktop.portal.Desktop (or
        org.freedesktop.ScreenSaver) --object-path /org/lumora/test --method org.lumora.test.Inhibit.Held
which answers (held now, the most ever held at once). Asked after the program has answered a
call of the test's, it includes everything the program sent before that answer: the bus
delivers one sender's messages in order.

Uses the system's python3-dbus and python3-gi (hence /usr/bin/python3).
"""

import argparse
import json
import os

import dbus
import dbus.exceptions
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
INHIBIT = "org.freedesktop.portal.Inhibit"
REQUEST = "org.freedesktop.portal.Request"
SAVER_NAME = "org.freedesktop.ScreenSaver"
SAVER_PATH = "/org/freedesktop/ScreenSaver"
SAVER = "org.freedesktop.ScreenSaver"
CONTROL_PATH = "/org/lumora/test"
CONTROL = "org.lumora.test.Inhibit"


class Log:
    def __init__(self, path):
        self.path = path
        open(path, "w").close()

    def write(self, **entry):
        with open(self.path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Ledger:
    """The inhibitions held, by key (a handle or a cookie), with their owners."""

    def __init__(self, bus, log):
        self.bus = bus
        self.log = log
        self.held = {}
        self.most = 0
        self.watched = set()

    def take(self, key, owner, **details):
        self.held[key] = owner
        self.most = max(self.most, len(self.held))
        self.log.write(event="inhibit", key=key, owner=owner, held=len(self.held), **details)
        if owner not in self.watched:
            self.watched.add(owner)
            self.bus.watch_name_owner(owner, lambda new, owner=owner: new or self.owner_left(owner))

    def give_back(self, key, owner):
        if self.held.get(key) != owner:
            self.log.write(event="refused", key=key, owner=owner)
            return False
        del self.held[key]
        self.log.write(event="close", key=key, owner=owner, held=len(self.held))
        return True

    def owner_left(self, owner):
        for key in [k for k, o in self.held.items() if o == owner]:
            del self.held[key]
            self.log.write(event="dropped", key=key, owner=owner, held=len(self.held))


class Request(dbus.service.Object):
    def __init__(self, bus, path, ledger, owner):
        super().__init__(bus, path)
        self.path = path
        self.ledger = ledger
        self.owner = owner

    @dbus.service.method(REQUEST, in_signature="", out_signature="", sender_keyword="sender")
    def Close(self, sender=None):
        if sender == self.owner and self.ledger.give_back(self.path, sender):
            self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, ledger, refuse):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.ledger = ledger
        self.refuse = refuse
        self.serial = 0

    @dbus.service.method(INHIBIT, in_signature="sua{sv}", out_signature="o", sender_keyword="sender")
    def Inhibit(self, window, flags, options, sender=None):
        if self.refuse:
            self.ledger.log.write(event="denied", owner=sender)
            raise dbus.exceptions.DBusException("not allowed here", name="org.freedesktop.portal.Error.NotAllowed")
        self.serial += 1
        token = str(options.get("handle_token", f"t{self.serial}"))
        path = f"{PORTAL_PATH}/request/{sender[1:].replace('.', '_')}/{token}_{self.serial}"
        Request(self.bus, path, self.ledger, sender)
        self.ledger.take(path, sender, flags=int(flags), reason=str(options.get("reason", "")), window=str(window))
        return dbus.ObjectPath(path)


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, ledger):
        super().__init__(bus, SAVER_PATH)
        self.ledger = ledger
        self.cookie = 1000

    @dbus.service.method(SAVER, in_signature="ss", out_signature="u", sender_keyword="sender")
    def Inhibit(self, application, reason, sender=None):
        self.cookie += 1
        self.ledger.take(str(self.cookie), sender, application=str(application), reason=str(reason))
        return dbus.UInt32(self.cookie)

    @dbus.service.method(SAVER, in_signature="u", out_signature="", sender_keyword="sender")
    def UnInhibit(self, cookie, sender=None):
        self.ledger.give_back(str(int(cookie)), sender)


class Control(dbus.service.Object):
    def __init__(self, bus, ledger):
        super().__init__(bus, CONTROL_PATH)
        self.ledger = ledger

    @dbus.service.method(CONTROL, in_signature="", out_signature="uu")
    def Held(self):
        return dbus.UInt32(len(self.ledger.held)), dbus.UInt32(self.ledger.most)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ready", required=True, help="file that receives the bus address")
    parser.add_argument("--log", required=True, help="JSON lines of the inhibitions")
    parser.add_argument("--serve", choices=("portal", "screensaver", "refuse"), default="portal")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    ledger = Ledger(bus, Log(args.log))
    objects = [Control(bus, ledger)]
    if args.serve in ("portal", "refuse"):
        objects.append(Portal(bus, ledger, refuse=args.serve == "refuse"))
        names = [dbus.service.BusName(PORTAL_NAME, bus, do_not_queue=True)]
    else:
        objects.append(ScreenSaver(bus, ledger))
        names = [dbus.service.BusName(SAVER_NAME, bus, do_not_queue=True)]
    tmp = args.ready + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    os.replace(tmp, args.ready)
    GLib.MainLoop().run()
    del names, objects


if __name__ == "__main__":
    main()
