// SPDX-License-Identifier: MIT
#pragma once

// The receive handler: the console's only receive path. Each receive event of the port becomes
// one receive chunk, which is logged whole and then handed to the reply decoder. No widgets and
// no port of its own: everything it reads or changes goes through the functions it is given.

#include "commevent.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <span>

namespace pelx {

class ReceiveHandler
{
public:
    struct Wiring
    {
        std::function<int()> commEvent;         // MSComm::CommEvent, read first in every event
        std::function<QByteArray()> input;      // MSComm::Input: every buffered byte, emptying it
        std::function<void(int)> setRThreshold; // MSComm::setRThreshold
        // Appends one chunk's log text to the end of Text16 in one step, after whatever the
        // box already holds. The view is only valid during the call. Unset: no log is kept
        // (a receiver that reads the chunks through the tap).
        std::function<void(QStringView)> appendLog;
        // DecodeReply with the window's effects. The bytes are only valid during the call.
        // Unset: the chunks are only handed to the tap.
        std::function<void(std::span<const std::uint8_t>)> decode;
    };

    // commEvent, input and setRThreshold must be set.
    explicit ReceiveHandler(Wiring wiring);

    // The port's event. Anything but a receive event is ignored without reading the port;
    // a receive event is Receive().
    void OnComm();

    // Reads all buffered bytes as one chunk, whatever the last event was (a receiver that
    // stops waiting takes what stayed below the threshold this way). On the first chunk of the
    // run it drops byte 0 when the chunk begins FF FF and sets the threshold to
    // code::kNormalThreshold (7); then it logs the whole chunk, hands it to the tap and, when
    // it holds 2 bytes or more, decodes it. A chunk of any length is logged and decoded whole,
    // the 256 bytes the board can send and more. Finding no byte waiting changes nothing.
    void Receive();

    // Tells `tap` of every chunk once it is logged, and whether it is a repaired first chunk.
    // The bytes are the chunk after the repair; they may be kept (shared, not copied).
    using Tap = std::function<void(const QByteArray &chunk, bool repaired)>;
    void setTap(Tap tap) { m_tap = std::move(tap); }

    // 0 until the first receive event with bytes, 1 from then on; never cleared.
    std::int16_t flag_j = 0;

private:
    Wiring m_wiring;
    Tap m_tap;
};

// One chunk's log text: HexText of each byte followed by one blank ("FF EF 1 ").
QString ChunkLogText(std::span<const std::uint8_t> chunk);

} // namespace pelx
