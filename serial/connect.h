// SPDX-License-Identifier: MIT
#pragma once

// The connect action of the connection row: chooses the port from the port-number text,
// sets the line up and opens it.

#include "mscomm.h"
#include "porttext.h"

#include <optional>

namespace pelx {

inline constexpr auto kLineSettings = "9600,N,8,1";

struct ConnectResult
{
    enum class Outcome : std::uint8_t {
        Opened,      // the port is open now
        AlreadyOpen, // a port was open before; it stays open and unchanged
        OutOfRange,  // the number is outside -32768..32767; the component was not touched
        OpenFailed,  // the system refused the port, or the number stands for none
    };
    Outcome outcome;
    QString device; // the device opened, kept open, or tried
    QString reason; // the system's reason for OpenFailed
};

// Connects as the connect button does: the port text selects a port number or a device as
// ReadPortText reads it under the process environment, and the line is set up and opened.
// While a port is open nothing changes.
ConnectResult Connect(MSComm &comm, const QString &portText);

// Connects as Connect does without waiting for the system's open (MSComm::beginOpen): none while
// it runs, its end told by MSComm::openEnded, which ConnectEnded turns into the result;
// otherwise (a port open already, a number out of range, nothing to open) what Connect returns.
// While an open is under way, none again and nothing changes.
std::optional<ConnectResult> BeginConnect(MSComm &comm, const QString &portText);
// The result of the connect that BeginConnect began, once MSComm::openEnded told `opened`.
ConnectResult ConnectEnded(const MSComm &comm, bool opened);

// The reason an open of `device` failed, in words a user can act on, from the system's own
// `reason`: "in use by process 1234 (name)" when the system tells who holds the port, "not a
// serial port: FILE" for a plain file or a device that is no serial port, "permission denied:
// add yourself to the dialout group (then log in again)". Where nothing more can be told (and
// on systems where it cannot be learned), `reason` unchanged.
QString ExplainOpenFailure(const QString &device, const QString &reason);

} // namespace pelx
