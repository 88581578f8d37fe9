// SPDX-License-Identifier: MIT
#pragma once

// The board's requests that carry no parameter of the table, by what they do: read the
// parameters back, ask whether the run is done, give the board a new ID, read its ID, and the
// board I/O functions. Every front end sends them through these; the window's button handlers
// (commandhandlers.h) are the one place that maps its buttons onto them. Each fills TxFrame and
// ends with the send sequence; a refused action writes nothing and runs no pause.

#include "module1.h"

#include <cstdint>
#include <functional>

namespace pelx {

// ReadParameters: FF AA, device ID, 03, 0F, 00 00 00 00. After the write and before the pause it
// calls `raiseThreshold`, which sets the port's receive threshold to the parameter block's
// size; a refused action does not call it.
SendResult SendReadParameters(Module1 &m, const std::function<void()> &raiseThreshold);

// QueryDone: FF AA, device ID, 03, 02, 00 00 00 00.
SendResult SendQueryDone(Module1 &m);

// SetId: FF AA BD, then the device ID field as the new ID, then five zero bytes; refuses as
// DeviceId.
SendResult SendNewId(Module1 &m);

// ReadId: the constant FF AA BE 00 00 00 00 00 00 67. Reads no field, so only a closed port can
// refuse it.
SendResult SendReadId(Module1 &m);

// IoControl with the I/O function `function` (0..9, code::kIo*): SendIoCommand(5, function).
SendResult SendIoFunction(Module1 &m, std::uint8_t function);

} // namespace pelx
