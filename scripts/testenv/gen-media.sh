#!/usr/bin/env bash
# Writes the test media into OUT (default: build/testmedia):
#   clip.mp4          10 s, 640x360 H.264 + AAC, test pattern and a tone
#   hls/index.m3u8    the same clip as an HLS stream (2 s MPEG-TS segments)
#   tone.mp3          10 s tone
#   garbage.mp4       random bytes with a video name
#   live.ts           90 s of MPEG-TS, which the server sends at its own pace as a live stream
# The set is made again only when this script or the ffmpeg version changed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../build/testmedia}
mkdir -p "$out"
out=$(cd "$out" && pwd)

stamp=$( { sha256sum "$0" | cut -d' ' -f1; ffmpeg -version | head -n1; } | sha256sum | cut -d' ' -f1)
files=(clip.mp4 hls/index.m3u8 tone.mp3 garbage.mp4 live.ts)
have_all=1
for f in "${files[@]}"; do [[ -s $out/$f ]] || have_all=0; done
if [[ $have_all -eq 1 && -f $out/.stamp && $(cat "$out/.stamp") == "$stamp" ]]; then
    echo "gen-media: $out is up to date"
    exit 0
fi

echo "gen-media: writing test media into $out"
rm -rf "$out/hls" "$out/.stamp"
mkdir -p "$out/hls"
ff=(ffmpeg -hide_banner -loglevel error -nostdin -y)

"${ff[@]}" -f lavfi -i "testsrc2=size=640x360:rate=25:duration=10" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -keyint_min 50 -sc_threshold 0 \
    -c:a aac -b:a 96k -ac 2 -movflags +faststart -shortest "$out/clip.mp4"

"${ff[@]}" -i "$out/clip.mp4" -c copy -f hls -hls_time 2 -hls_playlist_type vod \
    -hls_segment_filename "$out/hls/seg%03d.ts" "$out/hls/index.m3u8"

"${ff[@]}" -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=10" \
    -c:a libmp3lame -b:a 128k "$out/tone.mp3"

"${ff[@]}" -f lavfi -i "testsrc2=size=320x180:rate=25:duration=90" \
    -f lavfi -i "sine=frequency=550:sample_rate=44100:duration=90" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -b:a 64k -ac 2 \
    -shortest -f mpegts "$out/live.ts"

# Not media at all: the player must fail on it cleanly.
head -c 262144 /dev/urandom >"$out/garbage.mp4"

echo "$stamp" >"$out/.stamp"
ls -l "$out" "$out/hls" | sed 's/^/gen-media: /'
