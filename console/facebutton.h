// SPDX-License-Identifier: MIT
#pragma once

// A push button whose face is filled with its back colour and whose caption wraps onto further
// lines when it is wider than the button, as the console's narrow two-line buttons need.
// Return or Enter clicks the focused button, as Space does, so that the window works from the
// keyboard alone.

#include <QPushButton>

namespace pelx {

class FaceButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

} // namespace pelx
