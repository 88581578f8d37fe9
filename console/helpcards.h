// SPDX-License-Identifier: MIT
#pragma once

// HelpCards: the help card (F1), with every shortcut and what the hints mean, and the About box
// (version, licence, where the log's and the trace's files go), both non-modal beside the
// console and in its language.

#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;

namespace pelx {

class Monitorfrm;
class WindowActions;

class HelpCards : public QObject
{
    Q_OBJECT

public:
    // The cards of `window`; the help card lists the keys of `actions`, and Esc (their stop
    // action) stops the motor from either card too.
    HelpCards(Monitorfrm &window, const WindowActions &actions);

    // The texts of the help card and the About box, in the window's language.
    QString helpText() const;
    QString aboutText() const;
    // The help card and the About box; created on first use.
    QMessageBox &helpCard();
    QMessageBox &aboutBox();

    void showHelp();
    void showAbout();

private:
    QMessageBox &card(QPointer<QMessageBox> &box, const char *name, const QString &title);

    Monitorfrm &m_window;
    const WindowActions &m_actions;
    QPointer<QMessageBox> m_helpCard;
    QPointer<QMessageBox> m_aboutBox;
};

} // namespace pelx
