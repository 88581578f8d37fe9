// SPDX-License-Identifier: MIT
#include "commandhandlers.h"

#include "commandcodes.h"
#include "fieldconversions.h"

namespace pelx {

namespace {

// A motor-channel frame without parameters (FF AA, device ID, 03, the code, 00 00 00 00), sent
// with `afterWrite` between the write and the pause.
SendResult sendMotorCommand(Module1 &m, std::uint8_t commandCode,
                            const std::function<void()> &afterWrite = {})
{
    if (auto refusal = m.FillAddress())
        return {std::move(refusal)};
    m.TxFrame[3] = code::kMotorChannel;
    m.TxFrame[4] = commandCode;
    m.TxFrame[5] = m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send(afterWrite);
}

struct ModeCommand
{
    std::uint8_t code;
    Field field;
};

ModeCommand modeCommand(ModeSetting setting)
{
    switch (setting) {
    case ModeSetting::Homing:
        return {code::SetHoming, Field::Homing};
    case ModeSetting::RunMode:
        return {code::SetRunMode, Field::RunMode};
    case ModeSetting::StopMode:
        return {code::SetStopMode, Field::StopMode};
    case ModeSetting::TriggerMode:
        return {code::SetTriggerMode, Field::TriggerMode};
    }
    Q_ASSERT(false);
    return {code::SetHoming, Field::Homing};
}

} // namespace

SendResult Command16Click(Module1 &m, const QString &text3, const QString &text1)
{
    const auto subdivision = ToInt16(ParseNumber(text3));
    if (!subdivision)
        return SendResult::OutOfRange(Field::Subdivision);
    const auto angleCode = ToInt16(ParseNumber(text1) * 100);
    if (!angleCode)
        return SendResult::OutOfRange(Field::StepAngle);
    return m.SendMotorSetup(code::kMotorChannel, *subdivision, *angleCode);
}

SendResult Command26Click(Module1 &m, const QString &combo5Text, const QString &combo5Entry0,
                          const QString &text10)
{
    const std::int16_t direction = combo5Text == combo5Entry0 ? 0 : 1;
    const auto startFrequency = ToInt16(ParseNumber(text10));
    if (!startFrequency)
        return SendResult::OutOfRange(Field::StartFrequency);
    return m.SendStartFrequency(code::kMotorChannel, direction, *startFrequency);
}

SendResult Command15Click(Module1 &m, const QString &text7, const QString &text11)
{
    const double speed = ParseNumber(text7);
    const auto ramp = ToInt16(ParseNumber(text11));
    if (!ramp)
        return SendResult::OutOfRange(Field::Ramp);
    return m.SendSpeed(code::kMotorChannel, speed, *ramp);
}

SendResult Command8Click(Module1 &m, const QString &text6)
{
    return m.SendDistance(code::kMotorChannel, ParseNumber(text6));
}

SendResult ModeClick(Module1 &m, ModeSetting setting, const QString &fieldText)
{
    const ModeCommand mode = modeCommand(setting);
    if (auto refusal = m.FillAddress())
        return {std::move(refusal)};
    m.TxFrame[3] = code::kMotorChannel;
    m.TxFrame[4] = mode.code;
    const auto value = ToByte(ParseNumber(fieldText));
    if (!value)
        return SendResult::OutOfRange(mode.field);
    m.TxFrame[5] = *value;
    m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send();
}

SendResult Command34Click(Module1 &m)
{
    return m.SendSave();
}

SendResult Command35Click(Module1 &m, const std::function<void()> &raiseThreshold)
{
    return sendMotorCommand(m, code::ReadParameters, raiseThreshold);
}

SendResult Command32Click(Module1 &m)
{
    return sendMotorCommand(m, code::QueryDone);
}

SendResult Command24Click(Module1 &m)
{
    m.TxFrame[0] = code::kHeader0;
    m.TxFrame[1] = code::kCommandHeader1;
    m.TxFrame[2] = code::SetId;
    const auto newId = m.DeviceId();
    if (!newId)
        return SendResult::OutOfRange(Field::DeviceId);
    m.TxFrame[3] = *newId;
    m.TxFrame[4] = m.TxFrame[5] = m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send();
}

SendResult Command25Click(Module1 &m)
{
    m.TxFrame = {code::kHeader0, code::kCommandHeader1, code::ReadId, 0, 0, 0, 0, 0, 0, 0};
    return m.Send();
}

SendResult IoButtonClick(Module1 &m, std::uint8_t function)
{
    return m.SendIoCommand(code::kIoSelector, function);
}

} // namespace pelx
