#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures (once) and builds the project incrementally into build/ (or $PELX_BUILD_DIR).
# The first configure takes the settings of a preset of CMakePresets.json: $PELX_PRESET, by
# default "release"; extra arguments are added to it, e.g. -DCMAKE_CXX_COMPILER_LAUNCHER=ccache.
# $PELX_TARGETS (blank-separated) builds only those targets and what they need; by default all.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_BUILD_DIR:-$here/build}
if [ ! -f "$build/build.ninja" ]; then
    (cd "$here" && cmake --preset "${PELX_PRESET:-release}" -B "$build" "$@")
fi
read -r -a targets <<<"${PELX_TARGETS:-}"
cmake --build "$build" ${targets[@]+--target "${targets[@]}"}
