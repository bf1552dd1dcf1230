#!/usr/bin/env bash
# A private X display with a real window manager, for scripts that show the player
# without a desktop (screenshots, benchmarks). Sourced:
#   . scripts/private-display.sh; private_display_start; ...; private_display_stop
# private_display_start exports DISPLAY and a private XDG_RUNTIME_DIR and forces the
# X11 platform; nothing else of the environment changes.

_private_display_pids=()
_private_display_dir=

# _private_display_wait SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds.
_private_display_wait() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@" >/dev/null 2>&1; do
        (($(date +%s%N) > deadline)) && return 1
        sleep 0.05
    done
}

private_display_start() {
    _private_display_dir=$(mktemp -d "${TMPDIR:-/tmp}/lumora-display.XXXXXX")
    mkdir -m 700 "$_private_display_dir/runtime"
    export XDG_RUNTIME_DIR=$_private_display_dir/runtime
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    # -displayfd: the server picks a free display number itself.
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 \
        3>"$_private_display_dir/display" >"$_private_display_dir/xvfb.log" 2>&1 &
    _private_display_pids+=($!)
    if ! _private_display_wait 20 grep -q '[0-9]' "$_private_display_dir/display"; then
        echo "private-display: Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(tr -dc '0-9' <"$_private_display_dir/display")"
    _private_display_wait 20 xdpyinfo || { echo "private-display: $DISPLAY does not answer" >&2; return 1; }
    openbox --sm-disable >"$_private_display_dir/openbox.log" 2>&1 &
    _private_display_pids+=($!)
    if ! _private_display_wait 20 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"; then
        echo "private-display: openbox did not take $DISPLAY" >&2
        return 1
    fi
}

private_display_stop() {
    local i
    for ((i = ${#_private_display_pids[@]} - 1; i >= 0; i--)); do
        kill "${_private_display_pids[i]}" 2>/dev/null && wait "${_private_display_pids[i]}" 2>/dev/null
    done
    _private_display_pids=()
    [[ -n $_private_display_dir ]] && rm -rf "$_private_display_dir"
    _private_display_dir=
}

# main_window PID: the id of the program's mapped 599 x 481 window captioned "Lumora", or nothing.
# stop_player: ends the player ($player_pid) if it still runs. It ends by the signal, so its
# status says nothing about the script's work and is not returned (callers run under set -e).
stop_player() {
    if [[ -n ${player_pid:-} ]] && kill "$player_pid" 2>/dev/null; then
        wait "$player_pid" 2>/dev/null || true
    fi
}

# wait_for_player SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s until it succeeds. Gives
# up, with the end of the player's standard error ($player_log), when the time is over or the
# player ($player_pid) has ended.
wait_for_player() {
    local limit=$1 what=$2
    shift 2
    local deadline=$(($(date +%s%N) + limit * 1000000000))
    until "$@"; do
        if (($(date +%s%N) > deadline)) || ! kill -0 "$player_pid" 2>/dev/null; then
            echo "$(basename "$0"): gave up waiting for $what; the player said:" >&2
            tail -n 20 "$player_log" >&2
            exit 1
        fi
        sleep 0.1
    done
}

main_window() {
    local wid
    for wid in $(xdotool search --all --pid "$1" --onlyvisible --name '^Lumora$' 2>/dev/null); do
        if xwininfo -id "$wid" 2>/dev/null | grep -q 'Width: 599' &&
            xwininfo -id "$wid" | grep -q 'Height: 481'; then
            echo "$wid"
            return 0
        fi
    done
    return 1
}
