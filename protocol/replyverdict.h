// SPDX-License-Identifier: MIT
#pragma once

// The verdict on an answer: whether a reply that came back after one command frame is the
// answer that frame asks for, judged from DecodeReply's value of the reply and the frame sent,
// over the one table of which code answers which command (reply::kAnswerRules), so that no
// front end reports a garbled, foreign or cut-short answer as good. No I/O and no text.
//
// What each request needs, from the reply header on:
//   SetDistance (03)             FF EF .. .. 03
//   IoControl read (0C, fn 8/9)  FF EF .. .. 0C fn s, s one of 00 0F F0 FF
//   SaveParameters (0E)          FF EF .. .. 0E
//   ReadParameters (0F)          FF EF .. .. 0F, all 37 bytes, the addressed ID in byte 31
//   ReadId (BE in byte 2)        FF EF BE id
// Every other command's answer has no layout the rules read (Run, Stop, Forward, Reverse, the
// settings whose answers are only logged, QueryDone, LED and outputs, SetId): any reply that
// starts FF EF is taken as answered, but not interpreted.

#include "decodereply.h"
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
    qsizetype skipped = 0; // bytes in front of the reply judged (all of them for NoHeader)
    qsizetype length = 0;  // bytes of the reply judged, from its header on
    qsizetype at = 0;      // for WrongCode: the byte position within the reply
    int expected = 0;      // WrongCode, WrongFunction, WrongId: what the rule needs
    int found = 0;         // ... and what the reply holds
    qsizetype have = 0;    // Incomplete: bytes of the reply that came
    qsizetype need = 0;    // ... and bytes the rule needs

    // The answer came and may be reported as such (Verified or NotInterpreted).
    bool good() const { return kind == Kind::Verified || kind == Kind::NotInterpreted; }
};

// The rule whose reply answers `request`; null when the rules read no answer to it.
const reply::AnswerRule *AnswerRuleFor(const Frame &request);

// Judges `reply`, DecodeReply's value of the bytes from a reply header on, as the answer to
// `request`: Verified or NotInterpreted when it is the answer, Wrong with the first byte the
// rule finds wrong, Incomplete when every byte that came is right but the answer is short, and
// Nothing for no bytes. `skipped` is left 0: the caller knows what lay before the reply.
ReplyVerdict JudgeReply(const DecodedReply &reply, const Frame &request);

} // namespace pelx
