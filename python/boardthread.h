// SPDX-License-Identifier: MIT
#pragma once

// The thread a Board's Qt objects live on. The Python thread that asks for an operation never
// runs Qt's event loop itself (a script's own GUI thread stays its own, and no event of its
// reaches the board's objects); it hands the operation over and waits, free to look at its own
// signals meanwhile. No Python here.

#include <QObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <mutex>

namespace pelx::python {

class BoardThread
{
public:
    // How often a waiting caller looks at its own affairs (Python's signals).
    static constexpr std::chrono::milliseconds kPollInterval{20};

    // Starts the thread; its event loop runs until destruction.
    BoardThread();
    // Ends the event loop and joins the thread. Objects made on it must be gone by then.
    ~BoardThread();
    BoardThread(const BoardThread &) = delete;
    BoardThread &operator=(const BoardThread &) = delete;

    // Runs `job` on the thread and returns once it has ended, rethrowing what it threw. While
    // it runs, `poll` is called on the calling thread every kPollInterval until it returns true
    // (an interrupt: the job learns of it by its own check and ends soon after). One job at a
    // time: calls from several threads take their turns.
    void run(const std::function<void()> &job, const std::function<bool()> &poll = {});

private:
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread: queued calls to it run there
    std::mutex m_turn;            // held by the caller whose job runs
};

} // namespace pelx::python
