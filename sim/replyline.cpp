// SPDX-License-Identifier: MIT
#include "replyline.h"

#include "simio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pelx::sim {

// Turns each reply into timed pieces and writes them to a non-blocking descriptor from the event
// loop. A reply first gets its random faults, then is converted to what the client would read, and
// is queued as one or two chunks. The pump works out from the clock how many bytes of the front
// chunk are due and moves them to an output buffer, which the flush empties as far as the kernel
// allows. The timer re-enters the pump and the write notifier re-enters the flush.
ReplyLine::ReplyLine(int fd, const LineFaults &faults, std::uint32_t seed, QObject *parent)
    : QObject(parent), m_fd(fd), m_faults(faults), m_random(seed),
      m_writable(fd, QSocketNotifier::Write)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReplyLine::pump);
    // A notifier starts enabled and would fire continually on a writable descriptor, so it is on
    // only while bytes wait.
    m_writable.setEnabled(false);
    connect(&m_writable, &QSocketNotifier::activated, this, &ReplyLine::flush);
}

// The 32-bit draw divided by 2^32 stays below 1, so p = 0 never hits and p = 1 always does. Each
// call uses up one draw, even at p = 0.
bool ReplyLine::chance(double p)
{
    // A draw in [0, 1) from the generator alone, so a seed gives the same faults everywhere.
    const double draw = static_cast<double>(m_random()) / 4294967296.0;
    return draw < p;
}

void ReplyLine::send(QByteArray reply)
{
    if (chance(m_faults.drop)) {
        logLine(QStringLiteral("tx dropped: %1").arg(hexBytes(reply)));
        return;
    }
    QString notes;
    if (m_faults.firstFf && !m_firstSent) {
        reply.prepend(static_cast<char>(0xFF));
        notes += QStringLiteral(" (extra FF in front)");
    }
    // Set only past the drop check, so a dropped first reply leaves the extra 0xFF to the next
    // one.
    m_firstSent = true;
    if (chance(m_faults.corrupt)) {
        const auto at =
            static_cast<qsizetype>(m_random() % static_cast<std::uint32_t>(reply.size()));
        const auto mask = static_cast<char>(1 + m_random() % 255); // never 0: the byte changes
        reply[at] = static_cast<char>(reply[at] ^ mask);
        notes += QStringLiteral(" (byte %1 corrupted)").arg(at);
    }
    if (m_faults.corruptBytes > 0) {
        int changed = 0;
        for (qsizetype at = 0; at < reply.size(); ++at) {
            if (!chance(m_faults.corruptBytes))
                continue;
            const auto mask = static_cast<char>(1 + m_random() % 255);
            reply[at] = static_cast<char>(reply[at] ^ mask);
            ++changed;
        }
        if (changed > 0)
            notes += QStringLiteral(" (%1 bytes corrupted)").arg(changed);
    }
    // Converted after the corruption, since that changes the bytes sent; the split below counts
    // bytes as read.
    const QByteArray read = asClientReads(reply, &notes);
    qsizetype firstPart = read.size();
    if (read.size() > 1 && chance(m_faults.split)) {
        // Both parts get at least one byte: for 10 bytes the remainder is 0..8, so the first part
        // has 1..9.
        firstPart =
            1 + static_cast<qsizetype>(m_random() % static_cast<std::uint32_t>(read.size() - 1));
        notes += QStringLiteral(" (split after %1 bytes)").arg(firstPart);
    }
    logLine(QStringLiteral("tx %1%2").arg(hexBytes(reply), notes));
    const Clock::time_point now = Clock::now();
    m_queue.push_back(Chunk{read.left(firstPart), {}, now, {}, 0});
    if (firstPart < read.size())
        m_queue.push_back(Chunk{read.mid(firstPart), kSplitPause, now, {}, 0});
    pump();
}

// Takes no random draw and leaves m_firstSent alone, so stale bytes do not shift the faults of
// later replies.
void ReplyLine::sendStale(const QByteArray &bytes)
{
    QString notes = QStringLiteral(" (stale bytes)");
    const QByteArray read = asClientReads(bytes, &notes);
    logLine(QStringLiteral("tx %1%2").arg(hexBytes(bytes), notes));
    m_queue.push_back(Chunk{read, {}, Clock::now(), {}, 0});
    pump();
}

