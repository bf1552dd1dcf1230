#!/usr/bin/env bash
# Whether the user-interface thread stalls while the player reads a real programme guide, told
# apart from the player plug-in's own start after the first paint.
#
# The guide is served from a local server that holds its answer for DELAY seconds (default 8), so
# that the guide arrives, is inflated and parsed well after the plug-in came up. Meanwhile the
# program's trace (LUMORA_PLAYER_TRACE=1) names every wait of the Qt thread's event loop over 16 ms
# ("event-loop stall", timed by a 1 ms timer), when the plug-in was ready and when the guide's work
# ended; and the script clicks channel labels every CLICK_MS (default 150) and times each click to
# the player's "load" of that channel. Printed per run: the stalls of the start (first paint to the
# plug-in ready), the stalls while the guide was parsed (its first byte sent to the work's end),
# and the clicks answered in that time. GUIDE_STALLS_CONTROL=1 serves an empty guide instead: the
# same clicks and window without a guide to parse.
# Without a display it runs itself inside scripts/testenv/env.sh (Xvfb + openbox).
#
# usage: bench/guide-stalls.sh [GUIDE.xml.gz] [RUNS] [DELAY]   (LUMORA_BUILD_DIR: the build, default build/)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD_DIR:-$repo/build}
guide=${1:-/work/shared/data/guides/cn-aggregated-2026-07-14.xml.gz}
runs=${2:-3}
delay=${3:-8}
playlist=${LUMORA_BENCH_PLAYLIST:-/work/shared/data/playlists/cn.m3u}

# shellcheck source=common.sh
. "$repo/bench/common.sh"
bench_need guide-stalls.sh "$build" lumora lumora-catalogue
bench_on_display "$build" "$0" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LUMORA_REPO=$repo python3 - "$build" "$guide" "$runs" "$playlist" "$work" "$delay" "${CLICK_MS:-150}" <<'PY'
import gzip
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

build, guide, runs, playlist, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
delay, click_ms = float(sys.argv[6]), float(sys.argv[7])
bin_dir = os.path.join(build, "bin")
tool = os.path.join(bin_dir, "lumora-catalogue")

sys.path.insert(0, os.path.join(os.environ["LUMORA_REPO"], "bench"))
from guide_dates import moved_to_yesterday  # noqa: E402

body = gzip.compress(moved_to_yesterday(guide), compresslevel=6)
# The same run with an empty guide: what the clicks and the machine cost without a guide to parse.
control = bool(os.environ.get("GUIDE_STALLS_CONTROL"))
if control:
    body = gzip.compress(b'<?xml version="1.0"?><tv></tv>')
# Stalls and clicks are counted from the guide's first byte to the end of its work, and for at
# least this long, so a run and its control watch windows of the same length.
WINDOW = 0.5

# time.monotonic() and the trace's std::chrono::steady_clock are both CLOCK_MONOTONIC.
sent = {}


