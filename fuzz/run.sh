#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz and runs each for a while, starting from its seed
# corpus. Fails as soon as a target crashes, leaks or trips a sanitizer; the input that did it
# is kept under build-fuzz/fuzz/artifacts/.
#
#   fuzz/run.sh [seconds per target, default 20] [target...]
#
# Targets: decodereply receivehandler conversions (all by default). Needs clang-14 and
# libclang-rt-14-dev; installs them with apt-get when they are missing.
set -euo pipefail

seconds=${1:-20}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(decodereply receivehandler conversions)

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELX_FUZZ_BUILD_DIR:-$root/build-fuzz}

missing=()
for pkg in clang-14 libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$pkg")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "installing ${missing[*]}"
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    "${as_root[@]}" apt-get update
    "${as_root[@]}" apt-get install -y "${missing[@]}"
fi
cxx=$(command -v clang++-14 || command -v clang++)

cmake -S "$root" -B "$build" -G Ninja -DPELX_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" "${targets[@]/#/fuzz_}"

artifacts=$build/fuzz/artifacts
mkdir -p "$artifacts"
summary=()
for t in "${targets[@]}"; do
    # New inputs go to a corpus inside the build tree; the seeds in the repository stay as
    # they are.
    corpus=$build/fuzz/corpus/$t
    mkdir -p "$corpus"
    log=$build/fuzz/$t.log
    echo "== fuzz_$t for ${seconds}s"
    if ! "$build/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$t-" "$corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzz_$t FAILED; log $log, inputs in $artifacts" >&2
        exit 1
    fi
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    files=$(find "$corpus" -type f | wc -l)
    summary+=("fuzz_$t: $runs runs in ${seconds}s, $cov, corpus $files inputs")
done
printf '%s\n' "${summary[@]}"
