// SPDX-License-Identifier: MIT
// The console and MSComm on the kernel's real serial drivers, inside the QEMU guest of
// scripts/test-drivers.sh, which runs each function on its own: an FTDI adapter (ftdi_sio,
// /dev/ttyUSB0) and a 16550 UART (/dev/ttyS1), each with a virtual board behind it on the host.
// The adapter is pulled and plugged in again by the host when a function writes "@unplug" or
// "@plug" to the guest's console ($PELX_GUEST_REQUESTS). Not a ctest test: it needs that guest.
//   PELX_DRIVER_DEVICE  the device under test (/dev/ttyUSB0 or /dev/ttyS1)
//   PELX_DRIVER_ROUNDS  unplugs of lineSeesEveryUnplug and consoleSeesEveryUnplug
//   PELX_LATENCY_SET    for quietTimeFollowsTheLatencyTimer: the latency timer the guest set, ms
// Figures go to the output as "figure: ..." lines.
#include "console.h"
#include "deviceprobe.h"
#include "formbinding.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "porthelp.h"
#include "portreason.h"
#include "quiettime.h"
#include "ui_monitorfrm.h"
#include "waituntil.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace pelx;
using namespace std::chrono_literals;
using pelx::test::waitUntil;

namespace {

// Every byte the process reads from the port under test, counted below Qt: the bytes MSComm
// hands over must add up to it. The program's own read() stands in front of the C library's
// for Qt Serial Port (the build exports it), and counts what comes from that one descriptor.
std::atomic<int> g_portDescriptor{-1};
std::atomic<qint64> g_bytesRead{0};

} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    const auto got = static_cast<ssize_t>(::syscall(SYS_read, fd, buffer, size));
    if (got > 0 && fd == g_portDescriptor.load())
        g_bytesRead += got;
    return got;
}

namespace {

const QByteArray kReadParameters = QByteArray::fromHex("ffaa01030f00000000bc");
constexpr int kBlockBytes = 37;
constexpr auto kLossLimit = 100ms; // from the kernel's removal of the device to portLost
constexpr auto kPlugWait = 20s;    // for the adapter to come back after "@plug"

QString device()
{
    return qEnvironmentVariable("PELX_DRIVER_DEVICE");
}

int rounds(int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PELX_DRIVER_ROUNDS", &ok);
    return ok && n > 0 ? n : fallback;
}

// Asks the host for something through the guest's console: "@unplug" or "@plug".
void request(const char *what)
{
    QFile console(qEnvironmentVariable("PELX_GUEST_REQUESTS", QStringLiteral("/dev/console")));
    if (console.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        console.write(QByteArray(what) + '\n');
}

void figure(const QString &text)
{
    qInfo().noquote() << "figure:" << text;
}

// The descriptor the process holds on `path` (its own open file), or -1.
int descriptorOf(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(name)).symLinkTarget() == target)
            return name.toInt();
    }
    return -1;
}

// The kernel's device events (its uevent netlink socket): when the adapter's tty was removed.
class RemovalWatch
{
public:
    RemovalWatch()
    {
        m_socket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            NETLINK_KOBJECT_UEVENT);
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = 1; // the kernel's own events
        if (m_socket < 0 ||
            ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { take(); });
    }
    ~RemovalWatch()
    {
        m_notifier.reset();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    bool isValid() const { return m_notifier != nullptr; }
    void arm(const QString &name)
    {
        take();
        m_suffix = QByteArray("/") + name.toLatin1();
        m_removedAt.reset();
    }
    std::optional<qint64> removedAt() const { return m_removedAt; } // ms on the clock
    static qint64 now() { return s_clock.elapsed(); }

private:
    void take()
    {
        char message[8192];
        for (;;) {
            const ssize_t n = ::recv(m_socket, message, sizeof message - 1, 0);
            if (n <= 0)
                return;
            message[n] = 0;
            const QByteArray head(message); // "remove@/devices/.../ttyUSB0"
            if (!m_removedAt && head.startsWith("remove@") && head.endsWith(m_suffix))
                m_removedAt = now();
        }
    }

    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_suffix;
    std::optional<qint64> m_removedAt;
    static inline QElapsedTimer s_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

// The frames of a restore, as the console's four "确 定" buttons and "数据保存" send them with
// the start values: each answered with 10 bytes.
const QList<QByteArray> kRestoreFrames = {
    QByteArray::fromHex("ffaa0103010800b4006a"), // MotorSetup: subdivision 8, step angle 1.8
    QByteArray::fromHex("ffaa01030401320000e4"), // SetStartFrequency: forward, 50 Hz
    QByteArray::fromHex("ffaa0103051400c8008e"), // SetSpeed: ramp 20, speed 200
    QByteArray::fromHex("ffaa01030340060000f6"), // SetDistance: 1600
    QByteArray::fromHex("ffaa01030e00000000bb"), // SaveParameters
};

enum class Traffic { ReadBack, Restore, Idle };

const char *trafficName(Traffic t)
{
    switch (t) {
    case Traffic::ReadBack:
        return "read-back";
    case Traffic::Restore:
        return "restore";
    case Traffic::Idle:
        return "idle";
    }
    return "";
}

bool waitForDevice(const QString &path)
{
    return waitUntil([&] { return QFileInfo::exists(path); }, kPlugWait, 10ms);
}

// The console as the program makes it, shown on the display, for the device under test.
struct ShownConsole
{
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    const QString name = QFileInfo(device()).fileName(); // "ttyUSB0", as the operator types it

    bool show()
    {
        w.show();
        return QTest::qWaitForWindowExposed(&w);
    }
    // Types the device's name into "串口号" and clicks "连 接", as an operator would.
    bool connect()
    {
        w.portField()->setText(name);
        QTest::mouseClick(w.connectButton(), Qt::LeftButton);
        return w.comm().PortOpen();
    }
    // Clicks "数据读取" and waits until the log shows a whole parameter block.
    bool readBack()
    {
        ui.Text16->clear();
        QTest::mouseClick(ui.Command35, Qt::LeftButton);
        return waitUntil(
            [&] { return ui.Text16->text().split(u' ', Qt::SkipEmptyParts).size() >= kBlockBytes; });
    }
};

} // namespace

