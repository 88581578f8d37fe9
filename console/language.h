// SPDX-License-Identifier: MIT
#pragma once

// The language the window shows. Its texts are written in Simplified Chinese, the source language
// of its translations, and it shows them unless another language is asked for by name: the
// system's locale plays no part, for the Chinese texts are what the window is.

#include <QString>

namespace pelx::language {

inline constexpr auto kSource = "zh_CN";
// Where Qt's own Simplified Chinese texts are built in (qtbase_zh_CN.qm).
inline constexpr auto kQtTexts = ":/i18n";

// The language asked for: `option` (--lang) when not empty, otherwise `environment` (PELX_LANG)
// when not empty, otherwise the source language.
QString Requested(const QString &option, const QString &environment);

// Installs the translation into `language` (a name such as "en", "en_GB", "zh_CN") from the
// "pelx-console_<language>.qm" files in `directory`, in place of any installed before. Returns
// true when the window will show `language`: a Chinese language needs no translation, and a
// longer name falls back to a shorter one ("en_GB" to "en"). Returns false, leaving the window in
// Chinese, when there is no translation. A text that a translation leaves untranslated shows in
// Chinese. Qt's own texts (file dialogs, context menus) follow: Chinese in a Chinese window,
// English in the English one. Call after the application object exists and before the window
// is built.
bool Install(const QString &language, const QString &directory = QStringLiteral(":/i18n"));

// Whether Qt's own texts are in Chinese now.
bool QtTextsInChinese();

} // namespace pelx::language
