#!/usr/bin/env python3
"""Checks that the system's includes run down the floors, never back up.

The floors, lowest first:
  catalogue/              the file formats and address rules; includes only itself
  platform/               the backends; may include catalogue/ and the session/ headers it hosts
  session/                the playback session; sits on catalogue/
  window/ playback/ ticker/ menus/
                          the features; each may include the floors below and another feature,
                          except menus/, a leaf that includes no other feature
  app/                    the wiring at the top; may include any floor below it
Only app/main.cpp, the composition root, may include a backend (platform/qt/, platform/headless/).

An include that breaks a rule fails the check, naming file:line, unless its
"file -> header" line is in the allow-list. The allow-list may only shrink: a line
that no longer matches an upward include fails the check too, so it cannot go stale.

Usage: check_include_floors.py REPOSITORY ALLOW_LIST
"""

import re
import sys
from pathlib import Path

FEATURES = {"window", "playback", "ticker", "menus"}
BELOW_FEATURES = {"catalogue", "platform", "session"}
MAY_INCLUDE = {
    "catalogue": {"catalogue"},
    "platform": {"platform", "catalogue", "session"},
    "session": {"session", "catalogue"},
    "menus": {"menus"} | BELOW_FEATURES,
    "window": FEATURES | BELOW_FEATURES,
    "playback": FEATURES | BELOW_FEATURES,
    "ticker": FEATURES | BELOW_FEATURES,
    "app": {"app"} | FEATURES | BELOW_FEATURES,
}
BACKENDS = ("platform/qt/", "platform/headless/")
COMPOSITION_ROOT = "app/main.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def wrong_way(source: str, header: str) -> str | None:
    """Why source including header runs the wrong way, or None when it runs down."""
    floor = source.split("/", 1)[0]
    target = header.split("/", 1)[0]
    if header.startswith(BACKENDS) and not source.startswith(BACKENDS) and source != COMPOSITION_ROOT:
        return "only the composition root includes a backend"
    if source == COMPOSITION_ROOT:
        return None
    if target not in MAY_INCLUDE:
        return None  # a generated or third-party header, not a floor of the system
    if target not in MAY_INCLUDE[floor]:
        return f"{floor}/ may not include {target}/"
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
    for folder in MAY_INCLUDE:
        for file in sorted((repo / folder).rglob("*")):
            if file.suffix not in {".h", ".cpp"} or not file.is_file():
                continue
            source = file.relative_to(repo).as_posix()
            for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                reason = wrong_way(source, header)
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
