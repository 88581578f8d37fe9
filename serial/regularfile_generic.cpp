// SPDX-License-Identifier: MIT
// A regular file opened after a look at its path, where the system has no open that returns
// at once on a named pipe or a device: such a thing has no path of a regular file here.
#include "regularfile.h"

#include <QFile>

namespace pelx {

std::optional<FileRefusal> OpenRegularFile(QFile &file, const QString &path)
{
    const FileKind kind = KindOfFile(path);
    if (kind == FileKind::Directory || kind == FileKind::Other)
        return FileRefusal{kind, {}};
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileRefusal{kind, file.errorString()};
    return std::nullopt;
}

} // namespace pelx
