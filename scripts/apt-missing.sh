# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the setup and build scripts:
#   install_missing <package>...  installs from Debian, through sudo when not run as root,
#                                 whichever of the packages are not installed yet; returns
#                                 non-zero when apt-get fails.
#   apt_get <argument>...         apt-get with these arguments, waiting for apt's lock.
# Another apt-get, or the machine's own updates, may hold apt's lock (dpkg's frontend lock, or
# the list directory's lock that `apt-get update` takes) for minutes. Rather than fail at once,
# apt-get is tried again every few seconds, saying once what holds the lock, for at most
# PELX_APT_WAIT seconds (default 600); then it fails with what still holds it.

apt_get() {
    local wait=${PELX_APT_WAIT:-600} err status told='' nap
    local deadline=$((SECONDS + wait))
    local busy='Could not get lock\|Unable to acquire the dpkg frontend lock'
    # Through env, so that sudo keeps the variables; apt's messages in English, as they are
    # read here.
    local apt=(env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 LANGUAGE= apt-get)
    [ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")
    err=$(mktemp) || return 1
    while :; do
        status=0
        "${apt[@]}" "$@" 2>"$err" || status=$?
        if [ "$status" -eq 0 ] || ! grep -q "$busy" "$err"; then
            cat "$err" >&2
            rm -f "$err"
            return "$status"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            grep -m1 "$busy" "$err" >&2
            echo "apt is still busy after ${wait} s: the program above holds its lock. Let it" \
                "finish (or give it more time with PELX_APT_WAIT=SECONDS), then run this again." >&2
            rm -f "$err"
            return "$status"
        fi
        if [ -z "$told" ]; then
            echo "Waiting for apt's lock (up to ${wait} s):" \
                "$(grep -m1 "$busy" "$err" | sed 's/^E: //')" >&2
            told=yes
        fi
        nap=$((deadline - SECONDS))
        [ "$nap" -le 2 ] || nap=2
        sleep "$nap"
    done
}

install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    apt_get update -qq >&2 && apt_get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
