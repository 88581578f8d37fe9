// SPDX-License-Identifier: MIT
#pragma once

// The verdict on an answer: whether the bytes that came back after one command frame are the
// answer that frame asks for, judged once by the reply rules, so that no front end reports a
// garbled, foreign or cut-short answer as good. Bytes and the request in, a value out; no I/O
// and no text.
//
// The answer is the first reply in the bytes that the request's rule accepts: every reply
// starts with the reply header FF EF, and bytes in front of it (a late tail of an earlier
// answer, line noise) are skipped and counted. What each request needs:
//   SetDistance (03)             FF EF .. .. 03
//   IoControl read (0C, fn 8/9)  FF EF .. .. 0C fn s, s one of 00 0F F0 FF
//   SaveParameters (0E)          FF EF .. .. 0E
//   ReadParameters (0F)          FF EF .. .. 0F, all 37 bytes, the addressed ID in byte 31
//   ReadId (BE in byte 2)        FF EF BE id
// Every other command's answer has no layout the rules read (Run, Stop, Forward, Reverse, the
// settings whose answers are only logged, QueryDone, LED and outputs, SetId): any reply that
// starts FF EF is taken as answered, but not interpreted.

#include "module1.h"

#include <cstdint>
#include <span>

namespace pelx {

struct ReplyVerdict
{
    enum class Kind : std::uint8_t {
        Verified,       // the reply the request asks for, with every byte its rule reads right
        NotInterpreted, // a reply (FF EF …) to a command whose answer has no layout to check
        Incomplete,     // the right start, but fewer bytes than the rule needs: `have` of `need`
        Wrong,          // no reply, or one whose bytes are wrong: see `problem`
        Nothing,        // no bytes at all
    };
    // What was wrong with the first reply (or the bytes) when Kind is Wrong.
    enum class Problem : std::uint8_t {
        None,
        NoHeader,      // no FF EF anywhere in the bytes
        WrongCode,     // byte `at` holds `found` where the rule needs `expected`
        WrongFunction, // the input reply names another I/O function (byte 5)
        BadStatus,     // the input status (byte 6) is none of 00 0F F0 FF
        WrongId,       // the parameter block names ID `found`, not the addressed `expected`
    };

    Kind kind = Kind::Nothing;
    Problem problem = Problem::None;
    qsizetype skipped = 0;  // bytes in front of the reply judged (all of them for NoHeader)
    qsizetype length = 0;   // bytes of the reply judged, from its header on
    qsizetype at = 0;       // for WrongCode: the byte position within the reply
    int expected = 0;       // WrongCode, WrongFunction, WrongId: what the rule needs
    int found = 0;          // ... and what the reply holds
    qsizetype have = 0;     // Incomplete: bytes of the reply that came
    qsizetype need = 0;     // ... and bytes the rule needs

    // The answer came and may be reported as such (Verified or NotInterpreted).
    bool good() const { return kind == Kind::Verified || kind == Kind::NotInterpreted; }
};

// Whether the rules interpret the answer to `request` (so that it can be Verified).
bool AnswerInterpreted(const Frame &request);

// Judges `bytes` (everything received after `request` was written, in order) as the answer to
// `request`. Each FF EF in the bytes is tried in turn; the first reply the rule accepts is the
// answer (Verified or NotInterpreted), with the bytes before it skipped. When none is accepted,
// the verdict describes the first reply (Wrong), or the last one when it is a correct start
// that is only cut short (Incomplete). `bytes` is only read during the call.
ReplyVerdict JudgeReply(std::span<const std::uint8_t> bytes, const Frame &request);

} // namespace pelx
