// SPDX-License-Identifier: MIT
// Choosing the window's language: Simplified Chinese unless a language is asked for by --lang or
// PELX_LANG (the option first), whatever the system's locale; a language without a translation,
// and a text that a translation leaves out or unfinished, show the Chinese text.

#include "language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

using namespace pelx;

class tst_Language : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void chosenLanguage_data();
    void chosenLanguage();
    void theProgramCarriesItsEnglish();
};

void tst_Language::initTestCase()
{
    // ctest runs this under an English locale, so that a translation chosen by the locale would
    // show.
    QCOMPARE(QLocale::system().language(), QLocale::English);
}

void tst_Language::chosenLanguage_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("connect");

    // In this order: each row replaces the translation of the row before.
    const QString chinese = QStringLiteral("连 接");
    const QString english = QStringLiteral("Connect");
    QTest::addRow("--lang en") << "en" << "" << true << english;
    QTest::addRow("nothing asked: Chinese, whatever the locale") << "" << "" << true << chinese;
    QTest::addRow("PELX_LANG=en") << "" << "en" << true << english;
    QTest::addRow("--lang zh_CN over PELX_LANG=en") << "zh_CN" << "en" << true << chinese;
    QTest::addRow("en_GB falls back to en") << "en_GB" << "" << true << english;
    QTest::addRow("no French translation") << "fr" << "" << false << chinese;
    QTest::addRow("a name that is no language") << "xx-nonsense" << "en" << false << chinese;
}

void tst_Language::chosenLanguage()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(bool, shown);
    QFETCH(QString, connect);

    const QString language = language::Requested(option, environment);
    QCOMPARE(language::Install(language, QStringLiteral(":/fixture-i18n")), shown);
    QCOMPARE(QCoreApplication::translate("Fixture", "连 接"), connect);
    // Left unfinished, and left out: the Chinese text, never an empty one.
    QCOMPARE(QCoreApplication::translate("Fixture", "数据保存"), QStringLiteral("数据保存"));
    QCOMPARE(QCoreApplication::translate("Fixture", "读取ID"), QStringLiteral("读取ID"));
    // Qt's own texts go with the window: Chinese file dialogs and context menus in the Chinese
    // window, Qt's English ones in the English window.
    const bool chinese = connect == QStringLiteral("连 接");
    QCOMPARE(language::QtTextsInChinese(), chinese);
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    QVERIFY2((lookIn != QStringLiteral("Look in:")) == chinese, qPrintable(lookIn));
    // And so do the dates and month names the file dialogs show.
    if (chinese)
        QCOMPARE(QLocale().language(), QLocale::Chinese);
    else
        QCOMPARE(QLocale(), QLocale::system());
}

void tst_Language::theProgramCarriesItsEnglish()
{
    QVERIFY(language::Install(QStringLiteral("en")));
    QVERIFY(language::Install(QString::fromLatin1(language::kSource)));
}

QTEST_GUILESS_MAIN(tst_Language)
#include "tst_language.moc"
