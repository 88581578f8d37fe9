// SPDX-License-Identifier: MIT
#include "startfolder.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QFileInfo>
#include <QStandardPaths>

namespace pelx {

QString DialogStartFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void ShowWholeColumns(QFileDialog &dialog)
{
    constexpr QSize kRoom{860, 480}; // pixels: room for a long name and every column beside it
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return; // a native dialog
    dialog.resize(dialog.size().expandedTo(kRoom));
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch); // the name takes what is left
}

} // namespace pelx
