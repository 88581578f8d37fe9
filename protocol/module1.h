// SPDX-License-Identifier: MIT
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
#include <utility>
#include <variant>

namespace pelx {

using Frame = std::array<std::uint8_t, 10>;

// The value whose range stopped an action; the window maps it to its field and range text.
enum class Field : std::uint8_t {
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

// The two device IDs that no frame may address: in byte 2 they are the codes of SetId (189,
// 0xBD) and ReadId (190, 0xBE), so every board on the line would obey a frame "addressed" to
// them as an identity command (a Stop to board 189 sets every board's ID to 3).
bool IsIdentityCode(double id);
// Why `id` (189 or 190) cannot be used, in English: "ID 189 (BD) cannot be used: in byte 2 it is
// the code of SetId, which every board on the line obeys".
QString IdentityCodeText(int id);

// Why an action stopped before any byte reached the line: a value out of its range, a device ID
// that is an identity code, or a port that did not take the frame. Made only by the factories,
// so each state carries what it means and nothing else.
class Refusal
{
public:
    enum class Reason : std::uint8_t {
        OutOfRange,   // a value failed its conversion's range
        IdentityCode, // the device ID (or SetId's new ID) is 189 or 190 (IsIdentityCode)
        PortClosed,   // the line did not take the frame
    };

    // `field` failed its conversion's range.
    static Refusal OutOfRange(Field field) { return Refusal(field); }
    // The device ID field holds `id`, one of the identity codes.
    static Refusal IdentityCode(std::uint8_t id) { return Refusal(IdentityId{id}); }
    // No port was open (`systemReason` empty), or the system refused the write and said why.
    static Refusal PortClosed(QString systemReason = {}) { return Refusal(std::move(systemReason)); }

    Reason reason() const
    {
        if (std::holds_alternative<Field>(m_state))
            return Reason::OutOfRange;
        if (std::holds_alternative<IdentityId>(m_state))
            return Reason::IdentityCode;
        return Reason::PortClosed;
    }
    // The field whose value stopped the action: the one out of range, or Field::DeviceId for
    // IdentityCode; empty for PortClosed.
    std::optional<Field> field() const
    {
        if (const Field *f = std::get_if<Field>(&m_state))
            return *f;
        if (std::holds_alternative<IdentityId>(m_state))
            return Field::DeviceId;
        return std::nullopt;
    }
    // The identity code the device ID held, for IdentityCode; empty otherwise.
    std::optional<std::uint8_t> identityCode() const
    {
        if (const IdentityId *i = std::get_if<IdentityId>(&m_state))
            return i->id;
        return std::nullopt;
    }
    // The system's words for a refused write; empty for the other reasons and when no port was
    // open.
    QString systemReason() const
    {
        if (const QString *r = std::get_if<QString>(&m_state))
            return *r;
        return {};
    }

private:
    struct IdentityId
    {
        std::uint8_t id;
    };
    explicit Refusal(Field field) : m_state(field) {}
    explicit Refusal(IdentityId id) : m_state(id) {}
    explicit Refusal(QString systemReason) : m_state(std::move(systemReason)) {}

    std::variant<Field, IdentityId, QString> m_state;
};

// The outcome of one command: sent, or stopped with the reason.
struct SendResult
{
    std::optional<Refusal> refusal; // empty when the frame was written
    bool sent() const { return !refusal; }
    static SendResult Sent() { return {}; }
    static SendResult OutOfRange(Field f) { return {Refusal::OutOfRange(f)}; }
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

    // The device ID in its field, read and converted now; empty when it lies outside 0..255.
    // SetId sends this value as the new ID.
    std::optional<std::uint8_t> DeviceId() const;

    // Bytes 0..2 of an addressed frame: header and the device ID, read now. Refuses as
    // Field::DeviceId out of range, or as IdentityCode for 189 and 190.
    std::optional<Refusal> FillAddress();

    // The senders below fill bytes 0..8 in index order and end with Send(). Each derives its
    // parameter bytes (5..8) from its arguments before it touches TxFrame, so a parameter out of
    // range refuses with its Field and leaves TxFrame as it was. Then the device ID is read
    // (refused as Field::DeviceId, or as IdentityCode, with bytes 0..1 filled) and the channel byte checked (refused
    // as Field::Channel with bytes 0..2 filled). A refusal writes nothing to the line and skips
    // the pause. `channel` must lie in 0..255; the console always passes 3.

    // Motion commands: bytes 5..8 are zero.
    SendResult SendStop(std::int16_t channel);
    SendResult SendForward(std::int16_t channel);
    SendResult SendReverse(std::int16_t channel);
    SendResult SendRun(std::int16_t channel);

    // IoControl on the board channel 0: byte 5 = `first` unchanged (0..255, else IoArgument),
    // byte 6 = ToByte(`function`) (else IoFunction).
    SendResult SendIoCommand(std::int16_t first, double function);

    // MotorSetup: bytes 5..6 = subdivision low, high (0..32767, else Subdivision); byte 7 = the
    // angle code, the step angle times 100 (0..255, else StepAngle).
    SendResult SendMotorSetup(std::int16_t channel, std::int16_t subdivision,
                              std::int16_t angleCode);

    // SetStartFrequency: byte 5 = direction (0 reverse, 1 forward; 0..255, else Direction);
    // bytes 6..7 = start frequency low, high (0..32767, else StartFrequency).
    SendResult SendStartFrequency(std::int16_t channel, std::int16_t direction,
                                  std::int16_t startFrequency);

    // SetSpeed: bytes 5..6 = ramp low, high (0..32767, else Ramp); bytes 7..8 = speed low, high.
    // The speed keeps its fraction: the high byte is ToByte(Floor(speed / 256)) and must not
    // exceed 127; the low byte is ToByte of the remainder, so a half goes to the even
    // neighbour within the low byte (200.5 sends 200, 201.5 sends 202) and a remainder of 255.5
    // or more refuses rather than carrying into the high byte. Any failure refuses as Speed.
    SendResult SendSpeed(std::int16_t channel, double speed, std::int16_t ramp);

    // SetDistance: bytes 5..7 = distance low, middle, high (0 to 16777215, else Distance); the
    // fraction is settled by the low byte alone, as for the speed (1600.5 sends 1600).
    SendResult SendDistance(std::int16_t channel, double distance);

    // SaveParameters on the motor channel: bytes 5..8 are zero.
    SendResult SendSave();

private:
    using Parameters = std::array<std::uint8_t, 4>; // bytes 5..8

    // Fills bytes 0..8 (address, `channel`, `commandCode`, `parameters`) and sends.
    SendResult sendFrame(std::int16_t channel, std::uint8_t commandCode,
                         const Parameters &parameters);

    Wiring m_wiring;
};

} // namespace pelx
