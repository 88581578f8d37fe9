// SPDX-License-Identifier: MIT
#pragma once

// A console window connected to a pseudo-terminal whose other end the test holds, so that
// tests click real buttons and read the real frames off the line.

#include "console.h"
#include "formbinding.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "ptypair.h"
#include "receivelog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// "停 止" for board 1, as hex text: what Esc sends from wherever it is pressed.
inline const QByteArray kStopFrame = "ff aa 01 03 06 00 00 00 00 b3";

// Shows `w` active, as the operator has it, so that its shortcuts are live.
inline bool showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

struct ConsoleRig
{
    PtyPair pty;
    pelx::Console console; // the window with its extras, as the program makes it
    pelx::Monitorfrm &window = console.window();
    const Ui::Monitorfrm ui = BindForm(window); // the window's controls, by object name
    QSignalSpy hints{&window, &pelx::Monitorfrm::hintShown};

    // Connects through port 1, mapped to the pseudo-terminal as an operator's PELX_COM1 would.
    bool connect()
    {
        qputenv("PELX_COM1", pty.slavePath().toLocal8Bit());
        ui.Text2->setText(QStringLiteral("1"));
        ui.Command1->click();
        qunsetenv("PELX_COM1");
        return window.comm().PortOpen();
    }

    template <typename W = QWidget> W *child(const QString &name)
    {
        return window.findChild<W *>(name);
    }

    void click(const QString &button) { child<QAbstractButton>(button)->click(); }
    void setText(const QString &field, const QString &text)
    {
        child<QLineEdit>(field)->setText(text);
    }

    // What the console put on the line since the last call (waits briefly for `expected`).
    QByteArray wire(qsizetype expected = 10) { return pty.read(expected, 500); }

    QString lastHint() const { return hints.isEmpty() ? QString() : hints.last().at(1).toString(); }
    QWidget *lastHintAt() const
    {
        return hints.isEmpty() ? nullptr : hints.last().at(0).value<QWidget *>();
    }
};
