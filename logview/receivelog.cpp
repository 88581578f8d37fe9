// SPDX-License-Identifier: MIT
#include "receivelog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QSaveFile>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace pelx {

namespace {

constexpr int kHorizontalMargin =
    2; // pixels between the frame's contents and the text, as a line edit
constexpr int kVerticalMargin = 1;       // pixels
constexpr int kCaretWidth = 1;           // pixels
// Characters shaped together where no blank parts them: more than the box can show, so that a
// long typed word is cut only where it is out of sight.
constexpr qsizetype kLongestPiece = 512;
constexpr qsizetype kShapedCacheSize = 1024; // pieces kept shaped
const QString kShapingContext = QStringLiteral("F");

// Text that a key press types: printable characters only, and no Ctrl or Meta chord (Ctrl+Alt
// stays allowed, it is AltGr on some keyboards).
bool typesText(const QKeyEvent *e)
{
    const QString text = e->text();
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((mods & Qt::MetaModifier) || ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)))
        return false;
    const QList<uint> codes = text.toUcs4();
    return std::all_of(codes.begin(), codes.end(),
                       [](uint c) { return QChar::isPrint(static_cast<char32_t>(c)); });
}

bool isEditingKey(const QKeyEvent *e)
{
    return e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy) ||
           e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
           e->matches(QKeySequence::Delete) || e->key() == Qt::Key_Backspace || typesText(e);
}

QString withShortcut(const QString &text, QKeySequence::StandardKey key)
{
    const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
    return keys.isEmpty() ? text : text + u'\t' + keys;
}

} // namespace

// What a screen reader reads of the box: an editable one-line text whose value is the display,
// with the caret at its end and the operator's selection.
class ReceiveLogAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ReceiveLogAccessible(ReceiveLog *log)
        : QAccessibleWidget(log, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return log()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && log()->hasSelection()) {
            *start = static_cast<int>(log()->m_selStart);
            *end = static_cast<int>(log()->m_selEnd);
        }
    }
    int selectionCount() const override { return log()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { log()->deselect(); }
    void setSelection(int, int start, int end) override
    {
        const qsizetype n = log()->length();
        log()->m_selStart = std::clamp<qsizetype>(std::min(start, end), 0, n);
        log()->m_selEnd = std::clamp<qsizetype>(std::max(start, end), 0, n);
        log()->update();
    }
    int cursorPosition() const override { return static_cast<int>(log()->length()); }
    void setCursorPosition(int) override {} // the caret stays at the end, where text goes
    QString text(int start, int end) const override
    {
        const QStringView shown = log()->displayed();
        const qsizetype from = std::clamp<qsizetype>(start, 0, shown.size());
        const qsizetype to = std::clamp<qsizetype>(end, from, shown.size());
        return shown.sliced(from, to - from).toString();
    }
    int characterCount() const override { return static_cast<int>(log()->length()); }
    QRect characterRect(int offset) const override
    {
        const QTextLayout &layout = log()->textLayout();
        const qsizetype at = offset - log()->m_tailStart;
        if (layout.lineCount() == 0 || at < 0 || offset >= log()->length())
            return QRect();
        const QTextLine line = layout.lineAt(0);
        const qreal x0 = line.cursorToX(static_cast<int>(at));
        const qreal x1 = line.cursorToX(static_cast<int>(at + 1));
        const QRect local =
            QRectF(log()->m_tailX + x0, log()->m_tailY, x1 - x0, line.height()).toAlignedRect();
        return QRect(log()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return static_cast<int>(log()->indexAt(log()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int, int) override {} // the box always shows its end
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    ReceiveLog *log() const { return static_cast<ReceiveLog *>(widget()); }
};

static QAccessibleInterface *receiveLogAccessible(const QString &className, QObject *object)
{
    if (className == u"pelx::ReceiveLog" && object && object->isWidgetType())
        return new ReceiveLogAccessible(static_cast<ReceiveLog *>(object));
    return nullptr;
}

ReceiveLog::ReceiveLog(QWidget *parent, qsizetype displayCap)
    : QWidget(parent), m_buffer(displayCap)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(receiveLogAccessible); });
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Every paint covers its whole area (see paintEvent), so the window is not painted beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    m_chooseSavePath = [](QWidget *dialogParent) {
        return QFileDialog::getSaveFileName(dialogParent, tr("保存为文本"), QString(),
                                            tr("文本文件 (*.txt);;所有文件 (*)"));
    };
}

