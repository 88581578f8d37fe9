// SPDX-License-Identifier: MIT
#pragma once

// Console: the program's window and what a day of commissioning builds around it, made and
// wired in one place, so that the window knows nothing of its extras. The program's entry, the
// tests and the benchmarks each make one.

#include "monitorfrm.h"

#include <memory>

namespace pelx {

class WindowExtras;

class Console
{
public:
    Console();
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    Monitorfrm &window() { return m_window; }
    WindowExtras &extras() { return *m_extras; }

private:
    Monitorfrm m_window;                    // first made, last gone: the extras work on it
    std::unique_ptr<WindowExtras> m_extras;
};

} // namespace pelx
