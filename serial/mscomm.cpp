// SPDX-License-Identifier: MIT
#include "mscomm.h"

#include "deviceprobe.h"
#include "porttext.h"

#include <QStringList>

#include <algorithm>

namespace pelx {

MSComm::MSComm(QObject *parent) : QObject(parent)
{
    connect(&m_port, &SerialLine::readyRead, this, &MSComm::bytesArrived);
    m_port.setReadBufferSize(kReadBufferBytes);
    m_quiet.setSingleShot(true);
    m_quiet.setTimerType(Qt::PreciseTimer);
    connect(&m_quiet, &QTimer::timeout, this, &MSComm::raiseReceiveIfDue);
    connect(&m_port, &SerialLine::lost, this, &MSComm::onLost);
    connect(&m_port, &SerialLine::bytesWritten, this, &MSComm::bytesTaken);
    connect(&m_port, &SerialLine::opened, this, [this](bool ok) {
        if (!ok) {
            m_error = m_port.errorString();
            m_port.clearError();
        }
        Q_EMIT openEnded(ok && settleOpen(m_opening));
    });
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, &MSComm::stallTimeout);
    m_lapse.setSingleShot(true);
    connect(&m_lapse, &QTimer::timeout, this, &MSComm::lapseTimeout);
}

namespace {

DeviceFacts FactsWithOverride(DeviceFacts facts)
{
    const QString text = qEnvironmentVariable("PELX_QUIET_MS");
    if (!text.isEmpty()) // an empty variable counts as unset
        facts.overrideText = text;
    return facts;
}

} // namespace

MSComm::~MSComm() = default;

QString MSComm::DeviceForPort(int n)
{
    return DeviceForPort(n, QProcessEnvironment::systemEnvironment());
}

QString MSComm::DeviceForPort(int n, const QProcessEnvironment &env)
{
    return pelx::DeviceForPort(n, env);
}

void MSComm::setCommPort(std::int16_t port)
{
    if (m_port.isOpen() || m_port.isOpening())
        return;
    m_commPort = port;
    m_portName.clear();
}

void MSComm::setPortName(const QString &device)
{
    if (m_port.isOpen() || m_port.isOpening())
        return;
    m_portName = DeviceNamed(device);
}

QString MSComm::device() const
{
    if (m_port.isOpen())
        return m_openDevice;
    return m_portName.isEmpty() ? DeviceForPort(m_commPort) : m_portName;
}

bool MSComm::setSettings(const QString &settings)
{
    const QStringList parts = settings.split(u',');
    if (parts.size() != 4)
        return false;

    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;

    SerialLine::Parity parity;
    const QString p = parts[1].trimmed().toUpper();
    if (p == u"N")
        parity = SerialLine::NoParity;
    else if (p == u"E")
        parity = SerialLine::EvenParity;
    else if (p == u"O")
        parity = SerialLine::OddParity;
    else if (p == u"M")
        parity = SerialLine::MarkParity;
    else if (p == u"S")
        parity = SerialLine::SpaceParity;
    else
        return false;

    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 5 || data > 8)
        return false;

    SerialLine::StopBits stop;
    const QString s = parts[3].trimmed();
    if (s == u"1")
        stop = SerialLine::OneStop;
    else if (s == u"1.5")
        stop = SerialLine::OneAndHalfStop;
    else if (s == u"2")
        stop = SerialLine::TwoStop;
    else
        return false;

    m_settings = settings;
    m_baud = baud;
    m_parity = parity;
    m_dataBits = static_cast<SerialLine::DataBits>(data);
    m_stopBits = stop;
    if (m_port.isOpen()) {
        applySettings();
        chooseQuietTime(); // a character takes another time now
    }
    return true;
}

void MSComm::setRtsToggle(bool on)
{
    m_rtsToggle = on;
    m_port.setRtsToggle(on);
    if (m_port.isOpen())
        applySettings();
}

void MSComm::setRThreshold(int bytes)
{
    m_threshold = bytes;
    restartLapse();
    scheduleThresholdCheck();
}

