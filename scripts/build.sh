#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures (once) and builds the project incrementally into build/ (or $PELX_BUILD_DIR).
# Extra arguments go to the first configure, e.g. -DPELX_SANITIZE=ON.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_BUILD_DIR:-$here/build}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELX_WERROR=ON "$@"
fi
cmake --build "$build"
