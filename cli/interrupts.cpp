// SPDX-License-Identifier: MIT
#include "interrupts.h"

#include <csignal>

namespace pelx::cli {

namespace {

volatile std::sig_atomic_t g_signal = 0;

// Only notes the signal: the program looks at it between frames and while it waits.
extern "C" void onInterrupt(int signal)
{
    g_signal = signal;
}

} // namespace

void CatchInterrupts()
{
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

int PendingInterrupt()
{
    return g_signal;
}

const char *SignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

} // namespace pelx::cli
