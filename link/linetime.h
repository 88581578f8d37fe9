// SPDX-License-Identifier: MIT
#pragma once

// How long bytes take on the board's line, and so how long a front end that waits gives an
// answer: the one place that turns bytes into milliseconds.

#include "commandcodes.h"

#include <chrono>

namespace pelx {

inline constexpr int kBaud = 9600;      // bits per second
inline constexpr int kBitsPerByte = 10; // start bit, 8 data bits, stop bit
inline constexpr int kFrameBytes = 10;  // one command frame
// The answers whose length the protocol does not give are taken as long as a frame, as the
// board sends them.
inline constexpr int kShortAnswerBytes = 10;
// Milliseconds for the board to answer and the system to pass the answer on.
inline constexpr int kAnswerMarginMs = 150;

// The line time of `bytes` bytes, in whole milliseconds rounded up.
constexpr int LineMs(int bytes)
{
    return (bytes * kBitsPerByte * 1000 + kBaud - 1) / kBaud;
}

// The default wait for an answer: the line time of a frame and of the longest answer (the
// parameter block), plus the margin.
constexpr std::chrono::milliseconds DefaultTimeout()
{
    return std::chrono::milliseconds(LineMs(kFrameBytes + code::kParameterBlockSize) +
                                     kAnswerMarginMs);
}

} // namespace pelx
