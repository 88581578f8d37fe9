// SPDX-License-Identifier: MIT
#include "replyverdict.h"

#include "commandcodes.h"
#include "decodereply.h"

#include <optional>

namespace pelx {

namespace {

// Positions in a command frame. The reply's positions are the decoder's table (pelx::reply).
constexpr qsizetype kFrameIdByte = 2; // the addressed ID, or the identity code
constexpr qsizetype kChannelByte = 3;
constexpr qsizetype kFrameCodeByte = 4;
constexpr qsizetype kRequestFunctionByte = 6; // of an IoControl frame

constexpr auto at(ReplyBytes b) { return static_cast<qsizetype>(b.offset); }
constexpr qsizetype kIdentityByte = at(reply::kIdMark); // ReadId's reply code
constexpr qsizetype kCodeByte = at(reply::kCode);
constexpr qsizetype kFunctionByte = at(reply::kIoFunction); // of an input-status reply
constexpr qsizetype kStatusByte = at(reply::kStatus);       // of an input-status reply
constexpr qsizetype kBlockIdByte = at(reply::kBlockFields.back().bytes);
static_assert(reply::kBlockFields.back().field == Field::DeviceId);

// What a request's answer must hold.
struct Rule
{
    bool interpreted = false;
    qsizetype need = 2;                  // bytes from the header on
    std::optional<std::uint8_t> code;    // byte 4
    std::optional<std::uint8_t> byte2;   // ReadId's code
    std::optional<std::uint8_t> function; // byte 5 of an input reply
    bool status = false;                 // byte 6 is an input status
    std::optional<std::uint8_t> blockId; // byte 31 of the parameter block
};

Rule RuleFor(const Frame &f)
{
    Rule r;
    if (f[kFrameIdByte] == code::ReadId) {
        r.interpreted = true;
        r.need = static_cast<qsizetype>(reply::kId.end());
        r.byte2 = code::ReadId;
        return r;
    }
    if (f[kFrameIdByte] == code::SetId)
        return r;
    const std::uint8_t c = f[kFrameCodeByte];
    const bool board = f[kChannelByte] == code::kBoardChannel;
    if (c == code::SetDistance || c == code::SaveParameters) {
        r.interpreted = true;
        r.need = static_cast<qsizetype>(reply::kCode.end());
        r.code = c;
    } else if (c == code::IoControl && board &&
               (f[kRequestFunctionByte] == code::kIoReadIn3In4 ||
                f[kRequestFunctionByte] == code::kIoReadI1I2)) {
        r.interpreted = true;
        r.need = static_cast<qsizetype>(reply::kStatus.end());
        r.code = c;
        r.function = f[kRequestFunctionByte];
        r.status = true;
    } else if (c == code::ReadParameters) {
        r.interpreted = true;
        r.need = code::kParameterBlockSize;
        r.code = c;
        r.blockId = f[kFrameIdByte];
    }
    return r;
}

bool IsStatus(std::uint8_t s)
{
    return s == code::kStatusNone || s == code::kStatusFirst || s == code::kStatusSecond ||
           s == code::kStatusBoth;
}

// Judges the reply that starts at `bytes[0]` (its header already found).
ReplyVerdict JudgeAt(std::span<const std::uint8_t> bytes, const Rule &rule)
{
    using Kind = ReplyVerdict::Kind;
    using Problem = ReplyVerdict::Problem;
    ReplyVerdict v;
    v.length = static_cast<qsizetype>(bytes.size());
    const auto size = v.length;
    const auto wrongCode = [&](qsizetype at, int expected) {
        v.kind = Kind::Wrong;
        v.problem = Problem::WrongCode;
        v.at = at;
        v.expected = expected;
        v.found = bytes[static_cast<std::size_t>(at)];
        return v;
    };
    const auto byte = [&](qsizetype at) { return bytes[static_cast<std::size_t>(at)]; };
    // The bytes the rule compares are judged as far as they came; a right start that is only
    // short is incomplete, not wrong.
    if (rule.byte2 && size > kIdentityByte && byte(kIdentityByte) != *rule.byte2)
        return wrongCode(kIdentityByte, *rule.byte2);
    if (rule.code && size > kCodeByte && byte(kCodeByte) != *rule.code)
        return wrongCode(kCodeByte, *rule.code);
    if (rule.function && size > kFunctionByte && byte(kFunctionByte) != *rule.function) {
        v.kind = Kind::Wrong;
        v.problem = Problem::WrongFunction;
        v.expected = *rule.function;
        v.found = byte(kFunctionByte);
        return v;
    }
    if (rule.status && size > kStatusByte && !IsStatus(byte(kStatusByte))) {
        v.kind = Kind::Wrong;
        v.problem = Problem::BadStatus;
        v.found = byte(kStatusByte);
        return v;
    }
    if (rule.blockId && size > kBlockIdByte && byte(kBlockIdByte) != *rule.blockId) {
        v.kind = Kind::Wrong;
        v.problem = Problem::WrongId;
        v.expected = *rule.blockId;
        v.found = byte(kBlockIdByte);
        return v;
    }
    if (size < rule.need) {
        v.kind = Kind::Incomplete;
        v.have = size;
        v.need = rule.need;
        return v;
    }
    v.kind = rule.interpreted ? Kind::Verified : Kind::NotInterpreted;
    return v;
}

} // namespace

bool AnswerInterpreted(const Frame &request)
{
    return RuleFor(request).interpreted;
}

ReplyVerdict JudgeReply(std::span<const std::uint8_t> bytes, const Frame &request)
{
    ReplyVerdict first;
    bool haveFirst = false;
    if (bytes.empty())
        return first;
    const Rule rule = RuleFor(request);
    std::optional<ReplyVerdict> last;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != code::kHeader0 || bytes[i + 1] != code::kReplyHeader1)
            continue;
        ReplyVerdict v = JudgeAt(bytes.subspan(i), rule);
        v.skipped = static_cast<qsizetype>(i);
        if (v.good())
            return v;
        if (!haveFirst) {
            first = v;
            haveFirst = true;
        }
        last = v;
    }
    if (!haveFirst) {
        ReplyVerdict none;
        none.kind = ReplyVerdict::Kind::Wrong;
        none.problem = ReplyVerdict::Problem::NoHeader;
        none.skipped = static_cast<qsizetype>(bytes.size());
        return none;
    }
    // A reply cut short can only be the last one; it says more than an earlier wrong one.
    if (last->kind == ReplyVerdict::Kind::Incomplete)
        return *last;
    return first;
}

} // namespace pelx
