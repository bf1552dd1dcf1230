#!/usr/bin/python3
"""What a screen reader sees of one process, through AT-SPI (python3-pyatspi): run by the tests
with the system's Python, on the session bus the program was started on.

  atspi_probe.py walk PID              one JSON line: every accessible of the process's
                                       application: role, name, description (a tool tip), actions,
                                       box on the screen
                                       (x, y, width, height), showing, enabled
  atspi_probe.py press PID ROLE NAME   runs the first action of the first showing accessible with
                                       that role and name; prints its name
  atspi_probe.py menu PID COMMAND...   runs COMMAND (what opens a popup menu) and prints the names of
                                       the items of the first menu the process reports shown within
                                       15 s, or null. Popups are no children of their application:
                                       a reader learns of them from events, and so does this.
"""

import json
import subprocess
import sys

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        stack.extend(reversed([c for c in children if c is not None]))


def describe(node):
    states = node.getState()
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        actions = []
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        box = None
    return {"role": node.getRoleName(), "name": node.name, "description": node.description,
            "actions": actions, "box": box,
            "showing": states.contains(pyatspi.STATE_SHOWING), "enabled": states.contains(pyatspi.STATE_ENABLED)}


def main(argv):
    command, pid = argv[1], int(argv[2])
    app = application(pid)
    if app is None:
        print(json.dumps(None))
        return 0
    if command == "walk":
        print(json.dumps([describe(node) for node in nodes(app)], ensure_ascii=False))
        return 0
    if command == "press":
        role, name = argv[3], argv[4]
        for node in nodes(app):
            if node.getRoleName() == role and node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
                node.queryAction().doAction(0)
                print(json.dumps(node.name, ensure_ascii=False))
                return 0
        print(json.dumps(None))
        return 0
    if command == "menu":
        return menu(pid, argv[3:])
    raise SystemExit(f"unknown command {command}")


def menu(pid, command):
    from gi.repository import GLib  # pylint: disable=import-outside-toplevel

    found = []

    def seen(event):
        source = event.source
        try:
            if found or source is None or source.get_process_id() != pid:
                return
            if source.getRoleName() in ("popup menu", "menu") and source.childCount:
                found.append([source.getChildAtIndex(i).name for i in range(source.childCount)])
                pyatspi.Registry.stop()
        except Exception:  # pylint: disable=broad-except
            return  # an object gone meanwhile

    pyatspi.Registry.registerEventListener(seen, "object:state-changed:showing", "object:state-changed:visible",
                                           "window:create", "window:activate", "object:children-changed",
                                           "focus:", "object:state-changed:focused")
    GLib.timeout_add(300, lambda: subprocess.run(command, check=True) and False)
    GLib.timeout_add(15000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    print(json.dumps(found[0] if found else None, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
