#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A virtual X display of its own, for one command or for the script that sources this file,
# that stays usable while other X servers, of this user or of others, start and stop beside it:
#
#   scripts/xvfb.sh [--screen WxHxD] COMMAND [ARG...]
#       runs COMMAND with DISPLAY set to a fresh Xvfb and stops the server afterwards; the exit
#       status is COMMAND's, or 1 with a message when the server did not start
#   source scripts/xvfb.sh; xvfb_start [WxHxD] [LOG]
#       starts one for the calling script: sets DISPLAY and XVFB_PID, writes the server's
#       messages to LOG (default: none); xvfb_stop ends it. The screen defaults to 1280x1024x24.
#
# Why the server is started so:
# - -displayfd: the server takes the first number no other server listens on and writes it once
#   it takes clients; nothing guesses a number or takes one that another server takes first.
# - -nolisten unix: it listens on the abstract socket @/tmp/.X11-unix/X<n> alone, which is
#   where every xcb client looks first and which only this server holds. A socket file in
#   /tmp/.X11-unix can be removed by another server: one starting on the same number without
#   an abstract socket, one in another network namespace, or one that stops just as this one
#   starts (it removes its file after this one has put its own there).
# - -noreset: the server does not reset when its last client leaves. A server that resets after
#   its socket file was removed makes a new listener and goes on polling the old descriptor, and
#   the next client to connect is never served ("could not connect to display :1").
# - -nolisten tcp: no network port.

xvfb_start() {
    local screen=${1:-1280x1024x24} log=${2:-/dev/null} dir number=''
    dir=$(mktemp -d) || return 1
    mkfifo "$dir/display" || { rm -rf "$dir"; return 1; }
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -nolisten unix -noreset \
        3>"$dir/display" 2>"$log" </dev/null &
    XVFB_PID=$!
    # The read ends when the server writes its number or when it ends without one (the pipe then
    # closes); the bound is for a server that hangs in its start.
    read -r -t 60 number <"$dir/display" || true
    rm -rf "$dir"
    if ! [[ $number =~ ^[0-9]+$ ]]; then
        xvfb_stop
        return 1
    fi
    export DISPLAY=:$number
}

xvfb_stop() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=''
    fi
    return 0
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -uo pipefail
    screen=1280x1024x24
    if [ "${1:-}" = --screen ]; then
        screen=${2:?--screen needs WxHxD}
        shift 2
    fi
    [ $# -gt 0 ] || { sed -n '3,/^$/p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
    command -v Xvfb >/dev/null || { echo "xvfb: Xvfb is not installed (scripts/setup.sh)" >&2; exit 1; }
    log=$(mktemp)
    trap 'xvfb_stop; rm -f "$log"' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    if ! xvfb_start "$screen" "$log"; then
        echo "xvfb: the X server did not start: $(tail -n 5 "$log")" >&2
        exit 1
    fi
    "$@"
    exit $?
fi
