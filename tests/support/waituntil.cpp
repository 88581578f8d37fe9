// SPDX-License-Identifier: MIT
#include "waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace pelx::test {

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll)
{
    const QDeadlineTimer deadline(timeout);
    QTimer wake; // ends the loop's sleep in time to look again, or at least at the deadline
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(poll.count() > 0 ? std::min(poll, timeout) : timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace pelx::test
