// SPDX-License-Identifier: MIT
#include "facebutton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <map>
#include <memory>

namespace pelx {

namespace {

const QColor kDisabledText{0x80, 0x80, 0x80};

// Buttons never shown, one per face colour, each with that face's sheet: the face buttons of a
// window draw their faces through them, so that each sheet is read, matched and polished once
// instead of once per button. They go with the window.
class FaceTemplates : public QObject
{
public:
    explicit FaceTemplates(QObject *window) : QObject(window)
    {
        setObjectName(QStringLiteral("faceTemplates"));
    }

    static FaceTemplates &of(QWidget *window)
    {
        auto *t = window->findChild<FaceTemplates *>(QStringLiteral("faceTemplates"),
                                                     Qt::FindDirectChildrenOnly);
        return t ? *t : *new FaceTemplates(window);
    }

    const QPushButton &face(const QColor &colour)
    {
        std::unique_ptr<QPushButton> &t = m_buttons[colour.rgba()];
        if (!t) {
            t = std::make_unique<QPushButton>();
            t->setAttribute(Qt::WA_DontShowOnScreen);
            t->setStyleSheet(FaceButton::faceSheet(QStringLiteral("QPushButton"), colour));
            t->ensurePolished();
        }
        return *t;
    }

private:
    std::map<QRgb, std::unique_ptr<QPushButton>> m_buttons;
};

} // namespace

QString FaceButton::faceSheet(const QString &selector, const QColor &colour)
{
    // The focus is shown by the frame alone: "outline: none" keeps the platform style from
    // laying its focus rectangle over the face, which tints it once keys have been used.
    return QStringLiteral("%1 { background-color: %2; color: palette(button-text);"
                          "  border: 1px solid #5A5A5A; padding: 0px; outline: none; }"
                          "%1:focus { border: 2px solid #000000; }"
                          "%1:pressed { border: 2px inset %3; }"
                          "%1:disabled { color: %4; }")
        .arg(selector, colour.name(), QStringLiteral("#5A5A5A"), kDisabledText.name());
}

void FaceButton::setFace(const QColor &colour)
{
    if (colour == m_face)
        return;
    m_face = colour;
    // The face and its border cover the whole button, so the group box or window behind it
    // need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, colour.isValid());
    update();
}

void FaceButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear(); // the caption is drawn below, wrapped
    if (m_face.isValid()) {
        // The sheet's style draws the face for the state the option carries (pressed, focus,
        // disabled), whichever button it is drawn for.
        const QPushButton &sheet = FaceTemplates::of(window()).face(m_face);
        sheet.style()->drawControl(QStyle::CE_PushButton, &option, &p, &sheet);
    } else {
        p.drawControl(QStyle::CE_PushButton, option);
    }

    const int shift = isDown() ? 1 : 0;
    const QRect area = rect().adjusted(2 + shift, 2 + shift, -2 + shift, -2 + shift);
    if (m_face.isValid() && !isEnabled())
        p.setPen(kDisabledText);
    else
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 QPalette::ButtonText));
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
}

void FaceButton::keyPressEvent(QKeyEvent *e)
{
    // A held key clicks once, as Space does (it clicks on release).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!e->isAutoRepeat())
            click();
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

} // namespace pelx