void MSComm::setThresholdLapse(int normal, int quietMs)
{
    m_lapseNormal = normal;
    m_lapseMs = quietMs < 0 ? 0 : quietMs;
    restartLapse();
}

void MSComm::restartLapse()
{
    if (m_lapseMs > 0 && m_port.isOpen() && m_threshold > m_lapseNormal)
        m_lapse.start(m_lapseMs);
    else
        m_lapse.stop();
}

void MSComm::lapseTimeout()
{
    if (m_lapseMs <= 0 || !m_port.isOpen() || m_threshold <= m_lapseNormal)
        return;
    // A busy event loop may run this timer before it has looked at the line: bytes that came
    // meanwhile restart the wait (through bytesArrived).
    if (m_port.takeArrived())
        return;
    const qint64 waiting = m_port.bytesAvailable();
    if (waiting >= m_threshold) { // delivered on the quiet timer, as ever
        restartLapse();
        return;
    }
    m_threshold = m_lapseNormal;
    Q_EMIT thresholdLapsed(waiting);
    scheduleThresholdCheck();
}

bool MSComm::applySettings()
{
    return m_port.setLineSettings(m_baud, m_parity, m_dataBits, m_stopBits);
}

bool MSComm::setPortOpen(bool open)
{
    if (!open) {
        m_quiet.stop();
        m_stall.stop();
        m_lapse.stop();
        m_port.close();
        return true;
    }
    if (m_port.isOpen())
        return true;

    const QString dev = device();
    if (dev.isEmpty()) {
        m_error = tr("no such port number: %1").arg(m_commPort);
        return false;
    }
    m_port.setPortName(dev);
    if (!m_port.open()) {
        m_error = m_port.errorString();
        m_port.clearError();
        return false;
    }
    return settleOpen(dev);
}

bool MSComm::beginOpen()
{
    if (m_port.isOpening())
        return false;
    if (m_port.isOpen()) {
        Q_EMIT openEnded(true);
        return true;
    }
    m_opening = device();
    if (m_opening.isEmpty()) {
        m_error = tr("no such port number: %1").arg(m_commPort);
        return false;
    }
    m_port.setPortName(m_opening);
    m_port.openInBackground();
    return true;
}

bool MSComm::isOpening() const
{
    return m_port.isOpening();
}

bool MSComm::settleOpen(const QString &dev)
{
    if (!applySettings()) {
        m_error = m_port.errorString();
        m_port.close();
        m_port.clearError();
        return false;
    }
    m_error.clear();
    m_openDevice = dev;
    m_handed = m_taken = 0;
    m_stallTold = false;
    // Low latency first: an FTDI bridge then reads back a latency timer of 1 ms.
    m_port.requestLowLatency();
    m_facts = FactsWithOverride(ProbeDevice(dev));
    chooseQuietTime();
    restartLapse();
    scheduleThresholdCheck();
    return true;
}

bool MSComm::PortOpen() const
{
    return m_port.isOpen();
}

