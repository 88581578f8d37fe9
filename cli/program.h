// SPDX-License-Identifier: MIT
#pragma once

// One run of `pelx`: reads the arguments, opens the port, carries the command out through the
// board's operations (link/board.h) and reports on stdout (text or JSON) and stderr (messages,
// trace). Returns the exit status. Each command is a function of its own (commands.h), found in
// the command table (commandline.h); this class holds what they share: the port, the board,
// the JSON document and the output.

#include "board.h"
#include "commandline.h"
#include "mscomm.h"
#include "requestlink.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTextStream>

namespace pelx::cli {

class Program
{
public:
    Program(QTextStream &out, QTextStream &err);

    // Runs the program with `arguments` (without the program name).
    int run(const QStringList &arguments);

    // For the commands.
    const Invocation &invocation() const { return m_inv; }
    Board &board() { return m_board; }
    const MSComm &comm() const { return m_comm; }
    QJsonObject &json() { return m_json; }

    // Opens the port and checks the timeout against it; 0 or the exit status it failed with.
    int openPort();

    // The exit status for `problem`: 1 for the board, 2 nothing sent, 3 the port, 128 + the
    // signal when interrupted.
    static int StatusOf(const Problem &problem);
    // Reports a failure (message, JSON "error") and returns `status`.
    int fail(int status, const QString &message);
    // Reports `problem`, and the lines that follow it, and returns its status.
    int fail(const Problem &problem);
    // 0 without a problem, else fail(*problem).
    int check(const std::optional<Problem> &problem);

    void message(const QString &text); // a message that belongs to a failure: always shown
    void note(const QString &text);    // a message for the user that -q silences
    void data(const QString &text);    // a line of data on stdout (none with --json)
    void trace(const QString &text);   // with --trace, stamped with milliseconds since start
    // A progress line that rewrites itself on a terminal's stderr (not with -q), and clearing it
    // before any other line is written there.
    bool showsProgress() const;
    void progress(const QString &text);
    void clearProgress();

private:
    int execute();
    int checkDeviceId();
    int checkTimeout();
    void write(QTextStream &stream, const QString &text);

    QTextStream &m_out;
    QTextStream &m_err;
    Invocation m_inv;
    QElapsedTimer m_clock;
    MSComm m_comm;
    RequestLink m_link{m_comm};
    Board m_board{m_link};
    QJsonObject m_json;
    bool m_progressShown = false;
};

} // namespace pelx::cli
