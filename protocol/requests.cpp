// SPDX-License-Identifier: MIT
#include "requests.h"

#include "commandcodes.h"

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
    // TxFrame outlives each request, so bytes 5 to 8 are cleared or the previous command's
    // parameters would go out with this one.
    m.TxFrame[5] = m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send(afterWrite);
}

} // namespace

SendResult SendReadParameters(Module1 &m, const std::function<void()> &raiseThreshold)
{
    return sendMotorCommand(m, code::ReadParameters, raiseThreshold);
}

SendResult SendQueryDone(Module1 &m)
{
    return sendMotorCommand(m, code::QueryDone);
}

SendResult SendNewId(Module1 &m)
{
    m.TxFrame[0] = code::kHeader0;
    m.TxFrame[1] = code::kCommandHeader1;
    m.TxFrame[2] = code::SetId;
    // The new ID goes in byte 3 because byte 2 holds the SetId code, so FillAddress is not used. A
    // refusal here leaves bytes 0 to 2 already overwritten, though nothing is sent.
    const auto newId = m.DeviceId();
    // Tests for a missing value, not for zero: ID 0 passes.
    if (!newId)
        return SendResult::OutOfRange(Field::DeviceId);
    m.TxFrame[3] = *newId;
    m.TxFrame[4] = m.TxFrame[5] = m.TxFrame[6] = m.TxFrame[7] = m.TxFrame[8] = 0;
    return m.Send();
}

SendResult SendReadId(Module1 &m)
{
    // Byte 9 starts as 0 and goes out as the low byte of the sum: FF + AA + BE = 267, so 67.
    m.TxFrame = {code::kHeader0, code::kCommandHeader1, code::ReadId, 0, 0, 0, 0, 0, 0, 0};
    return m.Send();
}

SendResult SendIoFunction(Module1 &m, std::uint8_t function)
{
    return m.SendIoCommand(code::kIoSelector, function);
}

} // namespace pelx
