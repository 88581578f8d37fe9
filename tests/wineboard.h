// SPDX-License-Identifier: MIT
#pragma once

// The virtual board for a test program that runs under Wine. The board is a Linux program, so
// scripts/test-windows.sh runs it: the test asks on its standard output, one line each,
// "@board start [options]", "@board stop" or "@board <control command>", and the script starts,
// stops or drives the board on the link that the Wine prefix maps to COM<PELX_WINE_COM>. The
// board's standard output is the file named by PELX_WINE_BOARD_OUT, read here for its answers.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <array>
#include <optional>

class WineBoard
{
public:
    static constexpr int kWaitMs = 10000; // longest wait for a line; normally a few ms

    // The COM port number the board is on.
    static int comNumber() { return qEnvironmentVariableIntValue("PELX_WINE_COM"); }
    static bool available() { return comNumber() > 0 && !outPath().isEmpty(); }

    WineBoard() = default;
    WineBoard(const WineBoard &) = delete;
    WineBoard &operator=(const WineBoard &) = delete;
    // A test that failed half-way leaves no board behind for the next one.
    ~WineBoard()
    {
        if (m_running)
            stop();
    }

    // Starts the board with the extra options; true once its ready line came.
    bool start(const QStringList &options = {})
    {
        ask(QStringList{QStringLiteral("start")} + options);
        m_running = waitFor(Kind::Ready, ++m_asked[Kind::Ready]).has_value();
        // Answers a board that went away still owed are never coming.
        m_asked[Kind::Answer] = m_seen[Kind::Answer];
        return m_running;
    }

    // Stops the board; true once the script reports it gone.
    bool stop()
    {
        ask({QStringLiteral("stop")});
        m_running = false;
        return waitFor(Kind::Stopped, ++m_asked[Kind::Stopped]).has_value();
    }

    // One control command; its answer line ("ok …", "error …" or "state …"), empty when none
    // came in time. Answers come in the order asked, so a late one is never taken for another's.
    QString control(const QString &command)
    {
        ask({command});
        return waitFor(Kind::Answer, ++m_asked[Kind::Answer]).value_or(QString());
    }

    // The board's state line as key=value pairs.
    QMap<QString, QString> state()
    {
        QMap<QString, QString> values;
        for (const QString &w : control(QStringLiteral("state")).split(u' ')) {
            const qsizetype eq = w.indexOf(u'=');
            if (eq > 0)
                values.insert(w.left(eq), w.mid(eq + 1));
        }
        return values;
    }

private:
    static QString outPath() { return qEnvironmentVariable("PELX_WINE_BOARD_OUT"); }

    static void ask(const QStringList &words)
    {
        std::fputs(qPrintable(QStringLiteral("@board %1\n").arg(words.join(u' '))), stdout);
        std::fflush(stdout);
    }

    enum Kind : std::uint8_t { Ready, Stopped, Answer, Other };
    static Kind kindOf(const QString &l)
    {
        if (l.startsWith(QLatin1String("ready ")))
            return Ready;
        if (l == QLatin1String("stopped"))
            return Stopped;
        if (l.startsWith(QLatin1String("ok ")) || l.startsWith(QLatin1String("error ")) ||
            l.startsWith(QLatin1String("state ")))
            return Answer;
        return Other;
    }

    // The `n`-th line of `kind` in the output (from 1), waited for while the event loop runs;
    // nothing when it does not come in time.
    static std::optional<QString> waitFor(Kind kind, qsizetype n)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            QFile out(outPath());
            if (out.open(QIODevice::ReadOnly)) {
                out.seek(m_offset);
                // Whole lines only: the last one may still be being written.
                const QByteArray bytes = out.readAll();
                const qsizetype end = bytes.lastIndexOf('\n') + 1;
                m_offset += end;
                for (const QByteArray &line : bytes.left(end).split('\n')) {
                    const QString l = QString::fromUtf8(line);
                    m_lines[kindOf(l)].append(l);
                    m_seen[kindOf(l)] = m_lines[kindOf(l)].size();
                }
            }
            if (m_seen[kind] >= n)
                return m_lines[kind].at(n - 1);
            if (clock.elapsed() > kWaitMs)
                return std::nullopt;
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    bool m_running = false;
    // The output file serves every board of the program's run, one after another, and only
    // grows; what has been read of it and asked of it is kept across boards.
    static inline qint64 m_offset = 0;                // bytes read so far
    static inline std::array<QStringList, 4> m_lines; // the lines read, by kind
    static inline std::array<qsizetype, 4> m_seen{};  // how many of each kind were read
    static inline std::array<qsizetype, 4> m_asked{}; // how many of each kind were asked for
};
