#!/usr/bin/env bash
# Writes the bundled channel list data/DEZUV.dll: the demo channels of
# scripts/make-sample-catalogue.py first in every category, so the program
# shows something on a machine without internet, then the real internet
# channels of the playlists in data/playlists/.
#
# The playlists have no group-title, so each goes by its file name (an
# import-m3u rule may name a playlist for its channels without a group):
#
#   playlist  category
#   hk.m3u    2 港台电视   Hong Kong
#   tw.m3u    2 港台电视   Taiwan
#   fr.m3u    3 国外电视   France
#   cn.m3u    1 地方电视   mainland China (national and provincial channels)
#
# Titles lose their "(1080p)" and "[Not 24/7]" markers. The playlists name
# many channels several times, once for each source (cn.m3u has CCTV-1综合
# twenty times); import-m3u makes each such channel one row whose sources are
# its lines, joined by "^" in the address field, in playlist order, the title
# that of the first ("CCTV-1", "CCTV1" and "金鹰卡通 (湖南)" count as the
# channels they name), so no source is thrown away and the player has them
# all to try. Channels come in the order of the playlists above, so if the
# 1001 rows ever run out it is the mainland list that is cut short; a line
# that would make its row too long for the player is left out, and the
# summary counts it "for want of room" (none is, today: the longest row,
# CCTV-1综合 with 20 lines, is some 1,700 characters of the 32,765 it may have).
#
# usage: scripts/import-real-channels.sh [OUTPUT]   (default: data/DEZUV.dll)
# The tool is taken from $LUMORA_CATALOGUE_TOOL, else build/bin/lumora-catalogue.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$repo/data/DEZUV.dll}
tool=${LUMORA_CATALOGUE_TOOL:-$repo/build/bin/lumora-catalogue}
if [[ ! -x $tool ]]; then
    echo "import-real-channels: no $tool; build it first: cmake --build build --target lumora-catalogue" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$repo/scripts/make-sample-catalogue.py" "$work/demo.dll" >/dev/null
playlists=$repo/data/playlists
"$tool" import-m3u --quiet --base "$work/demo.dll" \
    --map hk=2 --map tw=2 --map fr=3 --map cn=1 \
    --strip-tags \
    "$playlists/hk.m3u" "$playlists/tw.m3u" "$playlists/fr.m3u" "$playlists/cn.m3u" \
    -o "$output"
"$tool" check "$output" | sed -n 1p  # reads it all: the notes after the first line must not meet a closed pipe
