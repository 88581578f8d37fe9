// SPDX-License-Identifier: MIT
#include "logpicture.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstring>

namespace pelx {

namespace {

// The format the paint device draws in; invalid for a device a picture cannot stand for.
QImage::Format formatOf(const QPaintDevice *device)
{
    if (device->devType() == QInternal::Image)
        return static_cast<const QImage *>(device)->format();
    if (device->devType() == QInternal::Pixmap)
        return static_cast<const QPixmap *>(device)->hasAlphaChannel()
                   ? QImage::Format_ARGB32_Premultiplied
                   : QImage::Format_RGB32;
    return QImage::Format_Invalid;
}

} // namespace

void LogPicture::drawWhole(QPainter &p, const Scene &scene, TailLayout &tail)
{
    p.fillRect(scene.frameContents, scene.palette.brush(scene.group, QPalette::Base));
    p.setClipRect(scene.area);
    p.setPen(scene.palette.color(scene.group, QPalette::Text));
    for (const QGlyphRun &run : tail.runs())
        p.drawGlyphRun(QPointF(0, 0), run);
}

// New bytes move everything drawn left by a whole number of device pixels and draw only the new
// pieces, which then land exactly where a whole drawing puts them: the pieces end in a blank, so
// no glyph drawn before reaches into the part drawn again, and glyphs are drawn oldest first
// either way. False when the picture cannot be moved so.
bool LogPicture::moveAndDrawNew(const Scene &scene, TailLayout &tail, qreal dpr)
{
    // Where the drawn end sits now: whole device pixels to the left of where it was drawn.
    const qreal shift = (m_endX - tail.newX()) * dpr;
    const bool moves = m_end > 0 && !std::isnan(tail.newX()) && scene.shown[m_end - 1] == u' ' &&
                       shift >= 0 && shift == std::round(shift) && shift < m_image.width();
    if (!moves)
        return false;
    const auto by = static_cast<qsizetype>(shift) * m_image.depth() / 8;
    const auto kept = m_image.bytesPerLine() - by;
    if (by > 0) {
        for (int y = 0; y < m_image.height(); ++y) {
            uchar *line = m_image.scanLine(y);
            std::memmove(line, line + by, static_cast<std::size_t>(kept));
        }
    }
    QPainter ip(&m_image);
    ip.translate(-scene.frameContents.topLeft());
    const QRect &frame = scene.frameContents;
    const QBrush base = scene.palette.brush(scene.group, QPalette::Base);
    // What moved into the left margin is not drawn there; the new part is drawn from the first
    // whole device pixel at or before its start.
    const qreal newLeft = std::floor(tail.newX() * dpr) / dpr;
    ip.fillRect(QRect(frame.left(), frame.top(), scene.area.left() - frame.left(), frame.height()),
                base);
    ip.fillRect(QRectF(newLeft, frame.top(), frame.right() + 1 - newLeft, frame.height()), base);
    ip.setClipRect(scene.area);
    ip.setPen(scene.palette.color(scene.group, QPalette::Text));
    for (const QGlyphRun &run : tail.newRuns())
        ip.drawGlyphRun(QPointF(0, 0), run);
    return true;
}

const QImage *LogPicture::update(QPainter &p, const Scene &scene, TailLayout &tail)
{
    // Drawn as the paint device draws: its format and pixel ratio.
    const QPaintDevice *device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (!device)
        return nullptr;
    const QImage::Format format = formatOf(device);
    // Only where the box's pixels are the device's pixels moved by a whole number of them.
    const qreal dpr = device->devicePixelRatioF();
    const QTransform t = p.deviceTransform();
    const QBrush base = scene.palette.brush(scene.group, QPalette::Base);
    if (format == QImage::Format_Invalid || dpr != std::round(dpr) ||
        base.style() != Qt::SolidPattern || !base.isOpaque() || t.type() > QTransform::TxScale ||
        t.m11() != dpr || t.m22() != dpr || t.dx() != std::round(t.dx()) ||
        t.dy() != std::round(t.dy()))
        return nullptr;
    const QSize size = scene.frameContents.size() * static_cast<int>(dpr);
    if (m_image.size() != size || m_image.format() != format || m_image.devicePixelRatio() != dpr ||
        m_group != scene.group || m_paletteKey != scene.paletteKey || m_tailY != tail.y() ||
        m_ascent != tail.ascent())
        m_end = -1;

    const qsizetype end = scene.shown.size();
    if (m_end == end)
        return &m_image;
    if (!moveAndDrawNew(scene, tail, dpr)) {
        if (m_image.size() != size || m_image.format() != format) {
            m_image = QImage(size, format);
            m_image.setDevicePixelRatio(dpr);
        }
        QPainter ip(&m_image);
        ip.translate(-scene.frameContents.topLeft());
        drawWhole(ip, scene, tail);
    }
    m_end = end;
    m_endX = tail.x() + tail.width();
    m_tailY = tail.y();
    m_ascent = tail.ascent();
    m_group = scene.group;
    m_paletteKey = scene.paletteKey;
    return &m_image;
}

} // namespace pelx
