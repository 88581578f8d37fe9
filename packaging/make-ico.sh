#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the program files' icon: 16, 20, 24, 32, 40, 48, 64 and 256 px (20 and 40 are what the
# shell asks for at 125 % scaling), 32-bit colour with alpha, the
# 256 px image stored as PNG (as Windows Vista and later read it). Each size is drawn at that size
# with its edges on whole pixels, so that none is a blurred copy of another: the 48 px image is
# the window's own PNG, the others are drawn here from the same design (console/icons/
# pelx-console.svg, on a 48-unit grid), the smallest with fewer details.
# Usage: packaging/make-ico.sh IN-48.png OUT.ico
# Needs ImageMagick's convert and icoutils' icotool. The result is committed as
# packaging/pelx-console.ico, so that a Windows build needs neither; the packaging tests rebuild it
# and compare.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 IN-48.png OUT.ico" >&2; exit 2; }
in=$1
out=$2
[ "$(convert "$in" -format '%w %h' info:)" = "48 48" ] || { echo "$in is not 48x48" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# draw SIZE OUT.png: the design at SIZE px.
draw() {
    local s=$1
    p() { echo $((($1 * s + 24) / 48)); }      # a design coordinate, on the pixel grid
    e() { echo $((($1 * s + 24) / 48 - 1)); }  # the last pixel before a design coordinate
    r() { local v=$((($1 * s + 24) / 48)); [ "$v" -ge 1 ] || v=1; echo "$v"; }
    f() { awk -v s="$s" -v v="$1" -v o="${2:-0}" 'BEGIN { printf "%.2f", v * s / 48 + o }'; }
    local args=(-size "${s}x$s" xc:none)
    args+=(-fill '#3030A0' -draw "roundrectangle $(p 2),$(p 2) $(e 46),$(e 46) $(r 6),$(r 6)")
    args+=(-fill '#C0C0FF' -draw "roundrectangle $(p 6),$(p 6) $(e 42),$(e 42) $(r 4),$(r 4)")
    local cx cy width
    cx=$(f 24 -0.5) cy=$(f 22 -0.5)
    width=$(awk -v s="$s" 'BEGIN { w = 2 * s / 48; if (w < 1) w = 1; printf "%.2f", w }')
    args+=(-fill '#00A0A0' -stroke '#202060' -strokewidth "$width"
           -draw "circle $cx,$cy $cx,$(awk -v c="$cy" -v r="$(f 11)" 'BEGIN { print c - r }')"
           -stroke none)
    if [ "$s" -ge 32 ]; then
        # The hub and the four white ticks, as bars on whole pixels.
        local t=$((s / 24))
        args+=(-fill '#202060'
               -draw "circle $cx,$cy $cx,$(awk -v c="$cy" -v r="$(f 3)" 'BEGIN { print c - r }')")
        args+=(-fill white
               -draw "rectangle $(p 23),$(p 11) $(($(p 23) + t - 1)),$(e 16)"
               -draw "rectangle $(p 23),$(p 28) $(($(p 23) + t - 1)),$(e 33)"
               -draw "rectangle $(p 13),$(p 21) $(e 18),$(($(p 21) + t - 1))"
               -draw "rectangle $(p 30),$(p 21) $(e 35),$(($(p 21) + t - 1))")
    fi
    if [ "$s" -lt 20 ]; then
        # Too small for the design's gaps: three lamps with a pixel between them.
        args+=(-fill '#00FF00' -draw "rectangle 3,11 5,12" -fill '#FF0000' -draw "rectangle 7,11 9,12"
               -fill '#FFFF00' -draw "rectangle 11,11 12,12")
    else
        args+=(-fill '#00FF00' -draw "rectangle $(p 10),$(p 35) $(e 16),$(e 39)"
               -fill '#FF0000' -draw "rectangle $(p 18),$(p 35) $(e 24),$(e 39)"
               -fill '#00FF00' -draw "rectangle $(p 26),$(p 35) $(e 32),$(e 39)"
               -fill '#FFFF00' -draw "rectangle $(p 34),$(p 35) $(e 38),$(e 39)")
    fi
    convert "${args[@]}" -define png:exclude-chunks=date,time "PNG32:$2"
}

for s in 16 20 24 32 40 64 256; do
    draw "$s" "$tmp/$s.png"
done
convert "$in" -define png:exclude-chunks=date,time "PNG32:$tmp/48.png"
icotool --create --output="$tmp/out.ico" "$tmp/16.png" "$tmp/20.png" "$tmp/24.png" "$tmp/32.png" \
    "$tmp/40.png" "$tmp/48.png" "$tmp/64.png" --raw="$tmp/256.png"
mv "$tmp/out.ico" "$out"
