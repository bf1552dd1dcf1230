#!/usr/bin/env python3
"""The window's import of a channel list against the tool's, and the window's answer meanwhile.

Runs inside scripts/testenv/env.sh (it needs the display and the test server):
    scripts/testenv/env.sh build -- python3 bench/list-import.py [ROUNDS]

1. `lumora-catalogue import-m3u URL -o FILE` of a 20,000-entry playlist served by the test server,
   wall time, median of ROUNDS runs;
2. the same address imported in the program (Ctrl+O, the address, Enter), ROUNDS times with
   nothing else going on: the worker's time from its start to its end (download, import,
   read-back, write), from the player's trace;
3. ROUNDS more imports while channel labels are clicked one after another: the time from each
   click to the player's "load" (the soak's click-to-answer) for the clicks made while the worker
   ran, against the same clicks with no import, and the worker's time under that load.
"""

import os
import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "integration"))

import harness  # noqa: E402
import test_playback as playback  # noqa: E402
from test_user_list import UserListSession  # noqa: E402

GROUPS = ["News", "Movies", "Music", "Kids", "Local", "Sports", "Lifestyle", "Comedy", "Radio", "Gaming"]


def big_playlist():
    lines = ["#EXTM3U"]
    for i in range(20000):
        title = f"频道 {i} Chaîne (1080p)" if i % 3 else f"Channel {i} [Not 24/7]"
        lines.append(f'#EXTINF:-1 tvg-id="C{i}.cn" group-title="{GROUPS[i % len(GROUPS)]}",{title}')
        if i % 7 == 0:
            lines.append("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64)")
        lines.append(f"http://stream{i % 97}.example/live/{i}/index.m3u8")
    return ("\n".join(lines) + "\n").encode()


def clicks(session, stop, answers):
    """Clicks labels 0..6 in turn until stop is set; (click time, seconds to the load) each."""
    k = 0
    while not stop.is_set():
        since = session.trace.mark()
        clicked = time.monotonic()
        playback.click(session.main, playback.channel_point(k % 7))
        try:
            _, at = session.trace.wait(r"load .*|error .*|stopped", 3, since)
            answers.append((clicked, at - clicked))
        except AssertionError:
            pass
        k += 1


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    server, media = os.environ["LUMORA_SERVER_URL"], Path(os.environ["LUMORA_MEDIA_DIR"])
    name = f"bench-{os.getpid()}-big.m3u"
    (media / name).write_bytes(big_playlist())
    url = f"{server}/media/{name}"
    tool = harness.bin_path("lumora-catalogue")
    try:
        with tempfile.TemporaryDirectory(prefix="lumora-bench-") as folder:
            spent = []
            for _ in range(rounds):
                started = time.perf_counter()
                harness.run_tool(str(tool), "import-m3u", "--quiet", url, "-o", f"{folder}/tool.dll", timeout=60,
                                 check=True)
                spent.append(time.perf_counter() - started)
            tool_time = statistics.median(spent)

            session = UserListSession(Path(folder) / "program", Path(folder) / "data")
            try:
                quiet = []
                playback.click(session.main, playback.category_point(0))
                time.sleep(1)
                stop = threading.Event()
                clicker = threading.Thread(target=clicks, args=(session, stop, quiet))
                clicker.start()
                time.sleep(5)
                stop.set()
                clicker.join()

                def import_once(with_clicks):
                    since = session.trace.mark()
                    answers = []
                    stop = threading.Event()
                    # The dialog is typed into first; the clicks start as Enter is pressed.
                    session.keys(session.main, "ctrl+o")
                    session.trace.wait(r"list dialog", 10, since)
                    dialog = harness.wait_for(lambda: (session.windows_named("导入频道列表") or [None])[0], 10,
                                              "the dialog")
                    harness.run_tool("xdotool", "windowactivate", "--sync", str(dialog), timeout=15)
                    harness.run_tool("xdotool", "type", "--delay", "5", url, check=True)
                    clicker = threading.Thread(target=clicks, args=(session, stop, answers))
                    harness.run_tool("xdotool", "key", "Return", check=True)
                    if with_clicks:
                        clicker.start()
                    _, began = session.trace.wait(r"list work start", 20, since)
                    _, ended = session.trace.wait(r"list work end", 60, since)
                    session.trace.wait(r"list box .*", 20, since)
                    stop.set()
                    if with_clicks:
                        clicker.join()
                    session.box(since)
                    return ended - began, [seconds for clicked, seconds in answers if began <= clicked <= ended]

                work = [import_once(False)[0] for _ in range(rounds)]
                busy, during = [], []
                for _ in range(rounds):
                    spent, answered = import_once(True)
                    busy.append(spent)
                    during += answered
            finally:
                session.close()
    finally:
        (media / name).unlink(missing_ok=True)

    window_time = statistics.median(work)
    busy_time = statistics.median(busy)

    def spread(values):
        if not values:
            return "no clicks"
        values = sorted(values)
        return (f"{len(values)} clicks, median {statistics.median(values) * 1000:.0f} ms, "
                f"max {values[-1] * 1000:.0f} ms")

    print(f"20,000-entry playlist from {server}")
    print(f"  tool import-m3u (wall, median of {rounds}): {tool_time:.3f} s")
    print(f"  window import (worker, median of {rounds}):  {window_time:.3f} s  "
          f"({window_time / tool_time:.2f} x the tool)")
    print(f"  window import while labels are clicked (worker, median of {rounds}): {busy_time:.3f} s")
    print(f"  click to answer, no import:     {spread([s for _, s in quiet])}")
    print(f"  click to answer, during import: {spread(during)}")


if __name__ == "__main__":
    main()
