#pragma once

// The tooltip of the port-number field: the port listing of the moment it is shown.

#include "portlisting.h"

class QLineEdit;

namespace pelx {

// Makes the tooltip of `portField` CurrentPortHelpText(), built when the tooltip is shown. The
// event filter is a child of `portField` and goes with it. Install once per field.
void InstallPortHelp(QLineEdit *portField);

} // namespace pelx
