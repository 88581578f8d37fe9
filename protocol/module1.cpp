// SPDX-License-Identifier: MIT
#include "module1.h"

#include "commandcodes.h"
#include "fieldconversions.h"

#include <chrono>

namespace pelx {

namespace {

// Builds the board's ten-byte command frames in the shared buffer TxFrame and sends them through
// the functions in m_wiring. A public sender first converts its arguments to bytes, then hands
// them to sendFrame, which fills in address, channel, code and parameters. Send completes the
// frame with its checksum, passes it to the output function and waits out the pause. A failure at
// any step comes back as a Refusal and ends the command there.
constexpr std::uint8_t kSpeedHighMax = 127; // highest speed high byte: speeds end at 32767

struct Split16
{
    std::uint8_t low;
    std::uint8_t high;
};

// A 16-bit value as the board takes it, low byte first: high = Floor(v / 256), which must lie in
// 0..255, and low = v - 256 * high. Empty for a negative value, whose high byte is negative.
std::optional<Split16> split16(std::int16_t v)
{
    const auto high = ToByte(Floor(v / 256.0));
    if (!high)
        return std::nullopt;
    // For 1600 the high byte is 6 and the low byte 1600 - 1536 = 64. Rounding the quotient down is
    // what keeps this remainder within 0..255.
    const int low = v - 256 * *high;
    Q_ASSERT(low >= 0 && low <= 255);
    return Split16{static_cast<std::uint8_t>(low), *high};
}

} // namespace

bool IsIdentityCode(double id)
{
    // Compares exactly, so 189 matches but 189.5 does not.
    return id == code::SetId || id == code::ReadId;
}

QString IdentityCodeText(int id)
{
    // Expects one of the two identity codes: an id other than SetId's is worded as ReadId.
    return QStringLiteral("ID %1 (%2) cannot be used: in byte 2 it is the code of %3, which "
                          "every board on the line obeys")
        .arg(id)
        .arg(HexText(static_cast<std::uint8_t>(id)))
        .arg(id == code::SetId ? QStringLiteral("SetId") : QStringLiteral("ReadId"));
}

std::uint32_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so a running pause is
    // neither cut short nor stretched.
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms); // keeps the low 32 bits, as a wrapping counter does
}

Module1::Module1(Wiring wiring) : m_wiring(std::move(wiring))
{
    // runPendingEvents may be left empty; WaitMs tests it before calling.
    Q_ASSERT(m_wiring.output && m_wiring.deviceIdText && m_wiring.clock);
}

void Module1::FillChecksum()
{
    // Stops at byte 8 because byte 9 receives the result. A Stop to device 3 on channel 3 sums FF
    // AA 03 03 06 and four zeros to 437, so byte 9 becomes 181.
    int sum = 0;
    for (int i = 0; i <= 8; ++i)
        sum += TxFrame[static_cast<std::size_t>(i)];
    TxFrame[9] = static_cast<std::uint8_t>(sum % 256);
}

void Module1::WaitMs(double ms)
{
    const std::uint32_t start = m_wiring.clock();
    for (;;) {
        // With a start of 4294967290 and a clock now at 5, the subtraction gives 11.
        const std::uint32_t elapsed = m_wiring.clock() - start; // modulo 2^32: safe across a wrap
        if (!(elapsed < ms))
            return;
        // Without an event function the loop simply spins on the clock until the time is up.
        if (m_wiring.runPendingEvents)
            m_wiring.runPendingEvents();
    }
}

SendResult Module1::Send(const std::function<void()> &afterWrite)
{
    // Must follow the last change to bytes 0..8, since the sum covers them all.
    FillChecksum();
    if (auto refusal = m_wiring.output(TxFrame))
        return {std::move(refusal)};
    if (afterWrite)
        afterWrite();
    WaitMs(static_cast<double>(TxPauseMs));
    return SendResult::Sent();
}

std::optional<std::uint8_t> Module1::DeviceId() const
{
    // Lets 189 and 190 through; FillAddress is where they are refused.
    return ToByte(ParseNumber(m_wiring.deviceIdText()));
}

std::optional<Refusal> Module1::FillAddress()
{
    TxFrame[0] = code::kHeader0;
    TxFrame[1] = code::kCommandHeader1;
    const auto id = DeviceId();
    if (!id)
        return Refusal::OutOfRange(Field::DeviceId);
    if (IsIdentityCode(*id))
        return Refusal::IdentityCode(*id);
    TxFrame[2] = *id;
    return std::nullopt;
}

