// SPDX-License-Identifier: MIT
#include "startfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pelx {

QString DialogStartFolder()
{
    // Qt can return an empty path, or name a folder that does not exist, so the disk is checked
    // too.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace pelx
