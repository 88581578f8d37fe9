// SPDX-License-Identifier: MIT
#include "taillayout.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace pelx {

namespace {

// Characters shaped together where no blank parts them: more than the box can show, so that a
// long typed word is cut only where it is out of sight.
constexpr qsizetype kLongestPiece = 512;
constexpr qsizetype kShapedCacheSize = 1024; // pieces kept shaped
const QString kShapingContext = QStringLiteral("F");

QTextOption oneLine()
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    return option;
}

// Glyph runs of one font each (nearly always one or two), gathered before they are handed over.
struct Gathered
{
    QRawFont font;
    QGlyphRun::GlyphRunFlags flags;
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

void gather(std::vector<Gathered> &into, const QGlyphRun &run, QPointF origin)
{
    const QRawFont font = run.rawFont();
    auto to = std::find_if(into.begin(), into.end(), [&](const Gathered &g) {
        return g.font == font && g.flags == run.flags();
    });
    if (to == into.end())
        to = into.insert(into.end(), Gathered{font, run.flags(), {}, {}});
    to->glyphs.append(run.glyphIndexes());
    for (const QPointF &at : run.positions())
        to->positions.append(origin + at);
}

void handOver(std::vector<Gathered> &from, QList<QGlyphRun> &to)
{
    to.clear();
    for (Gathered &g : from) {
        QGlyphRun &run = to.emplace_back();
        run.setRawFont(g.font);
        run.setFlags(g.flags);
        run.setGlyphIndexes(g.glyphs);
        run.setPositions(g.positions);
    }
}

} // namespace

void TailLayout::forgetShapes()
{
    m_pieces.clear();
    m_shapedCache.clear();
    m_dirty = true;
}

// A piece is shaped behind a Latin letter, as an entry of digits stands among the entries with
// letters: alone it would count as no script at all and take the font's other digit shapes.
const TailLayout::Shaped &TailLayout::shaped(QStringView piece, const QFont &font)
{
    // Looked up by the characters in place: a paint asks for every entry on screen, and a key
    // made for each would cost more than the lookup.
    const std::u16string_view key(piece.utf16(), static_cast<std::size_t>(piece.size()));
    const auto found = m_shapedCache.find(key);
    if (found != m_shapedCache.end())
        return found->second;
    QString context = kShapingContext;
    context += piece;
    QTextLayout layout(context, font);
    layout.setTextOption(oneLine());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    Shaped out;
    if (line.isValid()) {
        const int from = static_cast<int>(kShapingContext.size());
        const qreal start = line.cursorToX(from);
        out.width = line.horizontalAdvance() - start;
        out.ascent = line.ascent();
        out.descent = line.descent();
        // Positions relative to the piece's start on the baseline.
        for (QGlyphRun run : layout.glyphRuns(from, static_cast<int>(piece.size()))) {
            QList<QPointF> positions = run.positions();
            for (QPointF &at : positions)
                at -= QPointF(start, out.ascent);
            run.setPositions(positions);
            out.runs.append(run);
        }
    }
    return m_shapedCache.emplace(std::u16string(key), std::move(out)).first->second;
}

void TailLayout::ensure(const Input &in)
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_textLayoutDirty = true;
    m_runsDirty = true;
    // Typed text can bring any piece; the cache is bounded between layouts, while nothing
    // points into it.
    if (m_shapedCache.size() >= static_cast<std::size_t>(kShapedCacheSize)) {
        m_pieces.clear();
        m_shapedCache.clear();
    }
    measure(in);
    place(in);
    gatherNew(in);
}

