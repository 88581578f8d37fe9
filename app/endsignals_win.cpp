// SPDX-License-Identifier: MIT
// Windows sends the window nothing that could be caught here. The window is a program of the
// GUI subsystem and has no console, so no console control event (Ctrl+C, its console closed,
// logoff, shutdown) ever reaches it, and the C runtime raises SIGTERM only when the program
// raises it itself. `taskkill` without /F asks with WM_CLOSE, which is the window's own close;
// logoff and shutdown come as WM_QUERYENDSESSION and WM_ENDSESSION, which Qt answers itself.
#include "endsignals.h"

namespace pelx {

void IgnoreWriteSignals() {}

void EndOnSignals() {}

} // namespace pelx
