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
    // Bytes 0 to 2 come from FillAddress, as only bytes 3 to 8 are set below. A refusal returns
    // before Send, so afterWrite does not run either.
    if (auto refusal = m.FillAddress())
        return {std::move(refusal)};
    m.TxFrame[3] = code::kMotorChannel;
    m.TxFrame[4] = commandCode;
    // TxFrame outlives the call, so the unused bytes are cleared of what an earlier command left
    // there.
    m.TxFrame[5] = m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send(afterWrite);
}

// The mode field each mode button sends.
ParameterKey modeKey(ModeSetting setting)
{
    switch (setting) {
    case ModeSetting::Homing:
        return ParameterKey::Homing;
    case ModeSetting::RunMode:
        return ParameterKey::RunMode;
    case ModeSetting::StopMode:
        return ParameterKey::StopMode;
    case ModeSetting::TriggerMode:
        return ParameterKey::TriggerMode;
    }
    // The switch returns for all four settings, so only a value cast from outside the enum gets
    // here. The return gives builds without Q_ASSERT a defined result.
    Q_ASSERT(false);
    return ParameterKey::Homing;
}

} // namespace

// The parameter buttons read their fields as numbers and send them as typed values; the
// conversions and ranges are SendParameterCommand's.

SendResult Command16Click(Module1 &m, const QString &text3, const QString &text1)
{
    ParameterValues v;
    v.subdivision = ParseNumber(text3);
    v.stepAngle = ParseNumber(text1);
    return SendParameterCommand(m, ParameterCommand::MotorSetup, v);
}

SendResult Command26Click(Module1 &m, const QString &combo5Text, const QString &combo5Entry0,
                          const QString &text10)
{
    ParameterValues v;
    // An empty or unlisted text also differs from the reverse entry, so it counts as forward.
    v.forward = combo5Text != combo5Entry0;
    v.startFrequency = ParseNumber(text10);
    return SendParameterCommand(m, ParameterCommand::SetStartFrequency, v);
}

SendResult Command15Click(Module1 &m, const QString &text7, const QString &text11)
{
    ParameterValues v;
    // The order of these two assignments does not decide the refusal: SendParameterCommand checks
    // the ramp before the speed.
    v.speed = ParseNumber(text7);
    v.ramp = ParseNumber(text11);
    return SendParameterCommand(m, ParameterCommand::SetSpeed, v);
}

SendResult Command8Click(Module1 &m, const QString &text6)
{
    ParameterValues v;
    v.distance = ParseNumber(text6);
    return SendParameterCommand(m, ParameterCommand::SetDistance, v);
}

SendResult ModeClick(Module1 &m, ModeSetting setting, const QString &fieldText)
{
    const ParameterKey key = modeKey(setting);
    ParameterValues v;
    // One key picks both the value to fill and the command to send, so the two cannot disagree.
    SetValue(v, key, ParseNumber(fieldText));
    return SendParameterCommand(m, Row(key).command, v);
}

SendResult Command34Click(Module1 &m)
{
    return m.SendSave();
}

SendResult SendReadParameters(Module1 &m, const std::function<void()> &raiseThreshold)
{
    // The threshold must rise before the 37-byte block comes in; at the normal 7 bytes the console
    // would take it off the line in pieces. The decoded ParameterBlock match carries the value
    // that lowers it again.
    return sendMotorCommand(m, code::ReadParameters, raiseThreshold);
}

SendResult SendQueryDone(Module1 &m)
{
    return sendMotorCommand(m, code::QueryDone);
}

SendResult SendNewId(Module1 &m)
{
    // FillAddress is not used here, because byte 2 holds the SetId code where other frames hold
    // the device ID.
    m.TxFrame[0] = code::kHeader0;
    m.TxFrame[1] = code::kCommandHeader1;
    m.TxFrame[2] = code::SetId;
    // 189 is 0xBD and 190 is 0xBE, the SetId and ReadId codes, so either one as an address in byte
    // 2 would read as an identity frame.
    const auto newId = m.DeviceId();
    if (!newId)
        return SendResult::OutOfRange(Field::DeviceId);
    // A board given ID 189 or 190 could never be addressed again.
    if (IsIdentityCode(*newId))
        return {Refusal::IdentityCode(*newId)};
    m.TxFrame[3] = *newId;
    m.TxFrame[4] = m.TxFrame[5] = m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send();
}

SendResult SendReadId(Module1 &m)
{
    // The last 0 is a placeholder that Send replaces with the low byte of the sum: FF + AA + BE =
    // 267 hex, so 67 goes out.
    m.TxFrame = {code::kHeader0, code::kCommandHeader1, code::ReadId, 0, 0, 0, 0, 0, 0, 0};
    return m.Send();
}

SendResult SendIoFunction(Module1 &m, std::uint8_t function)
{
    // The function number is handed on unchanged; callers keep it within kIoLedOff (0) to
    // kIoReadI1I2 (9).
    return m.SendIoCommand(code::kIoSelector, function);
}

// The buttons' names for the requests above.

SendResult Command35Click(Module1 &m, const std::function<void()> &raiseThreshold)
{
    return SendReadParameters(m, raiseThreshold);
}

SendResult Command32Click(Module1 &m)
{
    return SendQueryDone(m);
}

SendResult Command24Click(Module1 &m)
{
    return SendNewId(m);
}

SendResult Command25Click(Module1 &m)
{
    return SendReadId(m);
}

SendResult IoButtonClick(Module1 &m, std::uint8_t function)
{
    return SendIoFunction(m, function);
}

} // namespace pelx
