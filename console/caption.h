// SPDX-License-Identifier: MIT
#pragma once

// A label that draws its caption from the top-left corner of its box and wraps it at the box's
// width with a line pitch of 1.2 em, whatever the face's own line spacing: the Simplified
// Chinese stand-in faces have tall lines, and the console's two-line section labels must still
// show both lines in their boxes.

#include <QLabel>

namespace pelx {

class Caption : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *e) override;
};

} // namespace pelx
