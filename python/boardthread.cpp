// SPDX-License-Identifier: MIT
#include "boardthread.h"

#include <QMetaObject>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace pelx::python {

// Runs jobs one at a time on a private thread with its own Qt event loop. The constructor parks a
// context object there; run() queues a job to that object and waits for it, polling meanwhile; the
// destructor deletes the object on that thread before it stops the loop.
BoardThread::BoardThread()
{
    m_thread.setObjectName(QStringLiteral("pelx board"));
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
}

BoardThread::~BoardThread()
{
    // Deleted on its own thread, after whatever was queued for it.
    QMetaObject::invokeMethod(
        m_context, [context = m_context] { delete context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void BoardThread::run(const std::function<void()> &job, const std::function<bool()> &poll)
{
    const std::scoped_lock turn(m_turn);
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr thrown;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            try {
                job();
            } catch (...) {
                thrown = std::current_exception();
            }
            // Notifying with the lock held keeps the caller from returning, and so destroying
            // `ended` on its stack, before notify_one() has finished.
            const std::scoped_lock lock(mutex);
            done = true;
            ended.notify_one();
        },
        Qt::QueuedConnection);

    bool interrupted = false;
    std::unique_lock lock(mutex);
    while (!ended.wait_for(lock, kPollInterval, [&] { return done; })) {
        if (interrupted || !poll)
            continue;
        lock.unlock();
        interrupted = poll();
        lock.lock();
    }
    if (thrown)
        std::rethrow_exception(thrown);
}

} // namespace pelx::python