class tst_Drivers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void consoleShowsTheDevice();
    void quietTimeFollowsTheLatencyTimer();
    void lineSeesEveryUnplug();
    void consoleSeesEveryUnplug();
};

void tst_Drivers::initTestCase()
{
    QVERIFY2(!device().isEmpty(), "PELX_DRIVER_DEVICE names no device");
    QVERIFY2(waitForDevice(device()), qPrintable(device() + QStringLiteral(" is not there")));
}

// The window on the real device: the port list offers it (the adapter with what the system
// says of it), "连 接" opens it and the state line names it, "数据读取" brings the board's
// parameter block into the fields.
void tst_Drivers::consoleShowsTheDevice()
{
    ShownConsole c;
    QVERIFY(c.show());
    Monitorfrm &w = c.w;
    const Ui::Monitorfrm &ui = c.ui;
    const QString &name = c.name;

    QCompleter *completer = PortCompleter(w.portField());
    QVERIFY(completer);
    QString listed;
    QVERIFY(waitUntil([&] {
        w.portField()->setFocus();
        QApplication::setActiveWindow(&w);
        const QAbstractItemModel *model = completer->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QString entry = model->index(row, 0).data().toString();
            if (entry.contains(name))
                listed = entry;
        }
        return !listed.isEmpty();
    }));
    figure(QStringLiteral("port list: %1").arg(listed));

    QVERIFY2(c.connect(), qPrintable(w.lastHint()));
    QVERIFY2(w.linkText().contains(name), qPrintable(w.linkText()));
    figure(QStringLiteral("state line: %1").arg(w.linkText()));
    // The field's tooltip, as the operator hovers over it: the ports present, and the quiet
    // time this one uses, with the driver the system names.
    const QPoint inside(5, 5);
    QHelpEvent hover(QEvent::ToolTip, inside, w.portField()->mapToGlobal(inside));
    QApplication::sendEvent(w.portField(), &hover);
    const QString tooltip = QToolTip::text();
    QVERIFY2(tooltip.contains(device()), qPrintable(tooltip));
    const DeviceFacts facts = ProbeDevice(device());
    if (name.startsWith(u"ttyUSB"))
        QCOMPARE(facts.driver, QStringLiteral("ftdi_sio"));
    QVERIFY2(!facts.driver.isEmpty() && tooltip.contains(facts.driver), qPrintable(tooltip));
    figure(QStringLiteral("tooltip: %1").arg(tooltip.split(u'\n').filter(name).join(u" / ")));
    figure(QStringLiteral("quiet time: %1").arg(tooltip.split(u'\n').last()));

    ui.Text7->clear(); // the speed field: refilled by the read-back
    QVERIFY2(c.readBack(), qPrintable(ui.Text16->text()));
    QCOMPARE(ui.Text16->text().split(u' ', Qt::SkipEmptyParts).size(), kBlockBytes);
    QCOMPARE(ui.Text16->text().left(6), QStringLiteral("FF EF "));
    QCOMPARE(ui.Text7->text(), qEnvironmentVariable("PELX_EXPECTED_SPEED", QStringLiteral("200")));
    QVERIFY2(w.linkText().contains(name), qPrintable(w.linkText()));
}