ReceiveLog::~ReceiveLog() = default;

void ReceiveLog::appendText(QStringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype cut = m_buffer.append(text);
    shiftSelection(cut);
    if (m_drawnEnd >= 0)
        m_drawnEnd = m_drawnEnd >= cut ? m_drawnEnd - cut : -1;
    appended();
}

void ReceiveLog::setRepaintInterval(std::chrono::milliseconds interval)
{
    m_repaintInterval = std::max(interval, std::chrono::milliseconds(0));
    if (m_repaintTimer.isActive()) {
        m_repaintTimer.stop();
        appended();
    }
}

// Appended text goes on screen at once after a pause, otherwise when the interval since the
// last repaint is up; one timer waits for that, and only while text waits.
void ReceiveLog::appended()
{
    m_layoutDirty = true;
    if (m_repaintTimer.isActive())
        return;
    const auto since = std::chrono::milliseconds(
        m_sinceRepaint.isValid() ? m_sinceRepaint.elapsed() : m_repaintInterval.count());
    if (since >= m_repaintInterval) {
        repaintText();
        return;
    }
    m_repaintTimer.start(static_cast<int>((m_repaintInterval - since).count()), Qt::PreciseTimer,
                         this);
}

void ReceiveLog::repaintText()
{
    m_repaintTimer.stop();
    m_sinceRepaint.start();
    update(contentsArea());
    if (hasFocus())
        updateMicroFocus();
    // A screen reader hears of new text at the same pace as the screen shows it.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, text());
        QAccessible::updateAccessibility(&changed);
    }
}

QString ReceiveLog::text() const
{
    return displayed().toString();
}

void ReceiveLog::setText(const QString &text)
{
    m_buffer.setText(text);
    m_selStart = m_selEnd = 0;
    textChanged();
}

void ReceiveLog::clear()
{
    m_buffer.clear();
    m_selStart = m_selEnd = 0;
    textChanged();
}

void ReceiveLog::setDisplayCap(qsizetype cap)
{
    shiftSelection(m_buffer.setDisplayCap(cap));
    textChanged();
}

// Display indices move towards the front by what left the display.
void ReceiveLog::shiftSelection(qsizetype cut)
{
    if (cut == 0)
        return;
    m_selStart = std::max<qsizetype>(0, m_selStart - cut);
    m_selEnd = std::max<qsizetype>(0, m_selEnd - cut);
    m_pressIndex = std::max<qsizetype>(0, m_pressIndex - cut);
}

QString ReceiveLog::historyText() const
{
    return m_buffer.historyText();
}

bool ReceiveLog::saveHistory(const QString &path, QString *error) const
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = tr("无法保存到 %1：%2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    QString reason;
    if (!m_buffer.writeHistory(out, &reason))
        return fail(reason);
    if (!out.commit())
        return fail(out.errorString());
    return true;
}

void ReceiveLog::setSavePathChooser(SavePathChooser chooser)
{
    m_chooseSavePath = std::move(chooser);
}

qsizetype ReceiveLog::visibleStart() const
{
    ensureLayout();
    return m_tailStart;
}

QString ReceiveLog::selectedText() const
{
    return displayed().sliced(m_selStart, m_selEnd - m_selStart).toString();
}

void ReceiveLog::selectAll()
{
    m_selStart = 0;
    m_selEnd = length();
    update();
}

void ReceiveLog::deselect()
{
    if (!hasSelection())
        return;
    m_selStart = m_selEnd = 0;
    update();
}

void ReceiveLog::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

// The history is read in blocks into one UTF-8 buffer (half the size of the text as a string)
// that the clipboard then holds.
void ReceiveLog::copyAll() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_buffer.writeHistory(buffer))
        return;
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
    mime->setData(QStringLiteral("text/plain"), bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void ReceiveLog::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isEmpty())
        insertTyped(pasted);
}

// What the operator types replaces the selection and goes to the end, where the caret is.
void ReceiveLog::insertTyped(QStringView text)
{
    removeSelection();
    appendText(text);
    if (m_caretTimer.isActive())
        startCaret();
}

