// SPDX-License-Identifier: MIT
#pragma once

// TailLayout: the end of the receive log's text laid out in its box. It measures the text from
// its end, piece by piece (an entry with its blank, or the last characters of a longer run
// without blanks), until the pieces fill the box, places them so that the newest character ends
// at the right edge, and gives their glyphs: all of them, or only those a picture of the box
// drawn up to a given place does not hold yet. Each piece is shaped once: a received byte's
// entry is one of 256, so after the first few paints every entry on screen comes from the
// cache. No widget: the box hands in its text, font and area.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRect>
#include <QStringView>
#include <QTextLayout>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelx {

class TailLayout
{
public:
    static constexpr int kCaretWidth = 1; // pixels the caret takes behind the newest character

    // What a layout is made of.
    struct Input
    {
        QStringView shown; // the text in the display
        QFont font;
        QRect area; // the box's text area
        // Where a picture of the box drawn before ends in `shown`, and at which x; -1 without a
        // picture. The tail moves left by whole device pixels of `dpr` from it where it can.
        qsizetype drawnEnd = -1;
        qreal drawnEndX = 0;
        qreal dpr = 1;
    };

    // The next ensure() lays out again (the text, the area or the picture changed).
    void invalidate() { m_dirty = true; }
    // Forgets the shaped pieces (the font changed); lays out again.
    void forgetShapes();

    // Lays out `in` when something changed since the last layout.
    void ensure(const Input &in);

    // Of the last layout: where the tail starts in the text, its top-left corner on the line,
    // its width, and its ascent and descent.
    qsizetype start() const { return m_start; }
    qreal x() const { return m_x; }
    qreal y() const { return m_y; }
    qreal width() const { return m_width; }
    qreal ascent() const { return m_ascent; }
    qreal descent() const { return m_descent; }
    // The glyphs of the pieces from the picture's end on, placed in the box, and where the piece
    // at that end starts (NaN when the picture does not end where a piece of the tail starts).
    const QList<QGlyphRun> &newRuns() const { return m_newRuns; }
    qreal newX() const { return m_newX; }
    // The glyphs of the whole tail, placed in the box, one run per font.
    const QList<QGlyphRun> &runs();
    // The tail of `shown`, the text of the last layout, as one text layout, for what needs a
    // character's place (the mouse, a selection, the input method), built when asked.
    const QTextLayout &textLayout(QStringView shown, const QFont &font);

private:
    // The glyphs of one piece of text, placed from its start on the baseline.
    struct Shaped
    {
        QList<QGlyphRun> runs;
        qreal width = 0;
        qreal ascent = 0;
        qreal descent = 0;
    };
    const Shaped &shaped(QStringView piece, const QFont &font);
    void measure(const Input &in);
    void place(const Input &in);
    void gatherNew(const Input &in);

    bool m_dirty = true;
    bool m_runsDirty = true;
    bool m_textLayoutDirty = true;
    std::vector<const Shaped *> m_pieces; // the tail's pieces, newest first
    std::vector<qsizetype> m_pieceStarts; // where each starts in the display
    QList<QGlyphRun> m_runs;
    qsizetype m_start = 0;
    qreal m_x = 0;
    qreal m_y = 0; // top of the line
    qreal m_width = 0;
    qreal m_ascent = 0;
    qreal m_descent = 0;
    QList<QGlyphRun> m_newRuns;
    qreal m_newX = 0;
    QTextLayout m_layout;
    // Node-based, so that a layout can hold on to the pieces it has looked up while it shapes
    // more; looked up by the characters in place.
    struct PieceHash
    {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view piece) const
        {
            return std::hash<std::u16string_view>{}(piece);
        }
    };
    std::unordered_map<std::u16string, Shaped, PieceHash, std::equal_to<>> m_shapedCache;
};

} // namespace pelx
