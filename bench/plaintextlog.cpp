// SPDX-License-Identifier: MIT
#include "plaintextlog.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace pelx::bench {

namespace {

// Between the frame's contents and the text, as a line edit and ReceiveLog leave them.
constexpr int kHorizontalMargin = 2; // pixels
constexpr int kVerticalMargin = 1;   // pixels
constexpr int kCaretWidth = 1;       // pixels: kept free behind the newest character

} // namespace

PlainTextLog::PlainTextLog(QWidget *parent, qsizetype displayCap, qsizetype documentCap)
    : QPlainTextEdit(parent), m_buffer(displayCap), m_documentCap(documentCap)
{
    // One line that never wraps, shows no scroll bar and keeps no undo history (which would
    // grow with every append).
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    setCenterOnScroll(false);
    document()->setDocumentMargin(0);
    // The line-edit frame is drawn in event(); the scroll area draws none of its own.
    setFrameStyle(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    placeViewport();
}

qsizetype PlainTextLog::documentLength() const
{
    // The document counts the end of its one block as a character.
    return document()->characterCount() - 1;
}

void PlainTextLog::appendText(QStringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype before = m_buffer.length();
    const qsizetype cut = m_buffer.append(text);
    // What the buffer kept of `text`, after its line breaks and control characters were dealt
    // with; it ends the display.
    const qsizetype added = m_buffer.length() - (before - cut);
    const QStringView fresh = m_buffer.displayed().sliced(m_buffer.length() - added);

    QTextCursor cursor(document());
    cursor.beginEditBlock();
    const qsizetype held = documentLength();
    const qsizetype drop = m_documentCap > 0 ? std::max<qsizetype>(0, held + added - m_documentCap)
                                             : std::min(cut, held);
    if (drop >= held) {
        // Everything the document holds goes: it takes the newest part of what came.
        cursor.select(QTextCursor::Document);
        const qsizetype keep = m_documentCap > 0 ? std::min(added, m_documentCap) : added;
        cursor.insertText(fresh.sliced(added - keep).toString());
    } else {
        if (drop > 0) {
            cursor.setPosition(static_cast<int>(drop), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(fresh.toString());
    }
    cursor.endEditBlock();
    scrollToEnd();
}

void PlainTextLog::setText(const QString &text)
{
    m_buffer.setText(text);
    replaceDocument();
}

void PlainTextLog::replaceDocument()
{
    QStringView shown = m_buffer.displayed();
    if (m_documentCap > 0 && shown.size() > m_documentCap)
        shown = shown.sliced(shown.size() - m_documentCap);
    setPlainText(shown.toString());
    scrollToEnd();
}

// The caret stays behind the newest character, and that ends at the right edge, as in a line
// edit.
void PlainTextLog::scrollToEnd()
{
    moveCursor(QTextCursor::End);
    QScrollBar *bar = horizontalScrollBar();
    bar->setValue(bar->maximum());
}

void PlainTextLog::initFrameOption(QStyleOptionFrame *opt) const
{
    opt->initFrom(this);
    opt->rect = rect();
    opt->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, opt, this);
    opt->midLineWidth = 0;
    opt->state |= QStyle::State_Sunken;
    opt->features = QStyleOptionFrame::None;
}

// The viewport is the text area of a line edit of this size, less the caret's room at its right
// end, one line high and centred in it.
void PlainTextLog::placeViewport()
{
    QStyleOptionFrame opt;
    initFrameOption(&opt);
    const QRect area =
        style()
            ->subElementRect(QStyle::SE_LineEditContents, &opt, this)
            .adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin, -kVerticalMargin);
    const QFontMetricsF fm(font());
    const int line = static_cast<int>(std::ceil(fm.ascent() + fm.descent()));
    const int top = area.top() + static_cast<int>(std::ceil((area.height() - line) / 2.0));
    setViewportMargins(area.left(), top, width() - 1 - area.right() + kCaretWidth,
                       std::max(0, height() - top - line));
}

bool PlainTextLog::event(QEvent *e)
{
    // The widget's own paint is its frame: the line edit's, not the scroll area's.
    if (e->type() == QEvent::Paint) {
        QPainter p(this);
        const QWidget *behind = parentWidget() ? parentWidget() : this;
        p.fillRect(rect(), behind->palette().brush(behind->backgroundRole()));
        QStyleOptionFrame opt;
        initFrameOption(&opt);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
        return true;
    }
    return QPlainTextEdit::event(e);
}

void PlainTextLog::resizeEvent(QResizeEvent *e)
{
    placeViewport();
    QPlainTextEdit::resizeEvent(e);
    scrollToEnd();
}

void PlainTextLog::changeEvent(QEvent *e)
{
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        placeViewport();
        scrollToEnd();
    }
}

QSize PlainTextLog::sizeHint() const
{
    const QFontMetrics fm(font());
    QStyleOptionFrame opt;
    initFrameOption(&opt);
    const QSize text(fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin,
                     std::max(fm.height(), 14) + 2 * kVerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, this);
}

QSize PlainTextLog::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace pelx::bench