QByteArray ReplyLine::asClientReads(const QByteArray &bytes, QString *notes) const
{
    const LineSettings client = m_clientSettings ? m_clientSettings() : kBoardLine;
    if (ReadsBoardLine(client))
        return bytes;
    const QByteArray read = ReadAsReceiver(client, bytes);
    const QString reads = read.isEmpty() ? QStringLiteral("nothing") : hexBytes(read);
    *notes += QStringLiteral(" (the client is at %1, not %2: it reads %3)")
                  .arg(client.text(), kBoardLine.text(), reads);
    return read;
}

// Rounds down to a whole number of latencies since m_epoch: at 16 ms, 40 ms becomes 32 ms. The
// latency must not be zero here; pump calls this only when bridged.
ReplyLine::Clock::time_point ReplyLine::lastTick(Clock::time_point t) const
{
    return m_epoch + (t - m_epoch) / m_faults.latency * m_faults.latency;
}

ReplyLine::Clock::time_point ReplyLine::nextTick(Clock::time_point t) const
{
    const Clock::time_point before = lastTick(t);
    return before == t ? t : before + m_faults.latency;
}

void ReplyLine::pump()
{
    m_timer.stop();
    const Clock::time_point now = Clock::now();
    const bool bridged = m_faults.latency.count() > 0;
    const bool paced = m_faults.pace || bridged;
    // Through a bridge, what the console gets is what had arrived at the bridge's last tick.
    const Clock::time_point handedAt = bridged ? lastTick(now) : now;
    // Rounded up to whole milliseconds, so that the timer is not set to a moment before the bytes
    // are due.
    const auto wakeAt = [&](Clock::time_point t) {
        m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(t - now));
    };
    while (!m_queue.empty()) {
        Chunk &front = m_queue.front();
        // Fixed only at the front, when the end of the chunk before is known. Counting from that
        // end rather than from now keeps late timer calls from adding up.
        if (!front.startAt)
            front.startAt = std::max(front.queuedAt, m_lineFreeAt) + front.pauseBefore;
        const Clock::time_point start = *front.startAt;
        if (now < start) {
            if (bridged)
                wakeAt(nextTick(start + kByteTime));
            else
                wakeAt(start);
            break;
        }
        // A total since the chunk's start, not an increment. At 5 ms, a bridge has 4 complete
        // bytes to hand over, while plain pacing, which releases a byte as its time begins, has 5.
        qsizetype due = front.bytes.size();
        if (bridged) // a byte has arrived once its last bit has
            due = handedAt < start ? 0 : std::min<qsizetype>(due, (handedAt - start) / kByteTime);
        else if (paced)
            due = std::min<qsizetype>(due, (now - start) / kByteTime + 1);
        if (due > front.released) {
            m_out.append(front.bytes.mid(front.released, due - front.released));
            front.released = due;
            // A board process held up by a busy machine hands over later than a bridge would;
            // said in the log, so that a test can tell the line's fault from the console's.
            if (bridged && now - handedAt > kLateHandover)
                logLine(QStringLiteral("tx handed over late: %1 ms after the tick")
                            .arg(std::chrono::duration_cast<std::chrono::milliseconds>(now - handedAt)
                                     .count()));
        }
        if (front.released < front.bytes.size()) {
            const Clock::time_point next = start + front.released * kByteTime;
            if (bridged)
                wakeAt(nextTick(next + kByteTime));
            else
                wakeAt(next);
            break;
        }
        // The last byte still occupies the line after its release, so a paced chunk of 10 bytes
        // holds back the next for about 10.4 ms.
        if (paced)
            m_lineFreeAt = start + front.bytes.size() * kByteTime;
        else
            m_lineFreeAt = start;
        m_queue.pop_front();
    }
    flush();
}

void ReplyLine::flush()
{
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_out.constData(), static_cast<size_t>(m_out.size()));
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writable.setEnabled(true); // the kernel's buffer is full: go on when it drains
            return;
        }
        logLine(QStringLiteral("tx write failed, %1 bytes lost: %2")
                    .arg(m_out.size())
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        // Discarding the rest ends the loop, which would otherwise retry a failing write forever.
        m_out.clear();
    }
    m_writable.setEnabled(false);
}

} // namespace pelx::sim
