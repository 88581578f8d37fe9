// SPDX-License-Identifier: MIT
#pragma once

// The reply decoder: turns one receive chunk from the board into the visible changes it asks
// for. No widgets and no state: bytes in, effects out through ReplyEffects.

#include "module1.h"

#include <QString>

#include <cstdint>
#include <span>

namespace pelx {

// The four input indicators: IN3, IN4, I2, I1.
enum class Indicator : std::uint8_t { Shape1, Shape2, Shape3, Shape4 };

// The two buttons whose back colour acknowledges a command.
enum class AckButton : std::uint8_t {
    Command8,  // distance sent
    Command34, // parameters saved
};

// What the decoder asks the window to change, in the order it asks. Each call is one change,
// to be shown at once; the decoder never reads anything back.
class ReplyEffects
{
public:
    virtual ~ReplyEffects() = default;
    virtual void setAckGreen(AckButton button) = 0;
    // Red when the input is active, white when it is not.
    virtual void setIndicator(Indicator indicator, bool active) = 0;
    // The text of a parameter, mode or device-ID field (Field::DeviceId is Text9). `text` is
    // only valid during the call.
    virtual void setFieldText(Field field, const QString &text) = 0;
    // Combo5 takes the text of its list entry `entry` (0 reverse, 1 forward).
    virtual void setDirectionEntry(int entry) = 0;
    virtual void setRThreshold(int bytes) = 0;
};

// Tests every reply rule on `chunk`, always all six and in this order, and applies each that
// matches at once:
//   1. FF EF .. .. 03          distance acknowledged: Command8 green
//   2. FF EF .. .. 0C 08 s     IN3/IN4 status s: Shape1 first, Shape2 second
//   3. FF EF .. .. 0C 09 s     I1/I2 status s: Shape4 first, Shape3 second
//   4. FF EF BE id             the board's ID: Text9
//   5. FF EF .. .. 0E          parameters saved: Command34 green
//   6. FF EF .. .. 0F ...      parameter block (bytes 7..31): every parameter and mode field
//                              and Text9, then RThreshold 7
// Status s: 00 both white, 0F first red, F0 second red, FF both red, anything else nothing.
// A rule whose bytes lie past the chunk's end is skipped (rules 2 and 3 need 7 bytes, rule 4
// needs 4, rule 6 needs 32, so a short parameter block changes no field and leaves the
// threshold alone); nothing is read beyond the end. Any length is accepted, 0 included.
// `chunk` is only read during the call.
void DecodeReply(std::span<const std::uint8_t> chunk, ReplyEffects &effects);

} // namespace pelx
