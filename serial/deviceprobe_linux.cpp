// SPDX-License-Identifier: MIT
#include "deviceprobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <limits>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace pelx {

namespace {

// Unix 98 pseudo-terminal slaves have majors 136 to 143 (/dev/pts/N).
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
constexpr qint64 kMaxSysfsValue = 32; // bytes read from a sysfs value file

bool IsPseudoTerminal(const QString &path)
{
    if (path.startsWith(QLatin1String("/dev/pts/")))
        return true;
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned major = ::major(st.st_rdev);
    return major >= kFirstPtyMajor && major <= kLastPtyMajor;
}

// The name of the folder a sysfs link points to ("ftdi_sio" for .../drivers/ftdi_sio).
QString LinkTargetName(const QString &link)
{
    const QString target = QFileInfo(link).canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

std::optional<int> ReadLatencyTimer(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int ms = QString::fromLatin1(file.read(kMaxSysfsValue)).trimmed().toInt(&ok);
    if (!ok || ms < 0 || ms > 255)
        return std::nullopt;
    return ms;
}

} // namespace

QString DefaultSystemRoot()
{
    return QStringLiteral("/sys");
}

DeviceFacts ProbeDevice(const QString &device, const QString &systemRoot)
{
    DeviceFacts facts;
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString path = canonical.isEmpty() ? device : canonical;
    if (IsPseudoTerminal(path)) {
        facts.kind = DeviceKind::PseudoTerminal;
        return facts;
    }

    // /sys/class/tty/<name>/device is the device that carries the port: a usb-serial port for
    // a bridge (with latency_timer beside it for FTDI), a USB interface for CDC ACM, a platform,
    // PNP or PCI device for a UART.
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return facts;
    const QString carrier = systemRoot + QStringLiteral("/class/tty/") + name + QStringLiteral("/device");
    if (!QFileInfo(carrier).isDir())
        return facts;
    facts.driver = LinkTargetName(carrier + QStringLiteral("/driver"));
    const QString subsystem = LinkTargetName(carrier + QStringLiteral("/subsystem"));
    if (subsystem == u"usb-serial") {
        facts.kind = DeviceKind::UsbBridge;
        facts.latencyTimerMs = ReadLatencyTimer(carrier + QStringLiteral("/latency_timer"));
    } else if (subsystem == u"usb") {
        facts.kind = DeviceKind::UsbBridge;
    } else if (name.startsWith(QLatin1String("ttyS")) && !facts.driver.isEmpty()) {
        facts.kind = DeviceKind::Uart;
    }
    return facts;
}

bool RequestLowLatency(qintptr descriptor)
{
    if (descriptor < 0 || descriptor > std::numeric_limits<int>::max())
        return false;
    const int handle = static_cast<int>(descriptor);
    serial_struct settings{};
    if (::ioctl(handle, TIOCGSERIAL, &settings) != 0)
        return false;
    constexpr int kLowLatency = static_cast<int>(ASYNC_LOW_LATENCY);
    if (settings.flags & kLowLatency)
        return true;
    settings.flags |= kLowLatency;
    return ::ioctl(handle, TIOCSSERIAL, &settings) == 0;
}

} // namespace pelx
