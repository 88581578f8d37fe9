#include "module1.h"

#include "commandcodes.h"
#include "fieldconversions.h"

#include <chrono>

namespace pelx {

std::uint32_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms); // keeps the low 32 bits, as a wrapping counter does
}

Module1::Module1(Wiring wiring) : m_wiring(std::move(wiring))
{
    Q_ASSERT(m_wiring.output && m_wiring.deviceIdText && m_wiring.clock);
}

void Module1::FillChecksum()
{
    int sum = 0;
    for (int i = 0; i <= 8; ++i)
        sum += TxFrame[static_cast<std::size_t>(i)];
    TxFrame[9] = static_cast<std::uint8_t>(sum % 256);
}

void Module1::WaitMs(double ms)
{
    const std::uint32_t start = m_wiring.clock();
    for (;;) {
        const std::uint32_t elapsed = m_wiring.clock() - start; // modulo 2^32: safe across a wrap
        if (!(elapsed < ms))
            return;
        if (m_wiring.runPendingEvents)
            m_wiring.runPendingEvents();
    }
}

SendResult Module1::Send(const std::function<void()> &afterWrite)
{
    FillChecksum();
    if (auto refusal = m_wiring.output(TxFrame))
        return {std::move(refusal)};
    if (afterWrite)
        afterWrite();
    WaitMs(static_cast<double>(TxPauseMs));
    return SendResult::Sent();
}

std::optional<Refusal> Module1::FillAddress()
{
    TxFrame[0] = code::kHeader0;
    TxFrame[1] = code::kCommandHeader1;
    const auto id = ToByte(ParseNumber(m_wiring.deviceIdText()));
    if (!id)
        return Refusal{Refusal::Reason::OutOfRange, Field::DeviceId, {}};
    TxFrame[2] = *id;
    return std::nullopt;
}

SendResult Module1::sendSimple(std::int16_t channel, std::uint8_t commandCode)
{
    if (auto refusal = FillAddress())
        return {std::move(refusal)};
    const auto ch = ByteInRange(channel);
    if (!ch)
        return SendResult::OutOfRange(Field::Channel);
    TxFrame[3] = *ch;
    TxFrame[4] = commandCode;
    TxFrame[5] = TxFrame[6] = TxFrame[7] = TxFrame[8] = 0;
    return Send();
}

SendResult Module1::SendStop(std::int16_t channel)
{
    return sendSimple(channel, code::Stop);
}

SendResult Module1::SendForward(std::int16_t channel)
{
    return sendSimple(channel, code::Forward);
}

SendResult Module1::SendReverse(std::int16_t channel)
{
    return sendSimple(channel, code::Reverse);
}

SendResult Module1::SendRun(std::int16_t channel)
{
    return sendSimple(channel, code::Run);
}

} // namespace pelx
