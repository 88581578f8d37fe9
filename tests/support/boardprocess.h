// SPDX-License-Identifier: MIT
#pragma once

// One run of the virtual board as a separate process: started with --link, waited for by its
// ready line, driven through its control channel, and stopped by its own process id.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <functional>

#include <sys/types.h>

class BoardProcess
{
public:
    static constexpr int kWaitMs = 5000; // longest wait for a line; normally a few ms

    // The board program to start: the one built beside the tests unless set otherwise.
    void setProgram(const QString &program) { m_program = program; }

    // Starts the board on `link` with the extra arguments; true once its ready line came.
    bool start(const QString &link, const QStringList &extra = {})
    {
        m_out.clear();
        m_lines.clear();
        m_log.clear();
        m_process.start(m_program, QStringList{QStringLiteral("--link"), link} + extra);
        const QString ready = waitLine(QStringLiteral("ready "));
        m_device = ready.mid(6);
        return !ready.isEmpty();
    }

    // The first stdout line that starts with `prefix` (or that `match` accepts), taken from the
    // lines read so far or waited for while the event loop runs; empty when none comes in time.
    QString waitLine(const QString &prefix)
    {
        return waitLine([&](const QString &line) { return line.startsWith(prefix); });
    }
    QString waitLine(const std::function<bool(const QString &)> &match)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            m_out += m_process.readAllStandardOutput();
            qsizetype end;
            while ((end = m_out.indexOf('\n')) >= 0) {
                m_lines << QString::fromUtf8(m_out.left(end));
                m_out.remove(0, end + 1);
            }
            for (qsizetype i = 0; i < m_lines.size(); ++i)
                if (match(m_lines[i]))
                    return m_lines.takeAt(i);
            if (clock.elapsed() > kWaitMs || !waitForOutput())
                return {};
        }
    }

    // Waits until the board's log on stderr holds `text`; true when it does.
    bool waitLog(const QString &text)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            m_log += m_process.readAllStandardError();
            if (QString::fromUtf8(m_log).contains(text))
                return true;
            if (clock.elapsed() > kWaitMs || !waitForOutput())
                return false;
        }
    }

    // The board's log on stderr so far.
    QString log()
    {
        m_log += m_process.readAllStandardError();
        return QString::fromUtf8(m_log);
    }

    // Sends one control command; returns its answer line ("ok …", "error …" or "state …").
    // Other lines, such as motion events, stay for waitLine.
    QString control(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        return waitLine([](const QString &l) {
            return l.startsWith(QLatin1String("ok ")) || l.startsWith(QLatin1String("error ")) ||
                   l.startsWith(QLatin1String("state "));
        });
    }

    // The board's state line as key=value pairs ("subdivision" → "8", "led" → "off", …).
    QMap<QString, QString> state()
    {
        QMap<QString, QString> values;
        const QStringList words = control(QStringLiteral("state")).split(u' ');
        for (const QString &w : words) {
            const qsizetype eq = w.indexOf(u'=');
            if (eq > 0)
                values.insert(w.left(eq), w.mid(eq + 1));
        }
        return values;
    }

    // Stops the board with `signal` (SIGTERM by default) and waits for its end; true when it
    // exited normally with status 0. The wait blocks: the test framework's event-loop waits
    // return at once after a failure, and the board must be gone before its link's folder is.
    bool stop(int signal = SIGTERM)
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        if (signal == SIGTERM)
            m_process.terminate();
        else
            ::kill(static_cast<pid_t>(m_process.processId()), signal);
        return m_process.waitForFinished(kWaitMs) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QProcess &process() { return m_process; }
    QString device() const { return m_device; }

private:
    // Waits for more output on either channel or the end of the process; false when the
    // process has ended or nothing came in time.
    bool waitForOutput()
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        QEventLoop loop;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
        QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(kWaitMs);
        loop.exec();
        return timeout.isActive();
    }

    QString m_program = QStringLiteral(PELX_BOARD_SIM);
    QProcess m_process;
    QByteArray m_out;
    QStringList m_lines;
    QByteArray m_log;
    QString m_device;
};
