// SPDX-License-Identifier: MIT
#include "filecalls.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace pelx::cli {

namespace {

QString systemReason()
{
    return qt_error_string(errno);
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
    if (!m_path.isEmpty() && !m_replaced)
        ::unlink(QFile::encodeName(m_path).constData());
}

std::optional<QString> TemporaryFile::create(const QString &target)
{
    for (;;) {
        const QString path = NameBeside(target);
        // The mode a new file gets from the user's umask, as any file the user makes.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_handle = fd;
            m_path = path;
            return std::nullopt;
        }
        if (errno != EEXIST && errno != EINTR)
            return systemReason();
    }
}

std::optional<QString> TemporaryFile::writeAndClose(const QByteArray &bytes)
{
    Q_ASSERT(m_handle >= 0);
    const int fd = static_cast<int>(m_handle);
    // Written straight to the descriptor, so that the system's own reason for a failure (a full
    // disk, a file size limit, an I/O error) is what the user reads.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return systemReason();
        done += n;
    }
    if (::fsync(fd) != 0)
        return systemReason();
    m_handle = -1;
    if (::close(fd) != 0)
        return systemReason();
    return std::nullopt;
}

std::optional<QString> TemporaryFile::replace(const QString &target)
{
    Q_ASSERT(m_handle < 0 && !m_path.isEmpty());
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) !=
        0)
        return systemReason();
    m_replaced = true;
    return std::nullopt;
}

} // namespace pelx::cli
