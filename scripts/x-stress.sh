#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the X tests again and again while other X servers start and stop beside them, as root
# and as another user, the way servers of other people's runs do on a shared machine:
#
#   scripts/x-stress.sh [ROUNDS] [USER]     (default 20 rounds, user nobody; must run as root)
#
# Each round runs the ctest entries that start an X server (PELX_STRESS_TESTS, a ctest -R
# pattern; default xdisplay, both accessibility tests, bench_endtoend_xcb and bench_startup)
# from build/ (or $PELX_BUILD_DIR), which must be built. Beside them four loops start servers, two as root and
# two as USER, each a random one of: Xvfb -displayfd as most scripts start it (it resets when
# its last client leaves), Xvfb on a fixed number 0..7 (with a lock file), and Xvfb on a fixed
# number without an abstract socket (it replaces and removes socket files in /tmp/.X11-unix);
# each lives up to a second and is ended by SIGTERM or, one time in three, by SIGKILL, which
# leaves its lock and socket files behind.
# All of it runs in a network and mount namespace of its own, with a /tmp of its own, so that
# the servers started here cannot disturb anyone else's; the tests run as they do in CI.
# Exit status: 0 when every round passed, 1 when a test failed (what failed is printed, the whole
# output kept in BUILD/x-stress-failures.log), 2 when the run could not start.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_BUILD_DIR:-$here/build}
rounds=${1:-20}
user=${2:-nobody}
tests=${PELX_STRESS_TESTS:-'^(xdisplay|accessibility_zh_CN|accessibility_en|bench_endtoend_xcb|bench_startup)$'}

if [ "${PELX_STRESS_INSIDE:-}" != 1 ]; then
    [ "$(id -u)" = 0 ] || { echo "x-stress: run as root (it starts servers as another user)" >&2; exit 2; }
    [[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "x-stress: ROUNDS is a count" >&2; exit 2; }
    id "$user" >/dev/null 2>&1 || { echo "x-stress: no user $user" >&2; exit 2; }
    [ -f "$build/CTestTestfile.cmake" ] || { echo "x-stress: build $build first" >&2; exit 2; }
    command -v Xvfb >/dev/null || { echo "x-stress: Xvfb is not installed" >&2; exit 2; }
    PELX_STRESS_INSIDE=1 exec unshare --mount --net --propagation private "$0" "$@"
fi

mount -t tmpfs -o mode=1777 pelx-x-stress /tmp || { echo "x-stress: no /tmp of its own" >&2; exit 2; }
mkdir -m 1777 /tmp/.X11-unix
ip link set lo up 2>/dev/null || true
started=$(mktemp)
chmod 666 "$started"
stop=/tmp/x-stress-stop

# One loop of servers coming and going, until the stop file appears; it ends its last server.
churn() {
    local pid
    while [ ! -e "$stop" ]; do
        case $((RANDOM % 3)) in
        0) Xvfb -displayfd 3 -nolisten tcp 3>/dev/null 2>/dev/null </dev/null & ;;
        1) Xvfb ":$((RANDOM % 8))" -nolisten tcp 2>/dev/null </dev/null & ;;
        2) Xvfb ":$((RANDOM % 8))" -nolisten tcp -nolisten local 2>/dev/null </dev/null & ;;
        esac
        pid=$!
        echo >>"$started"
        sleep "0.$((RANDOM % 10))"
        if [ $((RANDOM % 3)) = 0 ]; then kill -KILL "$pid" 2>/dev/null; else kill "$pid" 2>/dev/null; fi
        wait "$pid" 2>/dev/null
    done
}
export -f churn
export started stop
loops=()
for who in root root "$user" "$user"; do
    if [ "$who" = root ]; then
        bash -c churn >/dev/null 2>&1 &
    else
        setpriv --reuid="$who" --regid="$(id -g "$who")" --clear-groups bash -c churn >/dev/null 2>&1 &
    fi
    loops+=($!)
done
stop_loops() {
    touch "$stop"
    wait "${loops[@]}" 2>/dev/null
}
trap stop_loops EXIT

failed=0
for round in $(seq "$rounds"); do
    log=$(mktemp)
    if ctest --test-dir "$build" -R "$tests" -j4 --output-on-failure >"$log" 2>&1; then
        echo "round $round: $(grep -o '[0-9]*% tests passed.*' "$log" | head -1 || echo passed)"
    else
        failed=$((failed + 1))
        echo "round $round FAILED:"
        sed -n '/Output from these tests\|tests failed out of\|FAIL\|could not\|Failed/p' "$log" | head -40
        cat "$log" >>"$build/x-stress-failures.log"
    fi
    rm -f "$log"
done
echo "x-stress: $rounds rounds, $failed failed, $(wc -l <"$started") X servers started beside them"
[ "$failed" = 0 ]
