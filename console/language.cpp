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

bool Install(const QString &language, const QString &directory)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QLocale locale(language);
    if (locale.language() == QLocale::Chinese)
        return true; // the texts themselves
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
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace pelx::language
