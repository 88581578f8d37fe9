// SPDX-License-Identifier: MIT
#include "setupedits.h"

#include <QTest>

using namespace pelx::setup;

namespace {

const QString kFolder = QStringLiteral(u"C:\\Tools\\PELX-RS485上位机调试软件");

std::u16string u16(const QString &text)
{
    return text.toStdU16String();
}

QString text(const std::optional<std::u16string> &value)
{
    return value ? QString::fromStdU16String(*value) : QStringLiteral("(unchanged)");
}

// A PATH of `length` characters as users' PATHs grow: many folders, some with variables.
QString longPath(qsizetype length)
{
    QString path = QStringLiteral("%SystemRoot%\\system32;%SystemRoot%");
    for (int i = 0; path.size() < length; ++i)
        path += QStringLiteral(u";C:\\Program Files\\工具 %1\\bin").arg(i);
    return path.left(length);
}

} // namespace

class tst_SetupEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addThenRemove_data();
    void addThenRemove();
    void removesOnlyOurFolder_data();
    void removesOnlyOurFolder();
    void keepsWhatFollowsTheText();
    void filesNoLongerShipped();
};

// Adding puts exactly ";folder" at the end (the folder alone on an empty PATH); taking it out
// gives back the PATH as it was, character for character, whatever its length or its end.
void tst_SetupEdits::addThenRemove_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("added"); // empty: already there, nothing to add

    QTest::addRow("no PATH yet") << QString() << kFolder;
    QTest::addRow("two folders") << u"C:\\a;C:\\b"_qs << u"C:\\a;C:\\b;"_qs + kFolder;
    QTest::addRow("ending in a separator") << u"C:\\a;"_qs << u"C:\\a;;"_qs + kFolder;
    QTest::addRow("only a separator") << u";"_qs << u";;"_qs + kFolder;
    QTest::addRow("a folder that only begins like ours")
        << kFolder + u"2;"_qs + kFolder + u"\\bin"_qs
        << kFolder + u"2;"_qs + kFolder + u"\\bin;"_qs + kFolder;
    QTest::addRow("6,496 characters with variables")
        << longPath(6496) << longPath(6496) + u';' + kFolder;
    QTest::addRow("as long as a PATH may be")
        << longPath(32767 - kFolder.size() - 1)
        << longPath(32767 - kFolder.size() - 1) + u';' + kFolder;
    QTest::addRow("already there, other case and a backslash")
        << u"C:\\a;"_qs + kFolder.toLower() + u"\\;C:\\b"_qs << QString();
    QTest::addRow("already there, quoted") << u"\""_qs + kFolder + u"\""_qs << QString();
}

void tst_SetupEdits::addThenRemove()
{
    QFETCH(QString, path);
    QFETCH(QString, added);

    const auto with = WithFolder(u16(path), u16(kFolder));
    if (added.isEmpty()) {
        QVERIFY2(!with, qPrintable(text(with)));
        return;
    }
    QCOMPARE(text(with), added);
    QCOMPARE(text(WithoutFolder(*with, u16(kFolder))), path);
}

// What the uninstaller finds: our folder anywhere, perhaps more than once; the user's entries,
// the empty ones among them, stay in their order.
void tst_SetupEdits::removesOnlyOurFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kept");

    QTest::addRow("first") << kFolder + u";C:\\a"_qs << u"C:\\a"_qs;
    QTest::addRow("between two") << u"C:\\a;"_qs + kFolder + u";C:\\b"_qs << u"C:\\a;C:\\b"_qs;
    QTest::addRow("twice, once in other case")
        << u"C:\\a;"_qs + kFolder + u";C:\\b;"_qs + kFolder.toUpper() << u"C:\\a;C:\\b"_qs;
    QTest::addRow("alone") << kFolder << QString();
    QTest::addRow("empty entries stay")
        << u"C:\\a;;"_qs + kFolder + u";;C:\\b"_qs << u"C:\\a;;;C:\\b"_qs;
    QTest::addRow("not there") << u"C:\\a;"_qs + kFolder + u"\\bin"_qs << u"(unchanged)"_qs;
}

void tst_SetupEdits::removesOnlyOurFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, kept);

    QCOMPARE(text(WithoutFolder(u16(path), u16(kFolder))), kept);
}

// The registry's data past the text (its terminator, or what a program left after it) is kept
// as it was, and so is a value that has no terminator.
void tst_SetupEdits::keepsWhatFollowsTheText()
{
    const std::u16string data(u"C:\\a\0junk\0", 10);
    const StringValue value = SplitValue(data);
    QCOMPARE(QString::fromStdU16String(value.text), QStringLiteral("C:\\a"));
    QCOMPARE(value.tail.size(), 6u);
    QVERIFY(JoinValue(value) == data);
    QVERIFY(SplitValue(u"C:\\a").tail.empty());
}

// An upgrade deletes the files of the install before that it no longer ships, compared without
// case as Windows names them, and nothing else.
void tst_SetupEdits::filesNoLongerShipped()
{
    const auto before =
        ListLines(u"pelx.exe\r\nQt6Core.dll\n\nimageformats\\qold.dll\r\nOld.dll\n");
    const auto now = ListLines(u"PELX.EXE\nQt6Core.dll\nplatforms\\qwindows.dll");
    QCOMPARE(before.size(), 4u);
    const auto gone = NoLongerShipped(before, now);
    QCOMPARE(gone.size(), 2u);
    QVERIFY(gone[0] == u"imageformats\\qold.dll");
    QVERIFY(gone[1] == u"Old.dll");
}

QTEST_APPLESS_MAIN(tst_SetupEdits)
#include "tst_setupedits.moc"
