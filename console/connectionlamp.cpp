// SPDX-License-Identifier: MIT
#include "connectionlamp.h"

#include "look.h"

#include <QPainter>

#include <algorithm>

namespace pelx {

namespace {

// Draws a round lamp in the colour of the link state: setState() stores the state, shows or hides
// the widget and asks for a repaint, and paintEvent() gets its brush from colour().
const QColor kOff{0x80, 0x80, 0x80}; // a panel lamp that is off

} // namespace

ConnectionLamp::ConnectionLamp(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Needed here because setState() returns early for NeverConnected, the initial state, and so
    // would not hide the lamp.
    hide();
}

QColor ConnectionLamp::colour(LinkState state)
{
    switch (state) {
    case LinkState::NeverConnected:
        return {};
    case LinkState::Connected:
        return look::kGreen;
    case LinkState::NoAnswer:
    case LinkState::Stalled:
    case LinkState::Doubtful:
        return look::kSection; // the window's own yellow
    case LinkState::Lost:
        return look::kRed;
    case LinkState::Closed:
        return kOff;
    }
    return {};
}

void ConnectionLamp::setState(LinkState state)
{
    if (state == m_state)
        return;
    m_state = state;
    setVisible(state != LinkState::NeverConnected);
    update();
}

void ConnectionLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.setBrush(colour(m_state));
    // Leaves room for half the pen on each side: a 16 by 16 widget gives 15, and the outline spans
    // 0 to 16.
    const qreal side = std::min(width(), height()) - 1;
    p.drawEllipse(QRectF(0.5, 0.5, side, side));
}

} // namespace pelx
