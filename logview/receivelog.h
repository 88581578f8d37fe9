// SPDX-License-Identifier: MIT
#pragma once

// ReceiveLog: the single-line receive-log box. It looks and types like a one-line text box, but
// keeps its text itself and paints only the visible tail, so that appending a few bytes costs the
// same after hours of traffic as on an empty log: a full 9600-baud line adds about 2,900
// characters a second, and a QLineEdit re-lays out its whole text (and, by default, silently
// drops everything past 32,767 characters).
//
// The text, its display cap and its history on disk are a LogBuffer; this widget paints and
// edits it.

#include "accessibletext.h"
#include "logbuffer.h"
#include "logpicture.h"
#include "taillayout.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QPainter;
class QStyleOptionFrame;

namespace pelx {

class ReceiveLog : public QWidget, public ReadableText
{
    Q_OBJECT

public:
    static constexpr qsizetype kDisplayCap = LogBuffer::kDisplayCap; // characters in the display

    // Chooses the file that "保存为文本…" writes to; an empty result cancels the save.
    using SavePathChooser = std::function<QString(QWidget *parent)>;

    explicit ReceiveLog(QWidget *parent = nullptr, qsizetype displayCap = kDisplayCap);
    ~ReceiveLog() override;

    // Appends `text` at the end of the log, after whatever is there (typed text included). The
    // text is in the log at once; the box repaints at once after a pause, and while text keeps
    // coming at most once per repaint interval, so that the newest characters are never longer
    // than that from the screen. The cost does not depend on the length already kept.
    void appendText(QStringView text);

    // The shortest time between two repaints for appended text; 40 ms (25 a second, as fast as
    // a reader can follow) unless set. Zero repaints after every append.
    static constexpr std::chrono::milliseconds kRepaintInterval{40};
    void setRepaintInterval(std::chrono::milliseconds interval);

    // The text in the display (the newest part of the history, at most displayCap() characters
    // unless the newest entry alone is longer).
    QString text() const;
    qsizetype length() const { return m_buffer.length(); }

    // Replaces the whole log, history included, by `text` (line breaks become blanks).
    void setText(const QString &text);

    // Empties the display and forgets the history.
    void clear();

    // The most characters the display keeps; at least 1. Lowering it moves the oldest whole
    // entries to the history at once.
    qsizetype displayCap() const { return m_buffer.displayCap(); }
    void setDisplayCap(qsizetype cap);

    // Everything since the last clear: the entries that left the display followed by the display,
    // after a note of what was dropped when the history outgrew its cap on disk. If the spool
    // could not be written, the part that was lost is missing from it and lostLength() tells how
    // many characters that was (0 normally).
    QString historyText() const;
    qint64 lostLength() const { return m_buffer.lostLength(); }
    const LogBuffer &buffer() const { return m_buffer; }

    // Writes historyText() to `path` as UTF-8 text, replacing the file only once it is complete.
    // Returns false and sets *error (when given) to the reason if the file cannot be written.
    bool saveHistory(const QString &path, QString *error = nullptr) const;

    // The dialog behind "保存为文本…"; by default QFileDialog::getSaveFileName.
    void setSavePathChooser(SavePathChooser chooser);

    // Index into text() of the first character painted: 0 when the whole text fits, otherwise the
    // start of the tail that ends at the right edge.
    qsizetype visibleStart() const;

    bool hasSelection() const { return m_selStart != m_selEnd; }
    QString selectedText() const;
    void selectAll();
    void deselect();

    // Copies the selection to the clipboard; does nothing without one.
    void copy() const;
    // Copies the history, as saveHistory() writes it, to the clipboard.
    void copyAll() const;
    // Appends the clipboard's text at the end; line breaks become blanks.
    void paste();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    // A left press and release on the box without dragging between them.
    void clicked();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    // What a screen reader reads (accessibletext.h): the display, the selection, the places.
    QString readableText() const override;
    qsizetype readableLength() const override { return length(); }
    void readableSelection(qsizetype *start, qsizetype *end) const override;
    void setReadableSelection(qsizetype start, qsizetype end) override;
    QRect readableCharacterRect(qsizetype offset) const override;
    qsizetype readableOffsetAt(QPoint global) const override;

    QStringView displayed() const { return m_buffer.displayed(); }
    void insertTyped(QStringView text);
    void removeSelection();
    void removeLast();
    void shiftSelection(qsizetype cut);
    void textChanged();
    void appended();
    void repaintText();
    void saveWithDialog();
    void initFrameOption(QStyleOptionFrame *opt) const;
    QRect contentsArea() const;
    void ensureLayout() const;
    const QTextLayout &textLayout() const;
    LogPicture::Scene scene(QPalette::ColorGroup group) const;
    qsizetype indexAt(QPoint pos) const;
    QRect caretRect() const;
    void startCaret();
    void stopCaret();

    LogBuffer m_buffer;
    qsizetype m_selStart = 0; // selection [m_selStart, m_selEnd), display indices
    qsizetype m_selEnd = 0;

    SavePathChooser m_chooseSavePath;

    mutable TailLayout m_tail;     // the end of the text as the last paint laid it out
    mutable LogPicture m_picture; // the text area as the last paint drew it
    mutable QRect m_frameContents; // the style's contents rectangle inside the frame
    mutable QRect m_contents;      // the same less the text margins
    mutable bool m_contentsValid = false;

    std::chrono::milliseconds m_repaintInterval = kRepaintInterval;
    QElapsedTimer m_sinceRepaint; // since the text area was last asked to repaint
    QBasicTimer m_repaintTimer;   // runs only while appended text waits to be shown

    QBasicTimer m_caretTimer; // runs only while the box has the focus
    bool m_caretOn = false;

    QPoint m_pressPos;
    qsizetype m_pressIndex = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace pelx
