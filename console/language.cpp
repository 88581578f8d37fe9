// SPDX-License-Identifier: MIT
#include "language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace pelx::language {

QString Requested(const QString &option, const QString &environment)
{
    if (!option.isEmpty())
        return option;
    if (!environment.isEmpty())
        return environment;
    return QString::fromLatin1(kSource);
}

namespace {

// Qt's own texts (its file dialogs, the fields' context menus) for a window in Chinese; Qt's
// source texts are English, so an English window needs none.
void InstallQtTexts(bool chinese)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // The file dialogs' dates and sizes follow the default locale: Chinese ones in a Chinese
    // window, whatever the system's locale, and the system's own in any other.
    QLocale::setDefault(chinese ? QLocale(QLocale::Chinese, QLocale::China) : QLocale::system());
    if (!chinese)
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QString::fromLatin1(kQtTexts))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

} // namespace

bool Install(const QString &language, const QString &directory)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QLocale locale(language);
    if (locale.language() == QLocale::Chinese) {
        InstallQtTexts(true);
        return true; // the texts themselves
    }
    // QLocale reads an unknown name as the C locale, which would find nothing: try the name as
    // given, then its language part.
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString base = QStringLiteral("pelx-console_");
    const bool loaded = locale.language() != QLocale::C
                            ? translator->load(locale, QStringLiteral("pelx-console"),
                                               QStringLiteral("_"), directory)
                            : translator->load(base + language, directory);
    if (!loaded) {
        delete translator;
        InstallQtTexts(true); // the window stays Chinese, and so do Qt's texts in it
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    InstallQtTexts(false);
    return true;
}

bool QtTextsInChinese()
{
    // One of Qt's own texts, the fields' "Copy"; held in variables so that the window's
    // translations do not take it for one of theirs.
    static const char *const context = "QLineEdit";
    static const char *const copy = "&Copy";
    return QCoreApplication::translate(context, copy) != QLatin1StringView(copy);
}

} // namespace pelx::language
