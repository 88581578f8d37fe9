#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The host's side of scripts/test-drivers.sh while the guest runs: reads the guest's first serial
# port (a Unix socket of QEMU's), passes on its PASS and FAIL lines, and does what the guest asks
# of the machine through QMP: "@unplug" pulls the USB adapter (device_del), "@plug" puts a fresh
# one on the same chardev (device_add). "@booted S" tells the guest's uptime at its first
# command; "@done" ends the run. Everything else the guest prints goes to the log only.
#   drive.py CONSOLE_SOCKET QMP_SOCKET SECONDS RESULTS LOG BOARD_PID BOARD_PTY
# BOARD_PID and BOARD_PTY are the adapter's board and its pseudo-terminal (QEMU's chardev).
# Exits 0 when the guest said "@done" in time, 1 otherwise (the reason as a FAIL line).
import fcntl
import json
import os
import signal
import socket
import struct
import sys
import termios
import time

console_path, qmp_path, seconds, results_path, log_path = sys.argv[1:6]
board_pid, board_pty = int(sys.argv[6]), sys.argv[7]
deadline = time.monotonic() + float(seconds)
started = time.monotonic()
results = open(results_path, "a", encoding="utf-8")
log = open(log_path, "a", encoding="utf-8", errors="replace")


def report(line):
    print(line, flush=True)
    results.write(line + "\n")
    results.flush()


def connect(path):
    # QEMU makes its sockets as it starts; wait for them a little.
    while True:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(path)
            return s
        except OSError:
            s.close()
            if time.monotonic() > started + 30:
                raise
            time.sleep(0.05)


class Qmp:
    def __init__(self, path):
        self.sock = connect(path)
        self.buffer = b""
        self.events = []  # what came while a command's answer was awaited
        self.read()  # the greeting
        self.call("qmp_capabilities")

    def read(self):
        while b"\n" not in self.buffer:
            more = self.sock.recv(65536)
            if not more:
                raise OSError("QMP closed")
            self.buffer += more
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def call(self, command, **arguments):
        message = {"execute": command}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            answer = self.read()
            if "return" in answer:
                return answer["return"]
            if "error" in answer:
                raise RuntimeError("%s: %s" % (command, answer["error"].get("desc")))
            self.events.append(answer)

    def wait_event(self, name, device, seconds):
        # device_del returns before the device is gone: its chardev is free for the next one
        # only once DEVICE_DELETED has come.
        until = time.monotonic() + seconds
        while True:
            for event in self.events:
                if event.get("event") == name and event.get("data", {}).get("device") == device:
                    self.events.remove(event)
                    return True
            if time.monotonic() > until:
                return False
            self.sock.settimeout(max(0.01, until - time.monotonic()))
            try:
                self.events.append(self.read())
            except socket.timeout:
                return False
            finally:
                self.sock.settimeout(None)


def cut_the_board():
    """Stops the adapter's board for the unplug and waits until QEMU has read what it wrote.

    QEMU 7.2 crashed in device_del while the board was answering: its usb-serial holds the
    chardev (and takes bytes from it) until a while after device_del. A pulled adapter loses
    what the board sends after the pull anyway: the board is held (SIGSTOP) until the fresh
    adapter is in, and what it had written before is read first, while the old one is still in
    place."""
    os.kill(board_pid, signal.SIGSTOP)
    fd = os.open(board_pty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        until = time.monotonic() + 0.5
        while time.monotonic() < until:
            waiting = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
            if waiting == 0:
                return True
            time.sleep(0.002)
        return False
    finally:
        os.close(fd)


console = connect(console_path)
qmp = Qmp(qmp_path)
unplugs = 0
plugs = 0
booted = None
buffer = b""
done = False
console.settimeout(1.0)
while not done:
    if time.monotonic() > deadline:
        report("FAIL the guest did not finish within %s s" % seconds)
        break
    try:
        more = console.recv(65536)
    except socket.timeout:
        continue
    if not more:
        report("FAIL the guest's console closed before it was done (see %s)" % log_path)
        break
    buffer += more
    while b"\n" in buffer:
        raw, buffer = buffer.split(b"\n", 1)
        line = raw.decode("utf-8", errors="replace").rstrip("\r")
        log.write(line + "\n")
        log.flush()
        if line.startswith("PASS ") or line.startswith("FAIL "):
            report(line)
        elif line.startswith("@booted"):
            booted = time.monotonic() - started
            report("NOTE the guest ran its first command %.2f s after QEMU started "
                   "(guest uptime %s s)" % (booted, line.split()[1]))
        elif line == "@unplug":
            try:
                if not cut_the_board():
                    log.write("the adapter's board still had bytes unread by QEMU\n")
                qmp.call("device_del", id="adapter")
                unplugs += 1
                if not qmp.wait_event("DEVICE_DELETED", "adapter", 5):
                    report("FAIL the adapter was not deleted within 5 s of device_del")
            except (OSError, RuntimeError) as e:
                report("FAIL device_del of the adapter: %s" % e)
        elif line == "@plug":
            try:
                # The old adapter lets go of its chardev a little after DEVICE_DELETED.
                for attempt in range(100):
                    try:
                        qmp.call("device_add", driver="usb-serial", bus="xhci.0", port="1",
                                 chardev="ftdi", id="adapter")
                        break
                    except RuntimeError as e:
                        if "in use" not in str(e) or attempt == 99:
                            raise
                        time.sleep(0.02)
                plugs += 1
            except (OSError, RuntimeError) as e:
                report("FAIL device_add of the adapter: %s" % e)
            os.kill(board_pid, signal.SIGCONT)
        elif line == "@done":
            done = True
            break
os.kill(board_pid, signal.SIGCONT)
report("NOTE %d unplugs and %d plug-ins of the adapter through QMP; the guest ran %.1f s"
       % (unplugs, plugs, time.monotonic() - started))
try:
    qmp.call("quit")
except (OSError, RuntimeError):
    pass  # it may have powered off already
sys.exit(0 if done else 1)
