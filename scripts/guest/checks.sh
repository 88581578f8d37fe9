#!/bin/bash
# SPDX-License-Identifier: MIT
# The checks inside the guest of scripts/test-drivers.sh, on the host's root (read-only) with a
# fresh /tmp: pelx, the line settings and the console on an FTDI adapter (ftdi_sio, /dev/ttyUSB0) and a 16550 UART
# (/dev/ttyS1), each with a virtual board behind it on the host, and the adapter pulled through
# QMP ("@unplug" and "@plug" on the console, which the host acts on). One PASS or FAIL line per
# check, with the time it took.
#   checks.sh RUN_DIR   (RUN_DIR/guest.env: build, line_rounds, console_rounds)
set -u
run=$1
# shellcheck source=/dev/null
source "$run/guest.env"
bin=$build/bin
work=/tmp/checks
mkdir -p "$work"
export XDG_RUNTIME_DIR=/tmp/runtime HOME=/tmp/home
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
export PELX_GUEST_REQUESTS=/dev/console
stty -F /dev/console -echo -onlcr 2>/dev/null

now_ms() { echo $(($(date +%s%N) / 1000000)); }
started=$(now_ms)
pass() { echo "PASS $*"; }
fail() { echo "FAIL $*"; }

# The driver a tty is bound to ("ftdi_sio"; "serial" for the UART, through PNP).
driver_of() { basename "$(readlink -f "/sys/class/tty/$1/device/driver")"; }

for _ in $(seq 200); do [ -e /dev/ttyUSB0 ] && break; sleep 0.05; done
usb=ttyUSB0
uart=ttyS1
for tty in $usb $uart; do
    [ -e "/dev/$tty" ] || fail "/dev/$tty is not there (the guest's: $(echo /dev/tty[A-Z]*))"
done

# pelx_check TTY NAME EXPECT-STATUS ARGS...: runs pelx on /dev/TTY; PASS when it ends with
# EXPECT-STATUS, its output then in $work/out and $work/err.
pelx_check() {
    local tty=$1 name=$2 expect=$3 t status
    shift 3
    t=$(now_ms)
    "$bin/pelx" --port "/dev/$tty" "$@" > "$work/out" 2> "$work/err"
    status=$?
    t=$(($(now_ms) - t))
    if [ "$status" -ne "$expect" ]; then
        fail "pelx $name on $tty ($(driver_of "$tty")): exit $status, not $expect: $(head -c 300 "$work/err" | tr '\n' ' ') ($t ms)"
        return 1
    fi
    last_ms=$t
}
value_of() { sed -n "s/^$1 //p" "$work/out"; } # a "key value" line of pelx read

for tty in $usb $uart; do
    about="on $tty ($(driver_of "$tty"))"
    if pelx_check "$tty" read 0 read && [ "$(value_of speed)" = 200 ]; then
        pass "pelx read $about: $(wc -l < "$work/out") values, speed $(value_of speed) ($last_ms ms)"
    else
        fail "pelx read $about: $(head -c 200 "$work/out" | tr '\n' ' ')"
    fi
    if pelx_check "$tty" set 0 set speed=300 distance=6400 --save &&
        pelx_check "$tty" read 0 read && [ "$(value_of speed)" = 300 ] && [ "$(value_of distance)" = 6400 ]; then
        pass "pelx set $about: speed 300 and distance 6400 stored and read back ($last_ms ms for the read)"
    else
        fail "pelx set $about: read back speed $(value_of speed), distance $(value_of distance)"
    fi
    if pelx_check "$tty" backup 0 backup "$work/$tty.json" && grep -q '"speed": 300' "$work/$tty.json"; then
        pass "pelx backup $about: the file holds speed 300 ($last_ms ms)"
    else
        fail "pelx backup $about: $(head -c 200 "$work/$tty.json" 2>/dev/null | tr '\n' ' ')"
    fi
    if pelx_check "$tty" set 0 set speed=250 && pelx_check "$tty" restore 0 restore "$work/$tty.json" --save &&
        restore_ms=$last_ms && pelx_check "$tty" read 0 read && [ "$(value_of speed)" = 300 ]; then
        pass "pelx restore $about: speed 250 back to 300, verified and stored ($restore_ms ms)"
    else
        fail "pelx restore $about: read back speed $(value_of speed)"
    fi
    if pelx_check "$tty" scan 0 scan --ids 0-3 && [ "$(grep -c '^ *[0-9]' "$work/out")" = 1 ] &&
        grep -q '^ *1 ' "$work/out"; then
        pass "pelx scan $about: ID 1 of 0-3 answers ($last_ms ms)"
    else
        fail "pelx scan $about: $(head -c 200 "$work/out" | tr '\n' ' ')"
    fi
done

# The line settings the guest sets reach the board through the driver and QEMU: the board hands a
# client at another speed what its receiver would make of a 9600-baud line.
read_id_at() { # TTY SPEED: the hex of what ReadId brings back at that speed (8N1)
    python3 - "/dev/$1" "$2" <<'PY'
import os, select, sys, termios, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
tty.setraw(fd)
attrs = termios.tcgetattr(fd)
attrs[4] = attrs[5] = getattr(termios, "B" + sys.argv[2])
termios.tcsetattr(fd, termios.TCSANOW, attrs)
termios.tcflush(fd, termios.TCIOFLUSH)
os.write(fd, bytes.fromhex("ffaabe00000000000067"))
got, until = b"", time.monotonic() + 1.0
while len(got) < 10 and time.monotonic() < until:
    if select.select([fd], [], [], max(0.0, until - time.monotonic()))[0]:
        got += os.read(fd, 64)
os.close(fd)
print(got.hex(" ").upper())
PY
}
for tty in $usb $uart; do
    t=$(now_ms)
    right=$(read_id_at "$tty" 9600)
    wrong=$(read_id_at "$tty" 19200)
    t=$(($(now_ms) - t))
    if [ "$right" = "FF EF BE 01 00 00 00 00 00 AD" ] && [ -n "$wrong" ] && [ "${wrong:0:11}" != "FF EF BE 01" ]; then
        pass "the line settings set on $tty ($(driver_of "$tty")) reach the board: ReadId answered at 9600 8N1, read as $wrong at 19200 ($t ms)"
    else
        fail "the line settings set on $tty ($(driver_of "$tty")) reach the board: at 9600 \"$right\", at 19200 \"$wrong\""
    fi
