// SPDX-License-Identifier: MIT
#include "framemeaning.h"

#include "commandcodes.h"
#include "parametertable.h"

namespace pelx {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Turns raw bytes into plain descriptions and keeps no state between calls. For a command frame,
// DescribeFrame checks length, checksum and header, tries the identity layout, and only then looks
// up byte 4 through addressedCommand. The command found goes to frameValues, which reads the
// parameters at the offsets that kParameterTable gives. DescribeChunk leaves the interpretation of
// replies to DecodeReply and adds what happened around that call.
constexpr std::size_t kFrameLength = 10;

double byteAt(Bytes b, std::size_t i)
{
    return static_cast<double>(b[i]);
}

// Values travel low byte first, unsigned.
double unsignedAt(Bytes b, std::size_t first, std::size_t width)
{
    // Starts at the highest byte and works down, so bytes 40 06 give 6 * 256 + 64 = 1600. The
    // unsigned 32-bit accumulator holds widths up to four bytes.
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = value * 256u + b[first + i];
    return static_cast<double>(value);
}

std::optional<Command> addressedCommand(std::uint8_t codeByte, std::uint8_t channel)
{
    switch (codeByte) {
    case code::MotorSetup:
        return Command::MotorSetup;
    case code::QueryDone:
        return Command::QueryDone;
    case code::SetDistance:
        return Command::SetDistance;
    case code::SetStartFrequency:
        return Command::SetStartFrequency;
    case code::SetSpeed:
        return Command::SetSpeed;
    case code::Stop:
        return Command::Stop;
    case code::Forward:
        return Command::Forward;
    case code::Reverse:
        return Command::Reverse;
    case code::Run:
        return Command::Run;
    case code::SetRunMode:
        return Command::SetRunMode;
    case code::SetStopMode:
        return Command::SetStopMode;
    case code::SetHoming: // the same code as IoControl; the channel tells them apart
        return channel == code::kBoardChannel ? Command::IoControl : Command::SetHoming;
    case code::SetTriggerMode:
        return Command::SetTriggerMode;
    case code::SaveParameters:
        return Command::SaveParameters;
    case code::ReadParameters:
        return Command::ReadParameters;
    default:
        return std::nullopt;
    }
}

// The command of the parameter table that a frame's command is.
std::optional<ParameterCommand> parameterCommandOf(Command c)
{
    switch (c) {
    case Command::MotorSetup:
        return ParameterCommand::MotorSetup;
    case Command::SetStartFrequency:
        return ParameterCommand::SetStartFrequency;
    case Command::SetSpeed:
        return ParameterCommand::SetSpeed;
    case Command::SetDistance:
        return ParameterCommand::SetDistance;
    case Command::SetHoming:
        return ParameterCommand::SetHoming;
    case Command::SetRunMode:
        return ParameterCommand::SetRunMode;
    case Command::SetStopMode:
        return ParameterCommand::SetStopMode;
    case Command::SetTriggerMode:
        return ParameterCommand::SetTriggerMode;
    case Command::SetId:
        return ParameterCommand::SetId;
    default:
        return std::nullopt;
    }
}

// A parameter command's values, where the table says its frame carries them; the board I/O
// frame's argument and function.
std::vector<MeaningValue> frameValues(Command c, Bytes f)
{
    // Has to come before the table lookup: parameterCommandOf has no entry for IoControl, so the
    // frame would otherwise end up with no values.
    if (c == Command::IoControl)
        return {{Field::IoArgument, byteAt(f, 5)}, {Field::IoFunction, byteAt(f, 6)}};
    const auto command = parameterCommandOf(c);
    if (!command)
        return {};
    std::vector<MeaningValue> values;
    for (const ParameterRow &row : kParameterTable) {
        // Values come out in table row order, so the order promised for FrameMeaning::values rests
        // on the order of the rows. The division is done in double and keeps fractions: a step
        // angle byte of 180 with scale 100 gives 1.8.
        if (row.command == *command)
            values.push_back({row.field, unsignedAt(f, static_cast<std::size_t>(row.frameOffset),
                                                    static_cast<std::size_t>(row.blockWidth)) /
                                             row.scale});
    }
    return values;
}

} // namespace

FrameMeaning DescribeFrame(Bytes frame)
{
    FrameMeaning m;
    if (frame.size() != kFrameLength)
        return m;
    // Summed before the header test, so a ten-byte frame with a foreign header still gets a
    // meaningful checksumOk.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 9; ++i)
        sum += frame[i];
    m.checksumOk = frame[9] == sum % 256u;
    if (frame[0] != code::kHeader0 || frame[1] != code::kCommandHeader1)
        return m;

    // The identity frames put their code where the others carry the device ID, and leave
    // byte 4 empty; every addressed command has its code there.
    if (frame[4] == 0 && (frame[2] == code::SetId || frame[2] == code::ReadId)) {
        // Returns with deviceId empty and channel 0, because byte 2 holds the code here and not an
        // address.
        m.command = frame[2] == code::SetId ? Command::SetId : Command::ReadId;
        m.values = frameValues(m.command, frame);
        return m;
    }
    const auto command = addressedCommand(frame[4], frame[3]);
    if (!command)
        return m;
    m.command = *command;
    m.deviceId = frame[2];
    m.channel = frame[3];
    m.values = frameValues(m.command, frame);
    return m;
}

ChunkMeaning DescribeChunk(Bytes c, bool repaired)
{
    ChunkMeaning m;
    m.repaired = repaired;
    // An empty chunk takes this path as well as a one-byte one; length stays 0 and no rule is
    // tested.
    if (c.size() < 2) {
        m.decoded = false;
        return m;
    }
    // Assigns only the base part, so repaired and decoded keep the values they already have.
    static_cast<DecodedReply &>(m) = DecodeReply(c);
    m.replyHeader = HasReplyHeader(c);
    return m;
}

} // namespace pelx
