// SPDX-License-Identifier: MIT
#include "parametertable.h"

#include "commandcodes.h"
#include "fieldconversions.h"

#include <cmath>

namespace pelx {

namespace {

// The table is indexed by key: Row(key) relies on it.
constexpr bool rowsInKeyOrder()
{
    for (std::size_t i = 0; i < kParameterTable.size(); ++i)
        if (static_cast<std::size_t>(kParameterTable[i].key) != i)
            return false;
    return true;
}
// A row out of place stops the build. Otherwise Row(ParameterKey::Ramp), which reads index 5,
// would hand back another parameter's range and member.
static_assert(rowsInKeyOrder());

// Only a view, with no copy: the text must outlive it, as the literals in the table do.
QLatin1StringView latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

// The value of `key`, when its row accepts it.
std::optional<double> accepted(const ParameterValues &values, ParameterKey key)
{
    const double value = Value(values, key);
    if (!Accepts(Row(key), value))
        return std::nullopt;
    // Returned as given, not rounded; the conversion to a byte or a 16-bit number is left to the
    // caller.
    return value;
}

// A mode setting: the address is read first, so a bad device ID refuses before the value.
SendResult sendMode(Module1 &m, std::uint8_t commandCode, ParameterKey key,
                    const ParameterValues &values)
{
    if (auto refusal = m.FillAddress())
        return {std::move(refusal)};
    m.TxFrame[3] = code::kMotorChannel;
    m.TxFrame[4] = commandCode;
    const auto value = accepted(values, key);
    // Returning here leaves m.TxFrame partly filled, but Send is not reached, so nothing goes out.
    if (!value)
        return SendResult::OutOfRange(Row(key).field);
    // The result is read without a test because a mode row accepts only what rounds to 0 to 255,
    // which fits a byte.
    m.TxFrame[5] = *ToByte(*value);
    m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send();
}

SendResult sendSetId(Module1 &m, const ParameterValues &values)
{
    // FillAddress is not called here: byte 2, where a mode setting has the device ID, holds the
    // command code, and the new ID follows in byte 3.
    m.TxFrame[0] = code::kHeader0;
    m.TxFrame[1] = code::kCommandHeader1;
    m.TxFrame[2] = code::SetId;
    const auto id = accepted(values, ParameterKey::DeviceId);
    if (!id)
        return SendResult::OutOfRange(Field::DeviceId);
    const std::uint8_t byte = *ToByte(*id);
    // A board given ID 189 or 190 could never be addressed again.
    if (IsIdentityCode(byte))
        return {Refusal::IdentityCode(byte)};
    m.TxFrame[3] = byte;
    m.TxFrame[4] = m.TxFrame[5] = m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send();
}

} // namespace

const std::array<ParameterKey, 12> &AllParameterKeys()
{
    // Built on the first call and then shared, so the reference stays valid. Copying from the
    // table keeps the two orders the same.
    static const std::array<ParameterKey, 12> keys = [] {
        std::array<ParameterKey, 12> k{};
        for (std::size_t i = 0; i < k.size(); ++i)
            k[i] = kParameterTable[i].key;
        return k;
    }();
    return keys;
}

QString KeyName(ParameterKey key)
{
    return latin1(Row(key).name);
}

std::optional<ParameterKey> KeyFromName(QStringView name)
{
    for (const ParameterRow &row : kParameterTable) {
        // The comparison is case-sensitive: "Speed" finds nothing.
        if (name == latin1(row.name))
            return row.key;
    }
    return std::nullopt;
}

double Value(const ParameterValues &values, ParameterKey key)
{
    const ParameterRow &row = Row(key);
    // A null member marks the direction, which is a bool and cannot be reached through a pointer
    // to a double.
    return row.member ? values.*row.member : (values.forward ? 1.0 : 0.0);
}

void SetValue(ParameterValues &values, ParameterKey key, double value)
{
    const ParameterRow &row = Row(key);
    if (row.member)
        values.*row.member = value;
    else
        values.forward = value != 0;
}

Field FieldOf(ParameterKey key)
{
    return Row(key).field;
}

bool Accepts(const ParameterRow &row, double value)
{
    if (row.lowByteFraction) {
        // For 511.4 high is 1 and the remainder 255.4 rounds to 255, so it is accepted as 511. For
        // 511.5 the remainder 255.5 rounds to 256, which fits no byte, so it is refused, though
        // 512 itself is accepted with high 2 and low 0.
        const double high = Floor(value / 256); // the multiple of 256 below, in 256s
        const auto low = ToByte(value - 256 * high);
        // low is tested before it is read. A value just under zero, such as -0.4, has -256 as the
        // multiple below and is refused, whereas the rounding below would take it as 0.
        return low && 256 * high >= row.min && 256 * high + *low <= row.max;
    }
    const double steps = std::nearbyint(value * row.scale); // a half to the even neighbour
    // The bounds are scaled and rounded like the value, because 2.55 has no exact binary form and
    // 2.55 * 100 need not be exactly 255. So a step angle of 2.554 becomes 255 and passes, and
    // 2.56 becomes 256 and does not.
    return steps >= std::nearbyint(row.min * row.scale) &&
           steps <= std::nearbyint(row.max * row.scale);
}

SendResult SendParameterCommand(Module1 &m, ParameterCommand command, const ParameterValues &v)
{
    using C = ParameterCommand;
    using K = ParameterKey;
    // Every value is checked against its row first, in the order the buttons read them; the
    // conversions after the check cannot fail.
    switch (command) {
    // Both values are checked before the sender is called, so a bad step angle also holds back the
    // subdivision. FirstOutOfRange relies on the order of the two checks.
    case C::MotorSetup: {
        const auto subdivision = accepted(v, K::Subdivision);
        if (!subdivision)
            return SendResult::OutOfRange(Field::Subdivision);
        const auto angle = accepted(v, K::StepAngle);
        if (!angle)
            return SendResult::OutOfRange(Field::StepAngle);
        // The angle goes out in hundredths of a degree: 1.8 becomes 180.
        return m.SendMotorSetup(code::kMotorChannel, *ToInt16(*subdivision),
                                *ToInt16(*angle * Row(K::StepAngle).scale));
    }
    case C::SetStartFrequency: {
        const auto startFrequency = accepted(v, K::StartFrequency);
        if (!startFrequency)
            return SendResult::OutOfRange(Field::StartFrequency);
        // The direction is a bool, so it needs no range check.
        return m.SendStartFrequency(code::kMotorChannel, v.forward ? 1 : 0,
                                    *ToInt16(*startFrequency));
    }
    case C::SetSpeed: {
        // The ramp comes first, as in the table; swapping the checks would make FirstOutOfRange
        // name the speed when both are bad.
        const auto ramp = accepted(v, K::Ramp);
        if (!ramp)
            return SendResult::OutOfRange(Field::Ramp);
        const auto speed = accepted(v, K::Speed);
        if (!speed)
            return SendResult::OutOfRange(Field::Speed);
        // The speed is passed on as a double with its fraction, since its row settles that in the
        // low byte; the ramp is converted here.
        return m.SendSpeed(code::kMotorChannel, *speed, *ToInt16(*ramp));
    }
    case C::SetDistance: {
        const auto distance = accepted(v, K::Distance);
        if (!distance)
            return SendResult::OutOfRange(Field::Distance);
        // Not converted to 16 bits: the row allows up to 16777215, which takes three bytes.
        return m.SendDistance(code::kMotorChannel, *distance);
    }
    case C::SetHoming:
        return sendMode(m, code::SetHoming, K::Homing, v);
    case C::SetRunMode:
        return sendMode(m, code::SetRunMode, K::RunMode, v);
    case C::SetStopMode:
        return sendMode(m, code::SetStopMode, K::StopMode, v);
    case C::SetTriggerMode:
        return sendMode(m, code::SetTriggerMode, K::TriggerMode, v);
    case C::SetId:
        return sendSetId(m, v);
    }
    // Reached only for a value that is no named command. Where asserts are compiled out, the
    // caller gets a refusal naming the channel, which is no parameter.
    Q_ASSERT(false);
    return SendResult::OutOfRange(Field::Channel);
}

std::variant<Frame, Field> ParameterFrame(ParameterCommand command, const ParameterValues &values,
                                          std::uint8_t address)
{
    Frame written{};
    // A throwaway module whose output only copies the frame into written and reports no refusal.
    // Running the real sender this way keeps the check and the sending from drifting apart.
    Module1 dry({
        .output = [&](const Frame &f) -> std::optional<Refusal> {
            written = f;
            return std::nullopt;
        },
        .deviceIdText = [address] { return QString::number(address); },
        .runPendingEvents = [] {},
    });
    const SendResult r = SendParameterCommand(dry, command, values);
    if (!r.sent())
        return *r.refusal->field(); // a line that takes every frame refuses only for range
    return written;
}

} // namespace pelx
