// SPDX-License-Identifier: MIT
// The window in English on a line: every button sends the very frame it sends in Chinese, and the
// direction box is read by its place in its own list, whichever language it shows. (This runs
// under an English locale, as tst_english.cpp does.)

#include "consolerig.h"
#include "language.h"
#include "look.h"
#include "startblock.h"

#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QRegularExpression>

using namespace pelx;

namespace {

QStringList systemNamedButtons(const Monitorfrm &w)
{
    QStringList names;
    static const QRegularExpression systemName(QStringLiteral("^Command\\d+$"));
    for (const QPushButton *b : w.findChildren<QPushButton *>())
        if (systemName.match(b->objectName()).hasMatch() && b->objectName() != u"Command1")
            names << b->objectName();
    names.sort();
    return names;
}

} // namespace

class tst_EnglishFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanupTestCase();
    void everyButtonSendsItsChineseFrame();
    void directionByItsPlaceInTheList_data();
    void directionByItsPlaceInTheList();

private:
    static void english() { QVERIFY(language::Install(QStringLiteral("en"))); }
};

void tst_EnglishFrames::init()
{
    // Nothing asked for: the Chinese texts, though the locale is English.
    QCOMPARE(QLocale::system().language(), QLocale::English);
    QVERIFY(language::Install(language::Requested(QString(), QString())));
}

void tst_EnglishFrames::cleanupTestCase()
{
    language::Install(QString::fromLatin1(language::kSource));
}

void tst_EnglishFrames::everyButtonSendsItsChineseFrame()
{
    ConsoleRig chinese;
    QVERIFY(chinese.connect());
    english();
    ConsoleRig inEnglish;
    QVERIFY(inEnglish.connect());
    QCOMPARE(inEnglish.ui.Command6->text(), QStringLiteral("Run"));

    const QStringList buttons = systemNamedButtons(chinese.window);
    QCOMPARE(systemNamedButtons(inEnglish.window), buttons);
    for (const QString &b : buttons) {
        chinese.click(b);
        const QByteArray frame = chinese.wire();
        QCOMPARE(frame.size(), 10);
        inEnglish.click(b);
        QVERIFY2(inEnglish.wire() == frame, qPrintable(b + u' ' + QString::fromLatin1(frame.toHex(' '))));
    }
}

void tst_EnglishFrames::directionByItsPlaceInTheList_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("shown");
    QTest::addRow("English reverse") << "en" << 0 << "Rev";
    QTest::addRow("English forward") << "en" << 1 << "Fwd";
    QTest::addRow("Chinese reverse") << "zh_CN" << 0 << "反向";
    QTest::addRow("Chinese forward") << "zh_CN" << 1 << "正向";
}

void tst_EnglishFrames::directionByItsPlaceInTheList()
{
    QFETCH(QString, language);
    QFETCH(int, direction);
    QFETCH(QString, shown);
    QVERIFY(language::Install(language));
    ConsoleRig rig;
    QVERIFY(rig.connect());

    // The board's read-back picks the entry, then Command26 sends what the entry means; the
    // other entry is chosen first, so that the read-back has to move the box.
    rig.ui.Combo5->setCurrentIndex(1 - direction);
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().toHex(' '), QByteArray("ff aa 01 03 0f 00 00 00 00 bc"));
    QByteArray block = StartParameterBlock();
    block[18] = char(direction);
    QVERIFY(rig.pty.write(block));
    QTRY_COMPARE(rig.ui.Combo5->currentText(), shown);
    rig.click(QStringLiteral("Command26"));
    const QByteArray frame = rig.wire();
    QCOMPARE(frame.size(), 10);
    QCOMPARE(int(frame.at(5)), direction);

    // Typed by hand, the other entry's text is read by that entry's meaning too.
    const QString other = rig.ui.Combo5->itemText(1 - direction);
    rig.ui.Combo5->setEditText(other);
    rig.click(QStringLiteral("Command26"));
    QCOMPARE(int(rig.wire().at(5)), 1 - direction);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts(); // as the program does: the window's own faces
    tst_EnglishFrames t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_englishframes.moc"
