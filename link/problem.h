// SPDX-License-Identifier: MIT
#pragma once

// Why an operation did not end well, or why a front end's argument was refused: the one value
// that the board's operations and the checks of what the user gives (argumentchecks.h) return,
// and that each front end turns into its own: pelx an exit status, the Python module an
// exception.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelx {

struct Problem
{
    enum class Kind : std::uint8_t {
        NoAnswer,    // the board did not answer
        WrongAnswer, // an answer that is wrong, cut short, copies that disagree, a value the
                     // board did not take, or not one clean answer where one was needed
        Refused,     // a value out of range, or an ID that cannot be used: nothing sent
        PortFailed,  // the port did not take the frame, or was lost
        Interrupted, // the interrupt check said stop
    };
    Kind kind = Kind::NoAnswer;
    QString message;   // one line for the user
    QStringList after; // lines that follow it: what the failure left behind
    QByteArray bytes;  // what came back, for a wrong answer
};

} // namespace pelx
