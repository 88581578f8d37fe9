// SPDX-License-Identifier: MIT
#pragma once

// The codes of MSComm's CommEvent property: which event OnComm is reporting. Shared by MSComm,
// which raises the events, and the receive handler, which acts on them.

namespace pelx {

inline constexpr int kComEvNone = 0;    // outside an event
inline constexpr int kComEvReceive = 2; // at least RThreshold bytes are buffered

} // namespace pelx
