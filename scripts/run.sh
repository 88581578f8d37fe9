#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and starts the console. Unless PELX_COM1 already names a device (a real
# adapter) or --no-board is given, a virtual board is started beside it on port 1, so that
# "连 接" and then any button work at once; the board stops when the console closes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
# Only what it starts: the console and the virtual board (scripts/test.sh builds the rest).
PELX_TARGETS="pelx-console pelx-board-sim" "$here/scripts/build.sh"
bin=${PELX_BUILD_DIR:-$here/build}/bin

board=1
[ "${1:-}" = "--no-board" ] && { board=0; shift; }
[ -n "${PELX_COM1:-}" ] && board=0

if [ "$board" = 1 ]; then
    dir=${XDG_RUNTIME_DIR:-/tmp}/pelx-$(id -u)
    mkdir -p "$dir"
    link=$dir/com1
    coproc BOARD { exec "$bin/pelx-board-sim" --link "$link" --state "$dir/board-state.txt" 2>"$dir/board.log"; }
    board_pid=$BOARD_PID
    trap 'kill "$board_pid" 2>/dev/null || true; wait "$board_pid" 2>/dev/null || true' EXIT
    read -r -t 10 ready <&"${BOARD[0]}" || { echo "the virtual board did not start" >&2; exit 1; }
    echo "virtual board: $ready, port 1 -> $link; its log of every frame: $dir/board.log"
    export PELX_COM1=$link
fi
"$bin/pelx-console" "$@"
