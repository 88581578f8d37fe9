// SPDX-License-Identifier: MIT
// Port names on Windows: port N is COMN, found as "\\.\COMN", and names compare without case.
#include "portfacts.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

using pelx::PortListing;

namespace portfacts {

// Builds port records in the Windows device form and compares them without regard to case. Port
// escapes its backslashes, so COM5 becomes \\.\COM5, and Names accepts either that path or the
// short name.
PortListing Port(const QString &name, const QString &location)
{
    return {name, location.isEmpty() ? QStringLiteral("\\\\.\\") + name : location, {}, {}};
}

bool Names(const QString &device, const PortListing &port)
{
    return device.compare(port.portName, Qt::CaseInsensitive) == 0 ||
           device.compare(port.systemLocation, Qt::CaseInsensitive) == 0;
}

QString ShownAs(const PortListing &port)
{
    return port.portName;
}

QString DefaultName(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

QString NumberMeaning()
{
    return QStringLiteral("端口号 N 对应 COMN");
}

void AddWhatToTypeRows()
{
    // PELX_COM5 leads port number 5 away to COM9, so typing 5 would miss the port; "com5" under
    // PELX_COM2 makes 2 the answer.
    QTest::addRow("COM5 through PELX_COM2, any case")
        << Port(QStringLiteral("COM5"))
        << QStringList{QStringLiteral("PELX_COM5=COM9"), QStringLiteral("PELX_COM2=com5")}
        << QStringLiteral("2");
}

QList<std::pair<PortListing, QString>> NamedPorts()
{
    return {};
}

} // namespace portfacts
