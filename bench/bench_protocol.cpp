// SPDX-License-Identifier: MIT
// The console's own work for one frame out and one chunk in, measured without a port or a window:
// every button's frame through Module1, the reply decoder on each rule, the field conversions,
// the log text of a chunk, and the receive handler end to end. At 9600 baud a 10-byte frame
// takes 10.4 ms on the line, so each of these should stay a rounding error beside that.

#include "benchmain.h"
#include "commandcodes.h"
#include "commandhandlers.h"
#include "decodereply.h"
#include "fieldconversions.h"
#include "module1.h"
#include "receivehandler.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

using namespace pelx;

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Frames out

// Module1 wired as the window wires it, except that the line only keeps the last frame it is
// handed. The device-ID field holds "1"; the pause after a frame is 0, as the window sets it,
// so the clock is read but nothing waits.
struct RecordingLine
{
    QString deviceId = QStringLiteral("1");
    Frame last{};
    std::int64_t frames = 0;
    Module1 module{Module1::Wiring{
        .output = [this](const Frame &f) -> std::optional<Refusal> {
            last = f;
            ++frames;
            return std::nullopt;
        },
        .deviceIdText = [this] { return deviceId; },
        .runPendingEvents = [] {},
    }};
};

// The field texts as the window starts with them.
const QString kText1 = QStringLiteral("1.8");    // step angle
const QString kText3 = QStringLiteral("8");      // subdivision
const QString kText6 = QStringLiteral("1600");   // distance
const QString kText7 = QStringLiteral("200");    // speed
const QString kText10 = QStringLiteral("50");    // start frequency
const QString kText11 = QStringLiteral("20");    // ramp
const QString kText12 = QStringLiteral("0");     // homing
const QString kText13 = QStringLiteral("0");     // run mode
const QString kText14 = QStringLiteral("1");     // stop mode
const QString kText15 = QStringLiteral("0");     // trigger mode
const QString kReverse = QStringLiteral("反向"); // Combo5's entry 0
const QString kForward = QStringLiteral("正向"); // Combo5's entry 1, its start value

struct Button
{
    const char *name;
    SendResult (*click)(Module1 &m);
};

// Every command button of the window, as its click runs.
const Button kButtons[] = {
    {"Stop", [](Module1 &m) { return m.SendStop(code::kMotorChannel); }},
    {"Forward", [](Module1 &m) { return m.SendForward(code::kMotorChannel); }},
    {"Reverse", [](Module1 &m) { return m.SendReverse(code::kMotorChannel); }},
    {"Run", [](Module1 &m) { return m.SendRun(code::kMotorChannel); }},
    {"IoLedOn", [](Module1 &m) { return IoButtonClick(m, code::kIoLedOn); }},
    {"IoOc1Off", [](Module1 &m) { return IoButtonClick(m, code::kIoOc1Off); }},
    {"IoReadIn3In4", [](Module1 &m) { return IoButtonClick(m, code::kIoReadIn3In4); }},
    {"MotorSetup", [](Module1 &m) { return Command16Click(m, kText3, kText1); }},
    {"StartFrequency", [](Module1 &m) { return Command26Click(m, kForward, kReverse, kText10); }},
    {"Speed", [](Module1 &m) { return Command15Click(m, kText7, kText11); }},
    {"Distance", [](Module1 &m) { return Command8Click(m, kText6); }},
    {"Homing", [](Module1 &m) { return ModeClick(m, ModeSetting::Homing, kText12); }},
    {"RunMode", [](Module1 &m) { return ModeClick(m, ModeSetting::RunMode, kText13); }},
    {"StopMode", [](Module1 &m) { return ModeClick(m, ModeSetting::StopMode, kText14); }},
    {"TriggerMode", [](Module1 &m) { return ModeClick(m, ModeSetting::TriggerMode, kText15); }},
    {"Save", [](Module1 &m) { return Command34Click(m); }},
    {"ReadParameters", [](Module1 &m) { return Command35Click(m, [] {}); }},
    {"QueryDone", [](Module1 &m) { return Command32Click(m); }},
    {"SetId", [](Module1 &m) { return Command24Click(m); }},
    {"ReadId", [](Module1 &m) { return Command25Click(m); }},
};

