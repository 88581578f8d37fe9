// SPDX-License-Identifier: MIT
#include "decodereply.h"

#include "commandcodes.h"
#include "fieldconversions.h"

namespace pelx {

namespace {

using Chunk = std::span<const std::uint8_t>;

static_assert(reply::kBlockLength == code::kParameterBytesRead);

// The fields lie one after the other, none overlapping, in the order the window shows them.
constexpr bool blockFieldsApart()
{
    for (std::size_t i = 1; i < reply::kBlockFields.size(); ++i)
        if (reply::kBlockFields[i - 1].bytes.end() > reply::kBlockFields[i].bytes.offset)
            return false;
    return true;
}
static_assert(blockFieldsApart());
static_assert(reply::kBlockFields.front().field == Field::Subdivision);

// The value at `bytes`, which the caller has made sure lie in the chunk.
std::uint32_t valueAt(Chunk c, ReplyBytes bytes)
{
    Q_ASSERT(bytes.end() <= c.size());
    std::uint32_t value = 0;
    for (std::size_t i = bytes.width; i-- > 0;)
        value = value * 256u + c[bytes.offset + i];
    return value;
}

// The reply header, in a chunk of at least `length` bytes, so that a rule that checks its
// length here never reads past the end.
bool hasHeader(Chunk c, std::size_t length)
{
    return c.size() >= length && HasReplyHeader(c);
}

// The reply header and the code of the command answered, in a chunk of at least `length`.
bool answers(Chunk c, std::size_t length, std::uint8_t codeByte)
{
    Q_ASSERT(length >= reply::kCode.end());
    return hasHeader(c, length) && valueAt(c, reply::kCode) == codeByte;
}

// An input-status answer for the I/O function `function`, status byte included.
bool answersInputRead(Chunk c, std::uint8_t function)
{
    return answers(c, reply::kStatus.end(), code::IoControl) &&
           valueAt(c, reply::kIoFunction) == function;
}

// An input-status answer whose status byte is `statusByte`, for the pair `first`, `second`.
RuleMatch inputMatch(ReplyRule rule, std::uint8_t statusByte, Indicator first, Indicator second)
{
    RuleMatch m{rule, InputStatus::NotInterpreted, statusByte, {{{first}, {second}}}, {}, {}};
    const auto set = [&m](IndicatorState a, IndicatorState b) {
        m.indicators[0].state = a;
        m.indicators[1].state = b;
    };
    using enum IndicatorState;
    switch (statusByte) {
    case code::kStatusNone:
        m.status = InputStatus::NoneActive;
        set(Inactive, Inactive);
        break;
    case code::kStatusFirst:
        m.status = InputStatus::FirstActive;
        set(Active, Unchanged);
        break;
    case code::kStatusSecond:
        m.status = InputStatus::SecondActive;
        set(Unchanged, Active);
        break;
    case code::kStatusBoth:
        m.status = InputStatus::BothActive;
        set(Active, Active);
        break;
    default:
        break;
    }
    return m;
}

// The answer to ReadParameters, one value per row of the block table; the speed scroll bar is
// left where the operator put it. Needs reply::kBlockLength bytes.
RuleMatch parameterBlock(Chunk c)
{
    RuleMatch m{ReplyRule::ParameterBlock, InputStatus::NotInterpreted, 0, {}, {}, {}};
    m.values.reserve(reply::kBlockFields.size());
    for (const BlockField &f : reply::kBlockFields) {
        const std::uint32_t raw = valueAt(c, f.bytes);
        double value = static_cast<double>(raw);
        if (f.scale != 1)
            value = raw / static_cast<double>(f.scale); // the step angle: hundredths of a degree
        else if (f.field == Field::Direction)
            value = raw == 0 ? 0.0 : 1.0;
        m.values.push_back({f.field, value});
    }
    // The block has arrived: later replies come as soon as a short answer is buffered.
    m.rThreshold = code::kNormalThreshold;
    return m;
}

RuleMatch plainMatch(ReplyRule rule, std::vector<MeaningValue> values = {})
{
    return {rule, InputStatus::NotInterpreted, 0, {}, std::move(values), {}};
}

} // namespace

bool HasReplyHeader(Chunk chunk)
{
    return chunk.size() >= reply::kHeader.end() && chunk[0] == code::kHeader0 &&
           chunk[1] == code::kReplyHeader1; // a command frame has 0xAA here
}

DecodedReply DecodeReply(Chunk c)
{
    DecodedReply d;
    if (!HasReplyHeader(c)) // every rule needs it: line noise, an echo of our own frame
        return d;
    if (answers(c, reply::kCode.end(), code::SetDistance))
        d.matches.push_back(plainMatch(ReplyRule::DistanceAcknowledged));

    if (answersInputRead(c, code::kIoReadIn3In4))
        d.matches.push_back(inputMatch(ReplyRule::InputsIn3In4,
                                       static_cast<std::uint8_t>(valueAt(c, reply::kStatus)),
                                       Indicator::Shape1, Indicator::Shape2));

    if (answersInputRead(c, code::kIoReadI1I2))
        d.matches.push_back(inputMatch(ReplyRule::InputsI1I2,
                                       static_cast<std::uint8_t>(valueAt(c, reply::kStatus)),
                                       Indicator::Shape4, Indicator::Shape3));

    // The ReadId answer carries no code in byte 4, so it can coincide with any other rule.
    if (hasHeader(c, reply::kId.end()) && valueAt(c, reply::kIdMark) == code::ReadId)
        d.matches.push_back(plainMatch(
            ReplyRule::DeviceId, {{Field::DeviceId, static_cast<double>(valueAt(c, reply::kId))}}));

    if (answers(c, reply::kCode.end(), code::SaveParameters))
        d.matches.push_back(plainMatch(ReplyRule::ParametersSaved));

    if (answers(c, reply::kCode.end(), code::ReadParameters)) {
        if (c.size() >= reply::kBlockLength)
            d.matches.push_back(parameterBlock(c));
        else
            d.shortParameterBlock = true;
    }
    return d;
}

void ApplyReply(const DecodedReply &reply, ReplyEffects &effects)
{
    for (const RuleMatch &m : reply.matches) {
        switch (m.rule) {
        case ReplyRule::DistanceAcknowledged:
            effects.setAckGreen(AckButton::Command8);
            break;
        case ReplyRule::ParametersSaved:
            effects.setAckGreen(AckButton::Command34);
            break;
        case ReplyRule::InputsIn3In4:
        case ReplyRule::InputsI1I2:
            for (const IndicatorChange &i : m.indicators) {
                if (i.state != IndicatorState::Unchanged)
                    effects.setIndicator(i.indicator, i.state == IndicatorState::Active);
            }
            break;
        case ReplyRule::DeviceId:
        case ReplyRule::ParameterBlock:
            for (const MeaningValue &v : m.values) {
                if (v.field == Field::Direction)
                    effects.setDirectionEntry(v.value == 0 ? 0 : 1);
                else
                    effects.setFieldText(v.field, DecimalText(v.value));
            }
            break;
        }
        if (m.rThreshold)
            effects.setRThreshold(*m.rThreshold);
    }
}

void DecodeReply(Chunk chunk, ReplyEffects &effects)
{
    ApplyReply(DecodeReply(chunk), effects);
}

} // namespace pelx
