#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets in build-fuzz and runs each for a bounded time, starting from its
# seed corpus in fuzz/corpus/<target> and with fuzz/<target>.dict where there is one (the words
# of its input: a reply's header and codes, a file's keys, the options). Made for CI: the whole
# run is bounded (5 targets x 20 s by default, plus the build), every target runs even after
# another has failed, and the exit status says what happened:
#
#   0  every target ran its time without a finding
#   1  a target crashed, hung, leaked, ran out of memory or tripped a sanitizer; the input that
#      did it is kept as build-fuzz/fuzz/artifacts/<target>-crash-… (or leak-, timeout-, oom-)
#   2  the run could not start: bad arguments, clang or its fuzzing runtime missing (install
#      them with scripts/setup.sh), or the build failed
#
#   fuzz/run.sh [seconds per target, default 20] [target...]
#
# Targets: decodereply receivehandler conversions parameterfile commandline (all by default). PELX_FUZZ_BUILD_DIR moves
# the build tree.
set -uo pipefail

all_targets=(decodereply receivehandler conversions parameterfile commandline)
input_timeout=10 # seconds one input may take before it counts as a hang
rss_limit_mb=2048

usage() {
    sed -n '2,/^set /p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
}

seconds=${1:-20}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || usage
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "fuzz: unknown target '$t'" >&2; usage; }
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELX_FUZZ_BUILD_DIR:-$root/build-fuzz}

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [[ -z $cxx ]] || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null |
    grep -q 'install ok installed'; then
    echo "fuzz: clang++ and libclang-rt-14-dev are needed; run scripts/setup.sh" >&2
    exit 2
fi

mkdir -p "$build"
# The "fuzz" preset, with the clang found here.
if ! (cd "$root" && cmake --preset fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx") \
    >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    echo "fuzz: configuring $build failed" >&2
    exit 2
fi
if ! ninja -C "$build" "${targets[@]/#/fuzz_}"; then
    echo "fuzz: building the targets failed" >&2
    exit 2
fi

artifacts=$build/fuzz/artifacts
mkdir -p "$artifacts"
summary=()
failed=()
for t in "${targets[@]}"; do
    # New inputs go to a corpus inside the build tree; the seeds in the repository stay as
    # they are.
    corpus=$build/fuzz/corpus/$t
    mkdir -p "$corpus"
    log=$build/fuzz/$t.log
    echo "== fuzz_$t for ${seconds}s"
    dict=()
    [[ -f $root/fuzz/$t.dict ]] && dict=(-dict="$root/fuzz/$t.dict")
    "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout="$input_timeout" \
        -rss_limit_mb="$rss_limit_mb" -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$artifacts/$t-" "$corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1
    status=$?
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
    files=$(find "$corpus" -type f | wc -l)
    if [[ $status -ne 0 ]]; then
        tail -n 40 "$log"
        echo "fuzz_$t FAILED (exit status $status); log $log, inputs in $artifacts" >&2
        failed+=("$t")
        summary+=("fuzz_$t: FAILED after ${runs:-?} runs, ${cov:-no coverage line}")
    else
        summary+=("fuzz_$t: ${runs:-?} runs in ${seconds}s, ${cov:-no coverage line}, corpus $files inputs")
    fi
done
printf '%s\n' "${summary[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz: findings in ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: ${#targets[@]} targets clean"
