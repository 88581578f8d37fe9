#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tests on pseudo-terminals pass for a user who meets the lock files that another user's
# killed run left behind: Qt Serial Port's LCK..pts_N in /run/lock for every low device number,
# owned by root, of a process that is gone, which that user cannot remove. The given test
# programs run as the user nobody in a mount namespace with a /run/lock of its own, so that
# nothing is left for anyone else; both need root.
#   tst_stalelocks.sh TEST_PROGRAM...
set -uo pipefail
if [ "${PELX_STALE_LOCKS_INSIDE:-}" != 1 ]; then
    [ "$(id -u)" = 0 ] || { echo "SKIP: needs root (a /run/lock of its own, another user)"; exit 77; }
    unshare --mount --propagation private true 2>/dev/null ||
        { echo "SKIP: no mount namespace here"; exit 77; }
    PELX_STALE_LOCKS_INSIDE=1 exec unshare --mount --propagation private "$0" "$@"
fi

fail() {
    echo "FAIL: $*"
    exit 1
}
user=nobody
as_user() { setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups "$@"; }
for program in "$@"; do
    as_user test -x "$program" || { echo "SKIP: $user cannot run $program"; exit 77; }
done

mount -t tmpfs -o mode=1777 pelx-stale-locks /run/lock || fail "no /run/lock of its own"
gone=$(($(cat /proc/sys/kernel/pid_max) + 1)) # no process has this id
for n in $(seq 0 127); do
    printf '%s\npelx-console\n%s\n' "$gone" "$(hostname)" >"/run/lock/LCK..pts_$n"
done
as_user rm -f /run/lock/LCK..pts_0 2>/dev/null && fail "$user may remove the stale locks"

home=$(mktemp -d)
chmod 777 "$home"
trap 'rm -rf "$home"' EXIT
status=0
for program in "$@"; do
    if ! as_user env HOME="$home" XDG_RUNTIME_DIR= "$program" >"$home/log" 2>&1; then
        grep -A3 '^FAIL' "$home/log" | head -40
        echo "FAIL: $(basename "$program") as $user beside stale locks of root"
        status=1
    fi
done
[ "$status" = 0 ] && echo "PASS: $* as $user beside 128 stale locks of root"
exit "$status"
