#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the benchmarks in Release and runs them, printing Google Benchmark's tables.
#
#   bench/run.sh [protocol|receivelog|endtoend|startup] [flags...]
#
# With no program named the first three run; `startup` (the console's start-up against the bare
# form's, on the X server that DISPLAY names, or on a virtual one) runs only when named. The flags go to the programs: Google Benchmark's own
# (--benchmark_filter=Decode, --benchmark_repetitions=5, --benchmark_min_time=2, ...) and
# --json for one line per figure. The end-to-end program takes its own counts instead
# (--clicks N, --roundtrips N, --ingest-bytes N, --samples N, --idle-seconds S, --seed N), so it
# is given flags only when named: with no program named the flags go to the two others and the
# end-to-end program runs with its defaults (and --json when given). The build goes to build-bench, or to $PELX_BENCH_BUILD.
# The machine and the date are printed to stderr first, so that --json output stays clean.
# `bench/run.sh endtoend --mode xcb` paints on the X server that DISPLAY names, or, without one,
# on a virtual one of its own (scripts/xvfb.sh).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_BENCH_BUILD:-$root/build-bench}

programs="protocol receivelog endtoend"
named=
case "${1-}" in
protocol | receivelog | endtoend | startup)
    programs=$1
    named=yes
    shift
    ;;
esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
for p in $programs; do
    ninja -C "$build" "pelx-bench-$p" >&2
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, ${cpu:-unknown CPU}," \
    "load $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2

if [ "$programs" = startup ]; then
    if [ -n "${DISPLAY-}" ]; then
        exec env QT_QPA_PLATFORM=xcb "$build/bin/pelx-bench-startup" "$@"
    fi
    exec "$root/scripts/xvfb.sh" --screen 1920x1080x24 \
        env QT_QPA_PLATFORM=xcb "$build/bin/pelx-bench-startup" "$@"
fi

# The receive-log box needs a platform to paint on; none is needed on screen.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
for p in $programs; do
    if [ "$p" = endtoend ] && [ -z "$named" ]; then
        json=
        for a in "$@"; do
            [ "$a" = --json ] && json=--json
        done
        "$build/bin/pelx-bench-$p" $json || status=1
    elif [ "$p" = endtoend ] && [ -z "${DISPLAY-}" ] && printf '%s\n' "$@" | grep -qx xcb; then
        "$root/scripts/xvfb.sh" --screen 1920x1080x24 \
            "$build/bin/pelx-bench-$p" "$@" || status=1
    else
        "$build/bin/pelx-bench-$p" "$@" || status=1
    fi
done
exit $status
