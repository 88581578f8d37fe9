// SPDX-License-Identifier: MIT
#pragma once

// The texts of the hints the window shows beside a control: why an action sent nothing, and
// what the port did. Every text goes through the translation context "Hints".

#include "parametertable.h"

#include <QString>

namespace pelx::hints {

// What the operator reads about a field that stopped an action: its name and its range.
QString FieldName(Field f);
QString FieldRange(Field f);

// A frame was not sent because `f` is out of its range.
QString OutOfRange(Field f);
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
QString NoSuchPort(int portNumber);
// A port that is in use or missing is told as the serial line's reason alone (portreason.h), in
// the window's language; any other reason follows "cannot open".
QString OpenFailed(const QString &device, const QString &reason);
QString PortLost(const QString &device, const QString &reason);
// A reason of the serial line's (portreason.h) in the window's language; the system's own words
// as they are.
QString PortReasonText(const QString &reason);
// The open port's device has taken none of `pending` bytes for a while (a stalled bridge).
QString LineStalled(const QString &device, qint64 pending);

// A read-back got no parameter block: the line fell quiet with `waiting` bytes (fewer than a
// block) buffered, and the console takes answers of the normal length again. `received` counts
// those and the bytes already handled since the request; when it is more than `waiting`, the
// board answered, only not with a whole block (a garbled one, or other answers).
QString ReadBackUnanswered(qint64 waiting, qint64 received);

// The connection state under the connection row, one short line each; `device` as the system
// names it, shown short ("/dev/ttyUSB0" as "ttyUSB0", "/tmp/pelx/com1" as "com1"; "COM3" stays).
QString LinkOpening(const QString &device);
QString LinkConnected(const QString &device, const QString &settings);
QString LinkNoAnswer(const QString &device);
QString LinkStalled(const QString &device);
QString LinkLost(const QString &device, const QString &reason);
// The device of the lost port is there again.
QString LinkBack(const QString &device);

} // namespace pelx::hints
