#!/usr/bin/env bash
# Start-up benchmark, public tools only (xdotool, wmctrl, hyperfine, python3):
#   1. time from launching build/bin/lumora to its "Lumora" window being mapped,
#      polled every few milliseconds, over RUNS launches (default 10);
#   2. time of `lumora-catalogue check` on a generated 1001-row channel list,
#      and on a 14-row list as the baseline of process start-up.
# Without a display it runs itself inside scripts/testenv/env.sh (Xvfb + openbox).
#
# usage: bench/startup.sh [RUNS]      (LUMORA_BUILD_DIR selects the build, default build/)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD_DIR:-$repo/build}
runs=${1:-10}

# shellcheck source=common.sh
. "$repo/bench/common.sh"
bench_need startup.sh "$build" lumora lumora-catalogue
bench_on_display "$build" "$0" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build" "$runs" "$work" <<'EOF'
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

build, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
player = os.path.join(build, "bin", "lumora")
tool = os.path.join(build, "bin", "lumora-catalogue")


def visible_main_window(pid):
    out = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--onlyvisible", "--name", "^Lumora$"],
                         capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def launch_once():
    started = time.perf_counter()
    proc = subprocess.Popen([player], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    elapsed = None
    try:
        while time.perf_counter() - started < 30 and proc.poll() is None:
            wid = visible_main_window(proc.pid)
            if wid:
                elapsed = time.perf_counter() - started
                break
            time.sleep(0.002)
    finally:
        if proc.poll() is None:
            for wid in subprocess.run(["xdotool", "search", "--all", "--pid", str(proc.pid)],
                                      capture_output=True, text=True).stdout.split():
                subprocess.run(["wmctrl", "-i", "-c", wid], capture_output=True)
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    return elapsed


def write_catalogue(path, rows):
    """rows lines spread over categories 0..12, the last one the end mark (category 13)."""
    lines = []
    for i in range(rows - 1):
        category = i * 13 // (rows - 1)
        lines.append(f"{category};;;;测试频道{i};;@SITE@/demo/snake.htm;;F")
    lines.append("13;;;;;;;;")
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("gbk"))


def time_tool(path, runs_wanted):
    """Median and minimum seconds of `lumora-catalogue check path`."""
    if shutil.which("hyperfine"):
        report = os.path.join(work, "hyperfine.json")
        subprocess.run(["hyperfine", "--shell=none", "--warmup", "10", "--runs", str(runs_wanted),
                        "--export-json", report, "--style", "none", f"{tool} check {path}"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            times = json.load(f)["results"][0]["times"]
    else:
        times = []
        for _ in range(runs_wanted):
            t = time.perf_counter()
            subprocess.run([tool, "check", path], stdout=subprocess.DEVNULL, check=True)
            times.append(time.perf_counter() - t)
    return statistics.median(times), min(times), max(times), len(times)


rows = []
launches = [launch_once() for _ in range(runs)]
mapped = [t for t in launches if t is not None]
if mapped:
    rows.append(("launch to mapped \"Lumora\" window", statistics.median(mapped), min(mapped), max(mapped),
                 f"{len(mapped)}/{runs}", "s"))
else:
    rows.append(("launch to mapped \"Lumora\" window", None, None, None, f"0/{runs}", "s"))

big, small = os.path.join(work, "DEZUV-1001.dll"), os.path.join(work, "DEZUV-14.dll")
write_catalogue(big, 1001)
write_catalogue(small, 14)
big_t = time_tool(big, 200)
small_t = time_tool(small, 200)
rows.append(("lumora-catalogue check, 1001 rows", *big_t[:3], str(big_t[3]), "ms"))
rows.append(("lumora-catalogue check, 14 rows", *small_t[:3], str(small_t[3]), "ms"))
# Process start dominates both; the minimums are the least disturbed by other load.
rows.append(("reading 1001 rows (difference of medians)", big_t[0] - small_t[0], None, None, "", "ms"))
rows.append(("reading 1001 rows (difference of minimums)", big_t[1] - small_t[1], None, None, "", "ms"))


def fmt(value, unit):
    if value is None:
        return "-"
    return f"{value:.3f} s" if unit == "s" else f"{value * 1000:.2f} ms"


print(f"{'measure':44} {'median':>10} {'min':>10} {'max':>10} {'runs':>8}")
for name, median, low, high, count, unit in rows:
    print(f"{name:44} {fmt(median, unit):>10} {fmt(low, unit):>10} {fmt(high, unit):>10} {count:>8}")
if not mapped:
    print("startup.sh: the window was never mapped", file=sys.stderr)
    sys.exit(1)
EOF
