// SPDX-License-Identifier: MIT
#pragma once

// The texts of the hints the window shows beside a control: why an action sent nothing, and
// what the port did. Every text goes through the translation context "Hints".

#include "blockdoubt.h"
#include "openfailure.h"
#include "parametertable.h"

#include <QString>

namespace pelx::hints {

// What the operator reads about a field that stopped an action: its name and its range.
QString FieldName(Field f);
QString FieldRange(Field f);

// A frame was not sent because `f` is out of its range.
QString OutOfRange(Field f);
// A frame was not sent because the device ID (or SetId's new ID) is `id`, 189 or 190: the code
// of SetId or ReadId in byte 2, which every board on the line obeys.
QString IdentityCode(std::uint8_t id);
// A frame was not sent because no port is open.
QString PortNotOpen();
// A frame was not sent because the port refused it; `reason` is the system's.
QString WriteFailed(const QString &reason);

// The connect button's outcomes; `device` is the device the port number opened or named.
QString Connected(const QString &device); // the connect button's tooltip while connected
QString AlreadyOpen(const QString &device);
// A click while the system is still opening the port.
QString StillOpening(const QString &device);
// RTS keying for an RS-485 converter was asked for, and the open port switches no RTS.
QString RtsNotKeyed(const QString &device);
QString PortNumberOutOfRange();
// The port text stood for no device: a number below 1, or nothing typed (`typed` empty). Lists
// the ports present now.
QString NoSuchPort(int portNumber, const QString &typed);
// Why the port did not open, from the diagnosis (openfailure.h): a device that does not exist
// (with the ports present now), one held by a process (named), a lock left by a process gone (with
// how to remove it), no permission (the group to join), a file that is no serial port; else the
// system's reason, in the window's language where it is a common one.
QString OpenFailed(const OpenFailure &failure);
QString PortLost(const QString &device, const QString &reason);
// A reason of the serial line's (portreason.h), or one of the system's common ones, in the
// window's language; any other as the system words it.
QString PortReasonText(const QString &reason);
// One of the system's common reasons (an error number's text, as Qt reports it), of a port or a
// file, in the window's language; any other as the system words it.
QString SystemReasonText(const QString &reason);
// The open port's device has taken none of `pending` bytes for a while (a stalled bridge).
QString LineStalled(const QString &device, qint64 pending);

// A read-back got no parameter block: the line fell quiet with `waiting` bytes (fewer than a
// block) buffered, and the console takes answers of the normal length again. `received` counts
// those and the bytes already handled since the request; when it is more than `waiting`, the
// board answered, only not with a whole block (a garbled one, or other answers).
QString ReadBackUnanswered(qint64 waiting, qint64 received);

// A parameter block came whose `doubts` (blockdoubt.h) no board holds: it may be garbled; the
// fields show it as it came, and a second read-back tells.
QString DoubtfulBlock(const std::vector<BlockDoubt> &doubts);

// The connection state under the connection row, one short line each; `device` as the port text
// chose it, typed or mapped, without a leading "/dev/" ("/dev/ttyUSB0" as "ttyUSB0"; a mapped
// "/tmp/pelx/com1" stays whole, so does "COM3").
QString LinkOpening(const QString &device);
QString LinkConnected(const QString &device, const QString &settings);
QString LinkNoAnswer(const QString &device);
QString LinkStalled(const QString &device);
QString LinkLost(const QString &device, const QString &reason);
QString LinkDoubtfulBlock(const QString &device);
QString LinkClosed(const QString &device);
// The device of the lost port is there again.
QString LinkBack(const QString &device);

} // namespace pelx::hints
