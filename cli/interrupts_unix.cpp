// SPDX-License-Identifier: MIT
#include "interrupts.h"

#include <csignal>

namespace pelx::cli {

namespace {

constexpr SignalInfo kInterrupts[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGPIPE, "SIGPIPE"}};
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
