#!/usr/bin/env bash
# Programme guide benchmark, on this machine only: `lumora-catalogue guide` reading a real
# aggregated XMLTV guide (.xml.gz) for the channels of a list made from data/playlists/cn.m3u,
# against `zcat` of the same file. Prints the medians over RUNS turns (default 7) of the CPU time
# (user + system) of each, their ratio, and the guide reader's peak resident memory.
#
# usage: bench/guide.sh [GUIDE.xml.gz] [RUNS]
#   GUIDE defaults to ../shared/data/guides/cn-aggregated-2026-07-14.xml.gz beside the repository;
#   AT (default 2026-07-15T20:00:00+08:00) is the time asked, within that guide's days;
#   LUMORA_BUILD_DIR selects the build (default build/; a Release build is what is measured).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD_DIR:-$repo/build}
guide=${1:-$repo/../shared/data/guides/cn-aggregated-2026-07-14.xml.gz}
runs=${2:-7}
at=${AT:-2026-07-15T20:00:00+08:00}
tool=$build/bin/lumora-catalogue
if [[ ! -x $tool ]]; then
    echo "guide.sh: $tool is missing; build first (cmake --build build --target lumora-catalogue)" >&2
    exit 1
fi
if [[ ! -f $guide ]]; then
    echo "guide.sh: no guide at $guide" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" import-m3u --quiet --map cn=1 --guide "$guide" "$repo/data/playlists/cn.m3u" -o "$work/DEZUV.dll" >/dev/null

TZ=${TZ:-Asia/Shanghai} python3 - "$tool" "$guide" "$work/DEZUV.dll" "$at" "$runs" <<'PY'
import os
import statistics
import subprocess
import sys

tool, guide, catalogue, at, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])


def turn(args):
    """CPU seconds (user + system) and peak resident memory (MB) of one run."""
    with open(os.devnull, "wb") as sink:
        child = subprocess.Popen(args, stdout=sink, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(args)}: exit status {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


zcat = [turn(["zcat", guide]) for _ in range(runs)]
read = [turn([tool, "guide", "--json", "--at", at, catalogue]) for _ in range(runs)]
zcat_cpu = statistics.median(c for c, _ in zcat)
read_cpu = statistics.median(c for c, _ in read)
read_peak = statistics.median(m for _, m in read)
summary = subprocess.run([tool, "guide", "--at", at, catalogue], capture_output=True, text=True).stdout
print(f"guide {os.path.basename(guide)} ({os.path.getsize(guide) / 1e6:.1f} MB), {runs} turns, at {at}")
print(summary.splitlines()[0].split(": ", 1)[1] if summary else "")
print(summary.splitlines()[-1] if summary else "")
print(f"zcat                    CPU {zcat_cpu:.3f} s (median)")
print(f"lumora-catalogue guide  CPU {read_cpu:.3f} s (median), {read_cpu / zcat_cpu:.2f} x zcat")
print(f"lumora-catalogue guide  peak resident memory {read_peak:.1f} MB (median)")
PY
