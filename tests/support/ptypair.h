// SPDX-License-Identifier: MIT
#pragma once

// A pseudo-terminal pair for tests and benchmarks: the program holds the master side and reads
// and writes raw bytes there, while the code under test opens the serial side by its path, as a
// real port.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PtyPair
{
public:
    PtyPair()
    {
        // Qt Serial Port locks a device with a file named for it (/run/lock/LCK..pts_3) while
        // it has it open, and a process that was killed leaves its file behind. Another user
        // cannot remove it, so every later open of that device number fails for them
        // ("Permission error while locking the device"). Pseudo-terminal numbers are reused:
        // a pair whose number is blocked so is passed over (held until a free one is found, so
        // that the next is another number).
        std::vector<int> passedOver;
        for (int tries = 0; tries < kMostPassedOver && m_master < 0; ++tries) {
            const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            // A test that starts pelx or the board keeps the master to itself: a child holding
            // it too would keep the line alive after the test closed its end.
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
                if (master >= 0)
                    ::close(master);
                break;
            }
            const QString path = QString::fromLocal8Bit(ptsname(master));
            if (portLockIsFree(path)) {
                m_master = master;
                m_slavePath = path;
            } else {
                passedOver.push_back(master);
            }
        }
        for (int fd : passedOver)
            ::close(fd);
        if (m_master < 0)
            return;
        // Raw on both sides: a fresh pseudo-terminal is in cooked mode, which would echo and
        // turn 0x0D and 0x03 into something else.
        termios t{};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        const int slave =
            ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave >= 0) {
            tcgetattr(slave, &t);
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
            ::close(slave);
        }
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0 && !m_slavePath.isEmpty(); }
    int masterFd() const { return m_master; } // non-blocking
    QString slavePath() const { return m_slavePath; }

    // Writes all of `bytes`, waiting for room as the line drains; false when the line refuses
    // them (nobody holds the serial side any more, or the master is closed).
    bool write(std::span<const std::uint8_t> bytes)
    {
        const std::uint8_t *p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_master, p, left);
            if (n > 0) {
                p += n;
                left -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            pollfd pfd{m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        }
        return true;
    }
    bool write(const QByteArray &bytes)
    {
        return write({reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size())});
    }

    // Writes `bytes` one at a time, `gap` apart, from a thread of its own, as a UART or a USB
    // bridge hands them over while the test's thread runs its event loop. The thread has
    // started when this returns; wait for it (or destroy it) before the pair goes.
    std::unique_ptr<QThread> writePaced(const QByteArray &bytes, std::chrono::microseconds gap)
    {
        std::unique_ptr<QThread> writer(QThread::create([this, bytes, gap] {
            for (char b : bytes) {
                write(QByteArray(1, b));
                std::this_thread::sleep_for(gap);
            }
        }));
        writer->start();
        return writer;
    }

    // Everything readable now, without waiting.
    QByteArray readNow()
    {
        QByteArray out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

    // Reads until `count` bytes have come or `timeoutMs` has passed in all. Returns at once with
    // what there is when nobody holds the serial side (the master then reports a hang-up).
    QByteArray read(qsizetype count, int timeoutMs = 2000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        QByteArray out = readNow();
        while (out.size() < count && !deadline.hasExpired()) {
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(deadline.remainingTime())) <= 0)
                break;
            const QByteArray more = readNow();
            if (more.isEmpty() && (pfd.revents & POLLHUP))
                break;
            out += more;
        }
        return out;
    }

    // Reads into `out` until it is full or `timeoutMs` has passed without a byte; the count read.
    std::size_t readInto(std::span<std::uint8_t> out, int timeoutMs)
    {
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(m_master, out.data() + got, out.size() - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, timeoutMs) <= 0)
                break;
        }
        return got;
    }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    static constexpr int kMostPassedOver = 256; // blocked numbers passed over before giving up

    // Whether Qt Serial Port can lock `device` (/dev/pts/3): no lock file for it, or one whose
    // process is gone and that this user may remove. The lock is taken and given back at once.
    static bool portLockIsFree(const QString &device)
    {
        const QString name = QStringLiteral("LCK..") + device.mid(5).replace(u'/', u'_');
        for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")}) {
            const QString path = dir + u'/' + name;
            if (!QFileInfo::exists(path))
                continue;
            QLockFile lock(path);
            lock.setStaleLockTime(0); // judged by its process alone
            if (!lock.tryLock(0))
                return false;
            lock.unlock();
        }
        return true;
    }

    int m_master = -1;
    QString m_slavePath;
};

// A serial port at a fixed path that can be unplugged and plugged in again, as a USB bridge can:
// a link in a folder of its own to a pseudo-terminal, pointed at a fresh one on each plug-in.
class ReplugPort
{
public:
    ReplugPort() { plugIn(); }

    // The path the console opens; it stays the same across plug-ins.
    QString path() const { return m_link; }
    PtyPair &pty() { return *m_pty; }

    // The device goes away: the console's side sees the line hang up.
    void unplug() { m_pty->closeMaster(); }
    // A fresh device at the same path; true when the link is in place.
    bool plugIn()
    {
        m_pty = std::make_unique<PtyPair>();
        QFile::remove(m_link);
        return m_pty->isValid() && QFile::link(m_pty->slavePath(), m_link);
    }

private:
    QTemporaryDir m_dir;
    QString m_link = m_dir.filePath(QStringLiteral("port"));
    std::unique_ptr<PtyPair> m_pty;
};
