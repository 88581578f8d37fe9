// SPDX-License-Identifier: MIT
#pragma once

// The look that a form file asks of its controls through dynamic properties, applied after
// setupUi. A form file holds a font's size in whole points and no colour a style can be trusted
// to show as given, so the form names them here and the console's look functions draw them.

#include <QColor>
#include <QString>

class QWidget;

namespace pelx::look {

// The properties a form sets on a control (stdset="0" in the form file):
// - "back": the back colour, "#RRGGBB" or one of the system colours "base" (window colour),
//   "windowText", "buttonText": a push button's face, the background of a label, group box,
//   text box or combo box, the fill of a rectangle or line, or the form's own background;
// - "textColour": the text colour of a label or group box, the same names; button text when
//   not given;
// - "pointSizeF": the font's size in points, for the sizes between whole points (10.5, 14.25,
//   21.75) that the form's own font cannot hold; its face and weight come from the form;
// - "platformFont": true for a control that shows the platform's default user-interface font
//   rather than the font of the group box it sits in.
inline constexpr auto kBackProperty = "back";
inline constexpr auto kTextColourProperty = "textColour";
inline constexpr auto kPointSizeProperty = "pointSizeF";
inline constexpr auto kPlatformFontProperty = "platformFont";

// The colour a form names: a system colour of the application's palette, or any name QColor
// reads. An invalid colour for an unknown name.
QColor NamedColour(const QString &name);

// Applies the properties above to `form` and to every control under it, and puts every label
// beneath the controls it overlaps. Call once, right after setupUi.
void ApplyFormLook(QWidget *form);

} // namespace pelx::look
