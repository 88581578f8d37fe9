// SPDX-License-Identifier: MIT
#include "replyverdict.h"

namespace pelx {

namespace {

// Positions in a command frame. It keeps the command's code where its answer does (byte 4, or
// byte 2 for the identity commands); the reply's positions are the decoder's table.
constexpr std::size_t kFrameIdByte = 2; // the addressed ID, or the identity code
constexpr std::size_t kChannelByte = 3;
constexpr std::size_t kRequestFunctionByte = 6; // of an IoControl frame
static_assert(reply::kIdMark.offset == kFrameIdByte);
static_assert(reply::kBlockFields.back().field == Field::DeviceId);

bool identityFrame(const Frame &f)
{
    return f[kFrameIdByte] == code::SetId || f[kFrameIdByte] == code::ReadId;
}

// The match of `rule` in `reply`, when the rule matched.
const RuleMatch *matchOf(const DecodedReply &reply, ReplyRule rule)
{
    for (const RuleMatch &m : reply.matches)
        if (m.rule == rule)
            return &m;
    return nullptr;
}

ReplyVerdict wrong(ReplyVerdict::Problem problem, const DecodedReply &reply, int expected = 0,
                   int found = 0)
{
    ReplyVerdict v;
    v.kind = ReplyVerdict::Kind::Wrong;
    v.problem = problem;
    v.length = static_cast<qsizetype>(reply.length);
    v.expected = expected;
    v.found = found;
    return v;
}

} // namespace

const reply::AnswerRule *AnswerRuleFor(const Frame &f)
{
    for (const reply::AnswerRule &rule : reply::kAnswerRules) {
        if (rule.mark.offset == reply::kIdMark.offset) {
            if (f[kFrameIdByte] == rule.code)
                return &rule;
            continue;
        }
        if (identityFrame(f) || f[reply::kCode.offset] != rule.code)
            continue;
        if (!rule.ioFunction ||
            (f[kChannelByte] == code::kBoardChannel && f[kRequestFunctionByte] == rule.ioFunction))
            return &rule;
    }
    return nullptr;
}

ReplyVerdict JudgeReply(const DecodedReply &reply, const Frame &request)
{
    using Kind = ReplyVerdict::Kind;
    using Problem = ReplyVerdict::Problem;
    if (reply.length == 0)
        return {};
    if (!reply.header)
        return wrong(Problem::NoHeader, reply);
    const reply::AnswerRule *rule = AnswerRuleFor(request);
    // The bytes the rule compares are judged as far as they came; a right start that is only
    // short is incomplete, not wrong.
    if (rule) {
        const bool identity = rule->mark.offset == reply::kIdMark.offset;
        if (const auto mark = identity ? reply.idMark : reply.code; mark && *mark != rule->code) {
            ReplyVerdict v = wrong(Problem::WrongCode, reply, rule->code, *mark);
            v.at = static_cast<qsizetype>(rule->mark.offset);
            return v;
        }
        if (rule->ioFunction && reply.ioFunction && reply.ioFunction != rule->ioFunction)
            return wrong(Problem::WrongFunction, reply, *rule->ioFunction, *reply.ioFunction);
        const RuleMatch *m = matchOf(reply, rule->rule);
        if (m && rule->ioFunction && m->status == InputStatus::NotInterpreted)
            return wrong(Problem::BadStatus, reply, 0, m->statusByte);
        if (m && rule->rule == ReplyRule::ParameterBlock) {
            const int id = static_cast<int>(m->values.back().value);
            if (id != request[kFrameIdByte])
                return wrong(Problem::WrongId, reply, request[kFrameIdByte], id);
        }
    }
    ReplyVerdict v;
    v.length = static_cast<qsizetype>(reply.length);
    const std::size_t need = rule ? rule->answerLength : reply::kHeader.end();
    if (reply.length < need) {
        v.kind = Kind::Incomplete;
        v.have = v.length;
        v.need = static_cast<qsizetype>(need);
        return v;
    }
    v.kind = rule ? Kind::Verified : Kind::NotInterpreted;
    return v;
}

} // namespace pelx
