// SPDX-License-Identifier: MIT
#include "caption.h"

#include <QPainter>
#include <QTextLayout>

namespace pelx {

void Caption::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));

    QTextLayout layout(text(), font());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap); // never breaks before a closing colon
    layout.setTextOption(option);

    const qreal em = QFontInfo(font()).pixelSize();
    const qreal pitch = 1.2 * em;
    // Centre each 1.2 em line on the glyphs' em box (ascent minus descent is the face's own
    // spacing, which may be taller).
    const QFontMetricsF metrics(font());
    const qreal baseline =
        0.1 * em + em * metrics.ascent() / (metrics.ascent() + metrics.descent());

    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y + baseline - line.ascent()));
        y += pitch;
    }
    layout.endLayout();
    layout.draw(&p, QPointF(0, 0));
}

} // namespace pelx
