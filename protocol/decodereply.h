#pragma once

// The reply decoder: turns one receive chunk from the board into the visible changes it asks
// for. No widgets and no state: bytes in, effects out through ReplyEffects.

#include "module1.h"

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

// What the decoder asks the window to change, in the order it asks.
class ReplyEffects
{
public:
    virtual ~ReplyEffects() = default;
    virtual void setAckGreen(AckButton button) = 0;
    // Red when the input is active, white when it is not.
    virtual void setIndicator(Indicator indicator, bool active) = 0;
    // The text of a parameter, mode or device-ID field (Field::DeviceId is Text9).
    virtual void setFieldText(Field field, const QString &text) = 0;
    // Combo5 takes the text of its list entry `entry` (0 reverse, 1 forward).
    virtual void setDirectionEntry(int entry) = 0;
    virtual void setRThreshold(int bytes) = 0;
};

// Tests every reply rule on `chunk`, in order, and applies each that matches. A rule whose
// bytes lie past the chunk's end is skipped; nothing is read beyond it. `chunk` is only read
// during the call.
void DecodeReply(std::span<const std::uint8_t> chunk, ReplyEffects &effects);

} // namespace pelx