// The pieces from the end of the text until they fill the area.
void TailLayout::measure(const Input &in)
{
    const QStringView shown = in.shown;
    m_pieces.clear();
    m_pieceStarts.clear();
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    qsizetype end = shown.size();
    while (end > 0 && width < in.area.width()) {
        qsizetype start = end >= 2 ? shown.lastIndexOf(u' ', end - 2) + 1 : 0;
        if (end - start > kLongestPiece) {
            start = end - kLongestPiece;
            if (shown[start].isLowSurrogate())
                --start;
        }
        const Shaped *piece =
            m_pieces.emplace_back(&shaped(shown.sliced(start, end - start), in.font));
        m_pieceStarts.push_back(start);
        width += piece->width;
        ascent = std::max(ascent, piece->ascent);
        descent = std::max(descent, piece->descent);
        end = start;
    }
    m_start = end;
    m_width = width;
    if (m_pieces.empty()) {
        const QFontMetricsF fm(in.font);
        ascent = fm.ascent();
        descent = fm.descent();
    }
    m_ascent = ascent;
    m_descent = descent;
}

// Where the tail sits: the newest character at the right edge, with room for the caret behind
// it, and the line centred in the area's height.
void TailLayout::place(const Input &in)
{
    const QRect area = in.area;
    // Where the drawn picture's end is, measured from the tail's start; negative when the tail
    // does not hold it at a piece's start.
    const qsizetype drawnEnd = in.drawnEnd;
    qreal before = drawnEnd == in.shown.size() ? m_width : -1;
    for (std::size_t i = m_pieces.size(), sum = 0; before < 0 && i-- > 0;) {
        if (m_pieceStarts[i] == drawnEnd)
            before = static_cast<qreal>(sum) / 64;
        sum += static_cast<std::size_t>(std::lround(m_pieces[i]->width * 64));
    }
    if (m_width + kCaretWidth <= area.width()) {
        m_x = area.left();
    } else {
        m_x = area.left() + area.width() - kCaretWidth - m_width;
        // While new bytes come, what is drawn moves left by whole device pixels, so that it can
        // be moved rather than drawn again: the text then ends up to a pixel short of the edge.
        if (drawnEnd > 0 && before >= 0) {
            const qreal exact = m_x + before;
            const qreal steps = std::ceil((in.drawnEndX - exact) * in.dpr);
            if (steps >= 0)
                m_x -= exact - (in.drawnEndX - steps / in.dpr);
        }
    }
    // A line is as high as its tallest piece, rounded up to whole pixels as a text line is.
    const qreal height = std::ceil(m_ascent + m_descent);
    m_y = area.top() + (area.height() - height) / 2;
}

// The glyphs of the pieces that the drawn picture does not hold yet.
void TailLayout::gatherNew(const Input &in)
{
    const qsizetype drawnEnd = in.drawnEnd;
    std::vector<Gathered> fresh;
    m_newX = qQNaN();
    QPointF origin(m_x, m_y + m_ascent); // the baseline at the oldest piece's start
    for (std::size_t i = m_pieces.size(); i-- > 0;) {
        if (drawnEnd >= 0 && m_pieceStarts[i] >= drawnEnd) {
            if (m_pieceStarts[i] == drawnEnd)
                m_newX = origin.x();
            for (const QGlyphRun &run : m_pieces[i]->runs)
                gather(fresh, run, origin);
        }
        origin.rx() += m_pieces[i]->width;
    }
    if (drawnEnd == in.shown.size() && drawnEnd >= m_start)
        m_newX = origin.x();
    handOver(fresh, m_newRuns);
}

const QList<QGlyphRun> &TailLayout::runs()
{
    if (!m_runsDirty)
        return m_runs;
    m_runsDirty = false;
    std::vector<Gathered> gathered;
    QPointF origin(m_x, m_y + m_ascent);
    for (std::size_t i = m_pieces.size(); i-- > 0;) {
        for (const QGlyphRun &run : m_pieces[i]->runs)
            gather(gathered, run, origin);
        origin.rx() += m_pieces[i]->width;
    }
    handOver(gathered, m_runs);
    return m_runs;
}

const QTextLayout &TailLayout::textLayout(QStringView shown, const QFont &font)
{
    if (!m_textLayoutDirty)
        return m_layout;
    m_textLayoutDirty = false;
    m_layout.clearLayout();
    m_layout.setText(shown.sliced(m_start).toString());
    m_layout.setFont(font);
    m_layout.setTextOption(oneLine());
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    m_layout.endLayout();
    return m_layout;
}

} // namespace pelx
