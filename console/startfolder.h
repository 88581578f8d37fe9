// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace pelx {

// Where the console's file dialogs start: the user's documents folder, or the home folder where
// there is none (a dialog given a folder that does not exist would start in the working folder,
// not where the About box says).
QString DialogStartFolder();

} // namespace pelx
