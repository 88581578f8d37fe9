// SPDX-License-Identifier: MIT
#include "refusaltext.h"

#include "fieldconversions.h"
#include "parameterfile.h"
#include "parametertable.h"

namespace pelx {

// Turns fields, refusals and port text faults into one-line messages. The parameter table supplies
// names, limits and steps, so the wording follows the table, and fields without a row get fixed
// words. The longer messages are built from the name and range texts.
QString ValueName(Field field)
{
    if (const ParameterRow *row = RowOf(field))
        return KeyName(row->key);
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
    const ParameterRow *row = RowOf(field);
    if (!row)
        return QStringLiteral("0 to 255"); // the channel and the board I/O bytes
    // The direction, named by its words on the command line.
    if (!row->member)
        return QStringLiteral("forward or reverse");
    QString range = QStringLiteral("%1 to %2").arg(DecimalText(row->min), DecimalText(row->max));
    // The scale is the number of steps per unit: a scale of 10 adds "in steps of 0.1".
    if (row->scale != 1)
        range += QStringLiteral(", in steps of %1").arg(DecimalText(1.0 / row->scale));
    // The remainder over 256 is what counts here, not the size: 300.7 leaves 44.7 and fits the
    // wording, 511.7 leaves 255.7 and does not.
    if (row->lowByteFraction)
        range += QStringLiteral(", leaving less than 255.5 over a multiple of 256");
    return range;
}

QString DescribeOutOfRange(Field field)
{
    return QStringLiteral("%1 out of range (%2): nothing sent")
        .arg(ValueName(field), RangeText(field));
}

QString DescribeOutOfRange(Field field, double value)
{
    return QStringLiteral("%1 %2 out of range (%3): nothing sent")
        .arg(ValueName(field), DecimalText(value), RangeText(field));
}

// Board::probeIdOnce uses this split to choose between the kinds Refused and PortFailed.
bool RefusedForRange(const Refusal &r)
{
    return r.reason() == Refusal::Reason::OutOfRange || r.reason() == Refusal::Reason::IdentityCode;
}

QString DescribeRefusal(const Refusal &r)
{
    // The causes are tried from the most specific down: an identity code, then a field, and what
    // is left is the port's doing.
    if (const auto id = r.identityCode())
        return IdentityCodeText(*id) + QStringLiteral(": nothing sent");
    if (const std::optional<Field> field = r.field())
        return DescribeOutOfRange(*field);
    // SendFrame gives a system reason when a write fails, so an empty one here stands for a closed
    // port.
    if (r.systemReason().isEmpty())
        return QStringLiteral("the port is not open: nothing sent");
    return QStringLiteral("the port did not take the frame (%1): nothing sent")
        .arg(r.systemReason());
}

QString DescribePortTextFault(PortTextFault fault, const QString &text, const QString &option)
{
    switch (fault) {
    case PortTextFault::NumberBelowOne:
        return QStringLiteral("%1 %2: port numbers start at 1 (or give a device such as %3): "
                              "nothing sent")
            .arg(option, text, ExamplePortName());
    case PortTextFault::OutOfRange:
        return QStringLiteral("%1 %2: port number out of range (-32768 to 32767): nothing sent")
            .arg(option, text);
    // Leaves the switch for the shared return below, whose text names only the device and not the
    // option.
    case PortTextFault::NoSuchDevice:
        break;
    }
    return QStringLiteral("cannot open %1: no such serial device").arg(text);
}

} // namespace pelx
