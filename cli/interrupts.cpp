// SPDX-License-Identifier: MIT
#include "interrupts.h"

#include <csignal>

namespace pelx::cli {

namespace {

volatile std::sig_atomic_t g_signal = 0;

// Only notes the signal: the program looks at it between frames and while it waits. The first
// one is kept, so that the status names what ended the run.
extern "C" void onInterrupt(int signal)
{
    if (g_signal == 0)
        g_signal = signal;
}

} // namespace

void CatchInterrupts()
{
    for (const SignalInfo &s : InterruptSignals())
        std::signal(s.signal, onInterrupt);
    for (const int s : IgnoredSignals())
        std::signal(s, SIG_IGN);
}

int PendingInterrupt()
{
    return g_signal;
}

const char *SignalName(int signal)
{
    for (const SignalInfo &s : InterruptSignals())
        if (s.signal == signal)
            return s.name;
    return "a signal";
}

} // namespace pelx::cli
