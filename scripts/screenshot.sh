#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the console's window under Xvfb and saves a picture of it.
# Usage: scripts/screenshot.sh [OUTPUT.png] [SCALE]   (SCALE: 1, 1.5, 2; default 1)
# Needs a built console (build/bin/pelx-console) and xvfb, xauth and imagemagick.
# PELX_DISPLAY picks the X display number (default: a random one from :90 to :189).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs/console.png}
scale=${2:-1}
console=${PELX_CONSOLE:-$here/build/bin/pelx-console}
mkdir -p "$(dirname "$out")"

display=${PELX_DISPLAY:-:$((90 + RANDOM % 100))}
Xvfb "$display" -screen 0 ${PELX_SCREEN:-3840x2160}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$console_pid" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$console" ${PELX_CONSOLE_ARGS:-} &
console_pid=$!
# Wait for the window to be mapped, then give it a moment to paint.
for _ in $(seq 100); do
    DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q 'PELX-RS485' && break
    sleep 0.1
done
sleep 1
id=$(DISPLAY=$display xwininfo -root -tree | grep 'PELX-RS485' | head -1 | awk '{print $1}')
DISPLAY=$display import -window "$id" "$out"
echo "$out"
