// SPDX-License-Identifier: MIT
#include "look.h"

#include "facebutton.h"
#include "fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pelx::look {

namespace {
const char *const kFaceProperty = "pelxFaceColour";
}

void InstallChineseFonts()
{
    // The embedded subsets come first: they hold every character of the window's texts, so the
    // whole faces after them are opened only for characters from outside (a typed word, a path).
    const fonts::Subsets &subsets = fonts::RegisterSubsets();
    const auto substitutes = [](QStringList faces) {
        faces.removeAll(QString());
        return faces;
    };
    const QString serif = QString::fromUtf8(kSerifFace);
    const QStringList families = QFontDatabase::families();
    if (!families.contains(serif)) {
        QFont::insertSubstitutions(serif, substitutes({subsets.serif,
                                                       QString::fromUtf8(kSerifStandIn),
                                                       QStringLiteral("AR PL UMing CN"),
                                                       QString::fromUtf8(kSansStandIn)}));
    }
    // The default face usually has no Chinese glyphs; name the Simplified Chinese face that
    // stands in for them.
    QFont::insertSubstitutions(QApplication::font().family(),
                               substitutes({subsets.sans, QString::fromUtf8(kSansStandIn),
                                            QString::fromUtf8(kSerifStandIn)}));
}

QFont SongTi(double points, bool bold)
{
    QFont f(QString::fromUtf8(kSerifFace));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont DefaultFont()
{
    const QFont app = QApplication::font();
    QFont f(app.family());
    f.setPointSizeF(app.pointSizeF());
    f.setBold(false);
    return f;
}

void SetFaceColour(QPushButton *button, const QColor &colour)
{
    // A face that stays the same is not drawn again: an acknowledgement that keeps a green
    // button green changes nothing.
    const QVariant current = button->property(kFaceProperty);
    if (current.isValid() && current.value<QColor>() == colour)
        return;
    button->setProperty(kFaceProperty, colour);
    if (auto *face = qobject_cast<FaceButton *>(button)) {
        face->setFace(colour);
        return;
    }
    // Any other button takes the face's sheet itself: a new sheet re-polishes and repaints the
    // button and its parent. Its square face and border cover the whole button, so the group
    // box or window behind it need not be painted first.
    button->setAttribute(Qt::WA_OpaquePaintEvent);
    button->setStyleSheet(FaceButton::faceSheet(QStringLiteral("QPushButton"), colour));
}

QColor FaceColour(const QPushButton *button)
{
    return button->property(kFaceProperty).value<QColor>();
}

void StyleLabel(QLabel *label, const QColor &back, const QColor &text)
{
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, text);
    label->setPalette(p);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setMargin(0);
    label->setIndent(0);
}

void StyleField(QLineEdit *field, const QColor &back)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, back);
    field->setPalette(p);
}

void SetFill(QWidget *widget, const QColor &colour)
{
    // A new palette repaints the widget even when its colour is the same.
    if (widget->autoFillBackground() && widget->palette().isBrushSet(QPalette::Active, QPalette::Window) &&
        widget->palette().color(QPalette::Window) == colour)
        return;
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
}

QColor Fill(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

void SetText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace pelx::look
