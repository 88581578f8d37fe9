// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace pelx {

// Where the console's file dialogs start: the user's documents folder, or the home folder where
// there is none (a dialog given a folder that does not exist would start in the working folder,
// not where the About box says).
QString DialogStartFolder();

// Qt's own file dialog (where no native one is used) as wide as its columns need: the type and
// the date are not cut to "JS…文档" and "3 Jan 2…4:16:07" at its default width. A native dialog
// sizes itself and is left as it is.
void ShowWholeColumns(QFileDialog &dialog);

// The console's file dialogs, for saving (a new name allowed) or for opening an existing file:
// read-only (Qt's own dialog otherwise offers Delete, Rename and New Folder, and its Delete
// removes a folder with everything in it) and starting at `start`, a folder or a file in it to
// propose. Where Qt's own dialog is used, its columns show whole and its sizes and dates are
// worded as the window's language words them ("100 字节", "2025/3/4 05:06"): Qt words them in the
// system's locale whatever the window's. The path chosen, or an empty one when cancelled.
QString ChooseFilePath(QWidget *parent, const QString &caption, const QString &start,
                       const QString &filter, bool saving);

} // namespace pelx
