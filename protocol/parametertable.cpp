// SPDX-License-Identifier: MIT
#include "parametertable.h"

#include "commandcodes.h"
#include "fieldconversions.h"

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
static_assert(rowsInKeyOrder());

QLatin1StringView latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

// A mode setting: the address is read first, so a bad device ID refuses before the value.
SendResult sendMode(Module1 &m, std::uint8_t commandCode, Field field, double value)
{
    if (auto refusal = m.FillAddress())
        return {std::move(refusal)};
    m.TxFrame[3] = code::kMotorChannel;
    m.TxFrame[4] = commandCode;
    const auto byte = ToByte(value);
    if (!byte)
        return SendResult::OutOfRange(field);
    m.TxFrame[5] = *byte;
    m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send();
}

SendResult sendSetId(Module1 &m, double newId)
{
    m.TxFrame[0] = code::kHeader0;
    m.TxFrame[1] = code::kCommandHeader1;
    m.TxFrame[2] = code::SetId;
    const auto id = ToByte(newId);
    if (!id)
        return SendResult::OutOfRange(Field::DeviceId);
    if (IsIdentityCode(*id))
        return {Refusal::IdentityCode(*id)};
    m.TxFrame[3] = *id;
    m.TxFrame[4] = m.TxFrame[5] = m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send();
}

} // namespace

const std::array<ParameterKey, 12> &AllParameterKeys()
{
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
        if (name == latin1(row.name))
            return row.key;
    }
    return std::nullopt;
}

double Value(const ParameterValues &values, ParameterKey key)
{
    const ParameterRow &row = Row(key);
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

SendResult SendParameterCommand(Module1 &m, ParameterCommand command, const ParameterValues &v)
{
    using C = ParameterCommand;
    switch (command) {
    case C::MotorSetup: {
        const auto subdivision = ToInt16(v.subdivision);
        if (!subdivision)
            return SendResult::OutOfRange(Field::Subdivision);
        const auto angleCode = ToInt16(v.stepAngle * Row(ParameterKey::StepAngle).scale);
        if (!angleCode)
            return SendResult::OutOfRange(Field::StepAngle);
        return m.SendMotorSetup(code::kMotorChannel, *subdivision, *angleCode);
    }
    case C::SetStartFrequency: {
        const auto startFrequency = ToInt16(v.startFrequency);
        if (!startFrequency)
            return SendResult::OutOfRange(Field::StartFrequency);
        return m.SendStartFrequency(code::kMotorChannel, v.forward ? 1 : 0, *startFrequency);
    }
    case C::SetSpeed: {
        const auto ramp = ToInt16(v.ramp);
        if (!ramp)
            return SendResult::OutOfRange(Field::Ramp);
        return m.SendSpeed(code::kMotorChannel, v.speed, *ramp);
    }
    case C::SetDistance:
        return m.SendDistance(code::kMotorChannel, v.distance);
    case C::SetHoming:
        return sendMode(m, code::SetHoming, Field::Homing, v.homing);
    case C::SetRunMode:
        return sendMode(m, code::SetRunMode, Field::RunMode, v.runMode);
    case C::SetStopMode:
        return sendMode(m, code::SetStopMode, Field::StopMode, v.stopMode);
    case C::SetTriggerMode:
        return sendMode(m, code::SetTriggerMode, Field::TriggerMode, v.triggerMode);
    case C::SetId:
        return sendSetId(m, v.deviceId);
    }
    Q_ASSERT(false);
    return SendResult::OutOfRange(Field::Channel);
}

std::variant<Frame, Field> ParameterFrame(ParameterCommand command, const ParameterValues &values,
                                          std::uint8_t address)
{
    Frame written{};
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
