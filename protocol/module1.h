#pragma once

// Module1: the one command buffer TxFrame, its checksum, the send sequence that every command
// ends with, the pause after each frame, and the senders of the board's commands.
// No widgets and no I/O of its own: the frame leaves through the output function it is given,
// and the device ID comes from the text function it is given.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelx {

using Frame = std::array<std::uint8_t, 10>;

// The value whose range stopped an action; the window maps it to its field and range text.
enum class Field : std::uint8_t {
    PortNumber,     // Text2
    DeviceId,       // Text9, byte 2 (or byte 3 of SetId)
    Channel,        // byte 3 passed by the caller
    StepAngle,      // Text1, angle code = angle x 100
    Subdivision,    // Text3
    StartFrequency, // Text10
    Direction,      // Combo5
    Ramp,           // Text11
    Speed,          // Text7
    Distance,       // Text6
    Homing,         // Text12
    RunMode,        // Text13
    StopMode,       // Text14
    TriggerMode,    // Text15
    IoArgument,     // byte 5 of a board I/O frame
    IoFunction,     // byte 6 of a board I/O frame
};

// Why an action stopped before any byte reached the line.
struct Refusal
{
    enum class Reason : std::uint8_t {
        OutOfRange, // `field` failed its conversion's range
        PortClosed, // the line did not take the frame (no port open, or the write failed)
    };
    Reason reason;
    Field field = Field::DeviceId; // meaningful for OutOfRange only
    QString detail;                // the port's own reason for PortClosed, if it gave one
};

// The outcome of one command: sent, or stopped with the reason.
struct SendResult
{
    std::optional<Refusal> refusal; // empty when the frame was written
    bool sent() const { return !refusal; }
    static SendResult Sent() { return {}; }
    static SendResult OutOfRange(Field f) { return {Refusal{Refusal::Reason::OutOfRange, f, {}}}; }
};

// A 32-bit millisecond count that wraps to 0 after 2^32 ms.
using MillisecondClock = std::function<std::uint32_t()>;
std::uint32_t MonotonicMilliseconds();

class Module1
{
public:
    struct Wiring
    {
        // Writes all 10 bytes in one operation; returns the refusal when it could not.
        std::function<std::optional<Refusal>(const Frame &)> output;
        // The text of the device-ID field, read when a frame is built.
        std::function<QString()> deviceIdText;
        // Runs the window's pending events once; the pause loop calls it while it waits.
        std::function<void()> runPendingEvents;
        MillisecondClock clock = MonotonicMilliseconds;
    };

    explicit Module1(Wiring wiring);

    // The one command buffer: every command is built here and sent from here.
    Frame TxFrame{};
    // The pause after each frame, in milliseconds; 0 for the whole run.
    std::int16_t TxPauseMs = 0;

    // Byte 9 = sum of bytes 0..8 modulo 256.
    void FillChecksum();
    // Returns once at least `ms` milliseconds have passed, running pending events while it
    // waits. The clock is tested before the first run of events, so 0 (or less) runs none.
    void WaitMs(double ms);

    // Steps 2 to 4 of every command, once bytes 0..8 are filled: checksum, one write of the
    // 10 bytes, then the pause. `afterWrite` runs between the write and the pause. Nothing after
    // the write runs when the write fails.
    SendResult Send(const std::function<void()> &afterWrite = {});

    // Bytes 0..2 of an addressed frame: header and the device ID, read now.
    std::optional<Refusal> FillAddress();

    // Motion commands; `channel` must lie in 0..255.
    SendResult SendStop(std::int16_t channel);
    SendResult SendForward(std::int16_t channel);
    SendResult SendReverse(std::int16_t channel);
    SendResult SendRun(std::int16_t channel);

private:
    SendResult sendSimple(std::int16_t channel, std::uint8_t code);

    Wiring m_wiring;
};

} // namespace pelx
