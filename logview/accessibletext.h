// SPDX-License-Identifier: MIT
#pragma once

// What a screen reader reads of a one-line text box that keeps and paints its own text: an
// editable one-line text whose value is the whole text, with the caret at its end and the
// operator's selection. The box implements ReadableText; InstallAccessibleText makes Qt's
// accessibility ask it through that interface.

#include <QPoint>
#include <QRect>
#include <QString>

namespace pelx {

class ReadableText
{
public:
    virtual ~ReadableText() = default;
    virtual QString readableText() const = 0; // the whole text
    virtual qsizetype readableLength() const = 0;
    // The selection [start, end); equal when there is none.
    virtual void readableSelection(qsizetype *start, qsizetype *end) const = 0;
    virtual void setReadableSelection(qsizetype start, qsizetype end) = 0;
    // The place of the character at `offset` in global coordinates; empty when not shown.
    virtual QRect readableCharacterRect(qsizetype offset) const = 0;
    // The offset of the character at `global`.
    virtual qsizetype readableOffsetAt(QPoint global) const = 0;
};

// Has Qt's accessibility read every widget whose class (its metaObject's className) is
// `className` through its ReadableText. Once per class name is enough; later calls do nothing
// more.
void InstallAccessibleText(const char *className);

} // namespace pelx
