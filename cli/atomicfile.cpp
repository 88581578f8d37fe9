// SPDX-License-Identifier: MIT
#include "atomicfile.h"

#include "filecalls.h"
#include "regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pelx::cli {

namespace {

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

AtomicFile::AtomicFile(QString target) : m_target(std::move(target))
{
    // A link is followed: its target is the file that is replaced, and the link stays.
    const QFileInfo info(m_target);
    if (info.isSymLink() && info.exists())
        m_target = info.canonicalFilePath();
}

AtomicFile::~AtomicFile() = default; // QTemporaryFile removes the file unless renamed away

std::optional<QString> AtomicFile::NotRegular(const QString &target)
{
    const QString text = NotRegularText(KindOfFile(target), target);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> AtomicFile::open()
{
    const QFileInfo info(m_target);
    m_temp = std::make_unique<QTemporaryFile>(info.absoluteDir().filePath(
        QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    if (!m_temp->open())
        return m_temp->errorString();
    return std::nullopt;
}

std::optional<QString> AtomicFile::commit(const QByteArray &bytes)
{
    Q_ASSERT(m_temp && m_temp->isOpen());
    // Written straight to the descriptor, so that the system's own reason for a failure (a full
    // disk, a file size limit, an I/O error) is what the user reads.
    const int fd = m_temp->handle();
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 n = WriteSome(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return systemReason();
        done += n;
    }
    if (!SyncToDisk(fd))
        return systemReason();
    if (QFileInfo(m_temp->fileName()).size() != bytes.size())
        return QStringLiteral("the file holds %1 of %2 bytes after writing")
            .arg(QFileInfo(m_temp->fileName()).size())
            .arg(bytes.size());
    // Readable by others as a file made with the usual mode would be, not only by the owner.
    m_temp->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString temp = m_temp->fileName();
    m_temp->close();
    if (m_temp->error() != QFileDevice::NoError)
        return m_temp->errorString();
    std::error_code error;
    std::filesystem::rename(NativePath(temp), NativePath(m_target), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    m_temp->setAutoRemove(false); // it is the target now
    return std::nullopt;
}

} // namespace pelx::cli
