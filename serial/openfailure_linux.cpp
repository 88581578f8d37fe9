// SPDX-License-Identifier: MIT
// Why an open failed, told from what Linux says of the device: its type, its group, and which
// process holds it.
#include "connect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace pelx {

namespace {

// The process that holds an exclusive lock on the file `st` describes, from the system's list
// of locks; 0 when none does.
qint64 lockHolder(const struct stat &st)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(static_cast<qulonglong>(st.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 1234 00:19:5 0 EOF"
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        for (qsizetype i = 1; i + 1 < fields.size(); ++i)
            if (fields[i + 1] == file)
                return fields[i].toLongLong();
    }
    return 0;
}

// The process that holds the lock file Qt Serial Port keeps for `device` ("LCK.." and the
// device's path with "_" for "/", or its name under /dev) while it has the port open; 0 when
// there is none, or its process has gone.
qint64 lockFileHolder(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(u'/', u'_');
    for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")}) {
        QFile lock(dir + QStringLiteral("/LCK..") + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const qint64 pid = lock.readLine().trimmed().toLongLong();
        if (pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            return pid;
    }
    return 0;
}

// The other processes that have `path` open.
QList<qint64> openers(const QString &path)
{
    QList<qint64> pids;
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == path) {
                pids << pid;
                break;
            }
        }
    }
    return pids;
}

QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

} // namespace

QString ExplainOpenFailure(const QString &device, const QString &reason)
{
    const QFileInfo info(device);
    const QString path = info.exists() ? info.canonicalFilePath() : device;
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return reason;
    if (!S_ISCHR(st.st_mode))
        return QStringLiteral("not a serial port: %1").arg(device);
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0) {
        // Serial devices belong to a group (dialout on Debian) whose members may use them.
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
            const struct group *g = ::getgrgid(st.st_gid);
            return QStringLiteral("permission denied: add yourself to the %1 group (then log "
                                  "in again)")
                .arg(g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid));
        }
        return QStringLiteral("permission denied: only the owner of %1 may use it").arg(device);
    }
    qint64 holder = lockFileHolder(QFileInfo(device).absoluteFilePath());
    if (!holder)
        holder = lockHolder(st);
    if (const qint64 pid = holder)
        return QStringLiteral("port %1 is in use by process %2 (%3)")
            .arg(device)
            .arg(pid)
            .arg(processName(pid));
    if (reason.contains(QLatin1String("lock"), Qt::CaseInsensitive)) {
        const QList<qint64> pids = openers(path);
        if (pids.size() == 1)
            return QStringLiteral("port %1 is in use by process %2 (%3)")
                .arg(device)
                .arg(pids.first())
                .arg(processName(pids.first()));
        return QStringLiteral("port %1 is in use by another program (%2)").arg(device, reason);
    }
    if (reason.contains(QLatin1String("ioctl"), Qt::CaseInsensitive))
        return QStringLiteral("not a serial port: %1").arg(device);
    return reason;
}

} // namespace pelx
