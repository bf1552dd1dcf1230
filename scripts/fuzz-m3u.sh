#!/usr/bin/env bash
# Builds the M3U reader with its encoding detection, the importer and the
# address split and join with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes them for a bounded time, starting from
# the playlists in data/playlists/. A crash, a sanitizer report, a catalogue the
# loader would not read back or an address that does not read back as joined
# fails the run; the input that did it is left in the work folder.
#
# usage: scripts/fuzz-m3u.sh [SECONDS] [WORK_DIR] [BINARY]   (defaults: 60, build-fuzz/)
# BINARY: a fuzzer built already (the sanitizer build of scripts/test.sh builds bin/m3u_fuzz with
# clang); without it the script builds one into the work folder.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=${2:-$repo/build-fuzz}
mkdir -p "$work/corpus" "$work/crashes"

sources=(
    catalogue/catalogue.cpp catalogue/category_number.cpp catalogue/channel_lines.cpp catalogue/cp936.cpp
    catalogue/fetch.cpp catalogue/file_url.cpp catalogue/guide_fields.cpp catalogue/local_file.cpp catalogue/m3u.cpp
    catalogue/playable_address.cpp catalogue/site_address.cpp catalogue/stream_address.cpp catalogue/utf8.cpp
    catalogue/writer.cpp
    catalogue/import/importer.cpp catalogue/import/look_alikes.cpp
    catalogue/import/mapping.cpp catalogue/import/mend.cpp catalogue/import/playlist_text.cpp
    tests/tools/m3u_fuzz.cpp
)
binary=${3:-$work/m3u_fuzz}
newest=$(cd "$repo" && ls -t "${sources[@]}" catalogue/*.h catalogue/import/*.h tools/lumora-catalogue/*.h tests/catalogue/*.h | head -n 1)
if [[ -z ${3:-} ]] && [[ ! -x $binary || $repo/$newest -nt $binary ]]; then
    echo "fuzz-m3u: building $binary"
    (cd "$repo" && clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -I "$repo" $(pkg-config --cflags uchardet libcurl) "${sources[@]}" -lidn2 \
        $(pkg-config --libs uchardet libcurl) -o "$binary")
fi
cp -n "$repo"/data/playlists/*.m3u "$work/corpus/" 2>/dev/null || true
# Other encodings for the detection, and addresses with header suffixes.
printf '#EXTM3U\n#EXTINF:-1,\xd6\xd0\xce\xc4\xcc\xa8\nhttp://h/a|User-Agent=u&Host=h\n' >"$work/corpus/gb18030"
printf '\xff\xfe#\0E\0X\0T\0M\0\x33\0U\0\n\0h\0:\0/\0/\0' >"$work/corpus/utf16le"
printf '#EXTINF:-1,A\nhttp://h/a|b|X-A=1&junk|Referer=r%%7C\n' >"$work/corpus/suffixes"
# TXT lists: groups, sources joined by "#", labels after "$"; and a channel's lines joined by "^".
cp -n "$repo"/tests/tools/fixtures/twin.txt "$work/corpus/" 2>/dev/null || true
printf '\xd6\xd0\xce\xc4,#genre#\nA,http://h/a$x#rtmp://h/b|Referer=r\nB,http://h/c^d#e\n' >"$work/corpus/txt-gbk"
printf '#EXTINF:-1,A (1080p)\nhttp://h/a^b|User-Agent=u^v\n#EXTINF:-1,A\nhttp://h/c\n' >"$work/corpus/lines"

echo "fuzz-m3u: fuzzing for $seconds s"
cd "$work"
"$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -dict="$repo/tests/tools/m3u_fuzz.dict" -artifact_prefix="$work/crashes/" -print_final_stats=1 \
    corpus 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
echo "fuzz-m3u: libFuzzer exit status $status"
exit "$status"
