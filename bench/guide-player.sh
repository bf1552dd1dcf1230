#!/usr/bin/env bash
# The programme guide in the player: over RUNS starts (default 3) of a list made from a real
# playlist, once naming a real XMLTV guide and once naming none, prints
#   - the time to the mapped window,
#   - how long the guide took to read on its thread, the longest the user-interface thread's
#     event loop waited meanwhile (a stall), and how long handing the result over held it,
#   - the resident and proportional memory once the guide is in (or at the same moment without).
# The guide's dates are moved to today first, so that the player keeps what it would keep of a
# current guide (it keeps only the days around now).
# Without a display it runs itself inside scripts/testenv/env.sh (Xvfb + openbox).
#
# usage: bench/guide-player.sh [GUIDE.xml.gz] [RUNS]   (LUMORA_BUILD_DIR selects the build, default build/)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD_DIR:-$repo/build}
guide=${1:-/work/shared/data/guides/cn-aggregated-2026-07-14.xml.gz}
runs=${2:-3}
playlist=${LUMORA_BENCH_PLAYLIST:-/work/shared/data/playlists/cn.m3u}

# shellcheck source=common.sh
. "$repo/bench/common.sh"
bench_need guide-player.sh "$build" lumora lumora-catalogue
bench_on_display "$build" "$0" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LUMORA_REPO=$repo python3 - "$build" "$guide" "$runs" "$playlist" "$work" <<'PY'
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

build, guide, runs, playlist, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
bin_dir = os.path.join(build, "bin")
tool = os.path.join(bin_dir, "lumora-catalogue")

sys.path.insert(0, os.path.join(os.environ["LUMORA_REPO"], "bench"))
from guide_dates import moved_to_yesterday  # noqa: E402

text = moved_to_yesterday(guide)
current = os.path.join(work, "guide.xml.gz")
with gzip.open(current, "wb", compresslevel=6) as out:
    out.write(text)
del text


def player_folder(name, guides):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    for item in os.listdir(bin_dir):
        source = os.path.join(bin_dir, item)
        if item in ("lumora", "plugins", "site"):
            (shutil.copytree if os.path.isdir(source) else shutil.copy2)(source, os.path.join(folder, item))
    args = [tool, "import-m3u", playlist, "-o", os.path.join(folder, "DEZUV.dll")]
    for g in guides:
        args += ["--guide", g]
    subprocess.run(args, check=True, capture_output=True)
    return os.path.join(folder, "lumora")


def mapped(pid):
    out = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--onlyvisible", "--name", "^Lumora$"],
                         capture_output=True, text=True).stdout.split()
    return bool(out)


def memory(pid):
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if parts[0] in ("Rss:", "Pss:"):
                fields[parts[0][:-1]] = int(parts[1]) / 1024
    return fields


LINE = re.compile(r"player: background work ([0-9.]+) ms, longest event-loop wait ([0-9.]+) ms, result ([0-9.]+) ms")


def run(exe, with_guide):
    err = open(os.path.join(work, "stderr.txt"), "w+")
    started = time.perf_counter()
    proc = subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                            env=dict(os.environ, LUMORA_PLAYER_TRACE="1", TZ="Asia/Shanghai"))
    try:
        while not mapped(proc.pid):
            if time.perf_counter() - started > 30:
                raise SystemExit("no window")
            time.sleep(0.005)
        window = time.perf_counter() - started
        figures = None
        while time.perf_counter() - started < 60:
            err.seek(0)
            found = LINE.search(err.read())
            if found:
                figures = tuple(float(x) for x in found.groups())
                break
            if not with_guide and time.perf_counter() - started > 6:
                break
            time.sleep(0.05)
        if with_guide and figures is None:
            raise SystemExit("the guide was not read: " + open(err.name).read()[-2000:])
        time.sleep(2)  # the plug-ins and the notice page settle
        return window, figures, memory(proc.pid)
    finally:
        proc.terminate()
        proc.wait(10)


with_exe = player_folder("with", [current])
without_exe = player_folder("without", [])
results = {"with": [], "without": []}
for _ in range(runs):
    results["without"].append(run(without_exe, False))
    results["with"].append(run(with_exe, True))

for name, rows in results.items():
    windows = [r[0] * 1000 for r in rows]
    rss = [r[2]["Rss"] for r in rows]
    pss = [r[2]["Pss"] for r in rows]
    print(f"{name} guide: window mapped after {statistics.median(windows):.0f} ms (median of {len(rows)}; "
          f"{', '.join(f'{w:.0f}' for w in windows)}), RSS {statistics.median(rss):.1f} MB, PSS {statistics.median(pss):.1f} MB "
          f"({', '.join(f'{r:.1f}' for r in rss)} / {', '.join(f'{p:.1f}' for p in pss)})")
    for r in rows:
        if r[1]:
            print(f"    guide read in {r[1][0]:.0f} ms on its thread; longest event-loop wait meanwhile {r[1][1]:.1f} ms; "
                  f"result handed over in {r[1][2]:.2f} ms")
PY
