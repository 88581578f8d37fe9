// SPDX-License-Identifier: MIT
// The signals reach the event loop through a pipe: a signal handler may call next to nothing
// (no Qt function is safe there), so it writes the signal's number into the pipe, and a socket
// notifier, which every event loop serves, a modal dialog's too, reads it there.
#include "endsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace pelx {

namespace {

// The system's requests, then every other signal whose default would end the window at once
// without a fault of its own (Ctrl+\, a stray `kill -USR1`, a CPU-time limit, an alarm): each
// ends it as a close does. The signals of a fault (SIGSEGV, SIGABRT …) keep their default.
constexpr int kEndSignals[] = {
    SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGXCPU, SIGVTALRM,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Not ends: a write to a pipe whose reader has gone (the terminal or launcher that took the
// window's messages) or over a file-size limit (`ulimit -f`: the port's lock file, a saved log)
// fails and is told like any failed write, instead of killing the window without a word.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int kExitSignalBase = 128; // + the signal: 129 SIGHUP, 130 SIGINT, 143 SIGTERM …

int g_pipe[2] = {-1, -1};
// The signals caught, set before the first handler is installed and only read after.
bool g_caught[std::size(kEndSignals)] = {};
// The signals come so far. Threads of their own may take two signals at the same moment.
std::atomic<int> g_arrived{0};
static_assert(std::atomic<int>::is_always_lock_free); // so a signal handler may use it

extern "C" void onEndSignal(int signal)
{
    // Any further signal ends the program at once: the close this one asks for may hang, e.g.
    // on a port whose driver waits for output that never drains, and the operator insists.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        if (g_caught[i])
            ::sigaction(kEndSignals[i], &byDefault, nullptr);
    if (g_arrived.fetch_add(1) > 0) {
        // A second one that another thread took while the first was being noted: delivered
        // again once this handler returns, it ends the program as it would have without one.
        ::raise(signal);
        return;
    }
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

bool OpenPipe()
{
    if (::pipe(g_pipe) != 0)
        return false;
    for (const int fd : g_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The handler must never wait on a full pipe; one byte is all the loop reads.
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    return true;
}

} // namespace

void IgnoreWriteSignals()
{
    for (const int s : kIgnoredSignals)
        ::signal(s, SIG_IGN);
}

void EndOnSignals()
{
    Q_ASSERT(g_pipe[0] < 0); // once
    if (!OpenPipe()) {
        qWarning("pelx-console: no pipe for the signals (%s); SIGTERM, SIGHUP and SIGINT end "
                 "the window at once",
                 std::strerror(errno));
        return;
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        unsigned char number = 0;
        if (::read(g_pipe[0], &number, 1) != 1)
            return;
        notifier->setEnabled(false);
        // Every running event loop leaves, a modal dialog's too, and a dialog opened after this
        // returns at once; main then destroys the window as after a close.
        QCoreApplication::exit(kExitSignalBase + number);
    });

    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int s : kEndSignals)
        sigaddset(&action.sa_mask, s); // one handler at a time: the first signal is the status
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        struct sigaction before = {};
        ::sigaction(kEndSignals[i], nullptr, &before);
        // What the program was started with ignored (`nohup`, SIGINT of a background job)
        // stays ignored, and a handler a library installed stays its own.
        g_caught[i] = !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_DFL;
    }
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        if (g_caught[i])
            ::sigaction(kEndSignals[i], &action, nullptr);
}

} // namespace pelx
