// SPDX-License-Identifier: MIT
#pragma once

// The reply decoder: says what one receive chunk from the board means, as a value: the reply
// rules it matches, each with the values it reads, taken from one table of where the reply
// keeps them. No widgets and no state: bytes in, a DecodedReply out. ApplyReply spells the value
// out as one ReplyEffects call per visible change, in the order they are made: the window shows
// them so, and the tests and fuzzers record them.

#include "commandcodes.h"
#include "module1.h"
#include "parametertable.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pelx {

// Where a value lies in a reply: its first byte and its width. The board sends multi-byte
// values low byte first, all unsigned.
struct ReplyBytes
{
    std::size_t offset;
    std::size_t width;
    // The bytes a chunk needs for this value to be there.
    constexpr std::size_t end() const { return offset + width; }
};

// One value of the parameter block (the answer to ReadParameters): the field it fills, its
// bytes, and its scale (the block holds the value times this).
struct BlockField
{
    Field field;
    ReplyBytes bytes;
    int scale = 1;
};

// The reply rules, in the order DecodeReply tests them.
enum class ReplyRule : std::uint8_t {
    DistanceAcknowledged, // FF EF .. .. 03: the distance acknowledgement
    InputsIn3In4,         // FF EF .. .. 0C 08 s
    InputsI1I2,           // FF EF .. .. 0C 09 s
    DeviceId,             // FF EF BE id
    ParametersSaved,      // FF EF .. .. 0E: the save acknowledgement
    ParameterBlock,       // FF EF .. .. 0F, 32 bytes or more: every parameter and the ID
};

// The board's reply layout: the only place that says at which byte a reply keeps what.
namespace reply {

inline constexpr ReplyBytes kHeader{0, 2};     // FF EF
inline constexpr ReplyBytes kIdMark{2, 1};     // BE: the answer to ReadId, which has no code
inline constexpr ReplyBytes kId{3, 1};         // the board's ID in the answer to ReadId
inline constexpr ReplyBytes kCode{4, 1};       // the code of the command answered
inline constexpr ReplyBytes kIoFunction{5, 1}; // input-status answer: 08 IN3/IN4, 09 I1/I2
inline constexpr ReplyBytes kStatus{6, 1};     // input-status answer: which inputs are active

// The parameter block's fields, taken from the parameter table's rows in the order of their
// bytes, which is the order the window shows them. Step angle: hundredths of a degree (its
// row's scale). Direction: 0 reverse, anything else forward.
inline constexpr std::array<BlockField, kParameterTable.size()> kBlockFields = [] {
    std::array<BlockField, kParameterTable.size()> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ParameterRow &row = kParameterTable[i];
        fields[i] = {
            row.field,
            {static_cast<std::size_t>(row.blockOffset), static_cast<std::size_t>(row.blockWidth)},
            row.scale};
    }
    // Insertion sort by offset (std::sort is constexpr too, but this keeps <algorithm> out).
    for (std::size_t i = 1; i < fields.size(); ++i)
        for (std::size_t j = i; j > 0 && fields[j].bytes.offset < fields[j - 1].bytes.offset; --j)
            std::swap(fields[j], fields[j - 1]);
    return fields;
}();
// The bytes the block rule reads: 0..31 of the 37 the board sends.
inline constexpr std::size_t kBlockLength = kBlockFields.back().bytes.end();

// Which reply answers which command. The board answers a command with the command's own code,
// kept where the frame keeps it: byte 4 for an addressed command, byte 2 for ReadId (kIdMark),
// and for an input read the I/O function in byte 5 (the frame's byte 6).
struct AnswerRule
{
    ReplyRule rule;
    ReplyBytes mark;                        // kCode, or kIdMark for ReadId
    std::uint8_t code;                      // the command's code, in the reply and in the frame
    std::optional<std::uint8_t> ioFunction; // the input reads: the function answered
    std::size_t reads;                      // bytes the rule reads, from the header on
    std::size_t answerLength;               // bytes of a whole answer (the block: 37)
};

// One row per reply rule, in the order DecodeReply tests them. Every other command's answer
// has no layout the rules read.
inline constexpr std::array<AnswerRule, 6> kAnswerRules{{
    // clang-format off
    // rule                         mark     code                   I/O function          reads          whole answer
    {ReplyRule::DistanceAcknowledged, kCode,   code::SetDistance,     {},                   kCode.end(),   kCode.end()},
    {ReplyRule::InputsIn3In4,         kCode,   code::IoControl,       code::kIoReadIn3In4,  kStatus.end(), kStatus.end()},
    {ReplyRule::InputsI1I2,           kCode,   code::IoControl,       code::kIoReadI1I2,    kStatus.end(), kStatus.end()},
    {ReplyRule::DeviceId,             kIdMark, code::ReadId,          {},                   kId.end(),     kId.end()},
    {ReplyRule::ParametersSaved,      kCode,   code::SaveParameters,  {},                   kCode.end(),   kCode.end()},
    {ReplyRule::ParameterBlock,       kCode,   code::ReadParameters,  {},                   kBlockLength,  code::kParameterBlockSize},
    // clang-format on
}};

} // namespace reply

// One value a frame or reply carries, named by the field it belongs to: Field::DeviceId for a
// device ID (the new ID of SetId, the ID a reply reports), Field::IoFunction for the I/O function
// (0..9, code::kIo*), Field::Direction as 0 reverse and 1 forward (the entry of Combo5),
// Field::StepAngle in degrees.
struct MeaningValue
{
    Field field;
    double value;
    friend bool operator==(const MeaningValue &, const MeaningValue &) = default;
};

