// SPDX-License-Identifier: MIT
#include "portreason.h"
#include "porttext.h"
#include "ptypair.h"

#include <QDir>
#include <QTest>

using namespace pelx;

// Checks how the text of a port field becomes a port number or a device path, which texts are
// refused and why, and whether the reasons for a failed port can be parsed back from their English
// text. The first two tests are table-driven: a data slot fills rows, and the test slot runs once
// per row. Rows hold placeholders such as %pty because the pseudo-terminal's path is known only
// once a test has opened its own pair. The last test needs no device and passes built sentences
// straight to the reader.
Q_DECLARE_METATYPE(std::optional<pelx::PortTextFault>)

namespace {

// `path` relative to the working folder, as "./…" or "../…".
QString relativePath(const QString &path)
{
    const QString relative = QDir::current().relativeFilePath(path);
    // A path below the working folder comes back bare, so from /dev the path /dev/pts/3 gives
    // "pts/3"; the "./" marks it as a relative path rather than a name.
    return relative.startsWith(QLatin1String("../")) ? relative : QStringLiteral("./") + relative;
}

} // namespace

// What the port-number field's text opens: the one reading that the connect action, MSComm and
// the port listing share.
class tst_PortText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readPortText_data();
    void readPortText();
    void checkPortText_data();
    void checkPortText();
    void reasonsReadBack();
};

void tst_PortText::readPortText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("number"); // -1: a device name; below -32768: out of range
    QTest::addColumn<QString>("device");

    // The device number is one below the port number: 4 opens ttyS3.
    QTest::addRow("number") << "4" << 4 << "/dev/ttyS3";
    QTest::addRow("blanks and hex") << "  &H4 " << 4 << "/dev/ttyS3";
    QTest::addRow("half to even") << "4.5" << 4 << "/dev/ttyS3";
    QTest::addRow("mapped by PELX_COM7") << "7" << 7 << "/dev/pelx-mapped";
    QTest::addRow("words read as port 0") << "abc" << 0 << "";
    QTest::addRow("a missing device reads as port 0") << "/dev/pelx-none" << 0 << "";
    QTest::addRow("negative stands for none") << "-2" << -2 << "";
    // -32769 is only a marker that no result is expected; the typed 32768 is one past the top of
    // the range.
    QTest::addRow("out of range") << "32768" << -32769 << "";
    QTest::addRow("top of the range") << "32767" << 32767 << "/dev/ttyS32766";
    QTest::addRow("device by path") << "%pty" << -1 << "%pty";
    // The typed text lacks "/dev/", yet the expected device is the full path.
    QTest::addRow("device under /dev by its name") << "%pty-relative" << -1 << "%pty";
    QTest::addRow("device by a relative path") << "%pty-dotted" << -1 << "%pty-dotted";
}

void tst_PortText::readPortText()
{
    QFETCH(QString, typed);
    QFETCH(int, number);
    QFETCH(QString, device);
    PtyPair pty;
    QVERIFY(pty.isValid());
    // The longer placeholders must go first, since %pty is a prefix of both: replaced first, it
    // would turn "%pty-relative" into something like "/dev/pts/3-relative". mid(5) cuts off
    // "/dev/".
    const auto fill = [&](QString text) {
        return text.replace(QStringLiteral("%pty-relative"), pty.slavePath().mid(5))
            .replace(QStringLiteral("%pty-dotted"), relativePath(pty.slavePath()))
            .replace(QStringLiteral("%pty"), pty.slavePath());
    };
    QProcessEnvironment env;
    env.insert(QStringLiteral("PELX_COM7"), QStringLiteral("/dev/pelx-mapped"));

    const auto port = ReadPortText(fill(typed), env);
    // With -32769 in the row the result must be empty, and the test ends before anything is
    // dereferenced; -2 still counts as a reading.
    QCOMPARE(port.has_value(), number >= -32768);
    if (!port)
        return;
    QCOMPARE(port->number.has_value(), number != -1);
    if (port->number)
        QCOMPARE(int(*port->number), number);
    QCOMPARE(port->device, fill(device));
}

