#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the program file's icon: one 48 x 48 image, 24-bit colour with a 1-bit transparency mask,
# from the window's 48 x 48 PNG. Usage: packaging/make-ico.sh IN.png OUT.ico
# Needs ImageMagick's convert. The result is committed as packaging/pelx-console.ico, so that a
# Windows build needs no ImageMagick; the packaging tests rebuild it and compare.
#
# ImageMagick itself writes icons with 8-bit alpha only, so the file is assembled here. Pixels
# less than half opaque become transparent: the mask bit is 1 and the colour black, which leaves
# the screen unchanged under them. Both bitmaps run bottom-up, as in any Windows bitmap.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 IN.png OUT.ico" >&2; exit 2; }
in=$1
out=$2
size=48
[ "$(convert "$in" -format '%w %h' info:)" = "$size $size" ] || { echo "$in is not ${size}x$size" >&2; exit 1; }

byte() { printf '%b' "\\x$(printf %02x "$1")"; }
le16() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

colour_bytes=$((size * size * 3))      # 144 bytes a row: already a multiple of 4
# shellcheck disable=SC2017 # the division rounds down to whole 32-bit words on purpose
mask_row_bytes=$(((size + 31) / 32 * 4)) # rows padded to 32 bits
mask_bytes=$((size * mask_row_bytes))
header_bytes=40
image_bytes=$((header_bytes + colour_bytes + mask_bytes))

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Colour: alpha cut at one half, transparent pixels black, blue-green-red, bottom row first.
convert "$in" -channel A -threshold 50% +channel -background black -alpha remove -alpha off \
    -flip -depth 8 "bgr:$tmp/colour"
# Mask: a PBM bit is 1 for black, so transparent pixels are drawn black. Widening the picture to
# the padded row width makes the PBM rows exactly the mask rows; the extra bits are never shown.
convert "$in" -alpha extract -threshold 50% -flip -background white -extent "$((mask_row_bytes * 8))x$size" \
    -monochrome "pbm:$tmp/mask.pbm"
tail -c "$mask_bytes" "$tmp/mask.pbm" >"$tmp/mask"
if [ "$(stat -c %s "$tmp/colour")" -ne "$colour_bytes" ] || [ "$(stat -c %s "$tmp/mask")" -ne "$mask_bytes" ]; then
    echo "unexpected bitmap sizes from convert" >&2
    exit 1
fi

{
    # ICONDIR: reserved, type 1 (icon), one image.
    le16 0; le16 1; le16 1
    # ICONDIRENTRY: width, height, no palette, reserved, planes, bits per pixel, size, offset.
    byte "$size"; byte "$size"; byte 0; byte 0
    le16 1; le16 24; le32 "$image_bytes"; le32 22
    # BITMAPINFOHEADER: the height counts colour bitmap and mask together.
    le32 "$header_bytes"; le32 "$size"; le32 $((size * 2)); le16 1; le16 24; le32 0
    le32 $((colour_bytes + mask_bytes)); le32 0; le32 0; le32 0; le32 0
    cat "$tmp/colour" "$tmp/mask"
} >"$tmp/out.ico"
mv "$tmp/out.ico" "$out"
