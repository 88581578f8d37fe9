// SPDX-License-Identifier: MIT
#include "filecalls.h"

#include <QFile>

#include <unistd.h>

namespace pelx::cli {

// Passes writing and syncing straight to the POSIX calls without retrying, so short writes and
// EINTR are left to the caller's loop.
qint64 WriteSome(int fd, const char *data, qint64 size)
{
    return ::write(fd, data, static_cast<std::size_t>(size));
}

bool SyncToDisk(int fd)
{
    return ::fsync(fd) == 0;
}

std::filesystem::path NativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace pelx::cli
