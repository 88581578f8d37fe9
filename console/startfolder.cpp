// SPDX-License-Identifier: MIT
#include "startfolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>
#include <QTreeView>

namespace pelx {

namespace {

// Qt's file dialog's list as its own model gives it, with the sizes and dates in the default
// locale, which follows the window's language; what a view shows and a screen reader reads.
class WindowLocaleFigures : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The file system model's columns: name, size, type, date modified.
        constexpr int kSize = 1;
        constexpr int kModified = 3;
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files ||
            (index.column() != kSize && index.column() != kModified))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kModified)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (files->isDir(source)) // a folder shows no size
            return QIdentityProxyModel::data(index, role);
        return QLocale().formattedDataSize(files->size(source));
    }
};

} // namespace

QString DialogStartFolder()
{
    // Qt can return an empty path, or name a folder that does not exist, so the disk is checked
    // too.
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

QString ChooseFilePath(QWidget *parent, const QString &caption, const QString &start,
                       const QString &filter, bool saving)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) // Qt's own, not a native one
        dialog.setProxyModel(new WindowLocaleFigures(&dialog));
    ShowWholeColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace pelx
