// SPDX-License-Identifier: MIT
#pragma once

// The name of a Field as the tests print it in their expected texts.

#include "module1.h"

#include <QString>

// Maps a field to its enumerator's spelling with a switch, and gives a value without a case a
// numbered name, so that a mismatch in a test still prints something readable.
inline QString FieldName(pelx::Field f)
{
    using pelx::Field;
    // No default label, so that a compiler that checks switches over enumerations can point out a
    // new enumerator without a case.
    switch (f) {
    case Field::DeviceId:
        return QStringLiteral("DeviceId");
    case Field::Channel:
        return QStringLiteral("Channel");
    case Field::StepAngle:
        return QStringLiteral("StepAngle");
    case Field::Subdivision:
        return QStringLiteral("Subdivision");
    case Field::StartFrequency:
        return QStringLiteral("StartFrequency");
    case Field::Direction:
        return QStringLiteral("Direction");
    case Field::Ramp:
        return QStringLiteral("Ramp");
    case Field::Speed:
        return QStringLiteral("Speed");
    case Field::Distance:
        return QStringLiteral("Distance");
    case Field::Homing:
        return QStringLiteral("Homing");
    case Field::RunMode:
        return QStringLiteral("RunMode");
    case Field::StopMode:
        return QStringLiteral("StopMode");
    case Field::TriggerMode:
        return QStringLiteral("TriggerMode");
    case Field::IoArgument:
        return QStringLiteral("IoArgument");
    case Field::IoFunction:
        return QStringLiteral("IoFunction");
    }
    // Reached by a value no case names: one with the number 99 prints as "field99".
    return QStringLiteral("field%1").arg(static_cast<int>(f));
}
