// SPDX-License-Identifier: MIT
#include "receivelog.h"

#include "accessibletext.h"

#include <QAccessible>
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

// Shows received text in a one-line box that follows the end of the text, and lets the operator
// type, select, copy and save it. Appended text goes to the LogBuffer, which reports how many
// characters left its front; the selection and the cached picture move by that count, and a timer
// paces the repaint. Other edits go through textChanged, which drops the layout and the picture
// and asks for a repaint at once. Painting lays out the tail first, then uses the picture where it
// can and draws the glyphs itself otherwise. Selection indices count from the front of the
// display, while layout positions count from the tail's start.
constexpr int kHorizontalMargin =
    2; // pixels between the frame's contents and the text, as a line edit
constexpr int kVerticalMargin = 1;       // pixels
constexpr int kCaretWidth = TailLayout::kCaretWidth; // pixels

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
    // Judged as whole code points: the two halves of a surrogate pair are not printable by
    // themselves, so a check of the UTF-16 units would refuse an emoji. Control characters such as
    // the one Return sends fail here.
    const QList<uint> codes = text.toUcs4();
    return std::all_of(codes.begin(), codes.end(),
                       [](uint c) { return QChar::isPrint(static_cast<char32_t>(c)); });
}

// Covers the keys that keyPressEvent acts on, so the two must change together. A key handled there
// but missing here can be taken by a shortcut of the window; one listed here but not handled there
// is withheld from that shortcut for nothing.
bool isEditingKey(const QKeyEvent *e)
{
    return e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy) ||
           e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
           e->matches(QKeySequence::Delete) || e->key() == Qt::Key_Backspace || typesText(e);
}

QString withShortcut(const QString &text, QKeySequence::StandardKey key)
{
    // A menu shows what follows the tab in its shortcut column without registering a shortcut, so
    // the key itself still arrives through keyPressEvent.
    const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
    return keys.isEmpty() ? text : text + u'\t' + keys;
}

} // namespace

ReceiveLog::ReceiveLog(QWidget *parent, qsizetype displayCap)
    : QWidget(parent), m_buffer(displayCap)
{
    // The accessibility hook serves the class, not one box, so it is installed once in the
    // process, with the first box made.
    static std::once_flag once;
    std::call_once(once, [] { InstallAccessibleText("pelx::ReceiveLog"); });
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Every paint covers its whole area (see paintEvent), so the window is not painted beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    // The default chooser returns an empty string when the dialog is cancelled, which
    // saveWithDialog takes as "do not save". setSavePathChooser replaces it.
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
    // The selection and the picture hold indices into the display, so both must move by the same
    // cut before the next layout or paint. textChanged is not used here, because it would throw
    // away a picture that is still right up to its old end.
    shiftSelection(cut);
    m_picture.cut(cut);
    appended();
}

void ReceiveLog::setRepaintInterval(std::chrono::milliseconds interval)
{
    // A negative interval counts as 0, with which appended text asks for its repaint at once.
    m_repaintInterval = std::max(interval, std::chrono::milliseconds(0));
    // A waiting timer was started for the old interval, and appended() returns early while it
    // runs, so it is stopped before the wait is worked out again. Going from 100 ms to 20 ms when
    // 50 ms have passed repaints at once.
    if (m_repaintTimer.isActive()) {
        m_repaintTimer.stop();
        appended();
    }
}