// The probe reads the adapter's latency timer from sysfs, and the quiet time follows it: with the
// timer the guest set (and the driver's low-latency flag off) before the port opens, and at 1 ms
// once the console's open has asked for low latency.
void tst_Drivers::quietTimeFollowsTheLatencyTimer()
{
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("PELX_LATENCY_SET", &ok);
    QVERIFY2(ok, "PELX_LATENCY_SET is not set");
    // The quiet times docs/receiving.md gives at 9600 baud for these latency timers.
    const std::map<int, int> expected = {{1, 10}, {4, 12}, {16, 24}};
    QVERIFY2(expected.contains(set), "PELX_LATENCY_SET is none of 1, 4 and 16");
    MSComm comm;
    comm.setPortName(device());
    QCOMPARE(ProbeDevice(device()).latencyTimerMs, std::optional<int>(set));
    const QuietTime before = comm.quietTime(); // learned without opening the port
    QCOMPARE(int(before.rule), int(QuietRule::BridgeLatency));
    QCOMPARE(before.ms, expected.at(set));
    figure(QStringLiteral("latency timer %1 ms before the open: %2").arg(set).arg(before.reason));

    QVERIFY(comm.setPortOpen(true));
    QCOMPARE(ProbeDevice(device()).latencyTimerMs, std::optional<int>(1));
    const QuietTime after = comm.quietTime();
    QCOMPARE(int(after.rule), int(QuietRule::BridgeLatency));
    QCOMPARE(after.ms, expected.at(1));
    figure(QStringLiteral("latency timer 1 ms once open: %1").arg(after.reason));
}

// The adapter pulled during a read-back, during a restore and while idle, round after round, at
// the level of MSComm: the loss is seen once, within kLossLimit of the kernel removing the
// device, and every byte read from the device was handed over before it.
void tst_Drivers::lineSeesEveryUnplug()
{
    const int total = rounds(100);
    RemovalWatch removal;
    QVERIFY(removal.isValid());
    QRandomGenerator random(33);
    qint64 worstLag = std::numeric_limits<qint64>::min();
    qint64 bytesInAll = 0;
    std::map<QString, int> reasons; // how each loss was told
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < total; ++round) {
        const auto traffic = static_cast<Traffic>(round % 3);
        const QString at = QStringLiteral("round %1 (%2)").arg(round + 1).arg(QLatin1String(trafficName(traffic)));
        QVERIFY2(waitForDevice(device()),
                 qPrintable(at + QStringLiteral(": the adapter never came back")));
        MSComm comm;
        comm.setPortName(device());
        comm.setRThreshold(traffic == Traffic::ReadBack ? kBlockBytes : 7);
        // The node comes before the driver has finished with it: a refused open is tried again.
        QVERIFY2(waitUntil([&] { return comm.setPortOpen(true); }, 5s, 20ms),
                 qPrintable(at + QStringLiteral(": ") + comm.errorString()));
        g_bytesRead = 0;
        g_portDescriptor = descriptorOf(device());
        QVERIFY(g_portDescriptor >= 0);

        qint64 delivered = 0;
        int next = 0;
        const auto send = [&] {
            const QByteArray frame = traffic == Traffic::ReadBack
                                         ? kReadParameters
                                         : kRestoreFrames[next++ % kRestoreFrames.size()];
            comm.Output({reinterpret_cast<const std::uint8_t *>(frame.constData()),
                         std::size_t(frame.size())});
        };
        QObject::connect(&comm, &MSComm::OnComm, [&] {
            delivered += comm.Input().size();
            if (traffic != Traffic::Idle && comm.PortOpen())
                send(); // the next frame as soon as an answer is in
        });
        QSignalSpy lost(&comm, &MSComm::portLost);
        qint64 lostAt = 0;
        QObject::connect(&comm, &MSComm::portLost, [&] { lostAt = RemovalWatch::now(); });
        removal.arm(QFileInfo(device()).fileName());
        if (traffic != Traffic::Idle)
            send();
        // Somewhere inside the traffic: a read-back's block takes 38.5 ms on the line.
        const auto delay = std::chrono::milliseconds(random.bounded(5, 80));
        QVERIFY(!waitUntil([&] { return !lost.isEmpty(); }, delay));
        request("@unplug");
        auto plugBack = qScopeGuard([] { request("@plug"); });
        const bool seen = waitUntil([&] { return !lost.isEmpty(); }, 3s, 0ms);
        QVERIFY2(waitUntil([&] { return removal.removedAt().has_value(); }, 3s),
                 qPrintable(at + QStringLiteral(": the kernel never removed the adapter")));
        g_portDescriptor = -1;
        QVERIFY2(seen, qPrintable(at + QStringLiteral(": the loss was never seen")));
        const qint64 lag = lostAt - *removal.removedAt();
        worstLag = std::max(worstLag, lag);
        QVERIFY2(lag <= kLossLimit.count(),
                 qPrintable(at + QStringLiteral(": the loss came %1 ms after the removal").arg(lag)));
        QCOMPARE(lost.size(), 1);
        // Mostly the hang-up; a write that meets the adapter half gone is refused first.
        ++reasons[lost.at(0).at(1).toString()];
        bytesInAll += delivered;
        QVERIFY2(delivered == g_bytesRead,
                 qPrintable(at + QStringLiteral(": %1 bytes read from the device, %2 handed over")
                                     .arg(g_bytesRead.load())
                                     .arg(delivered)));
    }
    figure(QStringLiteral("%1 unplugs, %2 bytes handed over, the loss at most %3 ms after the "
                          "kernel removed the adapter, %4 ms in all")
               .arg(total)
               .arg(bytesInAll)
               .arg(worstLag)
               .arg(clock.elapsed()));
    QStringList told;
    for (const auto &[reason, count] : reasons)
        told << QStringLiteral("%1 × \"%2\"").arg(count).arg(reason);
    figure(QStringLiteral("told as %1").arg(told.join(QStringLiteral(", "))));
    QVERIFY2(reasons.contains(HungUpReason()), "no loss was told as a hang-up");
}

