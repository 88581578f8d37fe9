#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the demo picture the way a new user first meets the console: under a virtual X display,
# scripts/run.sh sets up, builds and starts the console with the virtual board on port 1; this
# script then clicks "连 接", the distance "确 定" and "数据读取" like an operator, waits until
# the board's answers are in the log and "确 定" is green again, and saves the window.
# Usage: scripts/demo-screenshot.sh [OUTPUT.png]   (default docs/demo.png)
# Uses Xvfb, xdotool and ImageMagick's import, which scripts/setup.sh installs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/docs/demo.png}")
mkdir -p "$(dirname "$out")"
"$here/scripts/setup.sh"

# A runtime directory of its own: the board's saved parameters from earlier sessions would
# otherwise change what "数据读取" shows.
work=$(mktemp -d)
chmod 700 "$work"
run='' console=''
# shellcheck source=xvfb.sh
source "$here/scripts/xvfb.sh"
cleanup() {
    [ -n "$console" ] && kill "$console" 2>/dev/null || true
    [ -n "$run" ] && wait "$run" 2>/dev/null || true
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "demo-screenshot: $*" >&2
    [ -s "$work/run.log" ] && tail -20 "$work/run.log" >&2
    exit 1
}

# Polls (every 0.1 s, up to $1 tenths) until the command after it succeeds.
poll() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

xvfb_start 1920x1080x24 "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
unset PELX_COM1 # the virtual board, not an adapter named by the caller

QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work "$here/scripts/run.sh" >"$work/run.log" 2>&1 &
run=$!

visible_window() {
    kill -0 "$run" 2>/dev/null || fail "scripts/run.sh ended before the window appeared"
    xdotool search --onlyvisible --name 'PELX-RS485' >"$work/window" 2>/dev/null
}
# A clean clone builds first: allow it ten minutes.
poll 6000 visible_window || fail "the console's window did not appear"
win=$(head -1 "$work/window")
console=$(xdotool getwindowpid "$win")
grep -m1 '^virtual board' "$work/run.log" || true

# The colour of one pixel of the window, as #RRGGBB; a hash of a rectangle of it.
pixel() { import -window "$win" -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1; }
area() { import -window "$win" -crop "$1" +repage png:- | md5sum; }
is() { [ "$(pixel "$1" "$2")" = "$3" ]; }
changed() { [ "$(area "$1")" != "$2" ]; }
# Clicks the middle of a control given by its place in the window and its size.
click() { xdotool mousemove --window "$win" $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1; }

green='#00FF00'
log_box=665x49+8+560   # Text16, the receive log
command8=(464 216 65 49) # the distance "确 定": (464, 72) in Frame1, which sits at (0, 144)
command35=(368 232 81 33)
# A point just inside the bottom-right corner of a face, clear of the caption.
face_point() { echo $(($1 + $3 - 4)) $(($2 + $4 - 4)); }

poll 100 is $(face_point 120 8 65 33) "$green" || fail "the window was not painted"
click 120 8 65 33 # "连 接", port 1

empty=$(area "$log_box")
click "${command8[@]}"
poll 50 changed "$log_box" "$empty" || fail "no answer to the distance in the log"
poll 50 is $(face_point "${command8[@]}") "$green" || fail "the distance button did not turn green"

before=$(area "$log_box")
click "${command35[@]}"
poll 50 changed "$log_box" "$before" || fail "no parameter block in the log"

# Out of the window, so that no button is drawn hovered; then one settled picture.
xdotool mousemove 0 0
stable() {
    local a
    a=$(area "$log_box")
    [ "$a" = "${last_area:-}" ] && return 0
    last_area=$a
    return 1
}
poll 20 stable || true
import -window "$win" "$out"
echo "$out"
