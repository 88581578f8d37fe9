// SPDX-License-Identifier: MIT
#include "accessibletext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QByteArrayList>
#include <QWidget>

#include <algorithm>
#include <mutex>

namespace pelx {

namespace {

class AccessibleText : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    AccessibleText(QWidget *widget, ReadableText *text)
        : QAccessibleWidget(widget, QAccessible::EditableText), m_text(text)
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
            return m_text->readableText();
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
        qsizetype from = 0;
        qsizetype to = 0;
        m_text->readableSelection(&from, &to);
        *start = *end = 0;
        if (index == 0 && from != to) {
            *start = static_cast<int>(from);
            *end = static_cast<int>(to);
        }
    }
    int selectionCount() const override
    {
        qsizetype from = 0;
        qsizetype to = 0;
        m_text->readableSelection(&from, &to);
        return from != to ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { m_text->setReadableSelection(0, 0); }
    void setSelection(int, int start, int end) override
    {
        const qsizetype n = m_text->readableLength();
        m_text->setReadableSelection(std::clamp<qsizetype>(std::min(start, end), 0, n),
                                     std::clamp<qsizetype>(std::max(start, end), 0, n));
    }
    int cursorPosition() const override { return static_cast<int>(m_text->readableLength()); }
    void setCursorPosition(int) override {} // the caret stays at the end, where text goes
    QString text(int start, int end) const override
    {
        const QString all = m_text->readableText();
        const qsizetype from = std::clamp<qsizetype>(start, 0, all.size());
        const qsizetype to = std::clamp<qsizetype>(end, from, all.size());
        return all.sliced(from, to - from);
    }
    int characterCount() const override { return static_cast<int>(m_text->readableLength()); }
    QRect characterRect(int offset) const override { return m_text->readableCharacterRect(offset); }
    int offsetAtPoint(const QPoint &point) const override
    {
        return static_cast<int>(m_text->readableOffsetAt(point));
    }
    void scrollToSubstring(int, int) override {} // the box always shows its end
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    ReadableText *m_text;
};

QByteArrayList &classNames()
{
    static QByteArrayList names;
    return names;
}

QAccessibleInterface *accessibleText(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || !classNames().contains(className.toLatin1()))
        return nullptr;
    auto *text = dynamic_cast<ReadableText *>(object);
    return text ? new AccessibleText(static_cast<QWidget *>(object), text) : nullptr;
}

} // namespace

void InstallAccessibleText(const char *className)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(accessibleText); });
    if (!classNames().contains(className))
        classNames().append(className);
}

} // namespace pelx