done

# --- The console, on a virtual display --------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
[ -s "$work/display" ] || fail "Xvfb did not start in the guest: $(tail -2 "$work/xvfb.log" | tr '\n' ' ')"

# qt_check NAME FUNCTION [VAR=VALUE...]: runs tst_drivers FUNCTION; its "figure:" lines go on
# the PASS line, its failure's message on the FAIL line.
qt_check() {
    local name=$1 function=$2 t status figures
    shift 2
    t=$(now_ms)
    env QT_QPA_PLATFORM=xcb "$@" "$bin/tst_drivers" "$function" > "$work/$function.txt" 2>&1
    status=$?
    t=$(($(now_ms) - t))
    figures=$(sed -n 's/^QINFO *: [^ ]* figure: //p' "$work/$function.txt" | paste -sd ';' | sed 's/;/; /g')
    if [ "$status" -eq 0 ] && grep -q "^PASS   : tst_Drivers::$function()" "$work/$function.txt"; then
        pass "$name: $figures ($t ms)"
    else
        fail "$name: $(grep -A2 '^FAIL!' "$work/$function.txt" | head -4 | tr '\n' ' ') ($t ms)"
        sed 's/^/  | /' "$work/$function.txt" # for the host's log
    fi
}

# Waits for the adapter to be bound again, asking the host to plug it in when a failed check
# left it out.
adapter_back() {
    local i
    for i in $(seq 400); do
        [ "$(driver_of $usb 2>/dev/null)" = ftdi_sio ] && return 0
        [ "$i" = 40 ] && echo "@plug"
        sleep 0.05
    done
    fail "the adapter did not come back as /dev/$usb"
    return 1
}

for tty in $usb $uart; do
    qt_check "the console on $tty ($(driver_of "$tty")) lists, connects, reads back and shows the block" \
        consoleShowsTheDevice PELX_DRIVER_DEVICE="/dev/$tty" PELX_EXPECTED_SPEED=300
done

# The latency timer by hand, as a udev rule would set it, with the driver's low-latency flag off
# (which the console's open turns on again).
python3 - /dev/$usb <<'PY'
import fcntl, os, struct, sys
TIOCGSERIAL, TIOCSSERIAL, ASYNC_LOW_LATENCY = 0x541E, 0x541F, 1 << 13
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
settings = bytearray(fcntl.ioctl(fd, TIOCGSERIAL, bytes(72)))
flags = struct.unpack_from("i", settings, 16)[0]
struct.pack_into("i", settings, 16, flags & ~ASYNC_LOW_LATENCY)
fcntl.ioctl(fd, TIOCSSERIAL, bytes(settings))
os.close(fd)
PY
echo 16 > "/sys/class/tty/$usb/device/latency_timer"
qt_check "the probe reads ftdi_sio's latency timer on $usb and the quiet time follows it" \
    quietTimeFollowsTheLatencyTimer PELX_DRIVER_DEVICE="/dev/$usb" PELX_LATENCY_SET="$(cat "/sys/class/tty/$usb/device/latency_timer")"

# --- Real unplugs ---------------------------------------------------------------------------------------
qt_check "$line_rounds unplugs of $usb ($(driver_of $usb)) at the line's level during read-backs, restores and idle: each seen" \
    lineSeesEveryUnplug QT_QPA_PLATFORM=offscreen PELX_DRIVER_DEVICE="/dev/$usb" PELX_DRIVER_ROUNDS="$line_rounds"
adapter_back
qt_check "$console_rounds unplugs of $usb with the whole console: told, the log kept, one click on 连 接 connects again" \
    consoleSeesEveryUnplug PELX_DRIVER_DEVICE="/dev/$usb" PELX_DRIVER_ROUNDS="$console_rounds"

# pelx pulled from mid-restore: as soon as its trace shows the second frame going out.
adapter_back
t=$(now_ms)
asked=
"$bin/pelx" -v --port /dev/$usb restore "$work/$usb.json" 2>&1 > "$work/out" |
    while IFS= read -r line; do
        printf '%s\n' "$line" >> "$work/err"
        if [ -z "$asked" ] && [[ $line == *" tx "*SetStartFrequency* ]]; then
            echo "@unplug"
            asked=1
        fi
    done
status=${PIPESTATUS[0]}
t=$(($(now_ms) - t))
told=$(grep -o 'the board went away during restore.*' "$work/err" | head -1)
if [ "$status" -eq 3 ] && [[ $told == *"sent MotorSetup"*"not sent"* ]]; then
    pass "pelx pulled from $usb mid-restore: exit 3, $told ($t ms)"
else
    fail "pelx pulled from $usb mid-restore: exit $status: $(tail -c 300 "$work/err" | tr '\n' ' ')"
fi
echo "@plug"

kill "$xvfb" 2>/dev/null
echo "@checked $(($(now_ms) - started)) ms"
