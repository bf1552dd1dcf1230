#!/usr/bin/env bash
# Fuzzes the channel-list loader with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time, starting from the bundled list.
# A crash, a sanitizer report or a row address that does not read back as joined
# fails the run; the input is left in the work folder.
#
# usage: scripts/fuzz-catalogue.sh [SECONDS] [WORK_DIR] [BINARY]   (defaults: 30, build-fuzz-catalogue/)
# BINARY: a fuzzer built already (the sanitizer build of scripts/test.sh builds bin/catalogue_fuzz with
# clang); without it the script builds one into the work folder.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
work=${2:-$repo/build-fuzz-catalogue}
mkdir -p "$work/corpus" "$work/crashes"

sources=(catalogue/catalogue.cpp catalogue/category_number.cpp catalogue/channel_lines.cpp catalogue/cp936.cpp catalogue/stream_address.cpp
         catalogue/local_file.cpp catalogue/utf8.cpp tests/catalogue/catalogue_fuzz.cpp)
binary=${3:-$work/catalogue_fuzz}
newest=$(cd "$repo" && ls -t "${sources[@]}" catalogue/*.h tests/catalogue/*.h | head -n 1)
if [[ -z ${3:-} ]] && [[ ! -x $binary || $repo/$newest -nt $binary ]]; then
    echo "fuzz-catalogue: building $binary"
    (cd "$repo" && clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I "$repo" "${sources[@]}" -o "$binary")
fi
# Small seeds: the first lines of the bundled list, and a few shapes of line ends and separators.
head -c 2000 "$repo/data/DEZUV.dll" >"$work/corpus/bundled-head" 
printf '0;;;;a;;b;;M\r\n1;;x;;y;;z;;F\r2;;;;;;;;\n;;\r\n' >"$work/corpus/shapes"
printf '&H1;;;;t;;u;;M\r\n 1.0D0;;;;t;;u;;F\r\n' >"$work/corpus/numbers"
printf '0;;;;a;;http://h/a|b|User-Agent=u%%7C&Referer=r&X-A=a%%26b%%3D&Host=h;;M\r\n1;;;;b;;http://h/x?a=1|b=2;;M\r\n' \
    >"$work/corpus/addresses"
printf '0;;;;a;;http://h/1^rtmp://h/2|Referer=r^^http://h/%%5E;;M\r\n1;;;;b;;^;;M\r\n' >"$work/corpus/lines"

echo "fuzz-catalogue: fuzzing for $seconds s"
cd "$work"
"$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 corpus 2>&1 | tail -n 12
status=${PIPESTATUS[0]}
echo "fuzz-catalogue: libFuzzer exit status $status"
exit "$status"