// Appended text goes on screen at once after a pause, otherwise when the interval since the
// last repaint is up; one timer waits for that, and only while text waits.
void ReceiveLog::appended()
{
    m_tail.invalidate();
    // The repaint already waited for will show this text too, so a burst of appends costs one
    // paint.
    if (m_repaintTimer.isActive())
        return;
    // Before the first repaint the elapsed time is taken as the full interval, so the first text
    // is not delayed. Later, with an interval of 50 ms and a repaint 20 ms ago, the timer is
    // started for the remaining 30 ms.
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
    // A basic timer repeats until stopped, so this makes it fire once. It also drops a pending
    // wait when the repaint comes from another change, since that repaint shows the waiting text
    // as well.
    m_repaintTimer.stop();
    m_sinceRepaint.start();
    update(contentsArea());
    if (hasFocus())
        updateMicroFocus();
    // A screen reader hears of new text at the same pace as the screen shows it.
    if (QAccessible::isActive()) {
        // text() copies the whole display, a cost paid only while an accessibility client is
        // active.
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
    // Clamping at 0 trims a selection that is partly cut: 10 to 50 after a cut of 30 becomes 0 to
    // 20, and after a cut of 60 it is empty. The press index moves too, so a drag under way stays
    // anchored to the same character while text arrives.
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
    // QSaveFile writes to a temporary file and puts it in place of the target in commit().
    // Returning before that discards what was written and leaves an existing file at the path as
    // it was.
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
    return m_tail.start();
}

QString ReceiveLog::selectedText() const
{
    // sliced() requires the range to lie within the display, with the start not after the end.
    // Code that shortens the display must therefore clamp or clear the selection as well.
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
    // When the history cannot be read, the clipboard keeps what it held.
    if (!m_buffer.writeHistory(buffer))
        return;
    auto *mime = new QMimeData;
    // Both formats share one byte array, so offering the second name does not double the memory.
    // The clipboard takes ownership of the mime object.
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
    // Restarting the blink keeps the caret lit just after typing. Its update() also brings the
    // typed text on screen without waiting for the repaint interval.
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
    // A character stored as a surrogate pair goes as a whole, since removing one unit would leave
    // half a character. This is worked out before the removal because the view is valid only until
    // the buffer changes.
    const bool pair =
        len >= 2 && shown[len - 1].isLowSurrogate() && shown[len - 2].isHighSurrogate();
    const qsizetype n = pair ? 2 : 1;
    m_buffer.remove(len - n, n);
    // An empty selection may still sit at the old end, so both indices are clamped to the new
    // length: 10 and 10 become 9 and 9 when the last of ten characters goes.
    m_selStart = std::min(m_selStart, length());
    m_selEnd = std::min(m_selEnd, length());
    textChanged();
}

// For changes other than text added at the end: nothing laid out or drawn before can be reused. It
// does not wait for the repaint interval.
void ReceiveLog::textChanged()
{
    m_tail.invalidate();
    m_picture.invalidate();
    repaintText();
}

// Painting, the contents rectangle and the size hints share this option, so the style measures the
// same frame that it draws.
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
    // Fills m_frameContents as well as m_contents, so code that reads m_frameContents directly
    // must have called this since the last resize, font or style change.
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

void ReceiveLog::ensureLayout() const
{
    // The picture's end and its x are handed over along with the text, so a cut must have reached
    // m_picture before this runs.
    m_tail.ensure({displayed(), font(), contentsArea(), m_picture.end(), m_picture.endX(),
                   devicePixelRatioF()});
}

const QTextLayout &ReceiveLog::textLayout() const
{
    ensureLayout();
    return m_tail.textLayout(displayed(), font());
}

LogPicture::Scene ReceiveLog::scene(QPalette::ColorGroup group) const
{
    // The braces are evaluated left to right, so m_frameContents is read before contentsArea()
    // runs here; the caller must have called it already, as paintEvent does. The scene holds a
    // view of the text and a reference to the palette, so it is for use within one paint.
    return {displayed(), palette(), group, palette().cacheKey(), m_frameContents, contentsArea()};
}

QString ReceiveLog::readableText() const
{
    return text();
}

void ReceiveLog::readableSelection(qsizetype *start, qsizetype *end) const
{
    *start = m_selStart;
    *end = m_selEnd;
}

void ReceiveLog::setReadableSelection(qsizetype start, qsizetype end)
{
    // The range is stored as given; the caller keeps it ordered and inside the display, as
    // selectedText() needs.
    m_selStart = start;
    m_selEnd = end;
    update();
}

QRect ReceiveLog::readableCharacterRect(qsizetype offset) const
{
    const QTextLayout &layout = textLayout();
    // The layout starts at the tail's first character: with a start of 900, offset 905 is layout
    // position 5, and its rectangle spans the x of positions 5 and 6. Characters before the tail
    // have no place on screen and give an empty rectangle.
    const qsizetype at = offset - m_tail.start();
    if (layout.lineCount() == 0 || at < 0 || offset >= length())
        return QRect();
    const QTextLine line = layout.lineAt(0);
    const qreal x0 = line.cursorToX(static_cast<int>(at));
    const qreal x1 = line.cursorToX(static_cast<int>(at + 1));
    const QRect local =
        QRectF(m_tail.x() + x0, m_tail.y(), x1 - x0, line.height()).toAlignedRect();
    return QRect(mapToGlobal(local.topLeft()), local.size());
}

qsizetype ReceiveLog::readableOffsetAt(QPoint global) const
{
    return indexAt(mapFromGlobal(global));
}

qsizetype ReceiveLog::indexAt(QPoint pos) const
{
    const QTextLayout &layout = textLayout();
    if (layout.lineCount() == 0)
        return length();
    // xToCursor() gives the nearest gap between characters, not the character under the point.
    // With the tail starting at 900, a cursor of 5 means display index 905.
    const int cursor = layout.lineAt(0).xToCursor(pos.x() - m_tail.x());
    return std::clamp<qsizetype>(m_tail.start() + cursor, 0, length());
}

QRect ReceiveLog::caretRect() const
{
    // The caret stands after the last character, where typed text goes. Rounding outwards to whole
    // pixels makes an update of this rectangle cover a caret at a fractional x.
    ensureLayout();
    return QRectF(m_tail.x() + m_tail.width(), m_tail.y(), kCaretWidth, m_tail.ascent() + m_tail.descent())
        .toAlignedRect();
}

void ReceiveLog::paintEvent(QPaintEvent *e)
{
    // Spool files that a crashed console left behind go once this log is first on the screen:
    // they are looked for among everything in the temporary folder (thousands cost milliseconds).
    LogBuffer::RemoveLeftoversSoon();

    QPainter p(this);
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QPalette &pal = palette();
    // Must come before the test below, because it brings m_frameContents up to date.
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
    // Selection in layout positions, cut off at the tail's start. With a start of 900, a selection
    // of 880 to 930 gives 0 to 30; one of 850 to 890 gives 0 to -10, which is out of view and
    // counts as not shown.
    const qsizetype from = std::max(m_selStart, m_tail.start()) - m_tail.start();
    const qsizetype to = m_selEnd - m_tail.start();
    const bool selectionShown = hasSelection() && to > from;
    // The picture holds neither highlight nor frame, so it serves only paints inside the frame
    // with no selection in view. A null result, as for a device it cannot match, leads to the
    // direct drawing below.
    const QImage *drawn = !selectionShown && m_frameContents.contains(e->rect())
                              ? m_picture.update(p, scene(group), m_tail)
                              : nullptr;
    if (drawn) {
        // The picture brings its own base colour and covers the margins too. It is kept without
        // the caret, which is therefore drawn on top afterwards.
        p.drawImage(m_frameContents.topLeft(), *drawn);
        p.setPen(pal.color(group, QPalette::Text));
        if (hasFocus() && m_caretOn)
            p.fillRect(
                QRectF(m_tail.x() + m_tail.width(), m_tail.y(), kCaretWidth, m_tail.ascent() + m_tail.descent()),
                p.pen().brush());
        return;
    }
    p.setClipRect(area);
    p.setPen(pal.color(group, QPalette::Text));

    // Highlighting recolours part of the text, which needs the full text layout; the ready glyph
    // runs are drawn in one pen colour.
    if (selectionShown) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(from);
        range.length = static_cast<int>(to - from);
        range.format.setBackground(pal.brush(group, QPalette::Highlight));
        range.format.setForeground(pal.brush(group, QPalette::HighlightedText));
        textLayout().draw(&p, QPointF(m_tail.x(), m_tail.y()), {range}, area);
    } else {
        // The runs already carry the box's coordinates, hence the zero origin, whereas the layout
        // above is placed at the tail's x and y.
        for (const QGlyphRun &run : m_tail.runs())
            p.drawGlyphRun(QPointF(0, 0), run);
    }
    if (hasFocus() && m_caretOn)
        p.fillRect(QRectF(m_tail.x() + m_tail.width(), m_tail.y(), kCaretWidth, m_tail.ascent() + m_tail.descent()),
                   p.pen().brush());
}

