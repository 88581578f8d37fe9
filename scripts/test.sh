#!/usr/bin/env bash
# Sets up, builds and runs every test through ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
ctest --test-dir "${PELX_BUILD_DIR:-$here/build}" --output-on-failure -j"$(nproc)"