// What pelx --port and a Python Board refuse before they try a port: a number that stands for no
// port, one out of range, a device name with no device behind it.
void tst_PortText::checkPortText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<PortTextFault>>("fault");
    // A typed empty optional, because the value streamed into a row must have exactly the column's
    // type, which std::nullopt has not.
    const std::optional<PortTextFault> none;

    QTest::addRow("port 1") << "1" << none;
    QTest::addRow("port 0") << "0" << std::optional(PortTextFault::NumberBelowOne);
    QTest::addRow("negative") << " -3" << std::optional(PortTextFault::NumberBelowOne);
    // Empty text is refused as a number below one, while words are refused as a missing device.
    QTest::addRow("empty") << "" << std::optional(PortTextFault::NumberBelowOne);
    QTest::addRow("out of range") << "40000" << std::optional(PortTextFault::OutOfRange);
    QTest::addRow("words") << "abc" << std::optional(PortTextFault::NoSuchDevice);
    QTest::addRow("a missing device")
        << "/dev/pelx-none" << std::optional(PortTextFault::NoSuchDevice);
    QTest::addRow("a missing relative path")
        << "./pelx-none" << std::optional(PortTextFault::NoSuchDevice);
    QTest::addRow("device by path") << "%pty" << none;
    QTest::addRow("device by a relative path") << "%pty-dotted" << none;
}

void tst_PortText::checkPortText()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<PortTextFault>, fault);
    PtyPair pty;
    QVERIFY(pty.isValid());
    // The dotted placeholder goes first here too, as %pty is its prefix.
    typed.replace(QStringLiteral("%pty-dotted"), relativePath(pty.slavePath()))
        .replace(QStringLiteral("%pty"), pty.slavePath());
    QCOMPARE(CheckPortText(typed, QProcessEnvironment()), fault);
}

// The reasons the line gives in English are read back whole, so that the window can say them in
// its own words; the system's own words are no such reason.
void tst_PortText::reasonsReadBack()
{
    using Kind = PortReason::Kind;
    // COM3 has a description and COM4 has none, so both forms of an entry in the list are covered.
    const QList<PortListing> present = {{QStringLiteral("COM3"), QStringLiteral("\\\\.\\COM3"),
                                         QStringLiteral("USB-SERIAL CH340"), QStringLiteral("wch.cn")},
                                        {QStringLiteral("COM4"), QStringLiteral("\\\\.\\COM4"), {}, {}}};
    const QString missing = MissingReason(QStringLiteral("COM7"), present);
    QCOMPARE(missing, QStringLiteral("COM7 does not exist; present: COM3 (USB-SERIAL CH340), COM4"));
    auto why = ReadPortReason(missing);
    QVERIFY(why);
    QCOMPARE(int(why->kind), int(Kind::Missing));
    QCOMPARE(why->port, QStringLiteral("COM7"));
    QCOMPARE(why->present, QStringList({QStringLiteral("COM3 (USB-SERIAL CH340)"), QStringLiteral("COM4")}));

    // With no ports present the reason must still read as Missing, with an empty list.
    why = ReadPortReason(MissingReason(QStringLiteral("COM7"), {}));
    QVERIFY(why);
    QCOMPARE(int(why->kind), int(Kind::Missing));
    QVERIFY(why->present.isEmpty());

    QCOMPARE(InUseReason(QStringLiteral("COM3")), QStringLiteral("COM3 is in use by another program"));
    why = ReadPortReason(InUseReason(QStringLiteral("/dev/ttyUSB0")));
    QVERIFY(why);
    QCOMPARE(int(why->kind), int(Kind::InUse));
    QCOMPARE(why->port, QStringLiteral("/dev/ttyUSB0"));

    // Both directions share the count, so the kind alone must tell reads from writes.
    for (const bool writes : {false, true}) {
        why = ReadPortReason(EmptyCompletionsReason(64, writes));
        QVERIFY(why);
        QCOMPARE(int(why->kind), int(writes ? Kind::EmptyWrites : Kind::EmptyReads));
        QCOMPARE(why->count, 64);
    }
    why = ReadPortReason(HungUpReason());
    QVERIFY(why);
    QCOMPARE(int(why->kind), int(Kind::HungUp));
    // Foreign text and a null string must both give no reason.
    QVERIFY(!ReadPortReason(QStringLiteral("Access is denied.")));
    QVERIFY(!ReadPortReason(QString()));
}

QTEST_GUILESS_MAIN(tst_PortText)
#include "tst_porttext.moc"
