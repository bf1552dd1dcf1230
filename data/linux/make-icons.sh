#!/usr/bin/env bash
# Draws Lumora's PNG icons (16, 48 and 256 pixels) with ImageMagick, from the
# same shapes as org.lumora.Lumora.svg, which is drawn for a 256-pixel square.
# The PNG files are kept in the repository; run this again after changing the
# drawing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
teal='#0e8f8f'
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT

# Drawn four times larger and scaled down, so the edges are smooth.
convert -size 1024x1024 xc:none \
    -fill none -stroke "$teal" -strokewidth 48 \
    -draw "stroke-linecap round line 512,288 336,88 line 512,288 688,88 line 336,848 272,960 line 688,848 752,960" \
    -fill '#0b3b40' -strokewidth 56 -draw "roundrectangle 88,280 936,864 104,104" \
    -stroke none \
    \( -size 656x408 gradient:'#7ff3ec-#1fb6d4' \( +clone -fill black -colorize 100 -fill white \
        -draw "roundrectangle 0,0 655,407 56,56" \) -alpha off -compose copy_opacity -composite \) \
    -geometry +184+368 -compose over -composite \
    -fill 'rgba(255,255,255,0.9)' -draw "polygon 440,472 440,672 608,572" \
    "$big"
for size in 16 48 256; do
    convert "$big" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:$here/org.lumora.Lumora-$size.png"
done
ls -l "$here"/org.lumora.Lumora-*.png
