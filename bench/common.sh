# What the shell benchmarks share. Sourced after `repo` is set:
#   . "$repo/bench/common.sh"

# bench_need NAME BUILD_DIR PROGRAM...: ends with a word on what to do when a program is not built.
bench_need() {
    local name=$1 build=$2 exe
    shift 2
    for exe in "$@"; do
        if [[ ! -x $build/bin/$exe ]]; then
            echo "$name: $build/bin/$exe is missing; build first (scripts/run.sh builds the player)" >&2
            exit 1
        fi
    done
}

# bench_on_display BUILD_DIR SCRIPT ARGUMENT...: without a display, runs SCRIPT again inside the
# test environment (Xvfb, openbox, the local server); the player is told it runs under a test.
bench_on_display() {
    local build=$1
    shift
    if [[ -z ${DISPLAY:-} ]]; then
        exec "$repo/scripts/testenv/env.sh" "$build" -- "$@"
    fi
    export LUMORA_MPV_TEST=1
}

# The process and every process below it (the web engine's helpers).
bench_family() {
    local p=$1 child
    echo "$p"
    for child in $(pgrep -P "$p"); do bench_family "$child"; done
}

# CPU time the process has used so far, in clock ticks: "own family" (family: with everything
# below it).
bench_cpu_ticks() {
    local own total=0 p t
    own=$(awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0)
    for p in $(bench_family "$1"); do
        t=$(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)
        total=$((total + t))
    done
    echo "$own $total"
}
