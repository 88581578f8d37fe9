// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QFileDialog;

namespace pelx {

// Where the console's file dialogs start: the user's documents folder, or the home folder where
// there is none (a dialog given a folder that does not exist would start in the working folder,
// not where the About box says).
QString DialogStartFolder();

// Qt's own file dialog (where no native one is used) as wide as its columns need: the type and
// the date are not cut to "JS…文档" and "3 Jan 2…4:16:07" at its default width. A native dialog
// sizes itself and is left as it is.
void ShowWholeColumns(QFileDialog &dialog);

} // namespace pelx
