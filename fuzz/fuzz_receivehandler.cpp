// SPDX-License-Identifier: MIT
// A run of port events built from the input: each event takes an event code and a chunk
// length (up to 600 bytes, past the 256 a chunk normally holds) from the data, then that many
// bytes. Checks that every chunk is logged whole, that only the first chunk can lose a leading
// FF, and that what reaches the decoder is the logged chunk itself, not a copy.

#include "decodereply.h"
#include "receivehandler.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {

class NoEffects : public pelx::ReplyEffects
{
public:
    void acknowledge(pelx::Acknowledgement) override {}
    void setIndicator(pelx::Indicator, bool) override {}
    void setFieldText(pelx::Field, const QString &) override {}
    void setDirectionEntry(int) override {}
    void setRThreshold(int) override {}
};

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider fdp(data, size);
    int event = 0;
    QByteArray waiting;
    bool inputRead = false;
    qsizetype logged = -1;       // blanks in the last log text; -1 when nothing was logged
    std::size_t decodedSize = 0; // 0 when nothing was decoded
    const std::uint8_t *decodedData = nullptr;
    NoEffects effects;

    pelx::ReceiveHandler handler({
        .commEvent = [&] { return event; },
        .input =
            [&] {
                inputRead = true;
                return waiting;
            },
        .setRThreshold = [&](int n) { check(n == 7); },
        .appendLog = [&](QStringView text) { logged = text.count(u' '); },
        .decode =
            [&](std::span<const std::uint8_t> chunk) {
                decodedSize = chunk.size();
                decodedData = chunk.data();
                pelx::DecodeReply(chunk, effects);
            },
    });

    bool first = true;
    while (fdp.remaining_bytes() > 0) {
        event = fdp.ConsumeBool() ? pelx::kComEvReceive : fdp.ConsumeIntegral<int>();
        const auto length = fdp.ConsumeIntegralInRange<std::size_t>(0, 600);
        const std::vector<std::uint8_t> bytes = fdp.ConsumeBytes<std::uint8_t>(length);
        waiting = QByteArray(reinterpret_cast<const char *>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
        inputRead = false;
        logged = -1;
        decodedSize = 0;
        decodedData = nullptr;
        const auto flagBefore = handler.flag_j;

        handler.OnComm();

        const bool receive = event == pelx::kComEvReceive;
        check(inputRead == receive);
        if (!receive || waiting.isEmpty()) {
            check(logged == -1 && decodedSize == 0 && handler.flag_j == flagBefore);
            continue;
        }
        const bool repaired = first && bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFF;
        const auto expected = bytes.size() - (repaired ? 1 : 0);
        check(handler.flag_j == 1);
        check(logged == static_cast<qsizetype>(expected));
        check(decodedSize == (expected >= 2 ? expected : 0));
        if (decodedSize > 0) {
            const auto *received = reinterpret_cast<const std::uint8_t *>(waiting.constData());
            check(decodedData == received + (repaired ? 1 : 0));
        }
        first = false;
    }
    return 0;
}
