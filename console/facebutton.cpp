// SPDX-License-Identifier: MIT
#include "facebutton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace pelx {

void FaceButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear(); // the caption is drawn below, wrapped
    p.drawControl(QStyle::CE_PushButton, option);

    const int shift = isDown() ? 1 : 0;
    const QRect area = rect().adjusted(2 + shift, 2 + shift, -2 + shift, -2 + shift);
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
}

void FaceButton::keyPressEvent(QKeyEvent *e)
{
    // A held key clicks once, as Space does (it clicks on release).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!e->isAutoRepeat())
            click();
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

} // namespace pelx
