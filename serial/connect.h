// SPDX-License-Identifier: MIT
#pragma once

// The connect action of the connection row: chooses the port from the port-number text,
// sets the line up and opens it.

#include "mscomm.h"
#include "openfailure.h" // ExplainOpenFailure, for the callers of Connect
#include "porttext.h"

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
    QString device; // the device opened, kept open, or tried; empty for a number below 1
    QString reason; // the system's reason for OpenFailed
    OpenFailure failure; // OpenFailed: why, as far as the system tells
};

// Connects as the connect button does: the port text selects a port number or a device as
// ReadPortText reads it under the process environment, and the line is set up and opened.
// While a port is open nothing changes. A text that names a device ("ttyUSB0", "/dev/ttyS9",
// "COM3", "abc": no number) that does not exist fails as Missing without an open. A lock file
// left by a process that has gone is removed where the system allows it, and the open tried
// once more.
ConnectResult Connect(MSComm &comm, const QString &portText);

} // namespace pelx
