// SPDX-License-Identifier: MIT
#include "refusaltext.h"

#include "parameterfile.h"

namespace pelx {

// Turns a field or a refused send into the text the user reads. DescribeRefusal looks for a field
// in the refusal first and passes it to DescribeOutOfRange, which joins ValueName and RangeText. A
// refusal without a field is put down to the port.
QString ValueName(Field field)
{
    // The parameter keys come first, so a field that a key carries gets the key's own name; the
    // switch serves the rest.
    for (const ParameterKey key : AllParameterKeys())
        if (FieldOf(key) == field)
            return KeyName(key);
    switch (field) {
    case Field::Channel:
        return QStringLiteral("channel");
    case Field::IoArgument:
    case Field::IoFunction:
        return QStringLiteral("I/O function");
    default:
        return QStringLiteral("value");
    }
}

QString RangeText(Field field)
{
    switch (field) {
    case Field::StepAngle:
        return QStringLiteral("0 to 2.55, in steps of 0.01");
    case Field::Subdivision:
    case Field::StartFrequency:
    case Field::Ramp:
        return QStringLiteral("0 to 32767");
    case Field::Direction:
        return QStringLiteral("forward or reverse");
    case Field::Speed:
        // For example 511.4 is 255.4 over 256 and fits, while 511.6 is 255.6 over and does not.
        return QStringLiteral("0 to 32767, leaving less than 255.5 over a multiple of 256");
    case Field::Distance:
        return QStringLiteral("0 to 16777215, leaving less than 255.5 over a multiple of 256");
    case Field::DeviceId:
    case Field::Channel:
    case Field::Homing:
    case Field::RunMode:
    case Field::StopMode:
    case Field::TriggerMode:
    case Field::IoArgument:
    case Field::IoFunction:
        return QStringLiteral("0 to 255");
    }
    return {};
}

QString DescribeOutOfRange(Field field)
{
    return QStringLiteral("%1 out of range (%2): nothing sent")
        .arg(ValueName(field), RangeText(field));
}

bool RefusedForRange(const Refusal &r)
{
    return r.reason() == Refusal::Reason::OutOfRange;
}

QString DescribeRefusal(const Refusal &r)
{
    if (const std::optional<Field> field = r.field())
        return DescribeOutOfRange(*field);
    // Without a field, an empty system reason is what tells a closed port from a failed write.
    if (r.systemReason().isEmpty())
        return QStringLiteral("the port is not open: nothing sent");
    return QStringLiteral("the port did not take the frame (%1): nothing sent")
        .arg(r.systemReason());
}

} // namespace pelx
