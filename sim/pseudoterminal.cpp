// SPDX-License-Identifier: MIT
#include "pseudoterminal.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace pelx::sim {

namespace {

// Creates the pseudo-terminal pair and the symbolic link to its slave, and takes both away again.
// open() makes both sides raw and then starts an inotify watch on the slave; when that watch turns
// readable, clientClosed() takes its events and clearExclusiveMode() can free the port for the
// next client. Failures are reported as text built from errno, so the text must be made before
// another call can change it.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Raw mode: every byte passes unchanged, no echo, no line editing, no signals from 0x03.
bool makeRaw(int fd, bool lineSettings)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    if (lineSettings) {
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        t.c_cflag |= CS8 | CREAD | CLOCAL;
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
    }
    // A blocking read returns as soon as one byte is there, with no timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

std::unique_ptr<PseudoTerminal> PseudoTerminal::open(QString *error)
{
    // The constructor is private, so make_unique cannot be used. Descriptors start at -1 and the
    // destructor closes those that were opened, so each early return below cleans up after itself.
    std::unique_ptr<PseudoTerminal> pty(new PseudoTerminal);
    pty->m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty->m_master < 0) {
        *error = systemError("posix_openpt");
        return nullptr;
    }
    // The slave cannot be opened until unlockpt() has released it.
    if (::grantpt(pty->m_master) != 0 || ::unlockpt(pty->m_master) != 0) {
        *error = systemError("grantpt/unlockpt");
        return nullptr;
    }
    char name[128];
    if (::ptsname_r(pty->m_master, name, sizeof name) != 0) {
        *error = systemError("ptsname_r");
        return nullptr;
    }
    pty->m_path = QFile::decodeName(name);
    // O_NOCTTY keeps the slave from becoming this process's controlling terminal.
    pty->m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty->m_slave < 0) {
        *error = systemError("open slave");
        return nullptr;
    }
    if (!makeRaw(pty->m_slave, true) || !makeRaw(pty->m_master, false)) {
        *error = systemError("tcsetattr");
        return nullptr;
    }
    // After the board's own open: only the clients' closes are reported.
    pty->m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (pty->m_watch < 0 ||
        ::inotify_add_watch(pty->m_watch, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        *error = systemError("inotify");
        return nullptr;
    }
    return pty;
}

int PseudoTerminal::clientClosed()
{
    int closes = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // Reads until nothing is left. inotify merges identical events that follow each other
        // unread, so two quick closes may count as one; the result is sure only as zero or not
        // zero.
        const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
        if (n <= 0)
            return closes;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE))
                ++closes;
            // Events vary in length: the fixed part is followed by len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool PseudoTerminal::clearExclusiveMode()
{
    int exclusive = 0;
    // Exclusive mode belongs to the terminal and blocks only new opens, so the descriptor held
    // since open() can still clear it.
    if (::ioctl(m_slave, TIOCGEXCL, &exclusive) != 0 || !exclusive)
        return false;
    return ::ioctl(m_slave, TIOCNXCL) == 0;
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_watch >= 0)
        ::close(m_watch);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

std::unique_ptr<DeviceLink> DeviceLink::create(const QString &path, const QString &target,
                                               QString *error)
{
    const QByteArray linkName = encoded(path);
    struct stat st
    {
    };
    // lstat() looks at the link itself, so a link whose target is gone still counts as a link and
    // may be replaced.
    if (::lstat(linkName.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        *error = QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(path);
        return nullptr;
    }
    // Make the link under a temporary name and rename it over the old one, so that the path
    // never points nowhere and a stale link is replaced in one step.
    const QByteArray temporary = linkName + ".tmp" + QByteArray::number(::getpid());
    ::unlink(temporary.constData());
    // symlink() fails if the name exists, hence the removal of any leftover just before.
    if (::symlink(encoded(target).constData(), temporary.constData()) != 0) {
        *error = systemError("symlink");
        return nullptr;
    }
    // The message is built before the unlink, which could change errno.
    if (::rename(temporary.constData(), linkName.constData()) != 0) {
        *error = systemError("rename link");
        ::unlink(temporary.constData());
        return nullptr;
    }
    return std::unique_ptr<DeviceLink>(new DeviceLink(path, target));
}

DeviceLink::~DeviceLink()
{
    const QByteArray linkName = encoded(m_path);
    char buffer[4096];
    // readlink() adds no terminating zero, so the length n bounds the comparison. If another
    // process has since pointed the link elsewhere, the targets differ and its link stays.
    const ssize_t n = ::readlink(linkName.constData(), buffer, sizeof buffer);
    if (n > 0 && QByteArray(buffer, n) == encoded(m_target))
        ::unlink(linkName.constData());
}

} // namespace pelx::sim
