#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test through ctest: the normal build, then the same suite
# built with AddressSanitizer and UndefinedBehaviorSanitizer (without the soak and CPU tests,
# whose timing the sanitizers' slowness would spoil), then a bounded fuzzing run.
# PELX_QUICK=1 runs the normal build's tests only, and leaves out the soak and CPU tests
# (label "soak"); CI runs everything.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
jobs=$(nproc)

# The "release" preset: optimised, with line tables, all a failing test's backtrace needs (they
# build faster than full debug information).
"$here/scripts/build.sh"
if [ "${PELX_QUICK:-0}" = 1 ]; then
    ctest --test-dir "${PELX_BUILD_DIR:-$here/build}" --output-on-failure -j"$jobs" -LE soak
    exit 0
fi
ctest --test-dir "${PELX_BUILD_DIR:-$here/build}" --output-on-failure -j"$jobs" -LE soak
# The soak and CPU tests judge timing: one at a time, so that the other tests do not hold them up.
echo "== soak and CPU tests, one at a time"
ctest --test-dir "${PELX_BUILD_DIR:-$here/build}" --output-on-failure -j1 -L soak

echo "== the same tests with AddressSanitizer and UndefinedBehaviorSanitizer"
# The "asan" preset: optimised lightly and with line tables only, as the sanitizers need no more
# to name a fault's place and the build takes half the time of the normal one's. The benchmarks'
# smoke tests are left out there, so they are not built.
PELX_PRESET=asan PELX_BUILD_DIR=$here/build-asan "$here/scripts/build.sh"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
LSAN_OPTIONS=suppressions=$here/scripts/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$here/build-asan" --output-on-failure -j"$jobs" -LE 'bench|soak'

echo "== fuzzing, bounded"
"$here/fuzz/run.sh" "${PELX_FUZZ_SECONDS:-20}"
