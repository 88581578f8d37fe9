// SPDX-License-Identifier: MIT
// Arbitrary bytes as one receive chunk. Besides the sanitizers' checks, every effect must be
// one the decoder can legitimately ask for.

#include "decodereply.h"

#include <cstddef>
#include <cstdint>

namespace {

class CheckingEffects : public pelx::ReplyEffects
{
public:
    void setAckGreen(pelx::AckButton) override {}
    void setIndicator(pelx::Indicator, bool) override {}
    void setFieldText(pelx::Field, const QString &text) override
    {
        // Every field the decoder writes shows an unsigned number in plain decimal.
        if (text.isEmpty())
            __builtin_trap();
        for (QChar c : text) {
            if (!(c.isDigit() || c == u'.'))
                __builtin_trap();
        }
    }
    void setDirectionEntry(int entry) override
    {
        if (entry != 0 && entry != 1)
            __builtin_trap();
    }
    void setRThreshold(int bytes) override
    {
        if (bytes != 7)
            __builtin_trap();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CheckingEffects effects;
    pelx::DecodeReply({data, size}, effects);
    return 0;
}