// The adapter pulled under the whole console, during a read-back, during a restore from the
// window's buttons and while idle: the state line tells the loss, the receive log keeps what it
// showed, and once the adapter is back one click on "连 接" connects, and the board answers.
void tst_Drivers::consoleSeesEveryUnplug()
{
    const int total = rounds(10);
    ShownConsole c;
    QVERIFY(c.show());
    Monitorfrm &w = c.w;
    const Ui::Monitorfrm &ui = c.ui;
    const QString &name = c.name;
    QVERIFY2(c.connect(), qPrintable(w.lastHint()));
    QRandomGenerator random(33);
    QElapsedTimer clock;
    clock.start();
    qint64 worstTold = 0;
    for (int round = 0; round < total; ++round) {
        const auto traffic = static_cast<Traffic>(round % 3);
        const QString at = QStringLiteral("round %1 (%2)").arg(round + 1).arg(QLatin1String(trafficName(traffic)));
        if (traffic == Traffic::ReadBack) {
            QTest::mouseClick(ui.Command35, Qt::LeftButton); // "数据读取"
        } else if (traffic == Traffic::Restore) {
            // The four "确 定" and "数据保存", as an operator sends a loaded parameter file.
            for (QPushButton *b : {ui.Command16, ui.Command26, ui.Command15, ui.Command8, ui.Command34})
                QTest::mouseClick(b, Qt::LeftButton);
        }
        const auto delay = std::chrono::milliseconds(random.bounded(5, 60));
        QVERIFY(!waitUntil([&] { return w.linkState() == LinkState::Lost; }, delay));
        const QString logBefore = ui.Text16->text();
        QElapsedTimer told;
        told.start();
        request("@unplug");
        auto plugBack = qScopeGuard([] { request("@plug"); });
        QVERIFY2(waitUntil([&] { return w.linkState() == LinkState::Lost; }, 3s),
                 qPrintable(at + QStringLiteral(": the state line still says ") + w.linkText()));
        worstTold = std::max(worstTold, told.elapsed());
        QVERIFY2(w.linkText().contains(name) && w.linkText().contains(QStringLiteral("已断开")),
                 qPrintable(at + QStringLiteral(": ") + w.linkText()));
        QVERIFY2(ui.Text16->text().startsWith(logBefore),
                 qPrintable(at + QStringLiteral(": the log was ") + logBefore +
                            QStringLiteral(" and is ") + ui.Text16->text()));
        plugBack.dismiss();
        request("@plug");

        // Back once the system knows it as the adapter it was; then one click.
        QVERIFY2(waitUntil([&] { return ProbeDevice(device()).driver == u"ftdi_sio"; }, kPlugWait, 10ms),
                 qPrintable(at + QStringLiteral(": the adapter never came back")));
        QTest::mouseClick(w.connectButton(), Qt::LeftButton); // one click, whatever it says
        QVERIFY2(w.comm().PortOpen(), qPrintable(at + QStringLiteral(": ") + w.lastHint()));
        QVERIFY2(w.linkText().contains(name), qPrintable(at + QStringLiteral(": ") + w.linkText()));
        QVERIFY2(c.readBack(), qPrintable(at + QStringLiteral(": after the reconnect the log shows ") +
                                          ui.Text16->text()));
    }
    figure(QStringLiteral("%1 unplugs, each told on the state line at most %2 ms after the "
                          "unplug was asked for, %3 ms in all")
               .arg(total)
               .arg(worstTold)
               .arg(clock.elapsed()));
}

QTEST_MAIN(tst_Drivers)
#include "tst_drivers.moc"
