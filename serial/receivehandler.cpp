// SPDX-License-Identifier: MIT
#include "receivehandler.h"

#include "commandcodes.h"
#include "fieldconversions.h"

#include <array>
#include <utility>

namespace pelx {

namespace {

constexpr std::uint8_t kStrayFF = 0xFF;

// HexText of every byte value with its trailing blank, built once so that logging a chunk
// costs one allocation however long the chunk is.
const std::array<QString, 256> &logEntries()
{
    static const std::array<QString, 256> entries = [] {
        std::array<QString, 256> e;
        for (std::size_t b = 0; b < e.size(); ++b)
            e[b] = HexText(static_cast<std::uint8_t>(b)) + u' ';
        return e;
    }();
    return entries;
}

} // namespace

QString ChunkLogText(std::span<const std::uint8_t> chunk)
{
    const auto &entries = logEntries();
    QString text;
    text.reserve(static_cast<qsizetype>(chunk.size() * 3)); // at most two digits and a blank
    for (std::uint8_t b : chunk)
        text += entries[b];
    return text;
}

ReceiveHandler::ReceiveHandler(Wiring wiring) : m_wiring(std::move(wiring))
{
    Q_ASSERT(m_wiring.commEvent && m_wiring.input && m_wiring.setRThreshold);
}

void ReceiveHandler::OnComm()
{
    if (m_wiring.commEvent() == kComEvReceive)
        Receive();
}

void ReceiveHandler::Receive()
{
    const QByteArray input = m_wiring.input();
    // An event that finds nothing waiting is not the first reception: the repair and the
    // threshold reset are kept for the first chunk that really holds bytes.
    if (input.isEmpty())
        return;

    std::span<const std::uint8_t> chunk(reinterpret_cast<const std::uint8_t *>(input.constData()),
                                        static_cast<std::size_t>(input.size()));

    bool repaired = false;
    if (flag_j == 0) {
        flag_j = 1;
        // The first reception can carry an extra FF in front of the reply header, caught while
        // the line settled after the port opened; drop it so that the reply starts at byte 0.
        if (chunk.size() >= 2 && chunk[0] == kStrayFF && chunk[1] == kStrayFF) {
            chunk = chunk.subspan(1);
            repaired = true;
        }
        // Whatever raised the threshold before (a read-back request), replies are taken from
        // the normal length on from here.
        m_wiring.setRThreshold(code::kNormalThreshold);
    }

    // The log shows the chunk in full before any reply rule acts on it.
    if (m_wiring.appendLog)
        m_wiring.appendLog(ChunkLogText(chunk));
    if (m_tap)
        m_tap(repaired ? input.sliced(1) : input, repaired);

    // A single byte is no reply; nothing can match it.
    if (chunk.size() == 1 || !m_wiring.decode)
        return;
    m_wiring.decode(chunk);
}

} // namespace pelx
