// SPDX-License-Identifier: MIT
#pragma once

// The tooltip of the port-number field: the port listing of the moment it is shown.

#include "portlisting.h"

class QLineEdit;

namespace pelx {

class MSComm;

// Makes the tooltip of `portField` CurrentPortHelpText(), built when the tooltip is shown,
// followed by the quiet time `comm` uses (or would use) to end a reply, when `comm` is given.
// The event filter is a child of `portField` and goes with it. Install once per field.
void InstallPortHelp(QLineEdit *portField, const MSComm *comm = nullptr);

} // namespace pelx
