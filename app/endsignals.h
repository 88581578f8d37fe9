// SPDX-License-Identifier: MIT
#pragma once

// The system's requests that the window end: a logout, a service stop or `kill` (SIGTERM), its
// terminal closed (SIGHUP), Ctrl+C in the terminal that started it (SIGINT), and every other
// signal whose default would end it without a fault of its own (SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, a CPU-time limit's SIGXCPU …). Each ends the program as a close of the window does,
// so that the port is closed (and its lock file goes) and the receive log's and the trace's
// spool files are removed, instead of dying at once and leaving all of it behind.

namespace pelx {

// From now on, the first such signal makes the running event loops leave, a modal dialog's
// included, so that exec() returns 128 + the signal, the status a shell expects of a program
// that a signal ended, and main's objects are destroyed as after a close. A signal the program
// was started with ignored (`nohup`, a background job's SIGINT) stays ignored. A second signal
// while the program closes ends it at once. Call once, from main, after the application object
// is made. One implementation per platform (endsignals_*.cpp).
void EndOnSignals();

// From now on a write to a pipe whose reader has gone (SIGPIPE: the terminal or launcher that
// took the window's messages) or over a file-size limit (SIGXFSZ, `ulimit -f`) fails as a write,
// instead of ending the program without a word. Call first in main: Qt writes its first
// warnings while the application object is made.
void IgnoreWriteSignals();

} // namespace pelx
