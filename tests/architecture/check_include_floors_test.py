#!/usr/bin/env python3
"""The include check fails where it should: each case adds one include to a small tree that
passes, and the check must name that file and line, and nothing else.

Usage: check_include_floors_test.py CHECK_SCRIPT
"""

import subprocess
import sys
import tempfile
from pathlib import Path

# A tree that passes: one file per floor, each including what it may.
CLEAN = {
    "catalogue/rows.h": '#pragma once\n#include <string>\n',
    "platform/media.h": '#pragma once\n#include "catalogue/rows.h"\n',
    "platform/mpv/core.h": '#pragma once\n#include <mpv/client.h>\n#include "catalogue/rows.h"\n',
    "session/playback_session.h": '#pragma once\n#include "catalogue/rows.h"\n',
    "session/session_player.h": '#pragma once\n#include "platform/media.h"\n#include "session/playback_session.h"\n',
    "platform/headless/headless_backend.h": '#pragma once\n#include "session/playback_session.h"\n',
    "platform/qt/trace.h": '#pragma once\n#include <QString>\n',
    "platform/qt/qt_backend.cpp": '#include "platform/qt/player/deferred_player.h"\n'
                                  '#include "platform/qt/web/web_browser.h"\n',
    "platform/qt/player/deferred_player.h": '#pragma once\n#include "platform/media.h"\n',
    "platform/qt/player/mpv_player.cpp": '#include "platform/qt/player/deferred_player.h"\n'
                                         '#include "platform/qt/trace.h"\n'
                                         '#include "platform/mpv/core.h"\n',
    "platform/qt/web/web_browser.h": '#pragma once\n#include "platform/media.h"\n',
    "platform/qt/web/own_files.h": '#pragma once\n#include <string>\n',
    "menus/menus.h": '#pragma once\n#include "platform/media.h"\n',
    "window/channel_grid.cpp": '#include "menus/menus.h"\n#include "catalogue/rows.h"\n',
    "window/channel_grid.h": '#pragma once\n',
    "playback/playback.h": '#pragma once\n#include "window/channel_grid.h"\n',
    "ticker/ticker.h": '#pragma once\n#include "window/channel_grid.h"\n',
    "app/main.cpp": '#include "platform/qt/qt_backend.h"\n#include "playback/playback.h"\n',
    "tools/probe_stream.cpp": '#include "platform/mpv/core.h"\n#include "session/playback_session.h"\n',
    "bench/search_bench.cpp": '#include "catalogue/rows.h"\n',
}

# (what is added, to which file, the line it lands on); each must fail naming file:line.
BREAKS = [
    ("a tool includes a Qt backend header", "tools/probe_stream.cpp", '#include "platform/qt/trace.h"'),
    ("a tool includes a feature", "tools/probe_stream.cpp", '#include "window/channel_grid.h"'),
    ("a benchmark includes app/", "bench/search_bench.cpp", '#include "app/startup.h"'),
    ("the grid includes playback", "window/channel_grid.cpp", '#include "playback/playback.h"'),
    ("a feature includes one beside it", "ticker/ticker.h", '#include "playback/playback.h"'),
    ("the player room includes the web room", "platform/qt/player/mpv_player.cpp",
     '#include "platform/qt/web/own_files.h"'),
    ("the glue includes a room's inner header", "platform/qt/qt_backend.cpp",
     '#include "platform/qt/web/own_files.h"'),
    ("a backend includes a feature", "platform/headless/headless_backend.h", '#include "window/channel_grid.h"'),
    ("libmpv outside its folder", "platform/qt/player/mpv_player.cpp", "#include <mpv/render_gl.h>"),
    ("Qt in the libmpv folder", "platform/mpv/core.h", "#include <QWidget>"),
    ("the session includes the libmpv folder", "session/playback_session.h", '#include "platform/mpv/core.h"'),
    ("the form model includes the session", "platform/media.h", '#include "session/playback_session.h"'),
    ("the session player includes a backend", "session/session_player.h",
     '#include "platform/headless/headless_backend.h"'),
]


def run(check: Path, files: dict[str, str]) -> tuple[int, str]:
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        allow = root / "allow.txt"
        allow.write_text("# empty\n", encoding="utf-8")
        done = subprocess.run([sys.executable, str(check), str(root), str(allow)],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout


def main() -> int:
    check = Path(sys.argv[1])
    problems = []
    code, output = run(check, CLEAN)
    if code != 0:
        problems.append(f"the clean tree fails:\n{output}")
    for what, file, include in BREAKS:
        files = dict(CLEAN)
        files[file] = files[file] + include + "\n"
        line = files[file].count("\n")
        code, output = run(check, files)
        failures = [row for row in output.splitlines() if ": includes " in row]
        if code == 0 or len(failures) != 1 or not failures[0].startswith(f"{file}:{line}: "):
            problems.append(f"{what}: expected one failure at {file}:{line}, got (exit {code}):\n{output}")
    for problem in problems:
        print(problem)
    print(f"{len(BREAKS)} breaking includes tried, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
