// SPDX-License-Identifier: MIT
#include "connection.h"

#include "frameoutput.h"

namespace pelx {

// Ties the port, the frame writer and the receive handler together with callbacks that capture
// this object. A frame goes from the module to the port, and a receive event goes from the port
// through the handler to the tap, which decodes the chunk and emits it.
Connection::Connection(MSComm &comm, Wiring wiring, QObject *parent)
    : QObject(parent), m_comm(comm),
      m_module({
          .output =
              [this](const Frame &frame) {
                  std::optional<Refusal> refusal = SendFrame(m_comm, frame);
                  // Listeners hear only of frames the port took; a refusal goes back to the module
                  // instead.
                  if (!refusal)
                      Q_EMIT frameSent(frame);
                  return refusal;
              },
          .deviceIdText = std::move(wiring.deviceIdText),
          .runPendingEvents = std::move(wiring.runPendingEvents),
      }),
      m_receive({
          .commEvent = [this] { return m_comm.CommEvent(); },
          .input = [this] { return m_comm.Input(); },
          .setRThreshold = [this](int bytes) { m_comm.setRThreshold(bytes); },
          .appendLog = std::move(wiring.appendLog),
          .decode = {}, // the tap below decodes, once, for every listener
      })
{
    m_receive.setTap([this](const QByteArray &chunk, bool repaired) {
        // A single byte is no reply: the decoder is not called for it.
        const DecodedReply reply =
            chunk.size() < 2
                ? DecodedReply{}
                : DecodeReply({reinterpret_cast<const std::uint8_t *>(chunk.constData()),
                               static_cast<std::size_t>(chunk.size())});
        Q_EMIT chunkReceived(chunk, repaired, reply);
    });
    // Connected last, so that the tap is in place before the first receive event is handled.
    connect(&m_comm, &MSComm::OnComm, this, [this] { m_receive.OnComm(); });
}

Connection::~Connection() = default;

} // namespace pelx
