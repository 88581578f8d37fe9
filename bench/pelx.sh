#!/bin/sh
# SPDX-License-Identifier: MIT
# How long pelx takes on the line, against the virtual board playing a bus of three boards at
# 9600-baud byte time (--pace): a scan of IDs 0-255, the round trip of `read` from the frame
# written to the parameter block handed over (pelx's own --trace times), and the whole `pelx read`
# process as a script waits for it, over N reads each.
#
#   bench/pelx.sh [READS]        (default 20; PELX_BUILD_DIR names the build, default build/)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_BUILD_DIR:-$root/build}
reads=${1:-20}
cmake --build "$build" --target pelx pelx-board-sim >/dev/null
bin=$build/bin

dir=$(mktemp -d)
"$bin/pelx-board-sim" --link "$dir/bus" --ids 1,2,7 --pace </dev/null >"$dir/out" 2>"$dir/log" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -rf "$dir"' EXIT
until grep -q '^ready ' "$dir/out" 2>/dev/null; do
    kill -0 "$sim" 2>/dev/null || { cat "$dir/log" >&2; exit 1; }
    sleep 0.05
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, ${cpu:-unknown CPU}," \
    "load $(cut -d ' ' -f 1-3 /proc/loadavg)"

"$bin/pelx" --port "$dir/bus" --json scan >"$dir/scan.json" 2>/dev/null || true
python3 - "$dir/scan.json" <<'PY'
import json, sys
scan = json.load(open(sys.argv[1]))
ids = [b["id"] for b in scan["boards"]]
print(f"scan 0-255, default timeout: {scan['elapsed_ms'] / 1000:.1f} s, boards {ids}")
PY

i=0
while [ "$i" -lt "$reads" ]; do
    "$bin/pelx" --port "$dir/bus" --trace read 2>&1 >/dev/null |
        awk '/ tx /{t=$1} / rx /{printf "%.1f\n", $1 - t}'
    i=$((i + 1))
done | sort -n | awk '{a[NR]=$1} END {
    printf "read round trip, frame written to block handed over: min %.1f ms, median %.1f ms, max %.1f ms (%d reads)\n",
        a[1], a[int((NR + 1) / 2)], a[NR], NR }'

# The whole run as a script sees it: process start, port open, the read, exit.
i=0
while [ "$i" -lt "$reads" ]; do
    start=$(date +%s%N)
    "$bin/pelx" --port "$dir/bus" read >/dev/null
    echo $((($(date +%s%N) - start) / 100000))
    i=$((i + 1))
done | sort -n | awk '{a[NR]=$1 / 10} END {
    printf "pelx read, whole process: min %.1f ms, median %.1f ms, max %.1f ms (%d runs)\n",
        a[1], a[int((NR + 1) / 2)], a[NR], NR }'