void ReceiveLog::removeSelection()
{
    if (!hasSelection())
        return;
    m_buffer.remove(m_selStart, m_selEnd - m_selStart);
    m_selStart = m_selEnd = 0;
    textChanged();
}

void ReceiveLog::removeLast()
{
    const qsizetype len = length();
    if (len == 0)
        return;
    const QStringView shown = displayed();
    const bool pair =
        len >= 2 && shown[len - 1].isLowSurrogate() && shown[len - 2].isHighSurrogate();
    const qsizetype n = pair ? 2 : 1;
    m_buffer.remove(len - n, n);
    m_selStart = std::min(m_selStart, length());
    m_selEnd = std::min(m_selEnd, length());
    textChanged();
}

void ReceiveLog::textChanged()
{
    m_layoutDirty = true;
    m_drawnEnd = -1;
    repaintText();
}

void ReceiveLog::initFrameOption(QStyleOptionFrame *opt) const
{
    opt->initFrom(this);
    opt->rect = rect();
    opt->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, opt, this);
    opt->midLineWidth = 0;
    opt->state |= QStyle::State_Sunken;
    opt->features = QStyleOptionFrame::None;
}

QRect ReceiveLog::contentsArea() const
{
    if (!m_contentsValid) {
        QStyleOptionFrame opt;
        initFrameOption(&opt);
        m_frameContents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
        m_contents = m_frameContents.adjusted(kHorizontalMargin, kVerticalMargin,
                                              -kHorizontalMargin, -kVerticalMargin);
        m_contentsValid = true;
    }
    return m_contents;
}

