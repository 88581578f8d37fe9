// SPDX-License-Identifier: MIT
#pragma once

// A console window connected to a pseudo-terminal whose other end the test holds, so that
// tests click real buttons and read the real frames off the line.

#include "consolewindow.h"
#include "mscomm.h"
#include "ptypair.h"
#include "receivelog.h"

#include <QByteArray>

// "停 止" for board 1, as hex text: what Esc sends from wherever it is pressed.
inline const QByteArray kStopFrame = "ff aa 01 03 06 00 00 00 00 b3";

// The line behind the rig's window, made before it and gone after it.
struct RigLine
{
    PtyPair pty;
};

struct ConsoleRig : RigLine, ConsoleWindow
{
    // Connects through port 1, mapped to the pseudo-terminal as an operator's PELX_COM1 would.
    bool connect()
    {
        qputenv("PELX_COM1", pty.slavePath().toLocal8Bit());
        ui.Text2->setText(QStringLiteral("1"));
        ui.Command1->click();
        qunsetenv("PELX_COM1");
        return window.comm().PortOpen();
    }

    // What the console put on the line since the last call (waits briefly for `expected`).
    QByteArray wire(qsizetype expected = 10) { return pty.read(expected, 500); }
};
