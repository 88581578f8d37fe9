// SPDX-License-Identifier: MIT
// Why an open failed, told from what Linux says of the device: its type, its group, which
// process holds it, and the lock files that processes gone have left.
#include "openfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <grp.h>
#include <sys/resource.h>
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

// The lock file Qt Serial Port keeps for `device` while it has the port open ("LCK.." and the
// device's path with "_" for "/", or its name under /dev), with the process written in it; an
// empty path when there is none.
struct LockFile
{
    QString path;
    qint64 pid = 0;
    bool alive = false; // the process still runs
};

LockFile lockFileOf(const QString &device)
{
    QString name = QFileInfo(device).absoluteFilePath();
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(u'/', u'_');
    // Where Qt Serial Port keeps it, in the order it looks (it falls back to /tmp where the lock
    // folders are not the user's to write).
    static const QString dirs[] = {QStringLiteral("/var/lock"),
                                   QStringLiteral("/etc/locks"),
                                   QStringLiteral("/var/spool/locks"),
                                   QStringLiteral("/var/spool/uucp"),
                                   QStringLiteral("/tmp"),
                                   QStringLiteral("/var/tmp"),
                                   QStringLiteral("/var/lock/lockdev"),
                                   QStringLiteral("/run/lock")};
    for (const QString &dir : dirs) {
        const QString path = dir + QStringLiteral("/LCK..") + name;
        QFile lock(path);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const qint64 pid = lock.readLine().trimmed().toLongLong();
        // /var/lock is a link to /run/lock on most systems: name the file where it lies.
        return {QFileInfo(path).canonicalFilePath(), pid,
                pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))};
    }
    return {};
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

// The file-size limit the process runs under, in bytes, when it is too small for a lock file (a
// process number, a program and a host name: far under 4 KiB); -1 otherwise.
qint64 lockFileSizeLimit()
{
    constexpr rlim_t kLockFileRoom = 4096;
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= kLockFileRoom)
        return -1;
    return static_cast<qint64>(limit.rlim_cur);
}

QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

} // namespace

OpenFailure DiagnoseOpenFailure(const QString &device, const QString &reason)
{
    using Kind = OpenFailure::Kind;
    OpenFailure f{Kind::Unexplained, device, reason, {}, 0, {}, {}};
    const auto as = [&f](Kind kind) {
        f.kind = kind;
        return f;
    };
    const QFileInfo info(device);
    const QString path = info.exists() ? info.canonicalFilePath() : device;
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? as(Kind::Missing) : f;
    if (!S_ISCHR(st.st_mode))
        return as(Kind::NotSerialPort);
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0) {
        // Serial devices belong to a group (dialout on Debian) whose members may use them.
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
            const struct group *g = ::getgrgid(st.st_gid);
            f.group = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
        }
        return as(Kind::NoPermission);
    }
    const LockFile lock = lockFileOf(device);
    qint64 holder = lock.alive ? lock.pid : 0;
    if (!holder)
        holder = lockHolder(st);
    if (holder) {
        f.pid = holder;
        f.process = processName(holder);
        return as(Kind::InUse);
    }
    if (reason.contains(QLatin1String("lock"), Qt::CaseInsensitive)) {
        // No process holds the lock and none has left one: the lock file itself could not be
        // written (the system removes what it began), and whoever else has the device open
        // (a virtual board holds its own end, say) is not what stopped the open.
        if (lock.path.isEmpty()) {
            f.sizeLimit = lockFileSizeLimit();
            return as(Kind::LockNotWritten);
        }
        const QList<qint64> pids = openers(path);
        if (pids.size() == 1) {
            f.pid = pids.first();
            f.process = processName(f.pid);
            return as(Kind::InUse);
        }
        if (pids.isEmpty() && !lock.path.isEmpty()) {
            f.lockFile = lock.path;
            f.pid = lock.pid;
            return as(Kind::StaleLock);
        }
        return as(Kind::InUse);
    }
    if (reason.contains(QLatin1String("ioctl"), Qt::CaseInsensitive) ||
        reason == qt_error_string(ENOTTY))
        return as(Kind::NotSerialPort);
    // A serial node without the hardware behind it (/dev/ttyS9 on a PC with two UARTs), or one
    // whose adapter is going.
    if (reason == qt_error_string(EIO) || reason == qt_error_string(ENXIO) ||
        reason == qt_error_string(ENODEV))
        return as(Kind::Missing);
    return f;
}

bool RemoveStaleLock(const QString &device)
{
    const LockFile lock = lockFileOf(device);
    if (lock.path.isEmpty() || lock.alive)
        return false;
    const QFileInfo info(device);
    if (!openers(info.exists() ? info.canonicalFilePath() : device).isEmpty())
        return false;
    return QFile::remove(lock.path);
}

} // namespace pelx
