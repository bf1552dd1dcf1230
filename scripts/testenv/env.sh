#!/usr/bin/env bash
# The environment that Lumora's real-backend tests run in: a private X server
# (Xvfb), a real window manager (openbox) and the local HTTP server on
# 127.0.0.1:8765 with the generated media (LUMORA_SERVER_PORT: another port, or
# 0 for any free one, so that two environments can run side by side; the test
# build of the player follows LUMORA_SERVER_URL).
#
# Sourced:   . scripts/testenv/env.sh; lumora_env_start BUILD_DIR; ...; lumora_env_stop
# Run:       scripts/testenv/env.sh [BUILD_DIR] -- COMMAND [ARGS...]
#            starts the environment, runs COMMAND in it, stops it, and exits
#            with COMMAND's status.
#
# lumora_env_start exports DISPLAY, XDG_RUNTIME_DIR (private), the XDG
# config/cache/data homes (private), LUMORA_MPV_TEST=1, LUMORA_SERVER_URL,
# LUMORA_SERVER_LOG (one JSON line per request), LUMORA_MEDIA_DIR and
# LUMORA_ENV_DIR (logs of Xvfb, openbox and the server). If LUMORA_ENV_KEEP_LOGS
# names a folder, lumora_env_stop copies those logs there.

LUMORA_TESTENV_HOME=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LUMORA_SERVER_PORT=${LUMORA_SERVER_PORT:-8765}

_lumora_env_pids=()

_lumora_log() { echo "testenv: $*" >&2; }

# _lumora_wait SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds.
_lumora_wait() {
    local limit=$1
    shift
    local deadline=$(($(date +%s%N) + limit * 1000000000))
    until "$@" >/dev/null 2>&1; do
        if (($(date +%s%N) > deadline)); then
            return 1
        fi
        sleep 0.05
    done
}

_lumora_wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

_lumora_port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

lumora_env_start() {
    local build=${1:-$LUMORA_TESTENV_HOME/../../build}
    mkdir -p "$build"
    build=$(cd "$build" && pwd)

    LUMORA_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumora-env.XXXXXX")
    export LUMORA_ENV_DIR
    mkdir -m 700 "$LUMORA_ENV_DIR/runtime" "$LUMORA_ENV_DIR/config" "$LUMORA_ENV_DIR/cache" "$LUMORA_ENV_DIR/data"
    export XDG_RUNTIME_DIR=$LUMORA_ENV_DIR/runtime
    export XDG_CONFIG_HOME=$LUMORA_ENV_DIR/config
    export XDG_CACHE_HOME=$LUMORA_ENV_DIR/cache
    export XDG_DATA_HOME=$LUMORA_ENV_DIR/data
    export LUMORA_MPV_TEST=1
    export QT_QPA_PLATFORM=xcb
    # An X11 session, whatever the session the tests are started from: the boss key tests of the
    # Wayland way set these themselves, with a session bus of their own.
    unset WAYLAND_DISPLAY XDG_SESSION_TYPE

    # Media first: the server serves it.
    export LUMORA_MEDIA_DIR=$build/testmedia
    "$LUMORA_TESTENV_HOME/gen-media.sh" "$LUMORA_MEDIA_DIR" >&2 || {
        _lumora_log "generating the test media failed"
        return 1
    }

    # X server on a display number it picks itself (-displayfd), so parallel
    # runs and a developer's own display never collide.
    : >"$LUMORA_ENV_DIR/display"
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 \
        3>"$LUMORA_ENV_DIR/display" >"$LUMORA_ENV_DIR/xvfb.log" 2>&1 &
    _lumora_env_pids+=($!)
    if ! _lumora_wait 20 grep -q '[0-9]' "$LUMORA_ENV_DIR/display"; then
        _lumora_log "Xvfb did not start; its log:"
        cat "$LUMORA_ENV_DIR/xvfb.log" >&2
        return 1
    fi
    DISPLAY=":$(tr -dc '0-9' <"$LUMORA_ENV_DIR/display")"
    export DISPLAY
    if ! _lumora_wait 20 xdpyinfo; then
        _lumora_log "display $DISPLAY does not answer"
        return 1
    fi

    openbox --sm-disable >"$LUMORA_ENV_DIR/openbox.log" 2>&1 &
    _lumora_env_pids+=($!)
    if ! _lumora_wait 20 _lumora_wm_ready; then
        _lumora_log "openbox did not take the display; its log:"
        cat "$LUMORA_ENV_DIR/openbox.log" >&2
        return 1
    fi

    # A fixed port (the default) may still be held by another test run.
    if [[ $LUMORA_SERVER_PORT != 0 ]] && ! _lumora_wait 60 _lumora_port_free "$LUMORA_SERVER_PORT"; then
        _lumora_log "127.0.0.1:$LUMORA_SERVER_PORT is in use by another program (another test run?)"
        return 1
    fi
    export LUMORA_SERVER_LOG=$LUMORA_ENV_DIR/requests.jsonl
    : >"$LUMORA_SERVER_LOG"
    python3 "$LUMORA_TESTENV_HOME/server.py" --port "$LUMORA_SERVER_PORT" \
        --site "$LUMORA_TESTENV_HOME/../../site" --media "$LUMORA_MEDIA_DIR" \
        --log "$LUMORA_SERVER_LOG" --ready-file "$LUMORA_ENV_DIR/server.ready" \
        >"$LUMORA_ENV_DIR/server.log" 2>&1 &
    local server_pid=$!
    _lumora_env_pids+=("$server_pid")
    if ! _lumora_wait 20 test -s "$LUMORA_ENV_DIR/server.ready"; then
        _lumora_log "the test server did not start; its log:"
        cat "$LUMORA_ENV_DIR/server.log" >&2
        return 1
    fi
    # The port it listens on (the one asked for, or the one it was given).
    export LUMORA_SERVER_URL=http://127.0.0.1:$(tr -dc '0-9' <"$LUMORA_ENV_DIR/server.ready")
    _lumora_log "ready: DISPLAY=$DISPLAY (openbox), server $LUMORA_SERVER_URL, logs in $LUMORA_ENV_DIR"
}

lumora_env_stop() {
    local pid i
    # Newest first: the server, then the window manager, then the X server.
    for ((i = ${#_lumora_env_pids[@]} - 1; i >= 0; i--)); do
        pid=${_lumora_env_pids[i]}
        kill "$pid" 2>/dev/null || continue
        _lumora_wait 5 bash -c "! kill -0 $pid" || kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    _lumora_env_pids=()
    if [[ -n ${LUMORA_ENV_DIR:-} && -d $LUMORA_ENV_DIR ]]; then
        if [[ -n ${LUMORA_ENV_KEEP_LOGS:-} ]]; then
            mkdir -p "$LUMORA_ENV_KEEP_LOGS"
            cp "$LUMORA_ENV_DIR"/*.log "$LUMORA_ENV_DIR"/*.jsonl "$LUMORA_ENV_KEEP_LOGS"/ 2>/dev/null
        fi
        rm -rf "$LUMORA_ENV_DIR"
    fi
    unset LUMORA_ENV_DIR
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -uo pipefail
    build=
    if [[ $# -gt 0 && $1 != -- ]]; then
        build=$1
        shift
    fi
    [[ ${1:-} == -- ]] && shift
    if [[ $# -eq 0 ]]; then
        echo "usage: $0 [BUILD_DIR] -- COMMAND [ARGS...]" >&2
        exit 2
    fi
    trap lumora_env_stop EXIT
    trap 'exit 130' INT TERM
    lumora_env_start "$build" || exit 1
    "$@"
    exit $?
fi
