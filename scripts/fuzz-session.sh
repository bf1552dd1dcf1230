#!/usr/bin/env bash
# Fuzzes the playback session's walk over a channel's lines, and the entries of the playlists they
# lead to, with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer for a bounded
# time. A walk that does not end, ends half-way, or loads or waits past its budget fails the run;
# the input is left in the work folder.
#
# usage: scripts/fuzz-session.sh [SECONDS] [WORK_DIR] [BINARY]   (defaults: 30, build-fuzz-session/)
# BINARY: a fuzzer built already (the sanitizer build of scripts/test.sh builds bin/session_fuzz
# with clang); without it the script builds one into the work folder.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
work=${2:-$repo/build-fuzz-session}
mkdir -p "$work/corpus" "$work/crashes"

sources=(session/entry_gate.cpp session/playback_session.cpp session/player_status.cpp
         catalogue/channel_lines.cpp catalogue/stream_address.cpp catalogue/playable_address.cpp
         tests/session/session_fuzz.cpp)
binary=${3:-$work/session_fuzz}
newest=$(cd "$repo" && ls -t "${sources[@]}" session/*.h catalogue/*.h | head -n 1)
if [[ -z ${3:-} ]] && [[ ! -x $binary || $repo/$newest -nt $binary ]]; then
    echo "fuzz-session: building $binary"
    (cd "$repo" && clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I "$repo" "${sources[@]}" -o "$binary")
fi
# Seeds: a row of refused lines, a self-naming playlist, a good line after dead ones.
printf '\x00\x00\x00\x00\x4f\x00\x00\x00\x00\x00\x00\x00\x00' >"$work/corpus/refused"
printf '\x02\x03\x02\x00\x00\x00\x02\x02' >"$work/corpus/self-naming"
printf '\x01\x05\x00\x00\x00\x04\x03\x0b\x0c\x05' >"$work/corpus/dead-then-good"

echo "fuzz-session: fuzzing for $seconds s"
cd "$work"
"$binary" -max_total_time="$seconds" -max_len=512 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 corpus 2>&1 | tail -n 12
status=${PIPESTATUS[0]}
echo "fuzz-session: libFuzzer exit status $status"
exit "$status"