bool checksumHolds(const Frame &f)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < 9; ++i)
        sum += f[i];
    return f[9] == (sum & 0xFFu);
}

void benchButton(benchmark::State &state, const Button &button)
{
    RecordingLine line;
    for (auto _ : state) {
        SendResult result = button.click(line.module);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(line.last);
    }
    if (line.frames != state.iterations())
        state.SkipWithError("the click did not send a frame every time");
    else if (line.last[0] != code::kHeader0 || line.last[1] != code::kCommandHeader1 ||
             !checksumHolds(line.last))
        state.SkipWithError("the frame sent is not a command frame with its checksum");
}

void benchFillChecksum(benchmark::State &state)
{
    RecordingLine line;
    line.module.TxFrame = {0xFF, 0xAA, 0x01, 0x03, 0x03, 0x40, 0x06, 0x00, 0x00, 0x00};
    for (auto _ : state) {
        line.module.FillChecksum();
        benchmark::DoNotOptimize(line.module.TxFrame);
    }
    if (!checksumHolds(line.module.TxFrame))
        state.SkipWithError("FillChecksum left a wrong checksum");
}

// ---------------------------------------------------------------------------------------------
// Replies in

// A window that does nothing with the changes but count them, so that a rule that stopped
// matching shows as an error rather than as a fast figure.
class CountingEffects final : public ReplyEffects
{
public:
    void acknowledge(Acknowledgement) override { ++calls; }
    void setIndicator(Indicator, bool) override { ++calls; }
    void setFieldText(Field, const QString &text) override
    {
        ++calls;
        benchmark::DoNotOptimize(text.constData());
    }
    void setDirectionEntry(int) override { ++calls; }
    void setRThreshold(int) override { ++calls; }

    std::int64_t calls = 0;
};

Bytes distanceAck()
{
    return {0xFF, 0xEF, 0x01, 0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0xE5};
}

// The 37-byte answer to ReadParameters holding the window's start values.
Bytes parameterBlock()
{
    Bytes b(code::kParameterBlockSize, 0x00);
    const std::pair<std::size_t, std::uint8_t> set[] = {
        {0, 0xFF},  {1, 0xEF},  {4, 0x0F},  {7, 0x08},  {9, 0xB4},  {14, 0x40}, {15, 0x06},
        {18, 0x01}, {19, 0x32}, {21, 0x14}, {23, 0xC8}, {28, 0x01}, {31, 0x01},
    };
    for (auto [i, v] : set)
        b[i] = v;
    return b;
}

