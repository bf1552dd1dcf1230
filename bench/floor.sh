#!/usr/bin/env bash
# The player beside the floors that bound it, on a private display with openbox:
#   start-up  launch to the first mapped window (bench-map-time), Lumora and an empty Qt Widgets
#             window of the main window's size, TURNS launches each, interleaved;
#   idle CPU  the player idle with its notice page and the ticker running, % of one core used by
#             the process and its helpers over SECONDS, TURNS turns; with --floors, each turn also
#             measures bench-ticker-floor's timer, slide and scroll programs.
# Prints every turn and the medians. SECONDS 0 measures the start-up alone.
#   bench/floor.sh [--floors] [BUILD_DIR] [TURNS] [SECONDS]    (defaults: build/, 7, 40)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
floors=no
if [[ ${1:-} == --floors ]]; then
    floors=yes
    shift
fi
build=${1:-$repo/build}
turns=${2:-7}
seconds=${3:-40}
# shellcheck source=common.sh
. "$repo/bench/common.sh"
bench_need floor.sh "$build" lumora bench-empty-window bench-map-time bench-ticker-floor

# shellcheck source=../scripts/private-display.sh
. "$repo/scripts/private-display.sh"
trap private_display_stop EXIT
private_display_start
export LUMORA_MPV_TEST=1
hz=$(getconf CLK_TCK)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# CPU ticks of the process and its helpers.
ticks() { bench_cpu_ticks "$1" | cut -d' ' -f2; }
# idle_cpu COMMAND...: % of one core over $seconds, after 8 s for the start to settle.
idle_cpu() {
    "$@" >/dev/null 2>&1 &
    local pid=$! before after
    sleep 8
    before=$(ticks "$pid")
    sleep "$seconds"
    after=$(ticks "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v b="$before" -v a="$after" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * (a - b) / (s * hz) }'
}

echo "start-up: launch to the first mapped window (ms), $turns turns, interleaved"
"$build/bin/bench-map-time" "$build/bin/lumora" >/dev/null 2>&1 # fills the file caches
"$build/bin/bench-map-time" "$build/bin/bench-empty-window" >/dev/null
empty=() ours=()
printf '%-6s %12s %10s %7s\n' turn "empty window" Lumora ratio
for turn in $(seq "$turns"); do
    e=$("$build/bin/bench-map-time" "$build/bin/bench-empty-window")
    l=$("$build/bin/bench-map-time" "$build/bin/lumora" 2>/dev/null)
    empty+=("$e") ours+=("$l")
    printf '%-6s %12s %10s %7.2f\n' "$turn" "$e" "$l" "$(awk -v a="$l" -v b="$e" 'BEGIN { print a / b }')"
done
me=$(printf '%s\n' "${empty[@]}" | median)
ml=$(printf '%s\n' "${ours[@]}" | median)
printf '%-6s %12s %10s %7.2f   (goal: at most 1.3)\n' median "$me" "$ml" "$(awk -v a="$ml" -v b="$me" 'BEGIN { print a / b }')"

[[ $seconds == 0 ]] && exit 0
echo
echo "idle CPU (% of one core, the process and its helpers), $turns turns of $seconds s"
cpu=()
if [[ $floors == yes ]]; then
    printf '%-6s %8s %12s %12s %13s\n' turn Lumora "floor timer" "floor slide" "floor scroll"
else
    printf '%-6s %8s\n' turn Lumora
fi
for turn in $(seq "$turns"); do
    c=$(idle_cpu "$build/bin/lumora")
    cpu+=("$c")
    if [[ $floors == yes ]]; then
        printf '%-6s %8s %12s %12s %13s\n' "$turn" "$c" "$(idle_cpu "$build/bin/bench-ticker-floor" timer)" \
            "$(idle_cpu "$build/bin/bench-ticker-floor" slide)" "$(idle_cpu "$build/bin/bench-ticker-floor" scroll)"
    else
        printf '%-6s %8s\n' "$turn" "$c"
    fi
done
printf '%-6s %8s   (goal: at most 1.0)\n' median "$(printf '%s\n' "${cpu[@]}" | median)"
