// SPDX-License-Identifier: MIT
#include "facebutton.h"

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

} // namespace pelx
