// SPDX-License-Identifier: MIT
#pragma once

// SIGINT and SIGTERM for `pelx`: instead of ending the process mid-way, an interrupt is noted,
// the request being waited for ends, and the command stops before its next frame, so that the
// summary and the JSON document tell what was sent and what was not.

namespace pelx::cli {

// Catches SIGINT and SIGTERM from now on. Call once, from main.
void CatchInterrupts();

// The signal caught (SIGINT or SIGTERM), or 0 while none has come.
int PendingInterrupt();

// The name of `signal` for messages: "SIGINT", "SIGTERM".
const char *SignalName(int signal);

} // namespace pelx::cli
