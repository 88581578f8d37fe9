#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the console's window under Xvfb and saves a picture of it.
# Usage: scripts/screenshot.sh [OUTPUT.png] [SCALE]   (SCALE: 1, 1.5, 2; default 1)
# Needs a built console (build/bin/pelx-console) and xvfb, xauth and imagemagick.
# The window is drawn on an X server of its own (scripts/xvfb.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/docs/console.png}
scale=${2:-1}
console=${PELX_CONSOLE:-$here/build/bin/pelx-console}
mkdir -p "$(dirname "$out")"

# shellcheck source=xvfb.sh
source "$here/scripts/xvfb.sh"
console_pid=''
trap '[ -n "$console_pid" ] && kill "$console_pid" 2>/dev/null; xvfb_stop' EXIT
xvfb_start "${PELX_SCREEN:-3840x2160}x24" || { echo "screenshot: Xvfb did not start" >&2; exit 1; }

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$console" ${PELX_CONSOLE_ARGS:-} &
console_pid=$!
# Wait for the window to be mapped, then give it a moment to paint.
for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q 'PELX-RS485' && break
    sleep 0.1
done
sleep 1
id=$(xwininfo -root -tree | grep 'PELX-RS485' | head -1 | awk '{print $1}')
import -window "$id" "$out"
echo "$out"
