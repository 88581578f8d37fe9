// SPDX-License-Identifier: MIT
#include "regularfile.h"

#include <QFileInfo>

namespace pelx {

FileKind KindOfFile(const QString &path)
{
    const QFileInfo info(path);
    // Must come first: a missing path is neither file nor directory, so it would otherwise end as
    // Other.
    if (!info.exists())
        return FileKind::Missing;
    if (info.isFile())
        return FileKind::Regular;
    return info.isDir() ? FileKind::Directory : FileKind::Other;
}

} // namespace pelx