// The four input indicators, by the input each shows, in the order the window numbers its
// indicators (Shape1 to Shape4).
enum class Indicator : std::uint8_t { In3, In4, I2, I1 };

// The two acknowledgements the board sends that the console shows.
enum class Acknowledgement : std::uint8_t {
    Distance, // the travel distance was taken (SetDistance)
    Save,     // the parameters were stored (SaveParameters)
};


// Byte 6 of an input-status reply.
enum class InputStatus : std::uint8_t {
    NoneActive,     // 0x00
    FirstActive,    // 0x0F: IN3 or I1
    SecondActive,   // 0xF0: IN4 or I2
    BothActive,     // 0xFF
    NotInterpreted, // any other value: the indicators stay as they are
};

// What an input-status reply does to one indicator. The read buttons have already set both
// indicators white, so a status naming one active input leaves the other one as it is.
enum class IndicatorState : std::uint8_t {
    Unchanged,
    Inactive, // white
    Active,   // red
};

struct IndicatorChange
{
    Indicator indicator = Indicator::In3;
    IndicatorState state = IndicatorState::Unchanged;
    friend bool operator==(const IndicatorChange &, const IndicatorChange &) = default;
};

// One reply rule that matched, with what it read.
struct RuleMatch
{
    ReplyRule rule;
    // The two input rules: the status and the byte it came from, and the new state of the
    // pair's indicators, first then second (IN3, IN4; I1, I2).
    InputStatus status = InputStatus::NotInterpreted;
    std::uint8_t statusByte = 0;
    std::array<IndicatorChange, 2> indicators{};
    // DeviceId: the reported ID. ParameterBlock: one value per row of reply::kBlockFields, in
    // that order: Subdivision, StepAngle, Distance, Direction, StartFrequency, Ramp, Speed,
    // RunMode, StopMode, Homing, TriggerMode, DeviceId. Empty for the other rules.
    std::vector<MeaningValue> values;
    // ParameterBlock: the receive threshold afterwards, code::kNormalThreshold, since later
    // replies come as soon as a short answer is buffered. Unset for the other rules.
    std::optional<int> rThreshold;
};

// What a receive chunk means.
struct DecodedReply
{
    std::vector<RuleMatch> matches; // every rule that matched, in the order they are tested
    // The reply header and code 0x0F, but fewer than 32 bytes: the block rule read nothing.
    bool shortParameterBlock = false;
    // What the chunk says of the command it answers, whether or not a rule matched: the reply
    // header, the chunk's length, and the bytes that name the command (each unset without the
    // header or past the chunk's end). The verdict on an answer is judged from these.
    bool header = false;
    std::size_t length = 0;
    std::optional<std::uint8_t> idMark;     // byte 2: BE in the answer to ReadId
    std::optional<std::uint8_t> code;       // byte 4: the code of the command answered
    std::optional<std::uint8_t> ioFunction; // byte 5: the I/O function an input read answers
};

// Whether `chunk` starts with the reply header FF EF.
bool HasReplyHeader(std::span<const std::uint8_t> chunk);

// Tests every reply rule on `chunk`, always all six and in this order, and returns each that
// matches with what it reads:
//   1. FF EF .. .. 03          the distance acknowledgement
//   2. FF EF .. .. 0C 08 s     IN3/IN4 status s: IN3 first, IN4 second
//   3. FF EF .. .. 0C 09 s     I1/I2 status s: I1 first, I2 second
//   4. FF EF BE id             the board's ID
//   5. FF EF .. .. 0E          the save acknowledgement
//   6. FF EF .. .. 0F ...      parameter block (bytes 7..31): every parameter and mode and the
//                              ID, then the receive threshold 7
// Status s: 00 neither input active, 0F the first, F0 the second, FF both, anything else says
// nothing.
// No checksum and no device ID is compared. A rule whose bytes lie past the chunk's end does
// not match (rules 2 and 3 need 7 bytes, rule 4 needs 4, rule 6 needs 32, so a short parameter
// block changes no field and leaves the threshold alone); nothing is read beyond the end. Any
// length is accepted, 0 included. `chunk` is only read during the call.
DecodedReply DecodeReply(std::span<const std::uint8_t> chunk);

// A decoded reply as the changes it makes, in their order (ApplyReply), for the window that
// shows them and for those that record them. Each call is one change, to be shown at once;
// nothing is read back.
class ReplyEffects
{
public:
    virtual ~ReplyEffects() = default;
    virtual void acknowledge(Acknowledgement what) = 0;
    // The input is active (shown red) or not (white).
    virtual void setIndicator(Indicator indicator, bool active) = 0;
    // The text of a parameter, mode or device-ID field. `text` is only valid during the call.
    virtual void setFieldText(Field field, const QString &text) = 0;
    // The direction takes the entry `entry` of its list (0 reverse, 1 forward).
    virtual void setDirectionEntry(int entry) = 0;
    virtual void setRThreshold(int bytes) = 0;
};

// Applies `reply` through `effects`, rule by rule in the order above: the acknowledgements,
// each indicator that changes (first, then second), each value as its decimal text ("1.8" for
// a step angle of 180 hundredths), the direction as its list entry, and the threshold last.
void ApplyReply(const DecodedReply &reply, ReplyEffects &effects);

// ApplyReply(DecodeReply(chunk), effects). `chunk` is only read during the call.
void DecodeReply(std::span<const std::uint8_t> chunk, ReplyEffects &effects);

} // namespace pelx
