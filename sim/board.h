// SPDX-License-Identifier: MIT
#pragma once

// The virtual board: takes the bytes the console writes, finds the command frames in them,
// keeps the state those frames set, runs the axis, and answers through the reply line.
//
// Every reply to a 10-byte command starts FF EF and is 10 bytes long:
//   FF EF <id> <channel> <code> <p5> <p6> <p7> <p8> <sum of bytes 0..8 modulo 256>
// except ReadParameters, which answers with the 37-byte parameter block.

#include "axis.h"
#include "parameters.h"
#include "replyline.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelx::sim {

using CommandFrame = std::array<std::uint8_t, 10>;

// Finds command frames in a byte stream: a frame is FF AA followed by eight bytes whose last is
// the sum of the first nine modulo 256. Bytes before a header are skipped; a candidate with a
// wrong checksum gives up only its first byte, so a real frame starting inside it is found.
class FrameScanner
{
public:
    void feed(QByteArrayView bytes) { m_buffer.append(bytes); }

    // What the scanner found next: a frame, or bytes it threw away (skipped garbage or a
    // candidate whose checksum failed), or nothing until more bytes arrive.
    struct Item
    {
        std::optional<CommandFrame> frame;
        QByteArray discarded;
        bool badChecksum = false; // the discarded bytes were a frame with a wrong checksum
    };
    std::optional<Item> next();

private:
    QByteArray m_buffer;
};

// The inputs that the console can read, and that the control channel sets.
enum class Input : std::uint8_t { In3, In4, I1, I2 };

class Board : public QObject
{
    Q_OBJECT

public:
    // Stores the parameters on SaveParameters; returns an empty string or the reason it failed.
    using ParameterStore = std::function<QString(const Parameters &)>;
    // Puts one whole reply on the line.
    using ReplySink = std::function<void(const QByteArray &)>;

    // statePath: where SaveParameters writes; empty keeps saves in memory only.
    Board(const Parameters &parameters, const QString &statePath, ReplyLine &line,
          QObject *parent = nullptr);
    // A board whose saves go to `store` (none: in memory only) and whose replies go to `send`.
    Board(const Parameters &parameters, ParameterStore store, ReplySink send,
          QObject *parent = nullptr);

    // Bytes the console wrote, in any pieces.
    void receive(QByteArrayView bytes);

    // Forces an input active or releases it. IN3 and IN4 are the axis's limit switches, which
    // also close by position; I1 and I2 are plain inputs.
    void setInput(Input input, bool active);
    bool inputActive(Input input) const;

    Axis &axis() { return m_axis; }

    // Parameters (state-file keys such as "speed", never "id") that the board acknowledges but
    // does not take: it keeps its old value, as a board that ignores a value out of its own
    // limits does. Returns false, changing nothing, for an unknown key.
    bool setRefused(const QStringList &keys);
    QStringList refused() const { return m_refused; }

    // The whole state on one line of key=value pairs.
    QString stateLine() const;

private:
    void handle(const CommandFrame &f);
    void handleIo(const CommandFrame &f);
    void reply(std::uint8_t byte2, std::uint8_t byte3, std::uint8_t code, std::uint8_t p5,
               std::uint8_t p6, std::uint8_t p7, std::uint8_t p8);
    template <typename T> void take(const char *key, T &field, T value);
    double pulsesPerSecond() const;
    std::uint8_t inputStatus(bool first, bool second) const;

    Parameters m_p;
    ParameterStore m_store;
    ReplySink m_send;
    QStringList m_refused;
    FrameScanner m_scanner;
    Axis m_axis;
    bool m_led = false;
    std::array<bool, 3> m_oc{}; // OC1..OC3 switched on
    bool m_i1 = false;
    bool m_i2 = false;
};

} // namespace pelx::sim
