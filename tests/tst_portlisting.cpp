// SPDX-License-Identifier: MIT
#include "portfacts.h"
#include "portlisting.h"
#include "porttext.h"

#include <QTest>

using namespace pelx;
using namespace Qt::StringLiterals;
using portfacts::DefaultName;
using portfacts::EnvironmentOf;
using portfacts::Port;

// The port listing's text from given ports and variables: what to type for each port, and how
// the list is ordered and cut. The same cases run on every system, with its own port names.
class tst_PortListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatToType_data();
    void whatToType();
    void emptyPortList();
    void longPortListIsCut();
    void adaptersOfOneMakeByTheirSerials();
};

void tst_PortListing::whatToType_data()
{
    QTest::addColumn<PortListing>("port");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("typed");

    const auto first = Port(DefaultName(1));
    const QString elsewhere = QStringLiteral("PELX_COM1=") + DefaultName(9);
    const QString alsoByNine = QStringLiteral("PELX_COM9=") + first.systemLocation;
    QTest::addRow("port 1 is 1") << first << QStringList{} << QStringLiteral("1");
    QTest::addRow("port 4 is 4") << Port(DefaultName(4)) << QStringList{} << QStringLiteral("4");
    QTest::addRow("port 1 taken by PELX_COM1") << first << QStringList{elsewhere} << first.portName;
    QTest::addRow("port 1 also through PELX_COM9 keeps 1")
        << first << QStringList{alsoByNine} << QStringLiteral("1");
    QTest::addRow("port 1 through PELX_COM9 once 1 is taken")
        << first << QStringList{elsewhere, alsoByNine} << QStringLiteral("9");
    QTest::addRow("empty PELX_COM1 counts as unset")
        << first << QStringList{QStringLiteral("PELX_COM1=")} << QStringLiteral("1");
    portfacts::AddWhatToTypeRows();
}

void tst_PortListing::whatToType()
{
    QFETCH(PortListing, port);
    QFETCH(QStringList, env);
    QFETCH(QString, typed);

    QCOMPARE(WhatToType(port, EnvironmentOf(env)), typed);

    // The number must open this very port through the rule the connect action uses.
    bool isNumber = false;
    const int n = typed.toInt(&isNumber);
    if (isNumber) {
        const QString device = DeviceForPort(n, EnvironmentOf(env));
        QVERIFY2(portfacts::Names(device, port), qPrintable(device));
    }
}

void tst_PortListing::emptyPortList()
{
    const QStringList lines =
        PortHelpText(QList<PortListing>{}, QProcessEnvironment()).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("当前未找到串口"));
    QVERIFY(lines.contains(portfacts::NumberMeaning()));
    QVERIFY(lines.contains(
        QStringLiteral("设置了环境变量 PELX_COM<N> 时，端口号 N 改为打开它所指的设备")));
    QCOMPARE(lines.size(), 3);
}

void tst_PortListing::longPortListIsCut()
{
    // Fourteen numbered ports, given out of order, and the ports only a name reaches (on Linux
    // two adapters), given among them.
    QList<PortListing> ports;
    for (int n : {14, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
        ports << Port(DefaultName(n));
    QStringList expected;
    const auto named = portfacts::NamedPorts();
    for (qsizetype i = 0; i < named.size(); ++i) {
        ports.insert(5 + 4 * i, named[named.size() - 1 - i].first);
        expected << named[i].second;
    }
    for (int n = 1; expected.size() < kPortHelpMaxListed; ++n)
        expected
            << QStringLiteral("  %1 → %2").arg(n).arg(portfacts::ShownAs(Port(DefaultName(n))));
    expected << QStringLiteral("  …另有 %1 个未列出").arg(ports.size() - kPortHelpMaxListed);

    const QStringList lines = PortHelpText(ports, QProcessEnvironment()).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("当前的串口（在此输入 → 打开的设备）："));
    QCOMPARE(lines.mid(1, expected.size()), expected);
}

// Two adapters of one make show their serial numbers, in the tooltip and the port field's list
// alike; an adapter whose name is its own needs none, and one without a number shows none.
void tst_PortListing::adaptersOfOneMakeByTheirSerials()
{
    const auto adapter = [](int n, const char *description, const char *serial) {
        PortListing p = Port(DefaultName(n));
        p.description = QString::fromLatin1(description);
        p.serialNumber = QString::fromLatin1(serial);
        return p;
    };
    const QList<PortListing> ports = {
        adapter(3, "USB Serial Port", "A50285BI"), adapter(4, "USB Serial Port", "FT4Z9QXC"),
        adapter(5, "USB Serial Port", ""), adapter(6, "USB-SERIAL CH340", "5A3C017B")};
    QCOMPARE(AboutPort(ports[0], ports), (QStringList{u"USB Serial Port"_s, u"序列号 A50285BI"_s}));
    QCOMPARE(AboutPort(ports[1], ports), (QStringList{u"USB Serial Port"_s, u"序列号 FT4Z9QXC"_s}));
    QCOMPARE(AboutPort(ports[2], ports), QStringList{u"USB Serial Port"_s});
    QCOMPARE(AboutPort(ports[3], ports), QStringList{u"USB-SERIAL CH340"_s});
    const QString text = PortHelpText(ports, QProcessEnvironment());
    QVERIFY2(text.contains(u"（USB Serial Port，序列号 FT4Z9QXC）"_s), qPrintable(text));
}

QTEST_GUILESS_MAIN(tst_PortListing)
#include "tst_portlisting.moc"
