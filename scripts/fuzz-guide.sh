#!/usr/bin/env bash
# Builds the programme guide reader (expat, zlib) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes it for a bounded time, starting from small guides, a
# gzipped one and the documents it must refuse. A crash, a sanitizer report or a guide kept out
# of order fails the run; the input that did it is left in the work folder.
#
# usage: scripts/fuzz-guide.sh [SECONDS] [WORK_DIR] [BINARY]   (defaults: 30, build-fuzz-guide/)
# BINARY: a fuzzer built already (the sanitizer build of scripts/test.sh builds bin/guide_fuzz
# with clang); without it the script builds one into the work folder.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
work=${2:-$repo/build-fuzz-guide}
mkdir -p "$work/corpus" "$work/crashes"

sources=(
    catalogue/catalogue.cpp catalogue/category_number.cpp catalogue/channel_lines.cpp catalogue/cp936.cpp
    catalogue/fetch.cpp catalogue/file_url.cpp catalogue/guide.cpp catalogue/guide_fields.cpp
    catalogue/guide_names.cpp catalogue/local_file.cpp catalogue/playable_address.cpp catalogue/site_address.cpp
    catalogue/stream_address.cpp catalogue/utf8.cpp tests/catalogue/guide_fuzz.cpp
)
binary=${3:-$work/guide_fuzz}
newest=$(cd "$repo" && ls -t "${sources[@]}" catalogue/*.h | head -n 1)
if [[ -z ${3:-} ]] && [[ ! -x $binary || $repo/$newest -nt $binary ]]; then
    echo "fuzz-guide: building $binary"
    (cd "$repo" && clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I "$repo" "${sources[@]}" $(pkg-config --cflags --libs libcurl expat zlib) -o "$binary")
fi
guide='<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv><channel id="1"><display-name lang="zh">CCTV1</display-name></channel>
<channel id="2"><display-name>湖南衛視</display-name><display-name>HUNAN HD</display-name></channel>
<channel id="3"><display-name>风云足球</display-name></channel><channel id="4"><display-name>CCTV4EUO</display-name></channel>
<programme start="20260715190000 +0800" stop="20260715193100 +0800" channel="1"><title>新闻联播</title></programme>
<programme start="20260715193100" channel="2"><title>快乐&amp;大本营</title></programme>
<programme start="20260715203000 +08:00" stop="20260715213000 Z" channel="3"><title><![CDATA[天天]]></title></programme>
</tv>'
printf '%s' "$guide" >"$work/corpus/guide"
printf '%s' "$guide" | gzip -c >"$work/corpus/guide.gz"
printf '<!DOCTYPE tv [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;">]><tv>&b;</tv>' >"$work/corpus/entities"

echo "fuzz-guide: fuzzing for $seconds s"
cd "$work"
"$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 corpus 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
echo "fuzz-guide: libFuzzer exit status $status"
exit "$status"
