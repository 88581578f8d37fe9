// SPDX-License-Identifier: MIT
#pragma once

// The signals that end `pelx` early: instead of ending the process mid-way, the signal is
// noted, the request being waited for ends, and the command stops before its next frame, so
// that the summary and the JSON document tell what was sent and what was not. SIGINT and
// SIGTERM everywhere; on Unix also SIGHUP (the terminal went away), SIGPIPE (the reader of
// stdout went away) and every other signal that would end the process without a fault of its
// own (SIGQUIT, SIGUSR1, SIGALRM …). A file-size limit (SIGXFSZ) is not an interrupt: it is
// ignored, so that the write over the limit fails and says so ("File too large").

#include <span>

namespace pelx::cli {

// Catches the interrupting signals from now on and ignores the ones whose call should fail
// instead. Call once, from main.
void CatchInterrupts();

// The signal caught, or 0 while none has come.
int PendingInterrupt();

// The name of `signal` for messages: "SIGINT", "SIGHUP".
const char *SignalName(int signal);

// A signal of the platform (interrupts_unix.cpp, interrupts_win.cpp) and its name.
struct SignalInfo
{
    int signal;
    const char *name;
};
// The signals that interrupt `pelx`.
std::span<const SignalInfo> InterruptSignals();
// The signals ignored, so that the call that raised them fails with its reason.
std::span<const int> IgnoredSignals();

} // namespace pelx::cli
