// SPDX-License-Identifier: MIT
// Arbitrary bytes as one receive chunk. Besides the sanitizers' checks, the decoder's value must
// be one it can legitimately return, and every effect the window is asked for must be one the
// decoder can legitimately ask for.

#include "decodereply.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

class CheckingEffects : public pelx::ReplyEffects
{
public:
    void acknowledge(pelx::Acknowledgement) override {}
    void setIndicator(pelx::Indicator, bool) override {}
    void setFieldText(pelx::Field, const QString &text) override
    {
        // Every field the decoder writes shows an unsigned number in plain decimal.
        check(!text.isEmpty());
        for (QChar c : text)
            check(c.isDigit() || c == u'.');
    }
    void setDirectionEntry(int entry) override { check(entry == 0 || entry == 1); }
    // The normal threshold: the shortest reply the board sends.
    void setRThreshold(int bytes) override { check(bytes == 7); }
};

// The rules in the order they are tested, each at most once, each with what it reads and
// nothing else; every value a whole number of its bytes' range, the step angle in hundredths.
void checkValue(const pelx::DecodedReply &d, std::size_t size)
{
    using namespace pelx;
    int previous = -1;
    for (const RuleMatch &m : d.matches) {
        check(static_cast<int>(m.rule) > previous);
        previous = static_cast<int>(m.rule);
        const bool input = m.rule == ReplyRule::InputsIn3In4 || m.rule == ReplyRule::InputsI1I2;
        check(input || m.status == InputStatus::NotInterpreted);
        for (const IndicatorChange &i : m.indicators)
            check(input || i.state == IndicatorState::Unchanged);
        const bool block = m.rule == ReplyRule::ParameterBlock;
        check(block == m.rThreshold.has_value() && (!block || *m.rThreshold == 7));
        check(!block ||
              (size >= reply::kBlockLength && m.values.size() == reply::kBlockFields.size()));
        check(m.rule != ReplyRule::DeviceId || m.values.size() == 1);
        check(block || m.rule == ReplyRule::DeviceId || m.values.empty());
        for (std::size_t i = 0; i < m.values.size(); ++i) {
            const MeaningValue &v = m.values[i];
            check(!block || v.field == reply::kBlockFields[i].field);
            const double whole = v.field == Field::StepAngle ? v.value * 100 : v.value;
            check(whole >= 0 && whole < 16777216 && std::abs(whole - std::round(whole)) < 1e-6);
            check(v.field != Field::Direction || v.value == 0 || v.value == 1);
        }
    }
    check(!d.shortParameterBlock || size < reply::kBlockLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkValue(pelx::DecodeReply({data, size}), size);
    CheckingEffects effects;
    pelx::DecodeReply({data, size}, effects);
    return 0;
}
