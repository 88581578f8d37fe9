#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs tst_accessibility.py in a D-Bus session of its own (AT-SPI's bus starts inside it) on a
# virtual X display, so that it reads the console as a screen reader on a desktop would.
#   tst_accessibility.sh SOURCE_DIR CONSOLE BOARD_SIM LANGUAGE
set -euo pipefail
source_dir=$1
shift
for tool in dbus-run-session Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
# libxkbcommon-x11, which the xcb platform loads, hands strndup a name that is not terminated
# within its buffer (an X atom's name), which AddressSanitizer's strict string checks take for an
# overflow in a sanitized build. That is the system library's, not the console's: turn only that
# check off for the console started here.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

work=$(mktemp -d)
# shellcheck source=../scripts/xvfb.sh
source "$source_dir/scripts/xvfb.sh"
cleanup() {
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
xvfb_start 1920x1080x24 "$work/xvfb.log" ||
    { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
status=0
dbus-run-session -- /usr/bin/python3 "$source_dir/tests/tst_accessibility.py" "$@" || status=$?
exit "$status"
