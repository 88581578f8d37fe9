// SPDX-License-Identifier: MIT
#pragma once

// The command line's English words for a value and its range, and for an action that stopped
// before any byte was written: the words in which the board's operations and the checks of what
// a front end is given (argumentchecks.h) refuse a value.

#include "module1.h"
#include "porttext.h"

#include <QString>

namespace pelx {

// The name a user of `pelx` knows the value by: the parameter file's key ("speed",
// "step_angle", "id"), or plain words for the values that have none ("channel").
QString ValueName(Field field);

// The values the senders take for `field`, in words: "0 to 32767".
QString RangeText(Field field);

// "speed out of range (0 to 32767 …): nothing sent".
QString DescribeOutOfRange(Field field);
// The same naming the value given: "speed 99999 out of range (0 to 32767 …): nothing sent".
QString DescribeOutOfRange(Field field, double value);

// One line saying why an action stopped and that nothing was sent: the value out of range, as
// DescribeOutOfRange, an ID that is an identity code, or the port's own reason.
QString DescribeRefusal(const Refusal &refusal);

// Why the port text `text`, given as `option` ("--port", "port"), opens nothing: "--port 0: port
// numbers start at 1 (or give a device such as /dev/ttyUSB0): nothing sent", "cannot open ttyX:
// no such serial device".
QString DescribePortTextFault(PortTextFault fault, const QString &text, const QString &option);

// Whether the action stopped on a value out of range or an identity-code ID (else the port did
// not take the frame).
bool RefusedForRange(const Refusal &refusal);

} // namespace pelx
