#!/usr/bin/env bash
# Takes docs/screenshot.png: the start window of the player in BUILD_DIR (default build/),
# under a private Xvfb with openbox, once the notification page is drawn and the ticker
# text has come into view.
#   scripts/screenshot.sh [BUILD_DIR] [OUTPUT]
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
output=${2:-$repo/docs/screenshot.png}
exe=$build/bin/lumora
if [[ ! -x $exe ]]; then
    echo "screenshot.sh: $exe does not exist: build the player first (scripts/run.sh builds it)" >&2
    exit 1
fi

# shellcheck source=private-display.sh
. "$repo/scripts/private-display.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-shot.XXXXXX")
pid=
finish() {
    stop_player
    private_display_stop
    rm -rf "$work"
}
trap finish EXIT
private_display_start

"$exe" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
player_pid=$pid
player_log=$work/stderr.txt

wid=
find_window() { wid=$(main_window "$pid"); }
wait_for_player 30 "the main window" find_window

# Colours of a rectangle of the window, one "r,g,b" a pixel.
colours() {
    import -window "$wid" "$work/window.png" &&
        convert "$work/window.png" -crop "$1" +repage -depth 8 txt:- | sed -n 's/.*srgb(\([0-9,]*\)).*/\1/p'
}
page_drawn() { colours 1x1+300+200 | grep -qv '^0,128,128$'; }
ticker_in_view() { colours 10x12+200+382 | grep -qv '^0,128,128$'; }
wait_for_player 30 "the notification page" page_drawn
wait_for_player 30 "the ticker text" ticker_in_view

mkdir -p "$(dirname "$output")"
import -window "$wid" "$output"
echo "screenshot.sh: wrote $output ($(identify -format '%wx%h' "$output"))"