bool MSComm::Output(std::span<const std::uint8_t> bytes)
{
    if (!m_port.isOpen()) {
        m_error = tr("the port is not open");
        return false;
    }
    if (m_losing) { // a handler of the last chunk answers it: the port has already gone
        m_error = m_port.errorString();
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (pendingBytes() + size > kMaxPendingBytes) {
        m_error = tr("the line takes no bytes: %1 bytes still wait to be sent").arg(pendingBytes());
        return false;
    }
    const qint64 written = m_port.write(reinterpret_cast<const char *>(bytes.data()), size);
    if (written != size) {
        m_error = m_port.errorString();
        return false;
    }
    m_handed += size;
    // The line may only queue on write(); flush() hands the bytes to the system now instead of
    // on some later turn of the event loop. A refused write closes the port (onLost).
    m_port.flush();
    if (pendingBytes() > 0 && !m_stall.isActive())
        m_stall.start(kStallMs);
    return m_port.isOpen();
}

bool MSComm::takeWaitingBytes()
{
    if (!m_port.isOpen())
        return false;
    return m_port.takeArrived();
}

QByteArray MSComm::Input()
{
    if (!m_port.isOpen())
        return {};
    return m_port.readAll();
}

std::chrono::microseconds MSComm::characterTime() const
{
    const int bitsPerCharacter = 1 + m_dataBits + (m_parity == SerialLine::NoParity ? 0 : 1) +
                                 (m_stopBits == SerialLine::OneStop ? 1 : 2);
    return CharacterTime(m_baud, bitsPerCharacter);
}

QuietTime MSComm::quietTime() const
{
    if (m_port.isOpen())
        return m_quietTime;
    return ChooseQuietTime(FactsWithOverride(ProbeDevice(device())), characterTime());
}

void MSComm::chooseQuietTime()
{
    m_quietTime = ChooseQuietTime(m_facts, characterTime());
}

void MSComm::bytesTaken(qint64 bytes)
{
    m_taken = std::min(m_taken + bytes, m_handed);
    if (m_stallTold && bytes > 0) { // progress ends the stall that was told
        m_stallTold = false;
        Q_EMIT lineResumed(m_openDevice);
    }
    if (pendingBytes() == 0) {
        m_stall.stop();
        m_stallTold = false;
    } else {
        m_stall.start(kStallMs); // progress: the device takes bytes, if slowly
    }
}

void MSComm::stallTimeout()
{
    if (!m_port.isOpen() || pendingBytes() == 0 || m_stallTold)
        return;
    m_stallTold = true;
    Q_EMIT lineStalled(m_openDevice, pendingBytes());
}

void MSComm::bytesArrived()
{
    if (m_lapse.isActive())
        restartLapse(); // the line is not quiet
    Q_EMIT bytesReceived();
    if (m_inEvent || !m_port.isOpen() || m_threshold <= 0 || m_port.bytesAvailable() < m_threshold)
        return;
    if (!m_quiet.isActive())
        m_waitLimit.setRemainingTime(kMaxWaitMs);
    if (m_port.bytesAvailable() >= kMaxChunk || m_waitLimit.hasExpired()) {
        raiseReceiveIfDue();
        return;
    }
    m_quiet.start(m_quietTime.ms); // restarted by every arrival until the line is quiet
}

void MSComm::raiseReceiveIfDue()
{
    raiseReceive(m_threshold);
}

// The receive event, when at least `atLeast` bytes wait and events are wanted at all.
void MSComm::raiseReceive(qint64 atLeast)
{
    m_quiet.stop();
    if (m_inEvent || !m_port.isOpen() || m_threshold <= 0 || m_port.bytesAvailable() < atLeast)
        return;
    m_inEvent = true;
    m_event = kEvReceive;
    Q_EMIT OnComm();
    m_event = kEvNone;
    m_inEvent = false;
}

void MSComm::scheduleThresholdCheck()
{
    // Bytes that already wait when the threshold drops (or when the port opens) raise no
    // readyRead of their own; look again once the current handler has returned.
    if (m_checkPending || !m_port.isOpen() || m_threshold <= 0 ||
        m_port.bytesAvailable() < m_threshold)
        return;
    m_checkPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkPending = false;
            raiseReceiveIfDue();
        },
        Qt::QueuedConnection);
}

void MSComm::onLost()
{
    // A port whose device has gone keeps failing until it is closed; close it on the first
    // failure so the console stays idle and can connect again.
    if (!m_port.isOpen() || m_losing)
        return;
    const QString reason = m_port.errorString();
    const QString dev = m_openDevice;
    // What came before the failure is still the board's, however short of the threshold (a
    // reply cut off by the unplug): log it first. Its handler may send the next frame; that
    // fails as the port has gone, and is no second loss.
    m_losing = true;
    raiseReceive(1);
    m_losing = false;
    m_quiet.stop();
    m_stall.stop();
    m_lapse.stop();
    m_port.close();
    m_port.clearError();
    m_error = reason;
    Q_EMIT portLost(dev, reason);
}

} // namespace pelx
