#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The console and pelx on the kernel's real serial drivers: Debian's kernel in a QEMU guest,
# with an FTDI adapter (QEMU's usb-serial, bound by ftdi_sio as /dev/ttyUSB0) and a 16550 UART
# (isa-serial, /dev/ttyS1), each wired to a virtual board on a pseudo-terminal of this machine.
# The guest mounts this machine's root read-only over virtio-9p and runs the freshly built
# programs from it (scripts/guest/checks.sh); the host pulls and plugs the adapter through QMP
# when the guest asks (scripts/guest/drive.py). Nothing is downloaded but Debian's packages: the
# initramfs is made here from the installed busybox and the kernel's own modules.
# Prints one PASS or FAIL line per check and closes with "N passed, M failed"; exits non-zero
# when a check failed, and with "test-drivers: <reason>" when the guest cannot run at all.
#   PELX_DRIVER_ROUNDS  unplugs at the line's level (100)
#   PELX_CONSOLE_ROUNDS unplugs with the whole console (10)
#   PELX_GUEST_CPUS     the guest's processors (2)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_BUILD_DIR:-$here/build}
guest_seconds=280 # the whole guest run; its checks take about half of it

fail() {
    echo "test-drivers: $*" >&2
    exit 1
}

"$here/scripts/setup.sh"
"$here/scripts/build.sh" > /dev/null || fail "the build failed"
for program in pelx pelx-console pelx-board-sim tst_drivers; do
    [ -x "$build/bin/$program" ] || fail "no $build/bin/$program after the build"
done
command -v qemu-system-x86_64 > /dev/null || fail "qemu-system-x86_64 is not installed"
# The kernel of linux-image-amd64, with its modules.
kernel_package=$(dpkg-query -W -f='${Depends}' linux-image-amd64 2>/dev/null | sed -n 's/^\(linux-image-[^ ,]*\).*/\1/p')
release=${kernel_package#linux-image-}
kernel=/boot/vmlinuz-$release
[ -n "$release" ] && [ -r "$kernel" ] && [ -d "/lib/modules/$release" ] ||
    fail "no kernel of linux-image-amd64 to boot (looked for $kernel and /lib/modules/$release)"
[ -x /bin/busybox ] || fail "no busybox (busybox-static) for the initramfs"

# The run's folder lies in the build tree: the guest sees it through the host's root (its own
# /tmp is a fresh one).
mkdir -p "$build"
run=$(mktemp -d "$build/drivers-run.XXXXXX")
board_pids=()
qemu_pid=
cleanup() {
    local status=$?
    [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null
    for pid in "${board_pids[@]}"; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ]; then
        rm -rf "$build/drivers-logs" && mkdir -p "$build/drivers-logs" &&
            cp "$run"/*.log "$build/drivers-logs/" 2>/dev/null
        echo "test-drivers: logs in $build/drivers-logs" >&2
    fi
    rm -rf "$run"
    exit "$status"
}
trap cleanup EXIT

# --- The initramfs: busybox, the modules for virtio-9p, the USB host controller and ftdi_sio -----
initrd=$run/initrd
mkdir -p "$initrd"/{bin,dev,proc,sys,host,lib/modules}
cp /bin/busybox "$initrd/bin/"
cp "$here/scripts/guest/init" "$initrd/init"
chmod +x "$initrd/init"
modprobe -a --show-depends -S "$release" virtio_pci 9pnet_virtio 9p xhci_pci ftdi_sio > "$run/modules.txt" ||
    fail "modprobe cannot resolve the guest's modules for $release"
awk '$1 == "insmod" && !seen[$2]++ { print $2 }' "$run/modules.txt" | while read -r module; do
    cp "$module" "$initrd/lib/modules/"
    basename "$module" >> "$initrd/modules.order"
done
(cd "$initrd" && find . | cpio -o -H newc --quiet | gzip -1) > "$run/initrd.gz" ||
    fail "could not pack the initramfs"

# --- A virtual board for each device ----------------------------------------------------------------
start_board() { # NAME: the board on a pseudo-terminal; its pid in board_pids
    "$build/bin/pelx-board-sim" --link "$run/$1" --pace --state "$run/$1-state.txt" \
        > "$run/$1.log" 2>&1 &
    board_pids+=($!)
}
board_device() { # NAME: the board's pseudo-terminal, once it listens
    for _ in $(seq 100); do
        grep -q '^ready ' "$run/$1.log" && break
        sleep 0.05
    done
    sed -n 's/^ready //p' "$run/$1.log"
}
start_board ftdi-board
start_board uart-board
ftdi_pty=$(board_device ftdi-board)
uart_pty=$(board_device uart-board)
[ -n "$ftdi_pty" ] && [ -n "$uart_pty" ] || fail "the virtual boards did not start (see $run/*-board.log)"

cat > "$run/guest.env" <<EOF
build=$build
here=$here
line_rounds=${PELX_DRIVER_ROUNDS:-100}
console_rounds=${PELX_CONSOLE_ROUNDS:-10}
EOF

# --- The guest ---------------------------------------------------------------------------------------
# Software emulation: the machine's KVM is paravirtual, and an unmodified kernel hangs in early
# boot on it. QEMU's usb-serial enumerates only while its chardev is open: the board's side is.
qemu=(qemu-system-x86_64 -nodefaults -no-user-config -display none -no-reboot
    -accel tcg,thread=multi -smp "${PELX_GUEST_CPUS:-2}" -m 1536
    -kernel "$kernel" -initrd "$run/initrd.gz"
    -append "console=ttyS0 quiet loglevel=3 panic=-1 pelx.checks=$here/scripts/guest/checks.sh pelx.run=$run"
    -chardev "socket,id=console,path=$run/console.sock,server=on,wait=on"
    -device isa-serial,chardev=console,index=0
    -qmp "unix:$run/qmp.sock,server=on,wait=off"
    -fsdev "local,id=root,path=/,security_model=none,readonly=on,multidevs=remap"
    -device virtio-9p-pci,fsdev=root,mount_tag=hostroot
    -device qemu-xhci,id=xhci
    -chardev "serial,id=ftdi,path=$ftdi_pty"
    -device usb-serial,bus=xhci.0,port=1,chardev=ftdi,id=adapter
    -chardev "serial,id=uart,path=$uart_pty"
    -device isa-serial,chardev=uart,index=1)
"${qemu[@]}" > "$run/qemu.log" 2>&1 &
qemu_pid=$!
: > "$run/results.txt"
drive_status=0
python3 "$here/scripts/guest/drive.py" "$run/console.sock" "$run/qmp.sock" "$guest_seconds" \
    "$run/results.txt" "$run/guest.log" "${board_pids[0]}" "$ftdi_pty" || drive_status=$?
if [ "$drive_status" -ne 0 ]; then
    grep -q '^@booted' "$run/guest.log" 2>/dev/null ||
        fail "the guest never ran its first command: $(tail -3 "$run/qemu.log" "$run/guest.log" 2>/dev/null | tr '\n' ' ')"
    echo "FAIL the guest's run did not end as it should (status $drive_status of scripts/guest/drive.py)" |
        tee -a "$run/results.txt"
    kill "$qemu_pid" 2>/dev/null || true
fi
wait "$qemu_pid" 2>/dev/null || true
qemu_pid=

# --- What the boards saw -----------------------------------------------------------------------------
passed=$(grep -c '^PASS ' "$run/results.txt" || true)
failed=$(grep -c '^FAIL ' "$run/results.txt" || true)
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
