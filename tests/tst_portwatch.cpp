// SPDX-License-Identifier: MIT
// Ports that come and go: what the system tells when an adapter is plugged in or pulled, as
// PortWatch hears it. On Linux a device (here a link, as PELX_COM<N> may name one) appears in a
// watched folder; on Windows the device-change broadcast reaches a top-level window of the
// program, as the system sends it for a COM port.
#include "portwatch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h:
#include <dbt.h>
#endif

using namespace pelx;

class tst_PortWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toldWhenAPortComesOrGoes();
};

// A burst of changes (a bridge brings its port and its interface at once) is told once.
void tst_PortWatch::toldWhenAPortComesOrGoes()
{
    PortWatch watch;
    QSignalSpy changed(&watch, &PortWatch::portsChanged);
#ifdef Q_OS_WIN
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto hwnd = reinterpret_cast<HWND>(window.winId());
    DEV_BROADCAST_PORT_W port{};
    port.dbcp_size = sizeof(port);
    port.dbcp_devicetype = DBT_DEVTYP_PORT;
    wcscpy_s(port.dbcp_name, L"COM7");
    for (WPARAM event : {WPARAM(DBT_DEVICEARRIVAL), WPARAM(DBT_DEVNODES_CHANGED)})
        SendMessageW(hwnd, WM_DEVICECHANGE, event,
                     event == DBT_DEVICEARRIVAL ? reinterpret_cast<LPARAM>(&port) : 0);
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("com1"));
    watch.watchDevice(link);
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), link));
#endif
    QVERIFY(changed.wait());
    QCOMPARE(changed.size(), 1);
}

QTEST_MAIN(tst_PortWatch)
#include "tst_portwatch.moc"