// The glyphs of one piece of the log, shaped once: a received byte's entry ("FF ", "3 ") is one
// of 256, so after the first few paints every entry on screen comes from here. A piece is shaped
// behind a Latin letter, as an entry of digits stands among the entries with letters: alone it
// would count as no script at all and take the font's other digit shapes.
const ReceiveLog::Shaped &ReceiveLog::shaped(QStringView piece) const
{
    // Looked up by the characters in place: a paint asks for every entry on screen, and a key
    // made for each would cost more than the lookup.
    const std::u16string_view key(piece.utf16(), static_cast<std::size_t>(piece.size()));
    const auto found = m_shapedCache.find(key);
    if (found != m_shapedCache.end())
        return found->second;
    QString context = kShapingContext;
    context += piece;
    QTextLayout layout(context, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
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

namespace {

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

// Measures the end of the text piece by piece (an entry with its blank, or the last
// kLongestPiece characters of a longer run without blanks) until the pieces fill the box, and
// places them; gathers the glyphs of the pieces that the drawn picture does not hold yet.
void ReceiveLog::ensureLayout() const
{
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    m_textLayoutDirty = true;
    m_tailRunsDirty = true;
    // Typed text can bring any piece; the cache is bounded between layouts, while nothing
    // points into it.
    if (m_shapedCache.size() >= static_cast<std::size_t>(kShapedCacheSize))
        m_shapedCache.clear();
    const QRect area = contentsArea();
    const QStringView shown = displayed();
    std::vector<const Shaped *> &pieces = m_pieces; // newest first; cache entries stay put
    std::vector<qsizetype> &starts = m_pieceStarts; // where each piece starts in the display
    pieces.clear();
    starts.clear();
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
    qsizetype end = shown.size();
    while (end > 0 && width < area.width()) {
        qsizetype start = end >= 2 ? shown.lastIndexOf(u' ', end - 2) + 1 : 0;
        if (end - start > kLongestPiece) {
            start = end - kLongestPiece;
            if (shown[start].isLowSurrogate())
                --start;
        }
        const Shaped *piece = pieces.emplace_back(&shaped(shown.sliced(start, end - start)));
        starts.push_back(start);
        width += piece->width;
        ascent = std::max(ascent, piece->ascent);
        descent = std::max(descent, piece->descent);
        end = start;
    }
    m_tailStart = end;
    m_tailWidth = width;
    if (pieces.empty()) {
        const QFontMetricsF fm(font());
        ascent = fm.ascent();
        descent = fm.descent();
    }
    m_tailAscent = ascent;
    m_tailDescent = descent;
    // Where the drawn picture's end is, measured from the tail's start; negative when the tail
    // does not hold it at a piece's start.
    const qsizetype drawnEnd = m_drawnEnd;
    qreal before = drawnEnd == shown.size() ? width : -1;
    for (std::size_t i = pieces.size(), sum = 0; before < 0 && i-- > 0;) {
        if (starts[i] == drawnEnd)
            before = static_cast<qreal>(sum) / 64;
        sum += static_cast<std::size_t>(std::lround(pieces[i]->width * 64));
    }
    // The newest character ends at the right edge, with room for the caret behind it.
    if (width + kCaretWidth <= area.width()) {
        m_tailX = area.left();
    } else {
        m_tailX = area.left() + area.width() - kCaretWidth - width;
        // While new bytes come, what is drawn moves left by whole device pixels, so that it can
        // be moved rather than drawn again: the text then ends up to a pixel short of the edge.
        const qreal dpr = devicePixelRatioF();
        if (drawnEnd > 0 && before >= 0) {
            const qreal exact = m_tailX + before;
            const qreal steps = std::ceil((m_drawnEndX - exact) * dpr);
            if (steps >= 0)
                m_tailX -= exact - (m_drawnEndX - steps / dpr);
        }
    }
    // A line is as high as its tallest piece, rounded up to whole pixels as a text line is.
    const qreal height = std::ceil(ascent + descent);
    m_tailY = area.top() + (area.height() - height) / 2;

    std::vector<Gathered> fresh;
    m_newX = qQNaN();
    QPointF origin(m_tailX, m_tailY + ascent); // the baseline at the oldest piece's start
    for (std::size_t i = pieces.size(); i-- > 0;) {
        if (drawnEnd >= 0 && starts[i] >= drawnEnd) {
            if (starts[i] == drawnEnd)
                m_newX = origin.x();
            for (const QGlyphRun &run : pieces[i]->runs)
                gather(fresh, run, origin);
        }
        origin.rx() += pieces[i]->width;
    }
    if (drawnEnd == shown.size() && drawnEnd >= m_tailStart)
        m_newX = origin.x();
    handOver(fresh, m_newRuns);
}

// The glyphs of the whole tail, placed in the box, one run per font; gathered only when a paint
// draws the whole text.
const QList<QGlyphRun> &ReceiveLog::tailRuns() const
{
    ensureLayout();
    if (!m_tailRunsDirty)
        return m_tailRuns;
    m_tailRunsDirty = false;
    std::vector<Gathered> gathered;
    QPointF origin(m_tailX, m_tailY + m_tailAscent);
    for (std::size_t i = m_pieces.size(); i-- > 0;) {
        for (const QGlyphRun &run : m_pieces[i]->runs)
            gather(gathered, run, origin);
        origin.rx() += m_pieces[i]->width;
    }
    handOver(gathered, m_tailRuns);
    return m_tailRuns;
}

// The tail as one text layout, for what needs a character's place: the mouse, a selection and
// the input method. Built only when one of them asks.
const QTextLayout &ReceiveLog::textLayout() const
{
    ensureLayout();
    if (!m_textLayoutDirty)
        return m_layout;
    m_textLayoutDirty = false;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    m_layout.clearLayout();
    m_layout.setText(displayed().sliced(m_tailStart).toString());
    m_layout.setFont(font());
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    m_layout.endLayout();
    return m_layout;
}

qsizetype ReceiveLog::indexAt(QPoint pos) const
{
    const QTextLayout &layout = textLayout();
    if (layout.lineCount() == 0)
        return length();
    const int cursor = layout.lineAt(0).xToCursor(pos.x() - m_tailX);
    return std::clamp<qsizetype>(m_tailStart + cursor, 0, length());
}

QRect ReceiveLog::caretRect() const
{
    ensureLayout();
    return QRectF(m_tailX + m_tailWidth, m_tailY, kCaretWidth, m_tailAscent + m_tailDescent)
        .toAlignedRect();
}

void ReceiveLog::paintEvent(QPaintEvent *e)
{
    // Spool files that a console which crashed left behind go when the next one starts: once its
    // log is first on the screen, queued behind that frame, since they are looked for among
    // everything in the temporary folder (thousands of files there cost milliseconds).
    static bool leftoversLookedFor = false;
    if (!std::exchange(leftoversLookedFor, true))
        QMetaObject::invokeMethod(this, &LogBuffer::RemoveLeftovers, Qt::QueuedConnection);

    QPainter p(this);
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QPalette &pal = palette();
    const QRect area = contentsArea();
    // New bytes repaint only the text area; the style's frame, more than half the cost of a
    // paint, is drawn only when the frame itself needs it.
    if (m_frameContents.contains(e->rect())) {
        p.fillRect(e->rect(), pal.brush(group, QPalette::Base));
    } else {
        // The style's frame may leave its rounded corners to whatever is behind the box.
        const QWidget *behind = parentWidget() ? parentWidget() : this;
        p.fillRect(e->rect(), behind->palette().brush(behind->backgroundRole()));
        QStyleOptionFrame opt;
        initFrameOption(&opt);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    }

    ensureLayout();
    const qsizetype from = std::max(m_selStart, m_tailStart) - m_tailStart;
    const qsizetype to = m_selEnd - m_tailStart;
    const bool selectionShown = hasSelection() && to > from;
    const QImage *drawn = !selectionShown && m_frameContents.contains(e->rect())
                              ? drawnText(p, group)
                              : nullptr;
    if (drawn) {
        p.drawImage(m_frameContents.topLeft(), *drawn);
        p.setPen(pal.color(group, QPalette::Text));
        if (hasFocus() && m_caretOn)
            p.fillRect(
                QRectF(m_tailX + m_tailWidth, m_tailY, kCaretWidth, m_tailAscent + m_tailDescent),
                p.pen().brush());
        return;
    }
    p.setClipRect(area);
    p.setPen(pal.color(group, QPalette::Text));

    if (selectionShown) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(from);
        range.length = static_cast<int>(to - from);
        range.format.setBackground(pal.brush(group, QPalette::Highlight));
        range.format.setForeground(pal.brush(group, QPalette::HighlightedText));
        textLayout().draw(&p, QPointF(m_tailX, m_tailY), {range}, area);
    } else {
        for (const QGlyphRun &run : tailRuns())
            p.drawGlyphRun(QPointF(0, 0), run);
    }
    if (hasFocus() && m_caretOn)
        p.fillRect(QRectF(m_tailX + m_tailWidth, m_tailY, kCaretWidth, m_tailAscent + m_tailDescent),
                   p.pen().brush());
}

// The text area as a paint of it alone draws it: the base colour, and the tail's glyphs clipped
// to the text's margins.
void ReceiveLog::drawWhole(QPainter &ip, QPalette::ColorGroup group) const
{
    const QPalette &pal = palette();
    ip.fillRect(m_frameContents, pal.brush(group, QPalette::Base));
    ip.setClipRect(contentsArea());
    ip.setPen(pal.color(group, QPalette::Text));
    for (const QGlyphRun &run : tailRuns())
        ip.drawGlyphRun(QPointF(0, 0), run);
}

// The picture of the text area, brought up to date, for a paint through `p`; null when a paint
// must draw the text itself. New bytes move everything drawn left by a whole number of device
// pixels and draw only the new pieces, which then land exactly where a whole drawing puts them:
// the pieces end in a blank, so no glyph drawn before reaches into the part drawn again, and
// glyphs are drawn oldest first either way.
const QImage *ReceiveLog::drawnText(QPainter &p, QPalette::ColorGroup group) const
{
    // Drawn as the paint device draws: its format and pixel ratio.
    const QPaintDevice *device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (!device)
        return nullptr;
    QImage::Format format = QImage::Format_Invalid;
    if (device->devType() == QInternal::Image)
        format = static_cast<const QImage *>(device)->format();
    else if (device->devType() == QInternal::Pixmap)
        format = static_cast<const QPixmap *>(device)->hasAlphaChannel()
                     ? QImage::Format_ARGB32_Premultiplied
                     : QImage::Format_RGB32;
    // Only where the box's pixels are the device's pixels moved by a whole number of them.
    const qreal dpr = device->devicePixelRatioF();
    const QTransform t = p.deviceTransform();
    const QBrush base = palette().brush(group, QPalette::Base);
    if (format == QImage::Format_Invalid || dpr != std::round(dpr) ||
        base.style() != Qt::SolidPattern || !base.isOpaque() || t.type() > QTransform::TxScale ||
        t.m11() != dpr || t.m22() != dpr || t.dx() != std::round(t.dx()) ||
        t.dy() != std::round(t.dy()))
        return nullptr;
    const QSize size = m_frameContents.size() * static_cast<int>(dpr);
    if (m_drawn.size() != size || m_drawn.format() != format ||
        m_drawn.devicePixelRatio() != dpr || m_drawnGroup != group ||
        m_drawnPalette != palette().cacheKey() || m_drawnTailY != m_tailY ||
        m_drawnAscent != m_tailAscent)
        m_drawnEnd = -1;

    const qsizetype end = displayed().size();
    if (m_drawnEnd == end)
        return &m_drawn;
    // Where the drawn end sits now: whole device pixels to the left of where it was drawn.
    const qreal shift = (m_drawnEndX - m_newX) * dpr;
    const bool moves = m_drawnEnd > 0 && !std::isnan(m_newX) &&
                       displayed()[m_drawnEnd - 1] == u' ' && shift >= 0 &&
                       shift == std::round(shift) && shift < size.width();
    if (!moves) {
        if (m_drawn.size() != size || m_drawn.format() != format) {
            m_drawn = QImage(size, format);
            m_drawn.setDevicePixelRatio(dpr);
        }
        QPainter ip(&m_drawn);
        ip.translate(-m_frameContents.topLeft());
        drawWhole(ip, group);
    } else {
        const auto by = static_cast<qsizetype>(shift) * m_drawn.depth() / 8;
        const auto kept = m_drawn.bytesPerLine() - by;
        if (by > 0) {
            for (int y = 0; y < m_drawn.height(); ++y) {
                uchar *line = m_drawn.scanLine(y);
                std::memmove(line, line + by, static_cast<std::size_t>(kept));
            }
        }
        QPainter ip(&m_drawn);
        ip.translate(-m_frameContents.topLeft());
        const QRect area = contentsArea();
        // What moved into the left margin is not drawn there; the new part is drawn from the
        // first whole device pixel at or before its start.
        const qreal newLeft = std::floor(m_newX * dpr) / dpr;
        ip.fillRect(QRect(m_frameContents.left(), m_frameContents.top(),
                          area.left() - m_frameContents.left(), m_frameContents.height()),
                    base);
        ip.fillRect(QRectF(newLeft, m_frameContents.top(), m_frameContents.right() + 1 - newLeft,
                           m_frameContents.height()),
                    base);
        ip.setClipRect(area);
        ip.setPen(palette().color(group, QPalette::Text));
        for (const QGlyphRun &run : std::as_const(m_newRuns))
            ip.drawGlyphRun(QPointF(0, 0), run);
    }
    m_drawnEnd = end;
    m_drawnEndX = m_tailX + m_tailWidth;
    m_drawnTailY = m_tailY;
    m_drawnAscent = m_tailAscent;
    m_drawnGroup = group;
    m_drawnPalette = palette().cacheKey();
    return &m_drawn;
}

void ReceiveLog::resizeEvent(QResizeEvent *e)
{
    m_drawnEnd = -1;
    m_layoutDirty = true;
    m_contentsValid = false;
    QWidget::resizeEvent(e);
}

void ReceiveLog::changeEvent(QEvent *e)
{
    m_drawnEnd = -1;
    switch (e->type()) {
    case QEvent::FontChange:
        m_shapedCache.clear();
        Q_FALLTHROUGH();
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        m_layoutDirty = true;
        m_contentsValid = false;
        update();
        break;
    case QEvent::PaletteChange:
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(e);
}

// The caret blinks only while the box has the focus: an idle console runs no timer.
void ReceiveLog::startCaret()
{
    m_caretOn = true;
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2; // milliseconds
    if (interval > 0)
        m_caretTimer.start(interval, this);
    else
        m_caretTimer.stop();
    update();
}

void ReceiveLog::stopCaret()
{
    m_caretTimer.stop();
    m_caretOn = false;
    update();
}

void ReceiveLog::focusInEvent(QFocusEvent *e)
{
    startCaret();
    updateMicroFocus();
    QWidget::focusInEvent(e);
}

void ReceiveLog::focusOutEvent(QFocusEvent *e)
{
    stopCaret();
    QWidget::focusOutEvent(e);
}

void ReceiveLog::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_repaintTimer.timerId()) {
        repaintText();
        return;
    }
    if (e->timerId() != m_caretTimer.timerId()) {
        QWidget::timerEvent(e);
        return;
    }
    m_caretOn = !m_caretOn;
    update(caretRect());
}

bool ReceiveLog::event(QEvent *e)
{
    // Keep the window's shortcuts from taking the keys that edit the box while it has the focus.
    if (e->type() == QEvent::ShortcutOverride && isEditingKey(static_cast<QKeyEvent *>(e))) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void ReceiveLog::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::Paste)) {
        paste();
    } else if (e->matches(QKeySequence::Cut)) {
        copy();
        removeSelection();
    } else if (e->key() == Qt::Key_Backspace) {
        if (hasSelection())
            removeSelection();
        else
            removeLast();
    } else if (e->matches(QKeySequence::Delete)) {
        removeSelection();
    } else if (typesText(e)) {
        insertTyped(e->text());
    } else {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void ReceiveLog::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty())
        insertTyped(e->commitString());
    e->accept();
}

