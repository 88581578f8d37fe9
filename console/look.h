// SPDX-License-Identifier: MIT
#pragma once

// The console's look: its fonts, colours and the few ways its controls are drawn.

#include <QColor>
#include <QFont>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pelx::look {

inline const QColor kRed{0xFF, 0x00, 0x00};
inline const QColor kGreen{0x00, 0xFF, 0x00};
inline const QColor kWhite{0xFF, 0xFF, 0xFF};
inline const QColor kWindow{0xC0, 0xC0, 0xFF}; // the window's and the labels' back colour
inline const QColor kField{0x00, 0xFF, 0xFF};  // the parameter fields' back colour
inline const QColor kSection{0xFF, 0xFF, 0x00};

inline constexpr auto kSerifFace = "宋体";
inline constexpr auto kSerifStandIn = "Noto Serif CJK SC"; // installed by the set-up
inline constexpr auto kSansStandIn = "Noto Sans CJK SC";

// Names Simplified Chinese faces for "宋体" and the default face where they are missing, so
// that Qt never falls back glyph by glyph to a Japanese or Korean variant: first the program's
// embedded subsets of the window's characters, then the whole faces for anything else. Call
// once, after the application object exists and before any window is built.
void InstallChineseFonts();

// "宋体" at `points` (10.5 and 14.25 are used, so the size is set as a real number).
QFont SongTi(double points, bool bold = false);
// The platform's default user-interface font, set explicitly so that a group box's own font
// does not pass to the controls in it.
QFont DefaultFont();

// Fills a push button's face with `colour` exactly (a palette colour would be tinted by the
// style's gradient), with a thin border, a sunken look while pressed and a focus frame. A button
// that has that face already is left alone: no new style sheet, no polish, no repaint.
void SetFaceColour(QPushButton *button, const QColor &colour);
QColor FaceColour(const QPushButton *button);

// A label's back colour fills its whole box; its caption starts at the top-left and wraps.
void StyleLabel(QLabel *label, const QColor &back, const QColor &text);
// A single-line text box with the given back colour.
void StyleField(QLineEdit *field, const QColor &back);
// The fill of an opaque rectangle or a line; a widget filled with `colour` already is left alone.
void SetFill(QWidget *widget, const QColor &colour);
QColor Fill(const QWidget *widget);
// Shows `text` in a text box. A box that shows it already is left alone: no repaint, and the
// operator's cursor, selection and undo history stay.
void SetText(QLineEdit *field, const QString &text);

} // namespace pelx::look
