// SPDX-License-Identifier: MIT
#pragma once

// The look that a form file asks of its controls through dynamic properties, applied after
// setupUi. A form file holds a font's size in whole points and no colour a style can be trusted
// to show as given, so the form names them here and the console's look functions draw them.

#include <QColor>
#include <QList>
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

// The form and every control under it, as setupUi made them: what ApplyFormLook dresses. Taken
// right after setupUi, it leaves out what is built on the form later (a hint balloon, say).
QList<QWidget *> FormWidgets(QWidget *form);

// Applies the properties above to `widgets` (the form's, from FormWidgets) and puts every label
// among them beneath the controls it overlaps. Call once, before the form's first frame.
void ApplyFormLook(QWidget *form, const QList<QWidget *> &widgets);
// The same, right after setupUi.
inline void ApplyFormLook(QWidget *form)
{
    ApplyFormLook(form, FormWidgets(form));
}

} // namespace pelx::look
