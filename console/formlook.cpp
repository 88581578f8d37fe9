// SPDX-License-Identifier: MIT
#include "formlook.h"

#include "look.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace pelx::look {

namespace {

QColor colourProperty(const QWidget *w, const char *name, const QColor &otherwise)
{
    const QVariant v = w->property(name);
    if (!v.isValid())
        return otherwise;
    const QColor c = NamedColour(v.toString());
    Q_ASSERT_X(c.isValid(), name, qPrintable(w->objectName()));
    return c;
}

void applyFont(QWidget *w)
{
    if (w->property(kPlatformFontProperty).toBool())
        w->setFont(DefaultFont());
    if (const QVariant points = w->property(kPointSizeProperty); points.isValid()) {
        QFont f = w->font();
        f.setPointSizeF(points.toDouble());
        w->setFont(f);
    }
    // An editable combo box shows its text in its own line edit, which keeps its own font.
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        combo->lineEdit()->setFont(combo->font());
}

// Draws the console's group boxes: filled with their back colour, a thin border whose top runs
// through the middle of the caption (so that the first row of controls, placed close under the
// caption, stays clear of it), the caption in its text colour, the border broken either side of
// it. Only the group box itself is drawn this way, without a style sheet, which would be read,
// matched and polished for every control in the box: the controls keep the application's style.
class GroupBoxStyle : public QProxyStyle
{
public:
    GroupBoxStyle(const QColor &back, const QColor &text, QObject *owner)
        : QProxyStyle(QApplication::style()->name()), m_back(back), m_text(text)
    {
        setParent(owner); // goes with the window
    }

    bool draws(const QColor &back, const QColor &text) const
    {
        return back == m_back && text == m_text;
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_GroupBox_TextLabelColor)
            return static_cast<int>(m_text.rgba());
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control != CC_GroupBox || !box)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect frame = box->rect.adjusted(0, borderTop(), 0, 0);
        switch (part) {
        case SC_GroupBoxFrame:
            return frame;
        case SC_GroupBoxContents:
            return frame.adjusted(kBorder, kBorder, -kBorder, -kBorder);
        case SC_GroupBoxLabel: {
            // The caption's box holds its text and a space, the text centred in it.
            const QFontMetrics &metrics = box->fontMetrics;
            const int width =
                std::max(metrics.horizontalAdvance(box->text),
                         metrics.size(Qt::TextShowMnemonic, box->text + u' ').width());
            return {box->rect.left() + kBreakLeft + kCaptionPadding, box->rect.top(), width,
                    metrics.height()};
        }
        default:
            return QProxyStyle::subControlRect(control, option, part, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *p,
                            const QWidget *widget) const override
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control != CC_GroupBox || !box) {
            QProxyStyle::drawComplexControl(control, option, p, widget);
            return;
        }
        p->fillRect(box->rect, m_back);
        const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
        const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
        p->save();
        if (!box->text.isEmpty())
            p->setClipRegion(QRegion(box->rect) -
                             label.adjusted(-kCaptionPadding, 0, kCaptionPadding, 0));
        for (const QRect &edge :
             {QRect(frame.left(), frame.top(), frame.width(), kBorder),
              QRect(frame.left(), frame.bottom() + 1 - kBorder, frame.width(), kBorder),
              QRect(frame.left(), frame.top(), kBorder, frame.height()),
              QRect(frame.right() + 1 - kBorder, frame.top(), kBorder, frame.height())})
            p->fillRect(edge, kBorderColour);
        p->restore();
        if (box->text.isEmpty())
            return;
        QPalette palette = box->palette;
        palette.setColor(QPalette::WindowText, box->textColor);
        int alignment = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (!proxy()->styleHint(SH_UnderlineShortcut, option, widget))
            alignment |= Qt::TextHideMnemonic;
        proxy()->drawItemText(p, label, alignment, palette, box->state & State_Enabled, box->text,
                              QPalette::WindowText);
    }

private:
    static constexpr int kBorder = 1;         // pixels
    static constexpr int kBreakLeft = 2;      // pixels from the left edge to the border's break
    static constexpr int kCaptionPadding = 2; // pixels between the caption's box and the border
    static inline const QColor kBorderColour{0x8C, 0x8C, 0xB4};

    // The border's top stands 0.6 of the application font's line height below the box's top,
    // whatever the caption's own font: the form is laid out for that.
    static int borderTop() { return qRound(0.6 * QFontMetrics(QApplication::font()).height()); }

    QColor m_back;
    QColor m_text;
};

// The group box's look is its style's; its controls are drawn in the application's own colours,
// not in the window's back colour (their frames grey, as the form has always shown them), so the
// box hands them the application's palette whole.
void styleGroup(QGroupBox *g, const QColor &back, const QColor &text, QWidget *form)
{
    GroupBoxStyle *style = nullptr;
    for (GroupBoxStyle *s : form->findChildren<GroupBoxStyle *>(Qt::FindDirectChildrenOnly))
        if (s->draws(back, text))
            style = s;
    if (!style)
        style = new GroupBoxStyle(back, text, form);
    QPalette application = QApplication::palette(g);
    application.setResolveMask(~QPalette::ResolveMask(0));
    g->setPalette(application);
    g->setAttribute(Qt::WA_OpaquePaintEvent); // the style fills the whole box
    g->setStyle(style);
}

// The direction box and its text field take the back colour from a sheet of their own. A
// palette would do on some styles only: the Windows style draws the box in its theme's colours.
void styleCombo(QComboBox *c, const QColor &back)
{
    c->setStyleSheet(QStringLiteral("QComboBox#%1, QComboBox#%1 QLineEdit"
                                    " { background-color: %2; }")
                         .arg(c->objectName(), back.name()));
}

void applyColours(QWidget *w, QWidget *form)
{
    if (!w->property(kBackProperty).isValid())
        return;
    const QColor back = colourProperty(w, kBackProperty, QColor());
    const QColor text =
        colourProperty(w, kTextColourProperty, QApplication::palette().color(QPalette::ButtonText));
    if (auto *b = qobject_cast<QPushButton *>(w))
        SetFaceColour(b, back);
    else if (auto *l = qobject_cast<QLabel *>(w))
        StyleLabel(l, back, text);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        styleGroup(g, back, text, form);
    else if (auto *f = qobject_cast<QLineEdit *>(w))
        StyleField(f, back);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        styleCombo(c, back);
    else
        SetFill(w, back);
}

} // namespace

QColor NamedColour(const QString &name)
{
    const QPalette palette = QApplication::palette();
    if (name == u"base")
        return palette.color(QPalette::Base);
    if (name == u"windowText")
        return palette.color(QPalette::WindowText);
    if (name == u"buttonText")
        return palette.color(QPalette::ButtonText);
    return QColor::fromString(name);
}

QList<QWidget *> FormWidgets(QWidget *form)
{
    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    widgets.prepend(form);
    return widgets;
}

void ApplyFormLook(QWidget *form, const QList<QWidget *> &widgets)
{
    for (QWidget *w : widgets)
        applyFont(w);
    for (QWidget *w : widgets)
        applyColours(w, form);
    // A label lies beneath the controls it overlaps: a wide label reaches under the field or
    // button to its right.
    for (QWidget *w : widgets)
        if (auto *l = qobject_cast<QLabel *>(w))
            l->lower();
}

} // namespace pelx::look
