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

// The byte at `bytes` when the chunk holds it.
std::optional<std::uint8_t> byteAt(Chunk c, ReplyBytes bytes)
{
    if (bytes.end() > c.size())
        return std::nullopt;
    return static_cast<std::uint8_t>(valueAt(c, bytes));
}

// Whether the chunk (with the reply header) carries the rule's code, and its I/O function.
bool marks(const DecodedReply &d, const reply::AnswerRule &rule)
{
    const auto &mark = rule.mark.offset == reply::kIdMark.offset ? d.idMark : d.code;
    return mark == rule.code && (!rule.ioFunction || d.ioFunction == rule.ioFunction);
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

// What `rule` reads of `c`, which holds the bytes it reads.
RuleMatch match(ReplyRule rule, Chunk c)
{
    const auto status = [c] { return static_cast<std::uint8_t>(valueAt(c, reply::kStatus)); };
    switch (rule) {
    case ReplyRule::InputsIn3In4:
        return inputMatch(rule, status(), Indicator::In3, Indicator::In4);
    case ReplyRule::InputsI1I2:
        return inputMatch(rule, status(), Indicator::I1, Indicator::I2);
    case ReplyRule::DeviceId:
        return plainMatch(rule, {{Field::DeviceId, static_cast<double>(valueAt(c, reply::kId))}});
    case ReplyRule::ParameterBlock:
        return parameterBlock(c);
    case ReplyRule::DistanceAcknowledged:
    case ReplyRule::ParametersSaved:
        break;
    }
    return plainMatch(rule);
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
    d.length = c.size();
    d.header = HasReplyHeader(c);
    if (!d.header) // every rule needs it: line noise, an echo of our own frame
        return d;
    d.idMark = byteAt(c, reply::kIdMark);
    d.code = byteAt(c, reply::kCode);
    d.ioFunction = byteAt(c, reply::kIoFunction);
    // The ReadId answer carries no code in byte 4, so it can coincide with any other rule.
    for (const reply::AnswerRule &rule : reply::kAnswerRules) {
        if (!marks(d, rule))
            continue;
        if (c.size() >= rule.reads)
            d.matches.push_back(match(rule.rule, c));
        else if (rule.rule == ReplyRule::ParameterBlock)
            d.shortParameterBlock = true;
    }
    return d;
}

void ApplyReply(const DecodedReply &reply, ReplyEffects &effects)
{
    for (const RuleMatch &m : reply.matches) {
        switch (m.rule) {
        case ReplyRule::DistanceAcknowledged:
            effects.acknowledge(Acknowledgement::Distance);
            break;
        case ReplyRule::ParametersSaved:
            effects.acknowledge(Acknowledgement::Save);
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
