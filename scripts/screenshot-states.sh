#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Pictures of the connection state after the first connect, under Xvfb: the console on a
# pseudo-terminal that never answers. connected.png right after "连 接"; silence.png after
# "数据读取" once the silence hint shows; lapsed.png once the read-back's raised threshold has
# lapsed; lost.png after the pseudo-terminal has gone and "运 行" was pressed.
# Usage: scripts/screenshot-states.sh OUTPUT_DIR [SCALE] [CONSOLE-ARGS]   (e.g. 2 "--lang en")
# Uses Xvfb, xdotool, ImageMagick's import and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
scale=${2:-1}
args=${3:-}
console=${PELX_CONSOLE:-$here/build/bin/pelx-console}
mkdir -p "$out"
work=$(mktemp -d)
holder='' con=''
# shellcheck source=xvfb.sh
source "$here/scripts/xvfb.sh"
cleanup() {
    [ -n "$con" ] && kill "$con" 2>/dev/null || true
    [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT

xvfb_start 3840x2160x24 || { echo "screenshot-states: Xvfb did not start" >&2; exit 1; }

# The far end of the line: holds the pseudo-terminal open and swallows every frame.
python3 -u -c '
import os, pty, select
master, slave = pty.openpty()
print(os.ttyname(slave), flush=True)
while True:
    if select.select([master], [], [], 0.5)[0]:
        try:
            os.read(master, 4096)
        except OSError:
            pass
' >"$work/pty" &
holder=$!
for _ in $(seq 50); do [ -s "$work/pty" ] && break; sleep 0.1; done

# shellcheck disable=SC2086 # the console's arguments are words
PELX_COM1=$(head -1 "$work/pty") QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
    XDG_RUNTIME_DIR=$work "$console" $args &
con=$!
for _ in $(seq 100); do
    xdotool search --onlyvisible --name PELX-RS485 >"$work/win" 2>/dev/null && break
    sleep 0.1
done
sleep 1
win=$(head -1 "$work/win")
# Clicks at a point of the window given at 100 %.
click() {
    xdotool mousemove --window "$win" "$(awk -v a="$1" -v s="$scale" 'BEGIN { print int(a * s) }')" \
        "$(awk -v a="$2" -v s="$scale" 'BEGIN { print int(a * s) }')" click 1
}
click 152 24 # 连 接
sleep 0.5
import -window "$win" "$out/connected.png"
click 408 248 # 数据读取
sleep 0.9     # past the 500 ms of silence
import -window "$win" "$out/silence.png"
sleep 2.5 # past the 2 s after which the raised threshold lapses
import -window "$win" "$out/lapsed.png"
kill "$holder"
holder=''
sleep 1.5
click 148 248 # 运 行
sleep 0.5
import -window "$win" "$out/lost.png"
echo "$out"
