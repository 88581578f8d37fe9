// SPDX-License-Identifier: MIT
#include "console.h"

#include <QAction>

namespace pelx {

// Builds the window first and hands it to the helpers, then connects three actions to the trace
// and the cards. The header's member order makes stopAction() and model() available to the members
// that take them.
Console::Console(Monitorfrm::Filling filling)
    : m_window(filling), m_files(m_window), m_actions(m_window, m_files),
      m_trace(m_window, m_actions.stopAction()), m_silence(m_window, m_trace.model()),
      m_cards(m_window, m_actions)
{
    QObject::connect(m_actions.traceAction(), &QAction::triggered, &m_trace,
                     &ConsoleTrace::showTrace);
    QObject::connect(m_actions.helpAction(), &QAction::triggered, &m_cards, &HelpCards::showHelp);
    QObject::connect(m_actions.aboutAction(), &QAction::triggered, &m_cards, &HelpCards::showAbout);
}

} // namespace pelx
