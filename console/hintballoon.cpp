// SPDX-License-Identifier: MIT
#include "hintballoon.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace pelx {

HintBalloon::HintBalloon(QWidget *window) : QLabel(window)
{
    setObjectName(QStringLiteral("hintBalloon"));
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMargin(3);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
    QPalette p = QToolTip::palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    setPalette(p);
    hide();

    // The balloon lies over controls (a hint below "正转" covers "停止"): a click goes on to the
    // control beneath it, and takes the hint away on its way.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    qApp->installEventFilter(this);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
}

void HintBalloon::showHint(QWidget *at, const QString &text, int ms)
{
    m_at = at;
    m_ms = ms;
    setText(text);
    place();
    raise();
    show();
    // A hint given while a dialog has the focus counts its time from when the operator is back.
    m_waitsForActive = !parentWidget()->isActiveWindow();
    if (m_waitsForActive)
        m_timer.stop();
    else
        m_timer.start(ms);
}

void HintBalloon::withdraw(const QString &shown)
{
    if (isHidden() || text() != shown)
        return;
    m_timer.stop();
    m_waitsForActive = false;
    hide();
}

void HintBalloon::place()
{
    QWidget *window = parentWidget();
    const int widest = window->width() - 2 * kMargin;
    // As wide as the text needs on one line, but never wider than the window.
    const int natural = fontMetrics().horizontalAdvance(text()) + 2 * (margin() + frameWidth()) + 2;
    const int w = std::clamp(natural, 1, widest);
    const int h = heightForWidth(w);
    resize(w, h > 0 ? h : sizeHint().height());

    // A control of another window (the trace's) has no place here: the hint goes at the top.
    QWidget *at = m_at && window->isAncestorOf(m_at) ? m_at.data() : window;
    const QRect control(at->mapTo(window, QPoint(0, 0)), at->size());
    int y = control.bottom() + 2;
    if (y + height() > window->height() - kMargin) // no room below: above the control
        y = std::max(kMargin, control.top() - 2 - height());
    const int x = std::clamp(control.left(), kMargin, std::max(kMargin, widest + kMargin - width()));
    move(x, at == window ? kMargin : y);
}

bool HintBalloon::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && !isHidden()) {
        const auto *w = qobject_cast<QWidget *>(watched);
        const auto *press = static_cast<QMouseEvent *>(event);
        if (w && w->window() == window() &&
            rect().contains(mapFromGlobal(press->globalPosition().toPoint()))) {
            m_timer.stop();
            hide();
        }
        return false; // the control beneath still gets its click
    }
    if (watched == parentWidget()) {
        if (event->type() == QEvent::WindowActivate && m_waitsForActive && isVisible()) {
            m_waitsForActive = false;
            m_timer.start(m_ms);
        }
        if (event->type() == QEvent::Resize && isVisible())
            place();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace pelx
