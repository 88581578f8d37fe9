// SPDX-License-Identifier: MIT
#pragma once

// The quiet time that ends a reply: how long the line must have been silent after the receive
// threshold was reached before MSComm takes the buffered bytes as one reply. It follows the
// device behind the port, because devices hand received bytes to the PC in different ways: a
// UART on the machine itself byte by byte, a USB bridge in packets on its latency timer, a
// pseudo-terminal in whatever pieces the program behind it writes. Too short a time cuts a
// reply in two and loses it; too long a time joins two replies that follow closely.

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace pelx {

// What the system says about the device behind a port.
enum class DeviceKind : std::uint8_t {
    Unknown,        // nothing could be learned
    Uart,           // a UART on the machine itself (Linux: ttyS* with a UART driver)
    UsbBridge,      // a USB-to-serial bridge (FTDI, CH340, CP210x, PL2303, CDC ACM, ...)
    PseudoTerminal, // a pseudo-terminal: a program, a network serial server or a bridge behind it
};

// What was learned about the device when its port was opened, and the operator's override.
struct DeviceFacts
{
    DeviceKind kind = DeviceKind::Unknown;
    QString driver;                      // the system's driver name, e.g. "ftdi_sio"; may be empty
    std::optional<int> latencyTimerMs;   // a bridge's latency timer as read back, 0..255
    std::optional<QString> overrideText; // PELX_QUIET_MS as set in the environment
};

// Which rule gave the time.
enum class QuietRule : std::uint8_t {
    Override,         // PELX_QUIET_MS
    Uart,             // five character times, at least kMinQuietMs
    BridgeLatency,    // latency + kLoopMarginMs + two character times, at least kMinQuietMs
    FallbackUnlearnt, // kFallbackQuietMs: a bridge without readable latency, a pty, unknown
};

struct QuietTime
{
    int ms = 0;       // milliseconds, always at least 1
    QuietRule rule = QuietRule::FallbackUnlearnt;
    QString reason;   // one line for the operator (Simplified Chinese): which time and why
};

inline constexpr int kUartQuietCharacters = 5;  // a UART FIFO times out after four
inline constexpr int kBridgeQuietCharacters = 2; // a bridge's timer may start a character late
inline constexpr int kMinQuietMs = 10;           // milliseconds
// Milliseconds added to a bridge's latency for the event loop: a packet handled late makes the
// gap before the next one look shorter than the bridge's timer.
inline constexpr int kLoopMarginMs = 5;
// Milliseconds for a device whose delivery cannot be learned: longer than the 16 ms a USB
// bridge's latency timer runs by default, and short enough that replies that start 60 ms apart
// stay apart.
inline constexpr int kFallbackQuietMs = 30;
inline constexpr int kMinOverrideMs = 1;    // PELX_QUIET_MS range, milliseconds
inline constexpr int kMaxOverrideMs = 1000;

// The quiet time for a device. `characterTime` is the time one character takes on the line
// with the port's settings (10 bits at 9600 baud: 1.04 ms). Rules, first that applies:
// - PELX_QUIET_MS holding a whole number 1..1000 (blanks around it allowed): that many ms;
// - a UART: five character times, at least 10 ms;
// - a USB bridge whose latency timer was read: latency + 5 ms + two character times, rounded
//   up to whole milliseconds, at least 10 ms;
// - anything else (a bridge whose latency is unknown, a pseudo-terminal, an unknown device):
//   30 ms.
// An override that is not such a number is ignored and named in the reason. Never fails.
QuietTime ChooseQuietTime(const DeviceFacts &facts, std::chrono::microseconds characterTime);

// The tooltip line that tells the operator which quiet time is in use and why.
QString QuietTimeHelp(const QuietTime &quiet);

// The time one character takes at `baud` with `bitsPerCharacter` bits (start, data, parity and
// stop bits), rounded up to whole microseconds. `baud` must be positive.
std::chrono::microseconds CharacterTime(int baud, int bitsPerCharacter);

} // namespace pelx