QVariant ReceiveLog::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        ensureLayout();
        return static_cast<int>(length() - m_tailStart);
    case Qt::ImSurroundingText:
        ensureLayout();
        return displayed().sliced(m_tailStart).toString();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void ReceiveLog::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressPos = e->position().toPoint();
    m_pressIndex = indexAt(m_pressPos);
    deselect();
    e->accept();
}

void ReceiveLog::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed || !(e->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    if (!m_dragging &&
        (pos - m_pressPos).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
        return;
    m_dragging = true;
    const qsizetype at = indexAt(pos);
    m_selStart = std::min(m_pressIndex, at);
    m_selEnd = std::max(m_pressIndex, at);
    update();
    e->accept();
}

void ReceiveLog::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    const bool click = !m_dragging && rect().contains(e->position().toPoint());
    m_pressed = false;
    m_dragging = false;
    e->accept();
    if (click)
        Q_EMIT clicked();
}

void ReceiveLog::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    QAction *copyAction =
        menu.addAction(withShortcut(tr("复制(&C)"), QKeySequence::Copy), this, &ReceiveLog::copy);
    copyAction->setEnabled(hasSelection());
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    QAction *pasteAction =
        menu.addAction(withShortcut(tr("粘贴(&P)"), QKeySequence::Paste), this, &ReceiveLog::paste);
    pasteAction->setEnabled(clip && clip->hasText());
    QAction *deleteAction = menu.addAction(tr("删除(&D)"), this, &ReceiveLog::removeSelection);
    deleteAction->setEnabled(hasSelection());
    menu.addSeparator();
    menu.addAction(withShortcut(tr("全选(&A)"), QKeySequence::SelectAll), this,
                   &ReceiveLog::selectAll);
    menu.addAction(tr("清空(&L)"), this, &ReceiveLog::clear);
    menu.addSeparator();
    menu.addAction(tr("复制全部"), this, &ReceiveLog::copyAll);
    menu.addAction(tr("保存为文本…"), this, &ReceiveLog::saveWithDialog);
    menu.exec(e->globalPos());
}

// The file is written only when the operator asks for it here.
void ReceiveLog::saveWithDialog()
{
    const QString path = m_chooseSavePath ? m_chooseSavePath(this) : QString();
    if (path.isEmpty())
        return;
    QString error;
    if (!saveHistory(path, &error))
        QMessageBox::warning(this, tr("保存为文本"), error);
}

QSize ReceiveLog::sizeHint() const
{
    const QFontMetrics fm(font());
    QStyleOptionFrame opt;
    initFrameOption(&opt);
    const QSize text(fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin,
                     std::max(fm.height(), 14) + 2 * kVerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, this);
}

QSize ReceiveLog::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    QStyleOptionFrame opt;
    initFrameOption(&opt);
    const QSize text(fm.maxWidth() + 2 * kHorizontalMargin, fm.height() + 2 * kVerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, this);
}

} // namespace pelx