SendResult Module1::sendFrame(std::int16_t channel, std::uint8_t commandCode,
                              const Parameters &parameters)
{
    // Checked before the channel, so when both are bad the device ID is the one reported.
    if (auto refusal = FillAddress())
        return {std::move(refusal)};
    const auto ch = ByteInRange(channel);
    if (!ch)
        return SendResult::OutOfRange(Field::Channel);
    TxFrame[3] = *ch;
    TxFrame[4] = commandCode;
    // All four bytes are written each time, so nothing from the previous command stays in 5..8;
    // senders without parameters pass {}, which is four zeros.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        TxFrame[5 + i] = parameters[i];
    return Send();
}

SendResult Module1::SendStop(std::int16_t channel)
{
    return sendFrame(channel, code::Stop, {});
}

SendResult Module1::SendForward(std::int16_t channel)
{
    return sendFrame(channel, code::Forward, {});
}

SendResult Module1::SendReverse(std::int16_t channel)
{
    return sendFrame(channel, code::Reverse, {});
}

SendResult Module1::SendRun(std::int16_t channel)
{
    return sendFrame(channel, code::Run, {});
}

SendResult Module1::SendIoCommand(std::int16_t first, double function)
{
    const auto argument = ByteInRange(first);
    if (!argument)
        return SendResult::OutOfRange(Field::IoArgument);
    const auto fn = ToByte(function);
    if (!fn)
        return SendResult::OutOfRange(Field::IoFunction);
    // The board channel matters here: SetHoming has the same code, and only byte 3 tells the two
    // apart.
    return sendFrame(code::kBoardChannel, code::IoControl, {*argument, *fn, 0, 0});
}

SendResult Module1::SendMotorSetup(std::int16_t channel, std::int16_t subdivision,
                                   std::int16_t angleCode)
{
    const auto sub = split16(subdivision);
    if (!sub)
        return SendResult::OutOfRange(Field::Subdivision);
    const auto angle = ByteInRange(angleCode);
    if (!angle)
        return SendResult::OutOfRange(Field::StepAngle);
    // The angle code has a single byte, so 1.8 degrees travels as 180 and 2.55 degrees is the
    // largest angle that fits.
    return sendFrame(channel, code::MotorSetup, {sub->low, sub->high, *angle, 0});
}

SendResult Module1::SendStartFrequency(std::int16_t channel, std::int16_t direction,
                                       std::int16_t startFrequency)
{
    const auto dir = ByteInRange(direction);
    if (!dir)
        return SendResult::OutOfRange(Field::Direction);
    const auto frequency = split16(startFrequency);
    if (!frequency)
        return SendResult::OutOfRange(Field::StartFrequency);
    return sendFrame(channel, code::SetStartFrequency, {*dir, frequency->low, frequency->high, 0});
}

SendResult Module1::SendSpeed(std::int16_t channel, double speed, std::int16_t ramp)
{
    // Ramp comes first in the frame and is checked first, although it is the last argument; with
    // both values bad, Ramp is reported.
    const auto rampBytes = split16(ramp);
    if (!rampBytes)
        return SendResult::OutOfRange(Field::Ramp);
    const auto speedHigh = ToByte(Floor(speed / 256));
    // A speed of 32768 gives a high byte of 128 and is refused, while 32767 gives 127 and passes.
    if (!speedHigh || *speedHigh > kSpeedHighMax)
        return SendResult::OutOfRange(Field::Speed);
    // The remainder still has its fraction: 767.5 leaves 767.5 - 512 = 255.5, which refuses even
    // though the speed is far below the limit.
    const auto speedLow = ToByte(speed - 256.0 * *speedHigh);
    if (!speedLow)
        return SendResult::OutOfRange(Field::Speed);
    return sendFrame(channel, code::SetSpeed,
                     {rampBytes->low, rampBytes->high, *speedLow, *speedHigh});
}

SendResult Module1::SendDistance(std::int16_t channel, double distance)
{
    // Peels off the bytes from the top: 100000 gives high 1 with 34464 left, then middle 134 with
    // 160 left as the low byte.
    const auto high = ToByte(Floor(distance / 65536));
    if (!high)
        return SendResult::OutOfRange(Field::Distance);
    const double rest = distance - 65536.0 * *high;
    const auto middle = ToByte(Floor(rest / 256));
    if (!middle)
        return SendResult::OutOfRange(Field::Distance);
    const auto low = ToByte(rest - 256.0 * *middle);
    if (!low)
        return SendResult::OutOfRange(Field::Distance);
    return sendFrame(channel, code::SetDistance, {*low, *middle, *high, 0});
}

SendResult Module1::SendSave()
{
    // The device ID is still read from its field, so a bad ID refuses a save too.
    return sendFrame(code::kMotorChannel, code::SaveParameters, {});
}

} // namespace pelx
