// SPDX-License-Identifier: MIT
#pragma once

// A push button whose face is filled with its back colour and whose caption wraps onto further
// lines when it is wider than the button, as the console's narrow two-line buttons need.
// Return or Enter clicks the focused button, as Space does, so that the window works from the
// keyboard alone.

#include <QColor>
#include <QPushButton>

namespace pelx {

class FaceButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    // The style-sheet rules of a face of `colour` for the buttons `selector` matches: the colour
    // exactly, a thin border, a sunken border while pressed, a thicker one for the focus, grey
    // text when disabled.
    static QString faceSheet(const QString &selector, const QColor &colour);

    // Fills the face with `colour`, as a button with faceSheet("QPushButton", colour) of its own
    // shows it, from the next paint on. The rules are read once per colour for all the face
    // buttons of a window (not once per button), and the button itself keeps the style it has.
    // An invalid colour gives back the style's own face.
    void setFace(const QColor &colour);
    QColor face() const { return m_face; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QColor m_face;
};

} // namespace pelx
