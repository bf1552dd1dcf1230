#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test of Lumora:
#   build/       the Qt player and its tests (RelWithDebInfo)
#   build-asan/  the headless code and its tests under AddressSanitizer + UBSan
#   the real-backend integration tests, under a private Xvfb + openbox with the
#   local HTTP server (scripts/testenv/)
# Exits non-zero when anything failed. Works from a clean clone, as root and
# without a display (as in CI).
#
# Settings (environment): LUMORA_JOBS (build jobs, default: number of cores),
# LUMORA_INTEGRATION_SHARDS (integration test environments side by side, default 2),
# LUMORA_ASAN_CXX (compiler of the sanitizer build, default clang++ when present),
# CCACHE_DIR (the compiler cache kept between runs, default ~/.cache/lumora-ccache;
# LUMORA_CCACHE=0 builds without it),
# LUMORA_BUILD_DIR and LUMORA_ASAN_BUILD_DIR (the two build folders, absolute
# or relative to the repository; defaults build and build-asan).
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo" || exit 1

jobs=${LUMORA_JOBS:-$(nproc)}
asan_cxx=${LUMORA_ASAN_CXX:-}
qt_dir=${LUMORA_BUILD_DIR:-build}
asan_dir=${LUMORA_ASAN_BUILD_DIR:-build-asan}
[[ $qt_dir == /* ]] || qt_dir=$repo/$qt_dir
[[ $asan_dir == /* ]] || asan_dir=$repo/$asan_dir
logs=$qt_dir/test-logs
total_started=$(date +%s%N)
summary=()
passed=0
failed=0
failures=0
step=0
steps=14

seconds_since() { awk -v a="$1" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }'; }

# stage NAME COMMAND...: runs one step with a header and its time, and records the outcome.
stage() {
    local name=$1
    shift
    step=$((step + 1))
    printf '\n==== [%d/%d] %s ====\n' "$step" "$steps" "$name"
    local started rc
    started=$(date +%s%N)
    "$@"
    rc=$?
    local took
    took=$(seconds_since "$started")
    if [[ $rc -eq 0 ]]; then
        printf -- '---- %s: ok (%s s)\n' "$name" "$took"
        summary+=("$(printf '  %-60s ok      %7s s' "$name" "$took")")
    else
        printf -- '---- %s: FAILED with status %d (%s s)\n' "$name" "$rc" "$took"
        summary+=("$(printf '  %-60s FAILED  %7s s' "$name" "$took")")
        failures=$((failures + 1))
    fi
    return $rc
}

skip() {
    step=$((step + 1))
    printf '\n==== [%d/%d] %s ====\n---- skipped: %s\n' "$step" "$steps" "$1" "$2"
    summary+=("$(printf '  %-60s skipped (%s)' "$1" "$2")")
    failures=$((failures + 1))
}

# Adds the counts of a test runner's closing line to the totals.
count_ctest() {
    local line
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n1)
    [[ -n $line ]] || return 0
    local bad all
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    all=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + all - bad))
    failed=$((failed + bad))
}

count_integration() {
    local line
    line=$(grep -E '^integration: [0-9]+ passed, [0-9]+ failed' "$1" | tail -n1)
    [[ -n $line ]] || return 0
    passed=$((passed + $(sed -E 's/^integration: ([0-9]+) passed.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
}

build_tree() {
    local dir=$1
    shift
    cmake -S "$repo" -B "$dir" "$@" && cmake --build "$dir" --parallel "$jobs"
}

run_ctest() {
    local dir=$1 log=$2
    shift 2
    (cd "$dir" && ctest --output-on-failure --no-tests=error --timeout 600 "$@") 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    count_ctest "$log"
    return "$rc"
}

run_integration() {
    local log=$1
    local shards=${LUMORA_INTEGRATION_SHARDS:-2}
    if [[ $shards -le 1 ]]; then
        LUMORA_BUILD_DIR=$qt_dir LUMORA_TEST_ARTIFACTS=$qt_dir/test-artifacts \
            python3 "$repo/tests/integration/run.py" 2>&1 | tee "$log"
        local rc=${PIPESTATUS[0]}
        count_integration "$log"
        return "$rc"
    fi
    # Shares of the test files side by side, each in an environment of its own: its own display,
    # its own server on a free port, its own runtime and config folders.
    local k pids=() rc=0
    for ((k = 1; k <= shards; k++)); do
        LUMORA_SERVER_PORT=0 LUMORA_ENV_KEEP_LOGS=$logs/env-$k LUMORA_BUILD_DIR=$qt_dir \
            LUMORA_TEST_ARTIFACTS=$qt_dir/test-artifacts/share-$k \
            "$repo/scripts/testenv/env.sh" "$qt_dir" -- \
            python3 "$repo/tests/integration/run.py" --shard "$k/$shards" >"$log.$k" 2>&1 &
        pids+=($!)
    done
    for ((k = 1; k <= shards; k++)); do
        wait "${pids[k - 1]}" || rc=1
        echo "---- integration share $k/$shards:"
        cat "$log.$k"
        count_integration "$log.$k"
    done
    cat "$log".* >"$log"
    return "$rc"
}

env_started=0
cleanup() {
    # Also after a start that failed half-way: stop whatever of it did start.
    if declare -F lumora_env_stop >/dev/null; then
        lumora_env_stop
    fi
    env_started=0
}
trap cleanup EXIT
trap 'echo "test.sh: interrupted" >&2; exit 130' INT TERM

stage "install missing packages" "$repo/scripts/install-deps.sh" test || exit 1

# The compiler cache, kept between runs on this machine. Paths under the repository are hashed
# relative to it and the build folder's own path not at all, so a fresh clone at another path
# finds what an earlier clone compiled. ccache compares the sources and the compiler's options, not
# the time: what changed is compiled again.
cache_args=()
if [[ ${LUMORA_CCACHE:-1} != 0 ]] && command -v ccache >/dev/null; then
    export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/lumora-ccache}
    export CCACHE_BASEDIR=$repo CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
    mkdir -p "$CCACHE_DIR"
    cache_args=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    echo "compiler cache: $CCACHE_DIR"
fi

if [[ -z $asan_cxx ]] && command -v clang++ >/dev/null; then
    asan_cxx=clang++
fi
asan_args=(-DLUMORA_WITH_QT=OFF -DLUMORA_SANITIZE=ON -DLUMORA_TESTS=ON -DCMAKE_BUILD_TYPE=Debug "${cache_args[@]}")
[[ -n $asan_cxx ]] && asan_args+=(-DCMAKE_CXX_COMPILER="$asan_cxx")

built_qt=0
built_asan=0
stage "build: Qt player and tests (RelWithDebInfo) in ${qt_dir#"$repo"/}/" \
    build_tree "$qt_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_TESTS=ON "${cache_args[@]}" && built_qt=1
stage "build: headless, ASan+UBSan (${asan_cxx:-default compiler}) in ${asan_dir#"$repo"/}/" \
    build_tree "$asan_dir" "${asan_args[@]}" && built_asan=1
mkdir -p "$logs"

# shellcheck source=testenv/env.sh
. "$repo/scripts/testenv/env.sh"
export LUMORA_ENV_KEEP_LOGS=$logs/env
stage "start the test environment (Xvfb, openbox, 127.0.0.1:8765)" lumora_env_start "$qt_dir" &&
    env_started=1

if [[ $built_qt -eq 1 ]]; then
    stage "unit tests: ${qt_dir#"$repo"/}/" run_ctest "$qt_dir" "$logs/ctest-build.log" --parallel "$jobs"
else
    skip "unit tests: ${qt_dir#"$repo"/}/" "build failed"
fi

if [[ $built_asan -eq 1 ]]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    stage "unit tests: ${asan_dir#"$repo"/}/ (ASan+UBSan)" run_ctest "$asan_dir" "$logs/ctest-asan.log" --parallel "$jobs"
else
    skip "unit tests: ${asan_dir#"$repo"/}/" "build failed"
fi

if [[ $built_qt -eq 1 && $env_started -eq 1 ]]; then
    stage "integration tests (real program under Xvfb + openbox)" run_integration "$logs/integration.log"
else
    skip "integration tests" "no build or no test environment"
fi

# ---- Channel-list tools: fuzzing, and the installed package -----------------
# The M3U reader and importer under libFuzzer for a bounded time; then the .deb
# built by CPack, unpacked into a scratch root, checked (files, desktop entry,
# AppStream data, channel list) and started once under the test display.
# The fuzzers come from the sanitizer build (built there with the rest, in parallel and cached);
# without that build the scripts build their own.
fuzzer() {
    [[ $built_asan -eq 1 && -x $asan_dir/bin/$1 ]] && echo "$asan_dir/bin/$1"
}
fuzz_m3u() {
    "$repo/scripts/fuzz-m3u.sh" "${LUMORA_FUZZ_SECONDS:-60}" "$qt_dir/fuzz-m3u" $(fuzzer m3u_fuzz)
}

installed_package_starts() {
    local packages=$qt_dir/packages root pid window=""
    rm -rf "$packages"
    (cd "$qt_dir" && cpack -G DEB -B "$packages") >"$logs/cpack.log" 2>&1 || {
        tail -n 30 "$logs/cpack.log"
        return 1
    }
    local deb
    deb=$(ls "$packages"/lumora_*.deb) || return 1
    echo "package: $deb"
    dpkg-deb --field "$deb" Package Version Depends
    root=$(mktemp -d "${TMPDIR:-/tmp}/lumora-root.XXXXXX")
    dpkg-deb -x "$deb" "$root" || return 1
    local file missing=0
    for file in usr/bin/lumora usr/bin/lumora-catalogue usr/lib/lumora/lumora usr/lib/lumora/lumora-stream-probe \
        usr/lib/lumora/DEZUV.dll usr/lib/lumora/plugins/liblumora_web.so usr/lib/lumora/plugins/liblumora_mpv.so \
        usr/lib/lumora/site/inform.htm usr/share/applications/org.lumora.Lumora.desktop \
        usr/share/icons/hicolor/16x16/apps/org.lumora.Lumora.png usr/share/icons/hicolor/48x48/apps/org.lumora.Lumora.png \
        usr/share/icons/hicolor/256x256/apps/org.lumora.Lumora.png usr/share/icons/hicolor/scalable/apps/org.lumora.Lumora.svg \
        usr/share/metainfo/org.lumora.Lumora.metainfo.xml usr/share/doc/lumora/copyright-pinyin-initials; do
        [[ -e $root/$file ]] || { echo "package: $file is missing"; missing=1; }
    done
    desktop-file-validate "$root/usr/share/applications/org.lumora.Lumora.desktop" &&
        appstreamcli validate --no-net "$root/usr/share/metainfo/org.lumora.Lumora.metainfo.xml" &&
        "$root/usr/bin/lumora-catalogue" check "$root/usr/lib/lumora/DEZUV.dll" | sed -n 1p || missing=1
    # The installed tool finds its stream helper in the program folder.
    printf '0;;;;clip;;%s/media/clip.mp4;;M\r\n1;;end;;;;;;\r\n' "$LUMORA_SERVER_URL" >"$root/one.dll"
    "$root/usr/bin/lumora-catalogue" probe --timeout 10 "$root/one.dll" 2>/dev/null | head -n 1 || missing=1
    if [[ $missing -eq 0 ]]; then
        "$root/usr/bin/lumora" >"$logs/installed-lumora.log" 2>&1 &
        pid=$!
        local deadline=$((SECONDS + 30))
        while [[ -z $window && $SECONDS -lt $deadline ]] && kill -0 "$pid" 2>/dev/null; do
            window=$(xdotool search --all --pid "$pid" --onlyvisible --name '^Lumora$' 2>/dev/null | head -n 1)
            [[ -n $window ]] || sleep 0.1
        done
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        if [[ -n $window ]]; then
            echo "package: the installed lumora mapped its window $window"
        else
            echo "package: the installed lumora showed no window within 30 s; its output:"
            tail -n 20 "$logs/installed-lumora.log"
            missing=1
        fi
    fi
    rm -rf "$root"
    return "$missing"
}

if command -v clang++ >/dev/null; then
    stage "fuzz: M3U reader and importer (libFuzzer, ${LUMORA_FUZZ_SECONDS:-60} s)" fuzz_m3u
    stage "fuzz: channel-list loader (libFuzzer, ${LUMORA_FUZZ_SECONDS:-30} s)" \
        "$repo/scripts/fuzz-catalogue.sh" "${LUMORA_FUZZ_SECONDS:-30}" "$qt_dir/fuzz-catalogue" $(fuzzer catalogue_fuzz)
    stage "fuzz: the session's walk over lines and playlists (libFuzzer, ${LUMORA_FUZZ_SECONDS:-30} s)" \
        "$repo/scripts/fuzz-session.sh" "${LUMORA_FUZZ_SECONDS:-30}" "$qt_dir/fuzz-session" $(fuzzer session_fuzz)
    stage "fuzz: programme guide reader (libFuzzer, ${LUMORA_FUZZ_SECONDS:-30} s)" \
        "$repo/scripts/fuzz-guide.sh" "${LUMORA_FUZZ_SECONDS:-30}" "$qt_dir/fuzz-guide" $(fuzzer guide_fuzz)
else
    skip "fuzz: M3U reader and importer" "no clang++"
    skip "fuzz: channel-list loader" "no clang++"
    skip "fuzz: the session's walk" "no clang++"
    skip "fuzz: programme guide reader" "no clang++"
fi
# A short soak: one run of the program through channel switches over good and bad
# streams, boss-key presses, mode switches and service pages (scripts/bench.sh runs
# the full one). A failure prints the seed that replays it (LUMORA_SOAK_SEED).
short_soak() {
    LUMORA_BUILD_DIR=$qt_dir python3 "$repo/tests/integration/soak.py" --switches 60 --boss 20 --modes 20 \
        --services 10 --json "$logs/soak.json"
}
if [[ $built_qt -eq 1 && $env_started -eq 1 ]]; then
    stage "soak, short (60 switches, 20 boss keys, 20 mode switches, 10 pages)" short_soak
else
    skip "soak, short" "no build or no test environment"
fi
if [[ $built_qt -eq 1 && $env_started -eq 1 ]]; then
    stage "bench: zap, smoke run (click to first frame vs an idle mpv)" \
        env LUMORA_BUILD_DIR="$qt_dir" python3 "$repo/bench/zap" --smoke
else
    skip "bench: zap smoke run" "no build or no test environment"
fi
if [[ $built_qt -eq 1 && $env_started -eq 1 ]]; then
    stage "package: .deb into a scratch root, started once" installed_package_starts
else
    skip "package: .deb into a scratch root" "no build or no test environment"
fi
# ---- end of the channel-list tools' steps ------------------------------------

cleanup
printf '\n==== summary (%s s in all) ====\n' "$(seconds_since "$total_started")"
printf '%s\n' "${summary[@]}"
echo "logs: $logs; screenshots: $qt_dir/test-artifacts"
echo "total: $passed passed, $failed failed"
if [[ $failures -ne 0 ]]; then
    echo "test.sh: $failures step(s) failed" >&2
    exit 1
fi
