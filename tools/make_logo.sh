#!/bin/sh
# Draws assets/brelvok.png (a crane hook mark and the maker's name) with
# ImageMagick. Run again after changing the drawing.
set -eu
out="${1:-$(dirname "$0")/../assets/brelvok.png}"
font=DejaVu-Sans-Bold
convert -size 380x156 xc:none \
    -fill '#f97316' -draw 'roundrectangle 4,10 140,146 26,26' \
    -fill '#0f172a' -draw 'polygon 30,118 72,38 114,118' \
    -fill '#f97316' -draw 'polygon 50,110 72,66 94,110' \
    -fill white -draw 'rectangle 24,118 120,128' \
    -font "$font" -pointsize 44 -fill white -annotate +156+84 'Brelvok' \
    -font "$font" -pointsize 20 -fill '#94a3b8' -annotate +158+118 'YAPI YAZILIMI' \
    -strip "$out"