// Line noise: bytes from a fixed xorshift sequence, starting with no reply header.
Bytes garbage(std::size_t size)
{
    Bytes b(size);
    std::uint32_t x = 2463534242u;
    for (auto &byte : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    b[0] = 0x55;
    return b;
}

struct Reply
{
    const char *name;
    Bytes bytes;
    std::int64_t effects; // changes the decoder asks for, each time
};

const std::vector<Reply> &replies()
{
    static const std::vector<Reply> list = {
        {"DistanceAck", distanceAck(), 1},
        {"StatusIn3In4", {0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x08, 0xFF, 0x00, 0x00, 0xE2}, 2},
        {"StatusI1I2", {0xFF, 0xEF, 0x01, 0x00, 0x0C, 0x09, 0xF0, 0x00, 0x00, 0xD4}, 1},
        {"ReadId", {0xFF, 0xEF, 0xBE, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAD}, 1},
        {"SaveAck", {0xFF, 0xEF, 0x01, 0x03, 0x0E, 0x00, 0x00, 0x00, 0x00, 0xF0}, 1},
        {"ParameterBlock37", parameterBlock(), 13},
        {"NoRule7", {0x00, 0x0F, 0xF0, 0x01, 0x10, 0xAB, 0xFF}, 0},
        {"Garbage256", garbage(256), 0},
    };
    return list;
}

void benchDecode(benchmark::State &state, const Reply &reply)
{
    CountingEffects effects;
    const std::span<const std::uint8_t> chunk(reply.bytes);
    for (auto _ : state) {
        DecodeReply(chunk, effects);
        benchmark::ClobberMemory();
    }
    if (effects.calls != reply.effects * state.iterations())
        state.SkipWithError("the decoder did not ask for the expected changes");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}

// ---------------------------------------------------------------------------------------------
// Field conversions

void benchParseNumber(benchmark::State &state, const QString &text, double expected)
{
    double value = 0;
    for (auto _ : state) {
        value = ParseNumber(text);
        benchmark::DoNotOptimize(value);
    }
    if (value != expected)
        state.SkipWithError("ParseNumber read another value");
}

// A field filled with `digits` decimal digits, up to QLineEdit's 32767-character limit.
void benchParseLong(benchmark::State &state)
{
    const auto digits = static_cast<qsizetype>(state.range(0));
    QString text;
    for (qsizetype i = 0; i < digits; ++i)
        text += QChar(u'1' + static_cast<char16_t>(i % 9));
    double value = 0;
    for (auto _ : state) {
        value = ParseNumber(text);
        benchmark::DoNotOptimize(value);
    }
    if (!(value > 0))
        state.SkipWithError("ParseNumber read no number");
    state.SetItemsProcessed(state.iterations() * digits);
}

void benchToByte(benchmark::State &state)
{
    double x = 200.5;
    std::optional<std::uint8_t> b;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        b = ToByte(x);
        benchmark::DoNotOptimize(b);
    }
    if (b != 200)
        state.SkipWithError("ToByte(200.5) is not 200");
}

void benchToInt16(benchmark::State &state)
{
    double x = -1234.5;
    std::optional<std::int16_t> v;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        v = ToInt16(x);
        benchmark::DoNotOptimize(v);
    }
    if (v != -1234)
        state.SkipWithError("ToInt16(-1234.5) is not -1234");
}

void benchDecimalText(benchmark::State &state, double x, const char *expected)
{
    QString text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        text = DecimalText(x);
        benchmark::DoNotOptimize(text.constData());
    }
    if (text != QLatin1StringView(expected))
        state.SkipWithError("DecimalText gave another text");
}

