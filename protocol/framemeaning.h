// SPDX-License-Identifier: MIT
#pragma once

// What a command frame and a receive chunk mean, as data: the command a frame gives and the
// values it carries, and the reply rules a chunk matches with the values they read. No text and
// no widgets: the window's trace and the command line phrase these descriptions in their own
// words. The chunk description is DecodeReply's own value, so a trace never claims more or
// less than the window did with the same bytes.

#include "decodereply.h"
#include "module1.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelx {

// The commands of the console's frames, by the code that identifies them.
enum class Command : std::uint8_t {
    MotorSetup,        // 0x01: subdivision and step angle
    QueryDone,         // 0x02: has the last run reached its target?
    SetDistance,       // 0x03
    SetStartFrequency, // 0x04: direction and start frequency
    SetSpeed,          // 0x05: ramp and running speed
    Stop,              // 0x06
    Forward,           // 0x07: run forward until IN3
    Reverse,           // 0x08: run in reverse until IN4
    Run,               // 0x09: run the set distance
    SetRunMode,        // 0x0A
    SetStopMode,       // 0x0B
    SetHoming,         // 0x0C on the motor channel
    IoControl,         // 0x0C on the board channel: LEDs, outputs, input reads
    SetTriggerMode,    // 0x0D
    SaveParameters,    // 0x0E
    ReadParameters,    // 0x0F
    SetId,             // 0xBD in byte 2
    ReadId,            // 0xBE in byte 2
    Unknown,           // not a frame the console builds (see FrameMeaning)
};

// A command frame, described.
struct FrameMeaning
{
    Command command = Command::Unknown;
    // Byte 2 of an addressed frame; empty for SetId and ReadId, which carry no device ID, and for
    // an unknown frame.
    std::optional<std::uint8_t> deviceId;
    std::uint8_t channel = 0; // byte 3 of an addressed frame
    // The parameters in the order the frame carries them:
    //   MotorSetup        Subdivision, StepAngle
    //   SetStartFrequency Direction, StartFrequency
    //   SetSpeed          Ramp, Speed
    //   SetDistance       Distance
    //   SetHoming, SetRunMode, SetStopMode, SetTriggerMode   their mode Field
    //   IoControl         IoArgument (byte 5), IoFunction (byte 6)
    //   SetId             DeviceId (the new ID)
    // and none for the other commands.
    std::vector<MeaningValue> values;
    // Byte 9 equals the sum of bytes 0..8 modulo 256. False for a frame of another length.
    bool checksumOk = false;
};

// Describes `frame`. A frame is known when it has 10 bytes, the header FF AA and, in byte 4, a
// code of the list above (SetId and ReadId: 0xBD or 0xBE in byte 2 and 0x00 in byte 4, as the
// console builds them; an addressed command to device 0xBD or 0xBE has its code in byte 4).
// Anything else is Command::Unknown with no values. A wrong checksum does not make a frame
// unknown; it only clears checksumOk. `frame` is only read during the call.
FrameMeaning DescribeFrame(std::span<const std::uint8_t> frame);

// A receive chunk, described: what DecodeReply makes of it, and what the receive path did
// before it.
struct ChunkMeaning : DecodedReply
{
    bool repaired = false; // the first chunk of the run, its stray leading FF dropped
    bool decoded = true;   // false for a one-byte chunk: the decoder is not called
    // The chunk starts with the reply header FF EF: an answer of the board, whether or not a
    // rule reads it (the board answers Run, Stop, the LEDs, ... in layouts no rule interprets).
    bool replyHeader = false;
};

// Describes `chunk` (after any first-reception repair, which `repaired` tells) as DecodeReply
// treats it: a rule whose bytes lie past the end of the chunk does not match. A chunk that
// matches nothing has no matches: an answer not interpreted when it has the reply header, else
// an unrecognised chunk. `chunk` is only read during the call.
ChunkMeaning DescribeChunk(std::span<const std::uint8_t> chunk, bool repaired = false);

} // namespace pelx