void ReceiveLog::resizeEvent(QResizeEvent *e)
{
    m_picture.invalidate();
    m_tail.invalidate();
    m_contentsValid = false;
    QWidget::resizeEvent(e);
}

void ReceiveLog::changeEvent(QEvent *e)
{
    m_picture.invalidate();
    switch (e->type()) {
    case QEvent::FontChange:
        // A new font also makes the shaped glyphs useless; the fall-through then drops the layout
        // and the contents rectangle, as for a style change.
        m_tail.forgetShapes();
        Q_FALLTHROUGH();
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        m_tail.invalidate();
        m_contentsValid = false;
        update();
        break;
    // Colours and activation do not move glyphs, so the layout is kept and only the picture,
    // dropped above, is drawn anew.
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
    // The flash time covers one phase on and one off, so 1000 ms toggles the caret every 500 ms.
    // Zero or less means no blinking: the timer stops and the caret stays lit.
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
    // Each paint lays down background and text before the caret, so repainting this small
    // rectangle is enough both to show and to hide it.
    update(caretRect());
}

bool ReceiveLog::event(QEvent *e)
{
    // Keep the window's shortcuts from taking the keys that edit the box while it has the focus.
    if (e->type() == QEvent::ShortcutOverride && isEditingKey(static_cast<QKeyEvent *>(e))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches keyPressEvent.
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
        // Copying comes first because removal clears the selection. Without a selection both calls
        // do nothing, and the clipboard keeps its content.
        copy();
        removeSelection();
    } else if (e->key() == Qt::Key_Backspace) {
        if (hasSelection())
            removeSelection();
        else
            removeLast();
    } else if (e->matches(QKeySequence::Delete)) {
        // With no selection this does nothing: the caret is at the end, so no character follows
        // it.
        removeSelection();
    } else if (typesText(e)) {
        insertTyped(e->text());
    } else {
        // The base class leaves the event for the parent, so the accept() below must be skipped.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void ReceiveLog::inputMethodEvent(QInputMethodEvent *e)
{
    // Only committed text enters the log; text still being composed is not shown in the box.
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
        // Counted from the tail's start because the surrounding text below begins there; the two
        // must agree. A length of 1000 with a start of 900 gives 100. Cursor and anchor are equal,
        // so the input method is told of no selection.
        return static_cast<int>(length() - m_tail.start());
    case Qt::ImSurroundingText:
        ensureLayout();
        return displayed().sliced(m_tail.start()).toString();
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
    // Small movements still count as a click. Once the distance is passed, m_dragging stays set
    // until release, so moving back near the press point goes on selecting.
    if (!m_dragging &&
        (pos - m_pressPos).manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
        return;
    m_dragging = true;
    const qsizetype at = indexAt(pos);
    // Ordering the two ends keeps the start before the end when dragging left: a press at 30
    // dragged to 12 selects 12 to 30.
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
    // Read before the flags are reset below. The signal goes out last, so a connected slot finds
    // the mouse state already settled.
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
    // The enabled states are those at opening. Text can arrive while the menu runs its own event
    // loop, so copy() and removeSelection() check the selection again.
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
    // An unset chooser is treated like a cancelled dialog: nothing is written and no message
    // appears.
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
    // Room for 17 letters x and a height of at least 14 pixels, as a line edit asks for. With an x
    // 7 pixels wide and a font 16 high this is 123 by 18, to which the style adds its frame.
    const QSize text(fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin,
                     std::max(fm.height(), 14) + 2 * kVerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, this);
}

QSize ReceiveLog::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    QStyleOptionFrame opt;
    initFrameOption(&opt);
    // The least useful width shows one character, even the font's widest.
    const QSize text(fm.maxWidth() + 2 * kHorizontalMargin, fm.height() + 2 * kVerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, this);
}

} // namespace pelx
