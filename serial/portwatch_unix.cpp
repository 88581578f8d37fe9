// SPDX-License-Identifier: MIT
// Ports that come and go on Linux: a device node appears in /dev, or disappears, as the kernel
// adds or removes the device (devtmpfs); a link to one, as PELX_COM<N> may name, lives in a
// folder of its own, which is watched once a device in it has been named.
#include "portwatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace pelx {

struct PortWatch::Private
{
    QFileSystemWatcher folders;
};

PortWatch::PortWatch(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PortWatch::portsChanged);
    d->folders.addPath(QStringLiteral("/dev"));
    connect(&d->folders, &QFileSystemWatcher::directoryChanged, this, [this] { changed(); });
}

PortWatch::~PortWatch() = default;

void PortWatch::watchDevice(const QString &device)
{
    const QString folder = QFileInfo(device).absolutePath();
    if (!d->folders.directories().contains(folder))
        d->folders.addPath(folder);
}

} // namespace pelx
