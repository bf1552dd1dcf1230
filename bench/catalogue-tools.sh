#!/usr/bin/env bash
# Catalogue tool benchmark, on this machine only:
#   1. `lumora-catalogue import-m3u` of a generated 20,000-entry playlist;
#   2. `lumora-catalogue check` of a 1001-row catalogue (the import's output);
#   3. `lumora-catalogue probe` of 100 local streams, with 1 job and with 8,
#      served by a local HTTP server that answers each request after a delay
#      (DELAY_MS, default 100), as a distant server would;
#   4. the window's import of the same kind of playlist from a local address against the
#      tool's, and the click-to-answer while it runs (bench/list-import.py, on a private display
#      through scripts/testenv/env.sh; skipped without the test build lumora-testsite, or with
#      LUMORA_BENCH_NO_WINDOW=1; LUMORA_SERVER_PORT picks the server's port).
# Times are medians over RUNS runs (default 5; probe runs once each).
#
# usage: bench/catalogue-tools.sh [RUNS]   (LUMORA_BUILD_DIR selects the build, default build/)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMORA_BUILD_DIR:-$repo/build}
runs=${1:-5}
tool=$build/bin/lumora-catalogue
if [[ ! -x $tool ]]; then
    echo "catalogue-tools.sh: $tool is missing; build first (cmake --build build --target lumora-catalogue)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$tool" "$runs" "$work" "${DELAY_MS:-100}" <<'PY'
import http.server
import math
import os
import statistics
import struct
import subprocess
import sys
import threading
import time

tool, runs, work, delay_ms = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
groups = ["News", "Movies", "Music", "Kids", "Local", "Sports", "Lifestyle", "Comedy", "Radio", "Gaming"]


def timed(args, times):
    spent = []
    for _ in range(times):
        started = time.perf_counter()
        done = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        spent.append(time.perf_counter() - started)
        if done.returncode not in (0, 1):
            sys.exit(f"{' '.join(args)}: exit status {done.returncode}")
    return statistics.median(spent), done.returncode


# 1. A 20,000-entry playlist: groups, header fields, titles in several scripts.
playlist = os.path.join(work, "big.m3u")
with open(playlist, "w", encoding="utf-8") as f:
    f.write("#EXTM3U\n")
    for i in range(20000):
        group = groups[i % len(groups)]
        title = f"频道 {i} Chaîne (1080p)" if i % 3 else f"Channel {i} [Not 24/7]"
        f.write(f'#EXTINF:-1 tvg-id="C{i}.cn" group-title="{group}",{title}\n')
        if i % 7 == 0:
            f.write("#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64)\n")
        f.write(f"http://stream{i % 97}.example/live/{i}/index.m3u8\n")
catalogue = os.path.join(work, "DEZUV.dll")
import_time, _ = timed([tool, "import-m3u", "--strip-tags", playlist, "-o", catalogue], runs)
with open(catalogue, "rb") as f:
    rows = f.read().count(b"\r\n")

# 2. check of the import's 1001 rows.
check_time, status = timed([tool, "check", catalogue], runs)
if status != 0 or rows != 1001:
    sys.exit(f"the imported catalogue has {rows} rows, check says {status}")

# 3. probe of 100 local streams.
rate = 8000
samples = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * n / rate))) for n in range(rate))
tone = (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " +
        struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(samples)) + samples)


class Slow(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        time.sleep(delay_ms / 1000)
        self.send_response(200)
        self.send_header("Content-Type", "audio/wav")
        self.send_header("Content-Length", str(len(tone)))
        self.end_headers()
        self.wfile.write(tone)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Slow)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
port = server.server_address[1]
streams = os.path.join(work, "streams.dll")
with open(streams, "wb") as f:
    lines = [f"{k // 21};;;;tone {k};;http://127.0.0.1:{port}/tone.wav?{k};;M" for k in range(100)]
    lines.append(f"{100 // 21 + 1};;end;;;;;;")
    f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))
probe = {}
for jobs in (1, 8):
    probe[jobs], status = timed([tool, "probe", "--jobs", str(jobs), "--timeout", "20", streams], 1)
    if status != 0:
        sys.exit(f"probe with {jobs} jobs found dead channels")
server.shutdown()

print(f"{'what':<58} {'time':>9}")
print(f"{'import-m3u, 20,000-entry playlist (1001 rows written)':<58} {import_time:8.3f}s")
print(f"{'check, 1001-row catalogue':<58} {check_time:8.3f}s")
print(f"{'probe, 100 local streams (%d ms server delay), 1 job' % delay_ms:<58} {probe[1]:8.3f}s")
print(f"{'probe, 100 local streams (%d ms server delay), 8 jobs' % delay_ms:<58} {probe[8]:8.3f}s")
print(f"8 jobs take {probe[8] / probe[1]:.3f} of the serial time ({probe[1] / probe[8]:.1f} times faster); "
      f"{os.cpu_count()} cores")
PY

if [[ -x $build/bin/lumora-testsite && ${LUMORA_BENCH_NO_WINDOW:-0} != 1 ]]; then
    echo
    "$repo/scripts/testenv/env.sh" "$build" -- python3 "$repo/bench/list-import.py" "$runs" 2>/dev/null
fi
