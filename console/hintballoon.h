// SPDX-License-Identifier: MIT
#pragma once

// HintBalloon: how the window shows a hint. A small framed note in the tooltip colours, drawn
// inside the window just below the control it concerns and wrapped within the window's width.
// Unlike a tooltip it is not hidden when the focus moves or the window is activated again: a
// hint given while a file dialog is open, or just after it closed, stays for its full time,
// which counts from the moment the window is active again. A click on it, or the next hint,
// dismisses it; the click still reaches the control beneath.

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace pelx {

class HintBalloon : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kMargin = 4; // pixels kept free between the balloon and the window's edge

    // A child of `window`, hidden until the first hint.
    explicit HintBalloon(QWidget *window);

    // Shows `text` below `at` (a control of the window, or the window itself) for `ms`
    // milliseconds of the window being active.
    void showHint(QWidget *at, const QString &text, int ms);

    // Takes the hint away before its time if it still shows `text` (a hint that has become
    // untrue); another hint shown meanwhile stays.
    void withdraw(const QString &text);

    // Milliseconds the current hint still stays, or -1 while its time waits for the window to
    // be active again (or when no hint is shown).
    int remainingMs() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_at;
    QTimer m_timer;
    int m_ms = 0;
    bool m_waitsForActive = false;
};

} // namespace pelx
