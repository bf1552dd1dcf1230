#!/usr/bin/env bash
# The full soak and every benchmark, in one run, side by side with mpv and VLC:
# installs what is missing (VLC included), builds the programs in Release into
# build-release/, starts the test environment (Xvfb, openbox, 127.0.0.1:8765) and runs
#   tests/integration/soak.py   300 channel switches, 100 boss-key presses, 100 mode
#                               switches, 50 service pages, in one run of the program
#   bench/versus                start-up, memory and CPU against mpv and VLC
#   bench/zap                   click to first frame against an idle mpv
#   bench/startup.sh            our start-up again, and the 1001-row channel list
#   bench/idle-cpu.sh           idle CPU with the ticker on and off
#   bench/floor.sh              start-up beside an empty Qt window, idle CPU over 7 turns
# Everything it prints is also kept in build-release/bench-results/. Exits non-zero
# when a run failed (a soak failure included); a goal missed is reported, not fatal.
#
# Settings (environment): LUMORA_JOBS (build jobs), LUMORA_SOAK_SEED (replays a soak).
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-release
results=$build/bench-results
"$repo/scripts/install-deps.sh" bench || exit 1
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF >/dev/null &&
    cmake --build "$build" --parallel "${LUMORA_JOBS:-$(nproc)}" || exit 1
mkdir -p "$results"
log=$results/$(date +%Y-%m-%d-%H%M).txt

# shellcheck source=testenv/env.sh
. "$repo/scripts/testenv/env.sh"
trap lumora_env_stop EXIT
trap 'exit 130' INT TERM
lumora_env_start "$build" || exit 1
export LUMORA_BUILD_DIR=$build

failed=()
step() {
    local name=$1
    shift
    printf '\n==== %s ====\n' "$name"
    "$@" || failed+=("$name")
}

{
    echo "Lumora benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null)"
    echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
        "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
    echo "peers: $(mpv --version | head -n1 | cut -d' ' -f1-2), VLC $(dpkg-query -W -f='${Version}' vlc)"
    step "soak" python3 "$repo/tests/integration/soak.py" --json "$results/soak.json"
    step "versus mpv and VLC" python3 "$repo/bench/versus" --json "$results/versus.json"
    step "zap" python3 "$repo/bench/zap"
    step "start-up and channel list" "$repo/bench/startup.sh"
    step "idle CPU" "$repo/bench/idle-cpu.sh" "$build" 20
    step "beside the floors" "$repo/bench/floor.sh" "$build" 7 40
    printf '\n'
    if [[ ${#failed[@]} -eq 0 ]]; then
        echo "bench.sh: every run finished"
    else
        echo "bench.sh: failed: ${failed[*]}"
    fi
} 2>&1 | tee "$log"
echo "bench.sh: results in $log"
grep -q '^bench.sh: every run finished' "$log"
