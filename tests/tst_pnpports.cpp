// SPDX-License-Identifier: MIT
// What Windows' device instance IDs say of an adapter's serial number.
#include "pnpports_win.h"

#include <QTest>

using namespace pelx;

// Qt Test calls serialNumberOfInstance() once for each row its _data() slot adds; an empty
// expected serial means the ID gives none.
class tst_PnpPorts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serialNumberOfInstance_data();
    void serialNumberOfInstance();
};

void tst_PnpPorts::serialNumberOfInstance_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("serial");

    QTest::addRow("USB device with a serial number")
        << QStringLiteral("USB\\VID_0403&PID_6001\\A50285BI") << QStringLiteral("A50285BI");
    // Here the serial is the last "+" field of the middle segment, not the final segment "0000",
    // and its trailing A is kept.
    QTest::addRow("FTDI's own bus") << QStringLiteral("FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000")
                                    << QStringLiteral("A50285BIA");
    // The final segment contains "&", unlike A50285BI above, so it must not be returned as a
    // serial.
    QTest::addRow("made up by Windows (no serial number)")
        << QStringLiteral("USB\\VID_1A86&PID_7523\\5&2A0B2A2D&0&2") << QString();
    QTest::addRow("a function of a composite device")
        << QStringLiteral("USB\\VID_2341&PID_0043&MI_00\\6&3A1B2C&0&0000") << QString();
    // The final segment "1" has no "&", so testing for that character alone would wrongly return
    // "1".
    QTest::addRow("a port on the machine") << QStringLiteral("ACPI\\PNP0501\\1") << QString();
    QTest::addRow("Bluetooth") << QStringLiteral("BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_"
                                                 "LOCALMFG&0002\\7&1B2C&0&000000000000_00000000")
                               << QString();
    QTest::addRow("no instance") << QString() << QString();
}

void tst_PnpPorts::serialNumberOfInstance()
{
    QFETCH(QString, instance);
    QFETCH(QString, serial);
    // QString's == treats null and empty as equal, so either passes where no serial is expected.
    QCOMPARE(SerialNumberOfInstance(instance), serial);
}

QTEST_APPLESS_MAIN(tst_PnpPorts)
#include "tst_pnpports.moc"
