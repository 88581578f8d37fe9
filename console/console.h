// SPDX-License-Identifier: MIT
#pragma once

// Console: the program's window and what a day of commissioning builds around it, made and
// wired in one place, so that the window knows nothing of them: the parameter files, the
// window's actions and context menu, the traffic trace, the silence watch, and the help and
// About cards. The program's entry, the tests and the benchmarks each make one.

#include "consoletrace.h"
#include "helpcards.h"
#include "monitorfrm.h"
#include "parameterfiles.h"
#include "silencewatch.h"
#include "windowactions.h"

namespace pelx {

class Console
{
public:
    // The program's window is filled after its map (Monitorfrm::Filling::AfterMap), so that it
    // appears sooner; the tests' and the benchmarks' windows, which may never be shown, as made.
    explicit Console(Monitorfrm::Filling filling = Monitorfrm::Filling::AtOnce);
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    Monitorfrm &window() { return m_window; }
    ParameterFiles &files() { return m_files; }
    WindowActions &actions() { return m_actions; }
    ConsoleTrace &trace() { return m_trace; }
    HelpCards &cards() { return m_cards; }

private:
    // In the order they are made; each works on the ones above it, and goes before them.
    Monitorfrm m_window;
    ParameterFiles m_files;
    WindowActions m_actions;
    ConsoleTrace m_trace;
    SilenceWatch m_silence;
    HelpCards m_cards;
};

} // namespace pelx
