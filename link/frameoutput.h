// SPDX-License-Identifier: MIT
#pragma once

// Module1's output onto the line: one frame written to the port, or the refusal that says why
// it could not be.

#include "module1.h"
#include "mscomm.h"

#include <optional>

namespace pelx {

// Writes `frame` to `comm`. Refused when the port is closed, or with the system's reason when
// the write fails.
std::optional<Refusal> SendFrame(MSComm &comm, const Frame &frame);

} // namespace pelx
