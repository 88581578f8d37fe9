// SPDX-License-Identifier: MIT
#include "interrupts.h"

#include <csignal>

namespace pelx::cli {

namespace {

// The C runtime raises SIGINT for Ctrl+C and SIGBREAK for Ctrl+Break; SIGTERM only when the
// program raises it itself.
constexpr SignalInfo kInterrupts[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};

} // namespace

std::span<const SignalInfo> InterruptSignals()
{
    return kInterrupts;
}

std::span<const int> IgnoredSignals()
{
    return {};
}

} // namespace pelx::cli
