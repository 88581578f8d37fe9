// SPDX-License-Identifier: MIT
#pragma once

// What a screen reader reads of the window: every field is named by the text of its label (its
// unit too, without the colon), each "确 定" button after what it sets, and the four input
// indicators by their input, with the state they show ("有效" active, "无效" inactive, "未读取"
// before the first read) as their description, which a reader is told of when it changes. The
// names follow the window's language, since they are read from its translated captions. Nothing
// on the screen changes.

#include <QString>

class QAbstractButton;
class QWidget;

namespace Ui {
class Monitorfrm;
}

namespace pelx::accessibility {

// Names the controls `ui` of `window`; the window calls it once, after its controls exist. The
// indicators keep their state up to date from then on.
void NameControls(QWidget &window, const Ui::Monitorfrm &ui);

// A read of `indicator`'s pair has gone out: from now on its colour is a state, and a reader is
// told the state it shows.
void MarkRead(QWidget *indicator);

// What the operator calls `button` in a message: its accessible name when it has one (the
// "确 定" buttons name what they set), otherwise its caption.
QString ButtonName(const QAbstractButton *button);

// The state an input indicator shows: "未读取" until a read of its pair has gone out, then
// "有效" while it is red and "无效" otherwise.
QString IndicatorState(const QWidget *indicator);

} // namespace pelx::accessibility
