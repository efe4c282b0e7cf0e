#!/usr/bin/env bash
# Draws Korvel's program icon (the sky's blue, a white cube standing on the grid) and writes it as
# src/platform/windows/resources/korvel.ico in the sizes Windows asks for (16 to 256 pixels).
# Needs ImageMagick. Usage: tools/make_icon.sh [OUTPUT]
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/src/platform/windows/resources/korvel.ico}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 256x256 xc:none \
    -fill 'rgb(0,51,102)' -draw 'roundrectangle 8,8 247,247 40,40' \
    -stroke 'rgb(0,0,0)' -strokewidth 6 -draw 'line 24,200 232,200' -draw 'line 128,150 40,232' -draw 'line 128,150 216,232' \
    -stroke none -fill 'rgb(255,255,255)' -draw 'polygon 128,40 208,80 128,120 48,80' \
    -fill 'rgb(200,200,200)' -draw 'polygon 48,80 128,120 128,210 48,170' \
    -fill 'rgb(150,150,150)' -draw 'polygon 208,80 128,120 128,210 208,170' \
    "$work/icon.png"
convert "$work/icon.png" -define icon:auto-resize=256,48,32,24,16 "$out"
