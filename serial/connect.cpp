#include "connect.h"

#include "fieldconversions.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace pelx {

bool NamesDevice(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar first = t.front();
    if (first.isDigit() || first == u'+' || first == u'-' || first == u'.' || first == u'&')
        return false;
#ifdef Q_OS_WIN
    static const QRegularExpression comName(QStringLiteral("^COM[0-9]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (comName.match(t).hasMatch())
        return true;
#else
    if (t.startsWith(u'/'))
        return QFileInfo::exists(t);
    if (QFileInfo::exists(QStringLiteral("/dev/") + t))
        return true;
#endif
    const auto ports = AvailablePorts();
    return std::any_of(ports.begin(), ports.end(),
                       [&](const PortListing &p) { return p.portName == t; });
}

ConnectResult Connect(MSComm &comm, const QString &portText)
{
    if (comm.PortOpen())
        return {ConnectResult::Outcome::AlreadyOpen, comm.device(), {}};

    if (NamesDevice(portText)) {
        comm.setPortName(portText.trimmed());
    } else {
        const auto port = ToInt16(ParseNumber(portText));
        if (!port)
            return {ConnectResult::Outcome::OutOfRange, {}, {}};
        comm.setCommPort(*port);
    }
    comm.setSettings(QString::fromLatin1(kLineSettings));
    comm.setInputMode(1);
    comm.setInputLen(0);
    if (!comm.setPortOpen(true))
        return {ConnectResult::Outcome::OpenFailed, comm.device(), comm.errorString()};
    return {ConnectResult::Outcome::Opened, comm.device(), {}};
}

} // namespace pelx
