// SPDX-License-Identifier: MIT
#pragma once

// LogPicture: the receive log's text area as the last paint drew it, without the caret. New
// bytes move it left by their width and draw only themselves, where the box would otherwise
// draw every visible glyph again. No widget: the box hands in what it shows and where.

#include "taillayout.h"

#include <QImage>
#include <QPalette>
#include <QRect>
#include <QStringView>

class QPainter;

namespace pelx {

class LogPicture
{
public:
    // What the box shows, for one paint.
    struct Scene
    {
        QStringView shown; // the text in the display
        const QPalette &palette;
        QPalette::ColorGroup group;
        qint64 paletteKey;   // the palette's cacheKey(): a new palette draws anew
        QRect frameContents; // the style's contents rectangle inside the frame
        QRect area;          // the same less the text margins
    };

    // The picture is not valid (the text changed other than at its end, or the box's size,
    // font or colours did).
    void invalidate() { m_end = -1; }
    // The oldest `cut` characters left the display: the picture's end moves with them, or the
    // picture goes when it ended among them.
    void cut(qsizetype cut)
    {
        if (m_end >= 0)
            m_end = m_end >= cut ? m_end - cut : -1;
    }
    // Where the picture ends in the display (-1 without a valid picture), and at which x.
    qsizetype end() const { return m_end; }
    qreal endX() const { return m_endX; }

    // The picture, brought up to date with `tail` (laid out for this picture), for a paint
    // through `p`; null when the paint must draw the text itself (a device whose pixels are not
    // the box's moved by whole pixels, a base that is no plain colour).
    const QImage *update(QPainter &p, const Scene &scene, TailLayout &tail);

    // The text area as a paint of it alone draws it: the base colour, and the tail's glyphs
    // clipped to the text's margins.
    static void drawWhole(QPainter &p, const Scene &scene, TailLayout &tail);

private:
    bool moveAndDrawNew(const Scene &scene, TailLayout &tail, qreal dpr);

    QImage m_image;
    qsizetype m_end = -1;
    qreal m_endX = 0;
    qreal m_tailY = 0;
    qreal m_ascent = 0;
    QPalette::ColorGroup m_group = QPalette::Active;
    qint64 m_paletteKey = 0;
};

} // namespace pelx
