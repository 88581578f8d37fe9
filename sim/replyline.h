// SPDX-License-Identifier: MIT
#pragma once

// The board's transmit side: takes whole replies, applies the realism switches (an extra 0xFF
// before the first reply, dropped, corrupted and split replies, 9600-baud pacing, delivery in
// packets like a USB bridge), turns them into what the client reads at its line settings, and
// writes the bytes to the pseudo-terminal's master side without blocking. While nothing is
// queued no timer runs.

#include "linesettings.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>

namespace pelx::sim {

// What the transmit side does to replies. Chances lie in 0..1.
struct LineFaults
{
    bool pace = false;    // one byte per 9600-baud byte time instead of all at once
    bool firstFf = false; // one extra 0xFF in front of the first reply sent
    double drop = 0;      // chance that a reply is not sent at all
    double corrupt = 0;   // chance that one byte of a reply is changed
    double corruptBytes = 0; // chance that each byte of a reply is changed, byte by byte
    double split = 0;     // chance that a reply goes out in two parts with a pause between
    // Like a USB bridge on its latency timer: the bytes are paced at 9600 baud, and every
    // `latency` what has arrived by then is handed over in one piece, on a clock that runs
    // from the start of the program, so that the pieces fall anywhere in a reply. 0: off.
    std::chrono::milliseconds latency{0};
};

class ReplyLine : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::nanoseconds kByteTime{1'041'667}; // 10 bits at 9600 baud
    static constexpr std::chrono::milliseconds kSplitPause{30};     // between the parts of a split
    static constexpr std::chrono::milliseconds kLateHandover{5};    // logged beyond this

    // Writes to fd, which must be non-blocking and stay open as long as this object. The seed
    // makes the faults repeatable.
    ReplyLine(int fd, const LineFaults &faults, std::uint32_t seed, QObject *parent = nullptr);

    // Queues one reply, after the faults have been decided for it; logs what goes out.
    void send(QByteArray reply);
    // Queues bytes as they are, without faults: what a late answer leaves on the line.
    void sendStale(const QByteArray &bytes);

    LineFaults &faults() { return m_faults; }

    // Where the client's line settings are read at each reply; without it the client is taken
    // to read at the board's own.
    void setClientSettings(std::function<LineSettings()> read)
    {
        m_clientSettings = std::move(read);
    }

private:
    struct Chunk
    {
        QByteArray bytes;
        std::chrono::nanoseconds pauseBefore{0};
        Clock::time_point queuedAt;
        std::optional<Clock::time_point> startAt; // set once the chunk is first in the queue
        qsizetype released = 0;                   // bytes handed to the kernel so far
    };

    bool chance(double p);
    // The bytes as the client reads them, and a note for the log when that is not as sent.
    QByteArray asClientReads(const QByteArray &bytes, QString *notes) const;
    Clock::time_point lastTick(Clock::time_point t) const;
    Clock::time_point nextTick(Clock::time_point t) const;
    void pump();
    void flush();

    int m_fd;
    LineFaults m_faults;
    std::mt19937 m_random;
    bool m_firstSent = false;
    std::deque<Chunk> m_queue;
    QByteArray m_out; // released bytes the kernel has not taken yet
    Clock::time_point m_lineFreeAt{};
    const Clock::time_point m_epoch = Clock::now(); // a tick of the latency clock
    QTimer m_timer;
    QSocketNotifier m_writable;
    std::function<LineSettings()> m_clientSettings;
};

} // namespace pelx::sim
