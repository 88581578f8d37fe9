// SPDX-License-Identifier: MIT
#include "decodereply.h"

#include "commandcodes.h"
#include "fieldconversions.h"

namespace pelx {

namespace {

using Chunk = std::span<const std::uint8_t>;

constexpr std::uint8_t kHeader0 = code::kHeader0;
constexpr std::uint8_t kHeader1 = code::kReplyHeader1; // a command frame has 0xAA here
constexpr std::uint8_t kReadIdMark = code::ReadId;
constexpr std::uint8_t kCodeDistance = code::SetDistance;
constexpr std::uint8_t kCodeIo = code::IoControl;
constexpr std::uint8_t kCodeSave = code::SaveParameters;
constexpr std::uint8_t kCodeParameters = code::ReadParameters;
constexpr std::uint8_t kReadIn3In4 = code::kIoReadIn3In4;
constexpr std::uint8_t kReadI1I2 = code::kIoReadI1I2;

constexpr std::size_t kStatusLength = 7;                            // bytes 0..6
constexpr std::size_t kReadIdLength = 4;                            // bytes 0..3
constexpr std::size_t kCodeLength = 5;                              // bytes 0..4
constexpr std::size_t kParameterLength = code::kParameterBytesRead; // bytes 0..31 of the 37 sent

// The reply header, in a chunk of at least `length` bytes, so that a rule that checks its
// length here never reads past the end.
bool hasHeader(Chunk c, std::size_t length)
{
    Q_ASSERT(length >= 2);
    return c.size() >= length && c[0] == kHeader0 && c[1] == kHeader1;
}

// The reply header and the code of the command answered in byte 4.
bool answers(Chunk c, std::size_t length, std::uint8_t code)
{
    Q_ASSERT(length >= kCodeLength);
    return hasHeader(c, length) && c[4] == code;
}

// The board sends multi-byte values low byte first, all unsigned.
std::uint32_t unsignedAt(Chunk c, std::size_t first, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = value * 256u + c[first + i];
    return value;
}

QString decimal(std::uint32_t value)
{
    return DecimalText(static_cast<double>(value));
}

// Byte 6 of an input-status answer. The read buttons have already set both indicators white,
// so a single active input only turns its own indicator red.
void applyInputStatus(std::uint8_t status, Indicator first, Indicator second, ReplyEffects &fx)
{
    switch (status) {
    case code::kStatusNone:
        fx.setIndicator(first, false);
        fx.setIndicator(second, false);
        break;
    case code::kStatusFirst:
        fx.setIndicator(first, true);
        break;
    case code::kStatusSecond:
        fx.setIndicator(second, true);
        break;
    case code::kStatusBoth:
        fx.setIndicator(first, true);
        fx.setIndicator(second, true);
        break;
    default:
        break;
    }
}

// The answer to ReadParameters, field by field in the order the window shows them; the speed
// scroll bar is left where the operator put it. Needs kParameterLength bytes.
void applyParameterBlock(Chunk c, ReplyEffects &fx)
{
    fx.setFieldText(Field::Subdivision, decimal(unsignedAt(c, 7, 2)));
    fx.setFieldText(Field::StepAngle, DecimalText(c[9] / 100.0)); // hundredths of a degree
    fx.setFieldText(Field::Distance, decimal(unsignedAt(c, 14, 3)));
    fx.setDirectionEntry(c[18] == 0 ? 0 : 1);
    fx.setFieldText(Field::StartFrequency, decimal(unsignedAt(c, 19, 2)));
    fx.setFieldText(Field::Ramp, decimal(unsignedAt(c, 21, 2)));
    fx.setFieldText(Field::Speed, decimal(unsignedAt(c, 23, 2)));
    fx.setFieldText(Field::RunMode, decimal(c[27]));
    fx.setFieldText(Field::StopMode, decimal(c[28]));
    fx.setFieldText(Field::Homing, decimal(c[29]));
    fx.setFieldText(Field::TriggerMode, decimal(c[30]));
    fx.setFieldText(Field::DeviceId, decimal(c[31]));
    // The block has arrived: later replies come as soon as a short answer is buffered.
    fx.setRThreshold(code::kNormalThreshold);
}

} // namespace

void DecodeReply(Chunk chunk, ReplyEffects &effects)
{
    if (answers(chunk, kCodeLength, kCodeDistance))
        effects.setAckGreen(AckButton::Command8);

    if (answers(chunk, kStatusLength, kCodeIo) && chunk[5] == kReadIn3In4)
        applyInputStatus(chunk[6], Indicator::Shape1, Indicator::Shape2, effects);

    if (answers(chunk, kStatusLength, kCodeIo) && chunk[5] == kReadI1I2)
        applyInputStatus(chunk[6], Indicator::Shape4, Indicator::Shape3, effects);

    // The ReadId answer carries no code in byte 4, so it can coincide with any other rule.
    if (hasHeader(chunk, kReadIdLength) && chunk[2] == kReadIdMark)
        effects.setFieldText(Field::DeviceId, decimal(chunk[3]));

    if (answers(chunk, kCodeLength, kCodeSave))
        effects.setAckGreen(AckButton::Command34);

    if (answers(chunk, kParameterLength, kCodeParameters))
        applyParameterBlock(chunk, effects);
}

} // namespace pelx
