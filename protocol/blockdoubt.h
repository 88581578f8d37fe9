// SPDX-License-Identifier: MIT
#pragma once

// Whether a parameter block may be garbled. The board stores what the console's senders gave
// it, so a value no sender can set (a 16-bit field above 32767), a mode outside the list its
// caption gives, or a block naming another board than the one asked is more likely a byte the
// line changed than the board's truth. The block is still shown as it came; this only says
// whether to trust it.

#include "decodereply.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pelx {

// One value of a block that no board of the console's making holds.
struct BlockDoubt
{
    Field field;
    double value;
    double min; // what the field can hold: the sender's range, or the caption's list of modes;
    double max; // for the ID, both are the ID addressed
    friend bool operator==(const BlockDoubt &, const BlockDoubt &) = default;
};

// The doubtful values of a block as DecodeReply reads it (`values`, the ParameterBlock rule's),
// in the block's order; empty when every value is one a board can hold. `addressed` is the ID
// the read-back went to; without it the block's ID is not judged. The modes' lists: homing 0–1,
// run mode 0–4 (modes 1 to 5), stop mode 1–2, trigger mode 0–1.
std::vector<BlockDoubt> DoubtfulBlockValues(const std::vector<MeaningValue> &values,
                                            std::optional<std::uint8_t> addressed);

} // namespace pelx