void benchHexText(benchmark::State &state)
{
    std::uint8_t b = 0;
    qsizetype chars = 0;
    for (auto _ : state) {
        const QString text = HexText(b++);
        chars += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    benchmark::DoNotOptimize(chars);
    if (chars < state.iterations())
        state.SkipWithError("HexText gave an empty text");
}

// ---------------------------------------------------------------------------------------------
// The receive path

void benchChunkLogText(benchmark::State &state, const Bytes &bytes)
{
    const std::span<const std::uint8_t> chunk(bytes);
    QString text;
    for (auto _ : state) {
        text = ChunkLogText(chunk);
        benchmark::DoNotOptimize(text.constData());
    }
    if (text.count(u' ') != static_cast<qsizetype>(bytes.size()))
        state.SkipWithError("the log text does not hold one entry per byte");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// One receive event through the handler, wired as the window wires it except that the port is
// a buffer and the log box only counts characters. The port hands over a fresh copy each time,
// as QSerialPort::readAll does. `event` is the CommEvent reported.
void benchOnComm(benchmark::State &state, const Bytes &bytes, std::int64_t effectsEach, int event)
{
    const QByteArray waiting(reinterpret_cast<const char *>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
    CountingEffects effects;
    std::int64_t logged = 0;
    ReceiveHandler handler{{
        .commEvent = [event] { return event; },
        .input = [&waiting] { return QByteArray(waiting.constData(), waiting.size()); },
        .setRThreshold = [](int) {},
        .appendLog =
            [&logged](QStringView text) {
                logged += text.size();
                benchmark::DoNotOptimize(text.data());
            },
        .decode = [&effects](std::span<const std::uint8_t> chunk) { DecodeReply(chunk, effects); },
    }};
    for (auto _ : state)
        handler.OnComm();
    const bool receive = event == kComEvReceive;
    if (effects.calls != (receive ? effectsEach * state.iterations() : 0))
        state.SkipWithError("the handler did not decode every chunk");
    else if (receive == (logged == 0))
        state.SkipWithError("the handler logged the wrong chunks");
    state.SetBytesProcessed(receive ? state.iterations() * static_cast<std::int64_t>(bytes.size())
                                    : 0);
}

void registerAll()
{
    for (const Button &b : kButtons)
        benchmark::RegisterBenchmark((std::string("Frame/") + b.name).c_str(), benchButton, b);
    benchmark::RegisterBenchmark("Frame/FillChecksum", benchFillChecksum);

    for (const Reply &r : replies())
        benchmark::RegisterBenchmark((std::string("Decode/") + r.name).c_str(), benchDecode, r);

    static const struct
    {
        const char *name;
        QString text;
        double value;
    } kNumbers[] = {
        {"1600", QStringLiteral("1600"), 1600},
        {"1.8", QStringLiteral("1.8"), 1.8},
        {"200.5", QStringLiteral("200.5"), 200.5},
        {"&HFF", QStringLiteral("&HFF"), 255},
        {"-2.5E3 padded", QStringLiteral("  -2.5E3"), -2500},
        {"1 600 blanks", QStringLiteral("1 600"), 1600},
    };
    for (const auto &n : kNumbers)
        benchmark::RegisterBenchmark((std::string("ParseNumber/") + n.name).c_str(),
                                     benchParseNumber, n.text, n.value);
    benchmark::RegisterBenchmark("ParseNumber/digits", benchParseLong)
        ->Arg(64)
        ->Arg(1024)
        ->Arg(32767);

    benchmark::RegisterBenchmark("ToByte/200.5", benchToByte);
    benchmark::RegisterBenchmark("ToInt16/-1234.5", benchToInt16);
    benchmark::RegisterBenchmark("DecimalText/1.8", benchDecimalText, 1.8, "1.8");
    benchmark::RegisterBenchmark("DecimalText/1600", benchDecimalText, 1600.0, "1600");
    benchmark::RegisterBenchmark("DecimalText/16777215", benchDecimalText, 16777215.0, "16777215");
    benchmark::RegisterBenchmark("HexText/each byte", benchHexText);

    static const Bytes kChunk7 = {0xFF, 0xEF, 0x01, 0x03, 0x03, 0x00, 0x00};
    static const Bytes kBlock = parameterBlock();
    static const Bytes kGarbage = garbage(256);
    benchmark::RegisterBenchmark("ChunkLogText/7", benchChunkLogText, kChunk7);
    benchmark::RegisterBenchmark("ChunkLogText/37", benchChunkLogText, kBlock);
    benchmark::RegisterBenchmark("ChunkLogText/256", benchChunkLogText, kGarbage);

    static const Bytes kAck = distanceAck();
    const int receive = kComEvReceive;
    benchmark::RegisterBenchmark("OnComm/DistanceAck10", benchOnComm, kAck, 1, receive);
    benchmark::RegisterBenchmark("OnComm/ParameterBlock37", benchOnComm, kBlock, 13, receive);
    benchmark::RegisterBenchmark("OnComm/Garbage256", benchOnComm, kGarbage, 0, receive);
    benchmark::RegisterBenchmark("OnComm/other event", benchOnComm, kAck, 0, receive + 1);
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return pelx::bench::RunBenchmarks(argc, argv);
}
