// SPDX-License-Identifier: MIT
#include "simio.h"

#include <QElapsedTimer>

#include <cstdio>

namespace pelx::sim {

namespace {

// Prints whole lines to stderr and stdout and flushes after each; log times count from the first
// logLine call, because the static clock starts on first use.
QElapsedTimer &startClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

} // namespace

void logLine(const QString &text)
{
    const double seconds = static_cast<double>(startClock().nsecsElapsed()) / 1e9;
    std::fprintf(stderr, "[%10.6f] %s\n", seconds, text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void outputLine(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Blanks stand only between bytes, and empty input gives an empty string.
QString hexBytes(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

} // namespace pelx::sim
