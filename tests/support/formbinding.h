// SPDX-License-Identifier: MIT
#pragma once

// The window's controls for tests: the window keeps its form private, so a test binds a copy of
// the form's members to the controls of a built window, found by their object names (Text1,
// Command7, Combo5 ...), and reads and clicks those.

#include "ui_monitorfrm.h"

#include <QStringList>

// Every control of the form in `window`, by object name; a control not found stays null.
Ui::Monitorfrm BindForm(QWidget &window);

// The names of the members of `ui` that are null (none for a binding of a whole window).
QStringList UnboundControls(const Ui::Monitorfrm &ui);
