// SPDX-License-Identifier: MIT
#pragma once

// PlainTextLog: the receive-log box built on Qt's own text widget, kept beside ReceiveLog so
// that the two can be measured and compared with the same benchmark. A QPlainTextEdit made to
// look like a one-line text box (no wrap, no scroll bars, the line-edit frame and margins, the
// line centred and scrolled to its end), fed by the same LogBuffer: the buffer keeps the
// display, its cap and the history on disk; the document holds the display, or only its newest
// `documentCap` characters when that is given (a bounded document that stays wider than the
// box). Appending, reading back and drawing only: it neither types, selects nor saves.

#include "logbuffer.h"

#include <QPlainTextEdit>
#include <QString>
#include <QStringView>

class QStyleOptionFrame;

namespace pelx::bench {

class PlainTextLog : public QPlainTextEdit
{
public:
    // documentCap 0: the document holds the whole display.
    explicit PlainTextLog(QWidget *parent = nullptr, qsizetype displayCap = LogBuffer::kDisplayCap,
                          qsizetype documentCap = 0);

    // Appends `text` to the buffer and the same characters, as the buffer keeps them, to the
    // document; whatever left the display (or the document's bound) leaves the document's front.
    void appendText(QStringView text);
    void setText(const QString &text);

    QString text() const { return m_buffer.displayed().toString(); }
    qsizetype length() const { return m_buffer.length(); }
    // Characters in the document; the display's length unless the document is bounded.
    qsizetype documentLength() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void initFrameOption(QStyleOptionFrame *opt) const;
    void placeViewport();
    void scrollToEnd();
    void replaceDocument();

    LogBuffer m_buffer;
    qsizetype m_documentCap;
};

} // namespace pelx::bench
