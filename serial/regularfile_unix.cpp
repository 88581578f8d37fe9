// SPDX-License-Identifier: MIT
// A regular file opened without waiting: open(2) with O_NONBLOCK returns at once even on a FIFO
// without a writer, and fstat(2) on the descriptor tells what was opened.
#include "regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelx {

std::optional<FileRefusal> OpenRegularFile(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // What is there is looked at by its path only, which never waits.
        return FileRefusal{error == ENOENT ? FileKind::Missing : KindOfFile(path),
                           QString::fromLocal8Bit(std::strerror(error))};
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        ::close(fd);
        return FileRefusal{directory ? FileKind::Directory : FileKind::Other, {}};
    }
    // The descriptor stays non-blocking; on a regular file that changes nothing.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRefusal{FileKind::Regular, file.errorString()};
    }
    return std::nullopt;
}

} // namespace pelx
