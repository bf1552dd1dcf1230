#!/usr/bin/env python3
"""Checks that the tree's includes run down the floors, never back up or sideways.

The floors, lowest first:
  catalogue/              the file formats and address rules; includes only itself
  platform/               the form model and the backend interface (its own files, not its
                          subfolders); may include catalogue/
  session/                the playback session, the player that owns it and the engine port
                          below that player; sits on catalogue/ and platform/'s model
  platform/mpv/           libmpv, the one folder that includes <mpv/...>; no toolkit header
  platform/qt/, platform/headless/
                          the backends; may include the floors below, never a feature or app/
  menus/ < window/ < playback/, ticker/
                          the features; each may include the floors below the features and a
                          feature lower in this order, never one beside or above it
  app/                    the wiring at the top; may include any floor below it
Beside them stand the tools (tools/) and the benchmarks (bench/): they may include catalogue/,
platform/'s model, session/ and platform/mpv/, never a backend, a feature or app/.

Only app/main.cpp, the composition root, may include a backend (platform/qt/, platform/headless/).
A backend's rooms (platform/qt/window/, keys/, player/, web/) include their own files, the
backend's shared headers at its top and the floors below; another room only through a header
that room exports (ROOM_EXPORTS), which is also all the backend's glue may include of a room.
Nothing but platform/mpv/ includes <mpv/...>, and platform/mpv/ includes no Qt header.

An include that breaks a rule fails the check, naming file:line, unless its
"file -> header" line is in the allow-list. The allow-list may only shrink: a line
that no longer matches an upward include fails the check too, so it cannot go stale.

Usage: check_include_floors.py REPOSITORY ALLOW_LIST
"""

import re
import sys
from pathlib import Path

# The features, in the order they may include one another: a feature includes only those of a
# lower rank (playback/ may include window/, window/ nothing of playback/).
FEATURE_RANK = {"menus": 0, "window": 1, "playback": 2, "ticker": 2}
BELOW_BACKENDS = {"catalogue", "platform", "platform/mpv", "session"}
MAY_INCLUDE = {
    "catalogue": {"catalogue"},
    "platform": {"platform", "catalogue"},
    "platform/mpv": {"platform/mpv", "catalogue", "session"},
    "session": {"session", "catalogue", "platform"},
    "platform/headless": {"platform/headless", "catalogue", "platform", "session"},
    "platform/qt": {"platform/qt"} | BELOW_BACKENDS,
    "app": {"app", "catalogue", "platform", "session"} | set(FEATURE_RANK),
    "tools": {"tools", "catalogue", "platform", "platform/mpv", "session"},
    "bench": {"bench", "tools", "catalogue", "platform", "platform/mpv", "session"},
}
for _feature in FEATURE_RANK:
    MAY_INCLUDE[_feature] = {_feature, "catalogue", "platform", "session"}
SCANNED = ("catalogue", "platform", "session", "app", "tools", "bench", *FEATURE_RANK)

# What each room of the Qt backend shows the rest of the backend: the headers the glue needs.
ROOM_EXPORTS = {
    "keys": {"hot_keys.h"},
    "player": {"deferred_player.h"},
    "web": {"web_browser.h"},
    "window": {"artwork.h", "control_access.h", "form_window.h", "pointer_watch.h", "screen_units.h"},
}
BACKENDS = ("platform/qt/", "platform/headless/")
COMPOSITION_ROOT = "app/main.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>")
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9]*|Qt[A-Za-z0-9]*/.*)$")


def area(path: str) -> str | None:
    """The floor a file or header stands on, or None for one outside the system's floors."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2 and parts[1] in {"mpv", "qt", "headless"}:
        return f"platform/{parts[1]}"
    if parts[0] in SCANNED and len(parts) > 1:
        return parts[0]
    return None


def room(path: str) -> str | None:
    """The Qt backend's room a file is in, or None for the backend's glue (and anything else)."""
    parts = path.split("/")
    if len(parts) > 3 and parts[:2] == ["platform", "qt"]:
        return parts[2]
    return None


def wrong_way(source: str, header: str) -> str | None:
    """Why source including header runs the wrong way, or None when it runs down."""
    floor, target = area(source), area(header)
    if header.startswith(BACKENDS) and not source.startswith(BACKENDS) and source != COMPOSITION_ROOT:
        return "only the composition root includes a backend"
    if source == COMPOSITION_ROOT or floor is None or target is None:
        return None  # a generated or third-party header is no floor of the system
    if floor in FEATURE_RANK and target in FEATURE_RANK and floor != target:
        if FEATURE_RANK[target] >= FEATURE_RANK[floor]:
            return f"{floor}/ may include only features below it, not {target}/"
        return None
    if target not in MAY_INCLUDE[floor]:
        return f"{floor}/ may not include {target}/"
    from_room, to_room = room(source), room(header)
    if to_room is not None and from_room != to_room:
        if header.rsplit("/", 1)[1] not in ROOM_EXPORTS.get(to_room, set()):
            where = f"the room {from_room}/" if from_room else "the backend's glue"
            return f"{where} may include of the room {to_room}/ only a header it exports"
    return None


def wrong_library(source: str, header: str) -> str | None:
    """Why source including the library header <header> breaks a rule, or None."""
    in_mpv_folder = area(source) == "platform/mpv"
    if header.startswith("mpv/") and not in_mpv_folder:
        return "only platform/mpv/ includes libmpv"
    if in_mpv_folder and QT_HEADER.match(header):
        return "platform/mpv/ includes no Qt header"
    return None


def main() -> int:
    repo, allow_path = Path(sys.argv[1]), Path(sys.argv[2])
    allowed = {}
    for number, line in enumerate(allow_path.read_text(encoding="utf-8").splitlines(), 1):
        entry = line.split("#", 1)[0].strip()
        if entry:
            source, _, header = (part.strip() for part in entry.partition("->"))
            allowed[(source, header)] = number

    failures, used = [], set()
    for folder in SCANNED:
        for file in sorted((repo / folder).rglob("*")):
            if file.suffix not in {".h", ".cpp"} or not file.is_file():
                continue
            source = file.relative_to(repo).as_posix()
            for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                if match := INCLUDE.match(line):
                    header = match.group(1)
                    reason = wrong_way(source, header)
                elif match := SYSTEM_INCLUDE.match(line):
                    header = f"<{match.group(1)}>"
                    reason = wrong_library(source, match.group(1))
                else:
                    continue
                if reason is None:
                    continue
                if (source, header) in allowed:
                    used.add((source, header))
                    continue
                failures.append(f"{source}:{number}: includes {header}: {reason}")

    for (source, header), number in sorted(allowed.items(), key=lambda item: item[1]):
        if (source, header) not in used:
            failures.append(f"{allow_path.name}:{number}: '{source} -> {header}' is no longer an upward "
                            "include: remove it from the allow-list")

    for failure in failures:
        print(failure)
    print(f"{len(used)} upward include(s) allowed, {len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
