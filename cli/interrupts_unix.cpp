// SPDX-License-Identifier: MIT
#include "interrupts.h"

#include <csignal>

namespace pelx::cli {

namespace {

// The requests to stop, then every other signal whose default would end pelx at once without a
// fault of its own (Ctrl+\, a stray `kill -USR1`, a CPU-time limit, an alarm). The signals of
// a fault (SIGSEGV, SIGABRT …) keep their default.
constexpr SignalInfo kInterrupts[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGPIPE, "SIGPIPE"},
    {SIGQUIT, "SIGQUIT"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"},
#ifdef SIGIO
    {SIGIO, "SIGIO"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
};
constexpr int kIgnored[] = {SIGXFSZ};

} // namespace

std::span<const SignalInfo> InterruptSignals()
{
    return kInterrupts;
}

std::span<const int> IgnoredSignals()
{
    return kIgnored;
}

} // namespace pelx::cli
