#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the console's window at 100 %, 150 % and 200 % display scale under Xvfb, to check that
# no caption is cut or overlaps when Qt scales the fixed layout.
# Usage: scripts/screenshots-scaled.sh [OUTPUT_DIR]   (default docs/; writes console-100.png,
# console-150.png and console-200.png). PELX_CONSOLE picks another build of the console, as for
# scripts/screenshot.sh, which renders each picture.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out_dir=${1:-$here/docs}

for percent in 100 150 200; do
    scale=$(awk -v p="$percent" 'BEGIN { print p / 100 }')
    "$here/scripts/screenshot.sh" "$out_dir/console-$percent.png" "$scale"
done
