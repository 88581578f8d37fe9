// SPDX-License-Identifier: MIT
#pragma once

// The command line's English words for a value and its range, and for an action that stopped
// before any byte was written. The one place that phrases a refusal for `pelx`.

#include "module1.h"

#include <QString>

namespace pelx {

// The name a user of `pelx` knows the value by: the parameter file's key ("speed",
// "step_angle", "id"), or plain words for the values that have none ("channel").
QString ValueName(Field field);

// The values the senders take for `field`, in words: "0 to 32767".
QString RangeText(Field field);

// "speed out of range (0 to 32767 …): nothing sent".
QString DescribeOutOfRange(Field field);

// One line saying why an action stopped and that nothing was sent: the value out of range, as
// DescribeOutOfRange, an ID that is an identity code, or the port's own reason.
QString DescribeRefusal(const Refusal &refusal);

// Whether the action stopped on a value out of range or an identity-code ID (else the port did
// not take the frame).
bool RefusedForRange(const Refusal &refusal);

} // namespace pelx
