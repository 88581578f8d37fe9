// SPDX-License-Identifier: MIT
#pragma once

// The port-number field's help: its tooltip, the port listing of the moment it is shown, and a
// completer that offers the ports present with their adapter names (Down, or as the operator
// types). The field stays the text box it is: a choice writes what to type for that port, its
// number or its device name, and nothing else changes.

#include "portlisting.h"

#include <functional>

class QCompleter;
class QLineEdit;

namespace pelx {

class MSComm;

// The ports present; by default AvailablePorts(). Tests give their own.
using PortLister = std::function<QList<PortListing>()>;

inline constexpr int kPortPopupMaxWidth = 480; // pixels: a long adapter name is cut, not shown
inline constexpr qsizetype kPortChoiceMaxChars = 120; // characters of one entry's text

// Makes the tooltip of `portField` CurrentPortHelpText(), built when the tooltip is shown,
// followed by the quiet time `comm` uses (or would use) to end a reply, when `comm` is given,
// and gives the field its port completer. The completer's list is first read once the field has
// been painted (right after the window's first frame), and again whenever it may open: on focus,
// Down and typing. The helpers are children of `portField` and go with it. A field is served
// once; a second call changes nothing.
void InstallPortHelp(QLineEdit *portField, const MSComm *comm = nullptr);

// The completer of a field InstallPortHelp has served (null for any other field).
QCompleter *PortCompleter(const QLineEdit *portField);
// Replaces where the completer of `portField` reads the ports from; it reads them anew each
// time it opens and each time the text is edited.
void SetPortLister(QLineEdit *portField, PortLister lister);

} // namespace pelx
