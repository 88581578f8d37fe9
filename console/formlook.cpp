// SPDX-License-Identifier: MIT
#include "formlook.h"

#include "look.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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

// A group box's border runs through the middle of its caption, so that the first row of
// controls, placed close under the caption, stays clear of it.
void styleGroup(QGroupBox *g, const QColor &back, const QColor &text)
{
    g->setAutoFillBackground(true);
    QPalette p = g->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, text);
    g->setPalette(p);
    g->setStyleSheet(QStringLiteral("QGroupBox#%1 { border: 1px solid #8C8CB4; margin-top: 0.6em; }"
                                    "QGroupBox#%1::title { subcontrol-origin: margin;"
                                    " left: 2px; padding: 0px 2px; }")
                         .arg(g->objectName()));
}

// The group box's style sheet reaches the combo box, so its colours are set the same way.
void styleCombo(QComboBox *c, const QColor &back)
{
    c->setStyleSheet(QStringLiteral("QComboBox#%1, QComboBox#%1 QLineEdit"
                                    " { background-color: %2; }")
                         .arg(c->objectName(), back.name()));
}

void applyColours(QWidget *w)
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
        styleGroup(g, back, text);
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

void ApplyFormLook(QWidget *form)
{
    QList<QWidget *> widgets = form->findChildren<QWidget *>();
    widgets.prepend(form);
    for (QWidget *w : widgets)
        applyFont(w);
    for (QWidget *w : widgets)
        applyColours(w);
    // A label lies beneath the controls it overlaps: a wide label reaches under the field or
    // button to its right.
    for (QLabel *l : form->findChildren<QLabel *>())
        l->lower();
}

} // namespace pelx::look
