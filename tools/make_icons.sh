#!/bin/sh
# Makes the program's square icons from the mark at the left of
# assets/brelvok.png with ImageMagick: packaging/icons/<N>x<N>/tarvelo.png for
# the desktop's application menu and packaging/tarvelo.ico for the Windows
# installer. Run again after changing the logo (tools/make_logo.sh).
set -eu
here="$(cd "$(dirname "$0")/.." && pwd)"
logo="$here/assets/brelvok.png"
out="$here/packaging"

# The mark is the rounded square at the left of the logo; the name beside it
# would be unreadable at icon sizes. Its box is found by trimming the
# transparent margin around the left part of the picture.
mark_box="$(convert "$logo" -crop 150x+0+0 +repage -trim -format '%wx%h%X%Y' info:)"

# One square icon of $1 pixels: the mark fills 15/16 of it, centred, the rest
# transparent, 8 bits per channel.
make_icon() {
    inner=$(( $1 * 15 / 16 ))
    convert "$logo" -crop "$mark_box" +repage \
        -filter Lanczos -resize "${inner}x${inner}" \
        -background none -gravity center -extent "$1x$1" \
        -depth 8 -strip "PNG32:$2"
}

for size in 48 128 256; do
    mkdir -p "$out/icons/${size}x${size}"
    make_icon "$size" "$out/icons/${size}x${size}/tarvelo.png"
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for size in 16 32 48 256; do
    make_icon "$size" "$scratch/$size.png"
done
convert "$scratch/16.png" "$scratch/32.png" "$scratch/48.png" "$scratch/256.png" "$out/tarvelo.ico"
