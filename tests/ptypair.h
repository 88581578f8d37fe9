#pragma once

// A pseudo-terminal pair for tests: the test holds the master side and reads and writes raw
// bytes there, while the code under test opens the serial side by its path, as a real port.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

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
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
        // Raw on both sides: a fresh pseudo-terminal is in cooked mode, which would echo and
        // turn 0x0D and 0x03 into something else.
        termios t{};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        const int slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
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
    QString slavePath() const { return m_slavePath; }

    void write(const QByteArray &bytes)
    {
        const char *p = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_master, p, static_cast<size_t>(left));
            if (n > 0) {
                p += n;
                left -= n;
            } else {
                pollfd pfd{m_master, POLLOUT, 0};
                ::poll(&pfd, 1, 100);
            }
        }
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

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slavePath;
};
