#!/bin/sh
# SPDX-License-Identifier: MIT
# How long pelx takes on the line, against the virtual board playing a bus of three boards at
# 9600-baud byte time (--pace): a scan of IDs 0-255, the round trip of `read` from the frame
# written to the parameter block handed over (pelx's own --trace times), and the whole `pelx read`
# process as a script waits for it, over N reads each. Then the same scan at the shortest timeout
# pelx accepts, and NOISY reads through a line that garbles 1 byte in 200 (a single paced board
# with --corrupt-bytes 0.005): how many came back ok with the right values, ok after retries,
# ok with wrong values (the goal is none), and failed honestly; once as pelx reads by default
# (two agreeing copies, --retries 2) and once with --once --retries 0 for comparison.
#
#   bench/pelx.sh [READS [NOISY]]   (defaults 20 and 1000; PELX_BUILD_DIR names the build,
#                                    default build/)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_BUILD_DIR:-$root/build}
reads=${1:-20}
noisy=${2:-1000}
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
# The shortest timeout pelx accepts for a scan on this port, from its own refusal of 1 ms.
shortest=$("$bin/pelx" --port "$dir/bus" --timeout 1 scan 2>&1 | sed -n 's/.*at least \([0-9]*\) ms.*/\1/p')
"$bin/pelx" --port "$dir/bus" --timeout "$shortest" --json scan >"$dir/scan-short.json" 2>/dev/null || true
python3 - "$dir/scan.json" "$dir/scan-short.json" "$shortest" <<'PY'
import json, sys
for path, label in ((sys.argv[1], "default timeout"), (sys.argv[2], f"shortest accepted timeout, {sys.argv[3]} ms")):
    scan = json.load(open(path))
    ids = [b["id"] for b in scan["boards"]]
    print(f"scan 0-255, {label}: {scan['elapsed_ms'] / 1000:.1f} s, boards {ids}, "
          f"clashes {scan['clashes']}, incomplete {scan.get('incomplete', [])}, status {scan['status']}")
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

# A noisy line: one board, paced, every byte of its answers garbled with chance 1/200.
"$bin/pelx-board-sim" --link "$dir/noisy" --pace --corrupt-bytes 0.005 --seed 23 </dev/null \
    >"$dir/noisy.out" 2>/dev/null &
noisysim=$!
trap 'kill "$sim" "$noisysim" 2>/dev/null; wait "$sim" "$noisysim" 2>/dev/null; rm -rf "$dir"' EXIT
until grep -q '^ready ' "$dir/noisy.out" 2>/dev/null; do sleep 0.05; done
for mode in default once; do
    extra=""
    [ "$mode" = once ] && extra="--once --retries 0"
    i=0
    while [ "$i" -lt "$noisy" ]; do
        # shellcheck disable=SC2086
        "$bin/pelx" --port "$dir/noisy" --json read $extra 2>/dev/null || true
        i=$((i + 1))
    done >"$dir/noisy-$mode.json"
    python3 - "$dir/noisy-$mode.json" "$mode" <<'PY'
import json, sys
truth = {"subdivision": 8, "step_angle": 1.8, "distance": 1600, "direction": "forward",
         "start_frequency": 50, "ramp": 20, "speed": 200, "homing": 0, "run_mode": 0,
         "stop_mode": 1, "trigger_mode": 0, "id": 1}
right = retried = wrong = failed = 0
for line in open(sys.argv[1]):
    r = json.loads(line)
    if not r["ok"]:
        failed += 1
    elif r["parameters"] != truth:
        wrong += 1
    elif r.get("retries", 0) > 0:
        retried += 1
    else:
        right += 1
label = "two agreeing copies, --retries 2" if sys.argv[2] == "default" else "--once --retries 0"
print(f"noisy line (1 byte in 200), {right + retried + wrong + failed} reads, {label}: "
      f"ok and right {right}, ok after a retry {retried}, ok with wrong values {wrong}, "
      f"failed honestly {failed}")
PY
done
