// SPDX-License-Identifier: MIT
#pragma once

// A console window as the program makes it, its controls bound by object name and its hints
// recorded: the set-up of every test that drives the window. The rig (consolerig.h) adds the
// pseudo-terminal behind port 1; a test without a line uses this alone (it runs under Wine
// too).

#include "console.h"
#include "formbinding.h"
#include "monitorfrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Shows `w` active, as the operator has it, so that its shortcuts are live.
inline bool showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

struct ConsoleWindow
{
    explicit ConsoleWindow(pelx::Monitorfrm::Filling filling = pelx::Monitorfrm::Filling::AtOnce)
        : console(filling)
    {
    }

    pelx::Console console; // the window with its extras, as the program makes it
    pelx::Monitorfrm &window = console.window();
    const Ui::Monitorfrm ui = BindForm(window); // the window's controls, by object name
    QSignalSpy hints{&window, &pelx::Monitorfrm::hintShown};

    template <typename W = QWidget> W *child(const QString &name)
    {
        return window.findChild<W *>(name);
    }

    void click(const QString &button) { child<QAbstractButton>(button)->click(); }
    void setText(const QString &field, const QString &text)
    {
        child<QLineEdit>(field)->setText(text);
    }

    QString lastHint() const { return hints.isEmpty() ? QString() : hints.last().at(1).toString(); }
    QWidget *lastHintAt() const
    {
        return hints.isEmpty() ? nullptr : hints.last().at(0).value<QWidget *>();
    }
};
