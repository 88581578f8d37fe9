// SPDX-License-Identifier: MIT
// Ports that come and go on Windows: the system broadcasts WM_DEVICECHANGE to every top-level
// window when a device arrives or leaves (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE; for a COM
// port with a DBT_DEVTYP_PORT record) and when the device tree changes (DBT_DEVNODES_CHANGED).
// The program's windows are Qt's, so the message is taken from Qt's native event filter.
#include "portwatch.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h:
#include <dbt.h>

namespace pelx {

struct PortWatch::Private : QAbstractNativeEventFilter
{
    explicit Private(PortWatch *watch) : q(watch) {}

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "windows_generic_MSG")
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_DEVICECHANGE)
            return false;
        const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(msg->lParam);
        const bool portCameOrWent =
            (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE) &&
            header &&
            (header->dbch_devicetype == DBT_DEVTYP_PORT ||
             header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE);
        if (portCameOrWent || msg->wParam == DBT_DEVNODES_CHANGED)
            q->changed();
        return false; // the window goes on with the message as ever
    }

    PortWatch *q;
};

PortWatch::PortWatch(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PortWatch::portsChanged);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(d.get());
}

PortWatch::~PortWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(d.get());
}

void PortWatch::watchDevice(const QString &) {}

} // namespace pelx