class Slow(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        time.sleep(delay)
        sent["first"] = time.monotonic()
        self.send_response(200)
        self.send_header("Content-Type", "application/gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        sent["last"] = time.monotonic()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
threading.Thread(target=server.serve_forever, daemon=True).start()
guide_url = f"http://127.0.0.1:{server.server_address[1]}/guide.xml.gz"

folder = os.path.join(work, "player")
os.makedirs(folder)
for item in ("lumora", "plugins", "site"):
    source = os.path.join(bin_dir, item)
    (shutil.copytree if os.path.isdir(source) else shutil.copy2)(source, os.path.join(folder, item))
subprocess.run([tool, "import-m3u", playlist, "-o", os.path.join(folder, "DEZUV.dll"), "--guide", guide_url],
               check=True, capture_output=True)
exe = os.path.join(folder, "lumora")

def category_point(k):
    return ((165 + 1105 * (k % 8)) // 15 + 31, (420 + 390 * (k // 8)) // 15 + 6)


def channel_point(k):
    return ((195 + 1095 * (k % 7)) // 15 + 36, (6150, 6480, 6825)[k // 7] // 15 + 6)


def window_of(pid):
    out = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--onlyvisible", "--name", "^Lumora$"],
                         capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def click(wid, point):
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(point[0]), str(point[1]), "click", "1"], check=True)


TRACE = re.compile(r"^player: (.*) t=([0-9.]+)$")


def trace(path):
    lines = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = TRACE.match(line.rstrip("\n"))
            if m:
                lines.append((m.group(1), float(m.group(2))))
    return lines


def run(n):
    sent.clear()
    err_path = os.path.join(work, f"stderr-{n}.txt")
    err = open(err_path, "w")
    started = time.monotonic()
    proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                            env=dict(os.environ, LUMORA_PLAYER_TRACE="1", TZ="Asia/Shanghai"))
    clicks = []
    try:
        wid = None
        while wid is None:
            if time.monotonic() - started > 30:
                raise SystemExit("no window")
            wid = window_of(proc.pid)
            time.sleep(0.01)
        # The first category with channels that play (the list's groups decide which), found
        # while the guide is still held back.
        for category in range(8):
            click(wid, category_point(category))
            time.sleep(0.6)
            click(wid, channel_point(0))
            time.sleep(0.4)
            if any(what.startswith("load ") for what, _ in trace(err_path)):
                break
        else:
            raise SystemExit("no category plays a channel")
        if "first" in sent:
            raise SystemExit(f"the guide came before the clicks could start: a DELAY above {delay} s is needed")
        k = 1
        while time.monotonic() - started < 60:
            if (any(what.startswith("background work ") and "ms" in what for what, _ in trace(err_path))
                    and time.monotonic() > sent["first"] + WINDOW):
                break
            clicks.append(time.monotonic())
            click(wid, channel_point(k % 14))
            k += 1
            time.sleep(click_ms / 1000)
        else:
            raise SystemExit("the guide was not read: " + open(err_path).read()[-2000:])
        time.sleep(0.5)
    finally:
        proc.terminate()
        proc.wait(10)
        err.close()
    lines = trace(err_path)
    if os.environ.get("GUIDE_STALLS_DEBUG"):
        print(open(err_path).read()[-3000:])
    ready = next(t for what, t in lines if what == "player plug-in ready")
    begins = next(t for what, t in lines if what == "background work begins")
    done_line = next((what, t) for what, t in lines if what.startswith("background work ") and "event-loop" in what)
    done = done_line[1]
    stalls = []
    for what, t in lines:
        m = re.match(r"event-loop stall ([0-9.]+) ms", what)
        if m:
            ms = float(m.group(1))
            stalls.append((t - ms / 1000, ms))
    loads = [t for what, t in lines if what.startswith("load ")]
    parse_from = sent["first"]
    until = max(done, parse_from + WINDOW)
    # Each click in the parse to the first load after it (a click may be answered after the parse).
    in_parse = [c for c in clicks if parse_from <= c <= until]
    answered = []
    for c in in_parse:
        after = [t for t in loads if t >= c]
        answered.append(round((after[0] - c) * 1000, 1) if after else None)
    start_stalls = [ms for at, ms in stalls if at < ready + 0.2]
    parse_stalls = [ms for at, ms in stalls if parse_from <= at <= until]
    return {
        "plug-in ready after work begins (ms)": (ready - begins) * 1000,
        "guide sent after plug-in ready (ms)": (parse_from - ready) * 1000,
        "inflate+parse (first byte to result, ms)": (done - parse_from) * 1000,
        "work": done_line[0],
        "stalls >16 ms at start (ms)": [round(ms, 1) for ms in start_stalls],
        f"stalls >16 ms from its first byte for max(parse, {WINDOW} s) (ms)": [round(ms, 1) for ms in parse_stalls],
        "clicks in that time, each to its load (ms)": answered,
        "clicks in all, loads in all": (len(clicks), len(loads)),
    }


print("control: an empty guide" if control else "the real guide")
for n in range(runs):
    r = run(n)
    print(f"run {n + 1}:")
    for key, value in r.items():
        print(f"    {key}: {value}")
PY
