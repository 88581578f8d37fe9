// SPDX-License-Identifier: MIT
#pragma once

// Waiting for a condition while the calling thread's event loop runs, as the application runs
// it: no fixed sleeps, and no sleeping between events either, so that the console takes each
// byte as it comes (QTest::qWait sleeps between its rounds, which lets a reply that arrives in
// pieces pile up into one).

#include <chrono>
#include <functional>

namespace pelx::test {

inline constexpr std::chrono::milliseconds kDefaultWait{5000}; // normally a few milliseconds

// Runs the event loop until `done` holds or `timeout` has passed; true when it holds. `done`
// is looked at after every round of events and at least every `poll` (never, for 0), for
// conditions that another thread or process changes without an event on this thread.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = kDefaultWait,
               std::chrono::milliseconds poll = std::chrono::milliseconds(2));

} // namespace pelx::test

// A soak or CPU test: long, or measuring how busy the machine keeps the program. ctest runs it
// in an entry of its own labelled "soak" (SOAK in pelx_add_test), so that `ctest -LE soak`
// leaves it out; the unit's main entry skips it.
#define PELX_SOAK_TEST()                                                                           \
    do {                                                                                           \
        if (qEnvironmentVariableIsSet("PELX_SKIP_SOAK"))                                           \
            QSKIP("a soak test: ctest runs it in the entry labelled soak");                        \
    } while (false)
