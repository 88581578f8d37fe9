// SPDX-License-Identifier: MIT
#pragma once

// What the reply decoder made of the chunks of one answer, for a front end that waits for an
// answer: DecodeReply's value read as the command line uses it, and merged over the chunks.

#include "decodereply.h"
#include "parametertable.h"

#include <QString>

#include <optional>

namespace pelx {

struct ReplyMeaning
{
    bool distanceAcknowledged = false; // SetDistance answered
    bool saveAcknowledged = false;     // SaveParameters answered
    // The inputs an input-status answer reported; unset when no answer named them. A status
    // that names only the active input of a pair leaves the other one unset.
    std::optional<bool> in3, in4, i1, i2;
    // The ID the board reported (ReadId answer or parameter block); unset when none did.
    std::optional<int> reportedId;
    // The values of a decoded parameter block; unset without a whole block.
    std::optional<ParameterValues> parameters;

    // Whether any rule matched.
    bool recognised() const;

    // Adds what `later` says; a later value for the same thing replaces the earlier one.
    void merge(const ReplyMeaning &later);
};

// What `reply` says, as the command line reads it.
ReplyMeaning MeaningOf(const DecodedReply &reply);

// One English line saying what a chunk meant: "parameter block: subdivision 8, …", "distance
// acknowledged", "IN3 active, IN4 not active", "board ID 5", "not interpreted".
QString DescribeMeaning(const ReplyMeaning &meaning);

} // namespace pelx
