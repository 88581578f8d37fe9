// SPDX-License-Identifier: MIT
#pragma once

// What the reply decoder made of the chunks of one answer, gathered as plain values instead of
// window changes, so that a front end that waits for an answer can tell what came back.

#include "decodereply.h"
#include "parameterfile.h"

#include <QMap>
#include <QString>

#include <optional>
#include <span>

namespace pelx {

struct ReplyMeaning
{
    bool distanceAcknowledged = false; // SetDistance answered
    bool saveAcknowledged = false;     // SaveParameters answered
    // The inputs an input-status answer reported; unset when no answer named them. A status
    // that names only the active input of a pair leaves the other one unset.
    std::optional<bool> in3, in4, i1, i2;
    QMap<Field, QString> fields;       // texts the decoder wrote into the parameter and ID fields
    std::optional<int> directionEntry; // 0 reverse, 1 forward, from a parameter block
    bool parameterBlock = false;       // a whole parameter block was decoded

    // Whether any rule matched.
    bool recognised() const;
    // The ID the board reported (ReadId answer or parameter block); empty when none did.
    std::optional<int> reportedId() const;
    // The values of a decoded parameter block, read back through the field conversions as the
    // window's fields would be; empty without a block.
    std::optional<ParameterValues> parameters() const;

    // Adds what `later` says; a later value for the same thing replaces the earlier one.
    void merge(const ReplyMeaning &later);
};

// Decodes one chunk with DecodeReply and returns its meaning. `chunk` is only read during the
// call.
ReplyMeaning MeaningOf(std::span<const std::uint8_t> chunk);

// One English line saying what a chunk meant: "parameter block: subdivision 8, …", "distance
// acknowledged", "IN3 active, IN4 not active", "board ID 5", "not interpreted".
QString DescribeMeaning(const ReplyMeaning &meaning);

// The value of `key` as text: the decimal text of the number, or "forward" / "reverse" for the
// direction, as the parameter file writes it.
QString ValueText(const ParameterValues &values, ParameterKey key);

} // namespace pelx
