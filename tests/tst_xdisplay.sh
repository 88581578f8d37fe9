#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The virtual display that the X tests and scripts start (scripts/xvfb.sh) keeps taking clients
# when another server on its number starts and stops beside it and its last client then leaves,
# the moment a server resets. The other server is one without an abstract socket: it cannot
# take the number, but it puts its socket file into /tmp/.X11-unix and removes it as it stops,
# as a server in another network namespace, or one stopping as ours starts, does.
#   tst_xdisplay.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
for tool in Xvfb xdpyinfo timeout; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=../scripts/xvfb.sh
source "$source_dir/scripts/xvfb.sh"
work=$(mktemp -d)
other=''
cleanup() {
    [ -n "$other" ] && kill "$other" 2>/dev/null && wait "$other" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
answers() { timeout 10 xdpyinfo >/dev/null 2>"$work/client.log"; }

xvfb_start 640x480x24 "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
number=${DISPLAY#:}
answers || fail "$DISPLAY does not answer: $(cat "$work/client.log")"

mkfifo "$work/other"
Xvfb ":$number" -displayfd 3 -screen 0 64x64x8 -nolisten tcp -nolisten local \
    3>"$work/other" 2>"$work/other.log" </dev/null &
other=$!
read -r -t 60 _ <"$work/other" || fail "the other server did not start: $(cat "$work/other.log")"
[ -S "/tmp/.X11-unix/X$number" ] || fail "the other server made no socket file"
kill "$other" 2>/dev/null || true
wait "$other" 2>/dev/null || true
other=''

for client in 1 2 3; do
    answers || fail "client $client after the other server stopped: $(cat "$work/client.log")"
done
echo "PASS: $DISPLAY took every client while another server on :$number came and went"
