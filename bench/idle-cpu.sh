#!/usr/bin/env bash
# The player's CPU share while it sits idle showing its start window, with the info
# ticker running and with it switched off, under a private Xvfb with openbox.
#   bench/idle-cpu.sh [BUILD_DIR] [SECONDS]     (defaults: build/, 20)
# Prints a table: the player's own process, and the player with its web engine helpers.
# Goal: under 3 % of one core with the ticker on.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
seconds=${2:-20}
exe=$build/bin/lumora
if [[ ! -x $exe ]]; then
    echo "idle-cpu.sh: $exe does not exist: build the player first (scripts/run.sh builds it)" >&2
    exit 1
fi

# shellcheck source=../scripts/private-display.sh
. "$repo/scripts/private-display.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-idle.XXXXXX")
pid=
finish() {
    stop_player
    private_display_stop
    rm -rf "$work"
}
trap finish EXIT
private_display_start

ticks_per_second=$(getconf CLK_TCK)

# shellcheck source=common.sh
. "$repo/bench/common.sh"
cpu_ticks() { bench_cpu_ticks "$pid"; }

# measure: prints "own% total%" of one core over the measuring time.
measure() {
    local before after
    before=$(cpu_ticks)
    sleep "$seconds"
    after=$(cpu_ticks)
    awk -v b="$before" -v a="$after" -v s="$seconds" -v hz="$ticks_per_second" 'BEGIN {
        split(b, x, " "); split(a, y, " ")
        printf "%.1f %.1f", 100 * (y[1] - x[1]) / (s * hz), 100 * (y[2] - x[2]) / (s * hz)
    }'
}

# A crop of the ticker strip, to tell whether it moves.
strip() { import -window "$wid" -crop 440x14+140+382 +repage "$work/$1.png"; }
# The text spends up to about 3 s hidden behind the box at the strip's left end before it
# comes round again, so the strip is watched for 4 s before it counts as still.
strip_moves() {
    local i
    strip a
    for i in $(seq 20); do
        sleep 0.2
        strip b
        [[ $(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true) != 0 ]] && return 0
    done
    return 1
}

"$exe" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
player_pid=$pid
player_log=$work/stderr.txt
wid=
find_window() { wid=$(main_window "$pid"); }
wait_for_player 30 "the main window" find_window
sleep 5  # the notification page loads and the start settles

moving_on=$(strip_moves && echo yes || echo no)
read -r on_own on_total <<<"$(measure)"

# The switch label "关闭实时信息": picXS (-15, 5655) + lblXS (390, 75) twips, a little inside.
xdotool mousemove --window "$wid" $(((-15 + 390) / 15 + 20)) $(((5655 + 75) / 15 + 7)) click 1
sleep 1
moving_off=$(strip_moves && echo yes || echo no)
read -r off_own off_total <<<"$(measure)"

printf 'Idle CPU of %s over %s s each (%% of one core), Xvfb + openbox\n' "$exe" "$seconds"
printf '%-8s %-14s %10s %22s\n' "ticker" "strip moving" "player" "player + web helpers"
printf '%-8s %-14s %9s%% %21s%%\n' "on" "$moving_on" "$on_own" "$on_total"
printf '%-8s %-14s %9s%% %21s%%\n' "off" "$moving_off" "$off_own" "$off_total"
if [[ $moving_on != yes || $moving_off != no ]]; then
    echo "idle-cpu.sh: the ticker did not run and stop as expected" >&2
    exit 1
fi
