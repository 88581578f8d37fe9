#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/apt-missing.sh waits for apt's lock instead of failing at once: while another program
# holds the list directory's lock (apt-get update) or dpkg's frontend lock (apt-get install) it
# says once what holds it, goes on when the lock is given back, and after PELX_APT_WAIT seconds
# gives up naming the holder. apt works on a private tree of its own here (APT_CONFIG, no
# sources), so that neither the machine's apt nor the network is touched; the locks are held by
# a helper process of the test. Needs root, as apt-get does.
#   tst_aptlock.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
[ "$(id -u)" = 0 ] || { echo "SKIP: apt-get needs root"; exit 77; }
for tool in apt-get /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=../scripts/apt-missing.sh
source "$source_dir/scripts/apt-missing.sh"

root=$(mktemp -d)
holder=''
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root"/etc/apt/{apt.conf.d,preferences.d,sources.list.d} "$root"/var/lib/apt/lists/partial \
    "$root"/var/lib/dpkg "$root"/var/cache/apt/archives/partial "$root"/var/log/apt
touch "$root/etc/apt/sources.list" "$root/var/lib/dpkg/status"
echo "Dir \"$root/\";" >"$root/apt.conf"
export APT_CONFIG=$root/apt.conf
lists_lock=$root/var/lib/apt/lists/lock
frontend_lock=$root/var/lib/dpkg/lock-frontend
missing=pelx-no-such-package # not installed, and not in the private tree's (empty) lists

fail() {
    echo "FAIL: $*"
    [ -f "$root/out" ] && sed 's/^/  | /' "$root/out"
    exit 1
}
# Holds the given lock files (as apt does, with fcntl) until killed; returns once they are held.
hold() {
    mkfifo "$root/held"
    /usr/bin/python3 -c '
import fcntl, os, sys, time
fds = [os.open(p, os.O_RDWR | os.O_CREAT, 0o640) for p in sys.argv[1:]]
for fd in fds:
    fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(3600)
' "$@" >"$root/held" &
    holder=$!
    read -r -t 30 _ <"$root/held" || fail "the helper could not take $*"
    rm -f "$root/held"
}
release() {
    kill "$holder" && wait "$holder" 2>/dev/null
    holder=''
}

# Each lock in turn: held until install_missing says it waits, then given back.
for lock in "$lists_lock" "$frontend_lock"; do
    rm -f "$root/out"
    hold "$lock"
    mkfifo "$root/said"
    (PELX_APT_WAIT=120 install_missing "$missing" 2>&1 | tee "$root/out" >"$root/said") &
    waiter=$!
    said=''
    while read -r -t 60 line; do
        case $line in "Waiting for apt's lock"*) said=$line; break ;; esac
    done <"$root/said"
    [ -n "$said" ] || fail "no word of waiting while $lock was held"
    [[ $said == *"$lock"*python3* ]] || fail "the waiting line does not name the lock and its holder: $said"
    release
    cat "$root/said" >/dev/null # the rest, until install_missing ends
    wait "$waiter"
    rm -f "$root/said"
    grep -q "Unable to locate package $missing" "$root/out" ||
        fail "apt-get did not go on once $lock was free"
    echo "PASS: waited for $(basename "$(dirname "$lock")")/$(basename "$lock"), went on once it was free"
done

# A lock held for longer than the wait: a clear failure that names the holder.
rm -f "$root/out"
hold "$frontend_lock"
start=$SECONDS
PELX_APT_WAIT=2 install_missing "$missing" >"$root/out" 2>&1 && fail "install_missing did not fail"
[ $((SECONDS - start)) -ge 2 ] || fail "gave up before the 2 s it was given"
grep -q "apt is still busy after 2 s" "$root/out" || fail "no clear word when the wait ran out"
grep -q "python3" "$root/out" || fail "the holder is not named when the wait ran out"
release
echo "PASS: gave up after PELX_APT_WAIT, naming what holds the lock"
