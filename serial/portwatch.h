// SPDX-License-Identifier: MIT
#pragma once

// PortWatch: tells when serial ports may have come or gone (an adapter plugged in or pulled),
// so that what lists ports, or waits for a lost one, looks again. One implementation per
// platform, chosen in CMakeLists.txt: on Windows the device-change broadcast that the system
// sends to the program's top-level windows (WM_DEVICECHANGE), so a program with a window; on
// Linux and other systems a watch of /dev and of the folders of the devices given to watchDevice.
// No widgets.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace pelx {

class PortWatch : public QObject
{
    Q_OBJECT

public:
    explicit PortWatch(QObject *parent = nullptr);
    ~PortWatch() override;

    // Watches the folder of `device` as well (a link to a device, as PELX_COM<N> may name, comes
    // and goes there); a COM port on Windows needs none.
    void watchDevice(const QString &device);

    // A burst of changes is told once, this long after its last one.
    static constexpr int kSettleMs = 100; // milliseconds

Q_SIGNALS:
    // Ports may have come or gone; the list of the moment tells which.
    void portsChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
    QTimer m_settle;
    void changed() { m_settle.start(); }
};

} // namespace pelx
