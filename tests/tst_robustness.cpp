// SPDX-License-Identifier: MIT
// The window under hostile input. Every field gets texts an operator should never type (and
// some a careless one will): each click must put exactly one whole, correct frame on the line,
// or nothing and a hint at the field. Then the line is flooded with random bytes, and with
// valid replies amid garbage, while a 10 ms timer on the window's event loop measures how late
// it fires and the resident memory is sampled.

#include "consolerig.h"
#include "look.h"
#include "tracemodel.h"
#include "tracewindow.h"
#include "waituntil.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

using namespace pelx;

namespace {

// A field of the window: the button that sends it and the words its hint names it by.
struct FieldUnderTest
{
    const char *field;
    const char *button;
    const char *named; // empty: no value of this field stops its button
};

constexpr FieldUnderTest kFields[] = {
    {"Text1", "Command16", "步进角"},    {"Text3", "Command16", "细分数"},
    {"Text6", "Command8", "运行距离"},   {"Text7", "Command15", "运行速度"},
    {"Text9", "Command6", "设备ID号"},   {"Text10", "Command26", "启动频率"},
    {"Text11", "Command15", "加减频率"}, {"Text12", "Command27", "上电回零"},
    {"Text13", "Command29", "运行模式"}, {"Text14", "Command28", "停止模式"},
    {"Text15", "Command30", "模式5"},    {"Combo5", "Command26", ""},
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The start texts that every row begins from, with the number each field reads them as.
struct StartText
{
    const char *field;
    const char *text;
    double value;
};
constexpr StartText kStartTexts[] = {
    {"Text1", "1.8", 1.8}, {"Text3", "8", 8},   {"Text6", "1600", 1600}, {"Text7", "200", 200},
    {"Text9", "1", 1},     {"Text10", "50", 50}, {"Text11", "20", 20},   {"Text12", "0", 0},
    {"Text13", "0", 0},    {"Text14", "1", 1},   {"Text15", "0", 0},     {"Combo5", "正向", 0},
};

// A text an operator should never type, and the number a field reads it as: known answers,
// written out here, so that a fault in the conversions shows as a wrong frame.
struct HostileText
{
    const char *label;
    QString text;
    double value;
};

QList<HostileText> hostileTexts()
{
    return {
        {"empty", QString(), 0},
        {"blanks", QStringLiteral(" \t  "), 0},
        {"letters", QStringLiteral("abc"), 0},
        {"plus alone", QStringLiteral("+"), 0},
        {"minus alone", QStringLiteral("-"), 0},
        {"point alone", QStringLiteral("."), 0},
        {"1e400", QStringLiteral("1e400"), kInfinity},
        {"-1e400", QStringLiteral("-1e400"), -kInfinity},
        {"400 digits", QString(400, u'9'), kInfinity},
        {"1e-400", QStringLiteral("1e-400"), 0},
        {"exponent 2.5e1", QStringLiteral("2.5e1"), 25},
        {"bare exponent", QStringLiteral("1e"), 1},
        {"&H", QStringLiteral("&H"), 0},
        {"&HFF", QStringLiteral("&HFF"), 255},
        {"&H10000", QStringLiteral("&H10000"), 65536},
        {"&O777", QStringLiteral("&O777"), 511},
        {"tab before", QStringLiteral("\t12"), 12},
        {"half to even 2.5", QStringLiteral("2.5"), 2.5},
        {"half to even 3.5", QStringLiteral("3.5"), 3.5},
        {"255.5", QStringLiteral("255.5"), 255.5},
        {"-0.5", QStringLiteral("-0.5"), -0.5},
        {"blanks inside", QStringLiteral("1 2 8"), 128},
        {"10000 characters of digits", QString(9998, u'0') + QStringLiteral("42"), 42},
        {"10000 letters", QString(10000, u'x'), 0},
    };
}

// x to the nearest integer, a half to the even neighbour; empty for infinity and NaN. Worked out
// here apart from the console's conversions.
std::optional<double> nearestEven(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1;
    return std::fmod(below, 2) == 0 ? below : below + 1;
}

// The integer that x rounds to when it lies in lowest..highest.
std::optional<int> roundedIn(double x, int lowest, int highest)
{
    const auto r = nearestEven(x);
    if (!r || *r < lowest || *r > highest)
        return std::nullopt;
    return static_cast<int>(*r);
}

using Bytes = std::optional<QByteArray>;

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

QByteArray withChecksum(QByteArray frame)
{
    int sum = 0;
    for (char c : frame)
        sum += static_cast<std::uint8_t>(c);
    frame.append(static_cast<char>(sum % 256));
    return frame;
}

// The frame `button` must send when each field reads as `value` gives and Combo5 shows
// `direction`, worked out here from the frame rules, byte by byte; empty when a value is out of
// its range.
Bytes expectedFrame(const QString &button, const std::function<double(const char *)> &value,
                    const QString &direction)
{
    const auto toByte = [](double x) { return roundedIn(x, 0, 255); };
    const auto id = toByte(value("Text9"));
    if (!id)
        return std::nullopt;
    // A 16-bit field travels as low and high byte and must lie in 0..32767.
    const auto word = [](double x) -> Bytes {
        const auto v = roundedIn(x, -32768, 32767);
        if (!v || *v < 0)
            return std::nullopt;
        return bytesOf({*v % 256, *v / 256});
    };
    const auto byte = [](std::optional<int> b) -> Bytes {
        if (!b)
            return std::nullopt;
        return QByteArray(1, static_cast<char>(*b));
    };
    const auto frame = [&](int code, std::initializer_list<Bytes> parameters) -> Bytes {
        QByteArray f = bytesOf({0xFF, 0xAA, *id, 0x03, code});
        for (const Bytes &p : parameters) {
            if (!p)
                return std::nullopt;
            f += *p;
        }
        f.append(9 - f.size(), '\0');
        return withChecksum(f);
    };

    if (button == u"Command6")
        return frame(0x09, {});
    if (button == u"Command16") {
        // The angle code is the step angle in hundredths, read as a 16-bit number first.
        const auto angle = roundedIn(value("Text1") * 100, -32768, 32767);
        const Bytes code = angle && *angle >= 0 && *angle <= 255
                               ? Bytes(QByteArray(1, static_cast<char>(*angle)))
                               : std::nullopt;
        return frame(0x01, {word(value("Text3")), code});
    }
    if (button == u"Command26") {
        const char forward = direction == u"反向" ? 0 : 1;
        return frame(0x04, {QByteArray(1, forward), word(value("Text10"))});
    }
    if (button == u"Command15") {
        // The speed keeps its fraction until its low byte; it may not carry into the high one.
        const double speed = value("Text7");
        const auto high = toByte(std::floor(speed / 256));
        const auto low = high && *high <= 127 ? toByte(speed - 256.0 * *high) : std::nullopt;
        const Bytes speedBytes = low ? Bytes(bytesOf({*low, *high})) : std::nullopt;
        return frame(0x05, {word(value("Text11")), speedBytes});
    }
    if (button == u"Command8") {
        const double d = value("Text6");
        const auto high = toByte(std::floor(d / 65536));
        const double rest = high ? d - 65536.0 * *high : 0;
        const auto middle = high ? toByte(std::floor(rest / 256)) : std::nullopt;
        const auto low = middle ? toByte(rest - 256.0 * *middle) : std::nullopt;
        if (!low)
            return std::nullopt;
        return frame(0x03, {bytesOf({*low, *middle, *high})});
    }
    const std::pair<const char *, std::pair<const char *, int>> modes[] = {
        {"Command27", {"Text12", 0x0C}},
        {"Command29", {"Text13", 0x0A}},
        {"Command28", {"Text14", 0x0B}},
        {"Command30", {"Text15", 0x0D}},
    };
    for (const auto &[b, mode] : modes)
        if (button == QLatin1String(b))
            return frame(mode.second, {byte(toByte(value(mode.first)))});
    Q_ASSERT_X(false, "expectedFrame", "a button without a rule");
    return std::nullopt;
}

// ReadId reads no field: sent after a click, it shows that nothing else reached the line.
const QByteArray kFence = QByteArray::fromHex("ffaabe00000000000067");

// HexText of every byte with its blank, written out independently of the console's code.
QString logOf(QByteArrayView bytes)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 16)
            out += QChar(digits[b >> 4]);
        out += QChar(digits[b & 15]);
        out += u' ';
    }
    return out;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A 10 ms timer on the calling thread's event loop that records how late each tick comes
// (beyond its 10 ms) and the peak resident memory.
class Responsiveness : public QObject
{
public:
    static constexpr int kPeriodMs = 10;

    Responsiveness()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPeriodMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 lateNs = std::max<qint64>(0, now - m_last - qint64(kPeriodMs) * 1'000'000);
            m_lateMs.append(static_cast<double>(lateNs) / 1e6);
            m_last = now;
            m_peakKiB = std::max(m_peakKiB, residentKiB());
        });
    }
    void start()
    {
        m_baselineKiB = m_peakKiB = residentKiB();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    qsizetype ticks() const { return m_lateMs.size(); }
    double elapsedMs() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }
    double percentileMs(double p) const
    {
        if (m_lateMs.isEmpty())
            return 0;
        QList<double> sorted = m_lateMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, qsizetype(p * double(sorted.size())))];
    }
    double maxMs() const
    {
        return m_lateMs.isEmpty() ? 0 : *std::max_element(m_lateMs.begin(), m_lateMs.end());
    }
    qint64 baselineKiB() const { return m_baselineKiB; }
    qint64 peakKiB() const { return m_peakKiB; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QList<double> m_lateMs;
    qint64 m_baselineKiB = 0;
    qint64 m_peakKiB = 0;
};

constexpr qint64 kFloodMs = 3000;
constexpr qsizetype kFloodCap = 16 * 1024 * 1024; // bytes: bounds the spool and the checks
constexpr double kMaxLateMs = 500;                // responsiveness, not speed
constexpr qint64 kMaxGrowthKiB = 256 * 1024;

} // namespace

class tst_Robustness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void hostileFields_data();
    void hostileFields();
    void hostilePortNumber_data();
    void hostilePortNumber();
    void randomFlood_data();
    void randomFlood();
    void repliesAmidGarbage();

private:
    void checkResponsive(const Responsiveness &r, const char *what, qint64 bytes);

    // One connected window for the field rows; each row starts from the start texts.
    std::unique_ptr<ConsoleRig> m_rig;
};

void tst_Robustness::initTestCase()
{
    m_rig = std::make_unique<ConsoleRig>();
    QVERIFY(m_rig->connect());
}

void tst_Robustness::init()
{
    for (const StartText &start : kStartTexts) {
        const QString field = QLatin1String(start.field);
        if (auto *combo = m_rig->child<QComboBox>(field))
            combo->setEditText(QString::fromUtf8(start.text));
        else
            m_rig->setText(field, QString::fromUtf8(start.text));
    }
    m_rig->hints.clear();
    m_rig->pty.readNow();
}

void tst_Robustness::cleanupTestCase()
{
    m_rig.reset();
}

void tst_Robustness::hostileFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // what the field reads the text as
    const QList<HostileText> texts = hostileTexts();
    for (const FieldUnderTest &f : kFields)
        for (const HostileText &t : texts)
            QTest::addRow("%s %s", f.field, t.label)
                << QString::fromLatin1(f.field) << QString::fromLatin1(f.button)
                << QString::fromUtf8(f.named) << t.text << t.value;
    QTest::addRow("Combo5 reverse") << "Combo5"
                                    << "Command26"
                                    << "" << QStringLiteral("反向") << 0.0;
    QTest::addRow("Combo5 reverse with a blank") << "Combo5"
                                                 << "Command26"
                                                 << "" << QStringLiteral("反向 ") << 0.0;
}

void tst_Robustness::hostileFields()
{
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, named);
    QFETCH(QString, text);
    QFETCH(double, value);
    ConsoleRig &rig = *m_rig;

    QWidget *fieldWidget = rig.child(field);
    if (auto *combo = qobject_cast<QComboBox *>(fieldWidget))
        combo->setEditText(text);
    else
        rig.setText(field, text);
    const auto textOf = [&](const char *name) {
        QWidget *w = rig.child(QLatin1String(name));
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->currentText();
        return qobject_cast<QLineEdit *>(w)->text();
    };
    QCOMPARE(textOf(qPrintable(field)), text); // the box holds the whole text
    const auto valueOf = [&](const char *name) {
        if (field == QLatin1String(name))
            return value;
        const auto start = std::find_if(std::begin(kStartTexts), std::end(kStartTexts),
                                        [&](const StartText &s) { return qstrcmp(s.field, name) == 0; });
        Q_ASSERT(start != std::end(kStartTexts));
        return start->value;
    };
    const Bytes expected = expectedFrame(button, valueOf, textOf("Combo5"));

    rig.click(button);
    rig.click(QStringLiteral("Command25"));
    const QByteArray wire = rig.wire(expected ? 20 : 10);
    QVERIFY(rig.pty.readNow().isEmpty());
    if (expected) {
        QCOMPARE(wire.toHex(' '), (*expected + kFence).toHex(' '));
        QVERIFY2(rig.hints.isEmpty(), qPrintable(rig.lastHint()));
    } else {
        QCOMPARE(wire.toHex(' '), kFence.toHex(' ')); // no byte, let alone a partial frame
        QCOMPARE(rig.hints.size(), 1);
        QCOMPARE(rig.lastHintAt(), fieldWidget);
        QVERIFY2(rig.lastHint().contains(named), qPrintable(rig.lastHint()));
    }
}

void tst_Robustness::hostilePortNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // what the field reads the text as
    for (const HostileText &t : hostileTexts())
        QTest::addRow("%s", t.label) << t.text << t.value;
    QTest::addRow("-32768") << QStringLiteral("-32768") << -32768.0;
    QTest::addRow("32767.5") << QStringLiteral("32767.5") << 32767.5;
    QTest::addRow("&H7FFF") << QStringLiteral("&H7FFF") << 32767.0;
}

void tst_Robustness::hostilePortNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    ConsoleRig rig;
    // Port number n opens the pseudo-terminal when it stands for one (n >= 1).
    const auto port = roundedIn(value, -32768, 32767);
    const QByteArray mapping = port && *port >= 1 ? "PELX_COM" + QByteArray::number(*port) : "";
    if (!mapping.isEmpty())
        qputenv(mapping.constData(), rig.pty.slavePath().toLocal8Bit());
    rig.setText(QStringLiteral("Text2"), text);
    rig.click(QStringLiteral("Command1"));
    if (!mapping.isEmpty())
        qunsetenv(mapping.constData());

    rig.click(QStringLiteral("Command25"));
    if (!mapping.isEmpty()) {
        QVERIFY2(rig.window.comm().PortOpen(), qPrintable(rig.lastHint()));
        QCOMPARE(rig.window.comm().CommPort(), *port);
        QCOMPARE(rig.wire().toHex(' '), kFence.toHex(' '));
        QVERIFY(rig.hints.isEmpty());
    } else {
        QVERIFY(!rig.window.comm().PortOpen());
        QCOMPARE(rig.hints.size(), 2); // the connect, then the fence that could not be sent
        QCOMPARE(rig.hints.first().at(0).value<QWidget *>(), rig.ui.Text2);
        // A number names no port; letters name a device that does not exist.
        const QString told = rig.hints.first().at(1).toString();
        QVERIFY2(told.contains(QStringLiteral("串口号")) || told.contains(QStringLiteral("不存在")),
                 qPrintable(told.left(200)));
        QVERIFY2(told.size() < 400, qPrintable(told.left(200))); // a long name is cut
        QVERIFY(rig.pty.readNow().isEmpty());
    }
}

void tst_Robustness::checkResponsive(const Responsiveness &r, const char *what, qint64 bytes)
{
    const double seconds = r.elapsedMs() / 1000;
    qInfo("%s: %lld bytes in %.2f s (%.0f bytes/s); timer %lld ticks, late p50 %.1f ms, "
          "p99 %.1f ms, max %.1f ms; VmRSS %lld KiB before, peak %lld KiB",
          what, static_cast<long long>(bytes), seconds, double(bytes) / seconds,
          static_cast<long long>(r.ticks()), r.percentileMs(0.5), r.percentileMs(0.99), r.maxMs(),
          static_cast<long long>(r.baselineKiB()), static_cast<long long>(r.peakKiB()));
    // The timer keeps firing: at least one tick in every 100 ms on average, none 500 ms late.
    QVERIFY2(r.ticks() >= qint64(r.elapsedMs() / 100), qPrintable(QString::number(r.ticks())));
    QVERIFY2(r.maxMs() < kMaxLateMs, qPrintable(QString::number(r.maxMs())));
    QVERIFY2(r.peakKiB() - r.baselineKiB() < kMaxGrowthKiB,
             qPrintable(QString::number(r.peakKiB() - r.baselineKiB())));
}

void tst_Robustness::randomFlood_data()
{
    QTest::addColumn<bool>("traceOpen");
    QTest::addRow("trace closed") << false;
    QTest::addRow("trace open") << true;
}

void tst_Robustness::randomFlood()
{
    QFETCH(bool, traceOpen);
    PELX_SOAK_TEST();
    ConsoleRig rig;
    QVERIFY(rig.connect());
    ReceiveLog &log = *rig.ui.Text16;
    TraceModel &trace = rig.console.trace().model();
    if (traceOpen) {
        rig.console.trace().showTrace();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.console.trace().traceWindow()));
    }
    rig.pty.write(QByteArray::fromHex("000ff00110abff")); // the first chunk, out of the way
    QTRY_COMPARE(rig.window.flagJ(), 1);
    log.clear();
    trace.clear();

    // Random bytes as fast as the line takes them, for a bounded time.
    QByteArray sent;
    std::unique_ptr<QThread> writer(QThread::create([&] {
        std::mt19937 random(20240611);
        QElapsedTimer clock;
        clock.start();
        QByteArray block(4096, '\0');
        while (clock.elapsed() < kFloodMs && sent.size() < kFloodCap) {
            for (char &c : block)
                c = static_cast<char>(random());
            rig.pty.write(block);
            sent += block;
        }
    }));
    QSignalSpy finished(writer.get(), &QThread::finished);
    Responsiveness responsiveness;
    responsiveness.start();
    writer->start();
    QVERIFY(finished.wait(30000));
    // Fewer bytes than the threshold may be left waiting at the end; a last reply brings them.
    const QByteArray last = QByteArray::fromHex("ffef0103030000");
    rig.pty.write(last);
    sent += last;
    const QString tail = logOf(QByteArrayView(sent).last(64));
    QTRY_VERIFY_WITH_TIMEOUT(log.text().endsWith(tail), 10000);
    responsiveness.stop();
    checkResponsive(responsiveness, "random flood", sent.size());

    // Every byte is in the log, in order, spooled part included.
    QCOMPARE(log.lostLength(), 0);
    const QString expected = logOf(sent);
    const QString history = log.historyText();
    QCOMPARE(history.size(), expected.size());
    QVERIFY(history == expected);

    // The trace holds every chunk, whether or not anybody looked, and the newest in memory.
    QCOMPARE(trace.receivedBytes(), sent.size());
    trace.publish();
    QVERIFY(trace.rowCount() > 0);
    QVERIFY(trace.line(trace.rowCount() - 1).bytes.endsWith(last));
}

void tst_Robustness::repliesAmidGarbage()
{
    PELX_SOAK_TEST();
    ConsoleRig rig;
    QVERIFY(rig.connect());
    Monitorfrm &w = rig.window;
    const Ui::Monitorfrm &ui = rig.ui;
    rig.pty.write(QByteArray::fromHex("000ff00110abff"));
    QTRY_COMPARE(w.flagJ(), 1);
    ui.Text16->clear();

    // Each step is one reply followed by garbage in one write. The garbage holds no FF, so a
    // chunk that starts inside it has no reply header; the reply starts a chunk because the
    // next step is written only once the console has logged all of the previous one.
    const auto reply = [](int step) {
        QByteArray r;
        switch (step % 3) {
        case 0:
            r = QByteArray::fromHex("ffefbe");
            r += static_cast<char>(step % 256);
            break;
        case 1:
            r = QByteArray::fromHex(step / 3 % 2 ? "ffef01000c08ff" : "ffef01000c0800");
            break;
        default:
            r = QByteArray::fromHex("ffef0103030000");
            break;
        }
        return withChecksum(r.leftJustified(9, '\0'));
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<int> garbageLength(0, 2000);
    std::uniform_int_distribution<int> garbageByte(0, 0xFE);

    QSemaphore go;
    std::atomic<bool> stop = false;
    QByteArray stepBytes;
    std::unique_ptr<QThread> writer(QThread::create([&] {
        for (;;) {
            go.acquire();
            if (stop)
                return;
            const QByteArray bytes = stepBytes; // taken before the window can move on
            rig.pty.write(bytes);
        }
    }));

    int step = 0;
    qint64 sentBytes = 0;
    QString failure;
    QElapsedTimer clock;
    const auto next = [&] {
        if (clock.elapsed() >= kFloodMs || !failure.isEmpty()) {
            stop = true;
            go.release();
            return;
        }
        if (step % 3 == 2)
            look::SetFaceColour(ui.Command8, look::kRed);
        stepBytes = reply(step);
        const int length = garbageLength(random);
        for (int i = 0; i < length; ++i)
            stepBytes += static_cast<char>(garbageByte(random));
        sentBytes += stepBytes.size();
        go.release();
    };
    // Runs after the window's own receive handler has logged and decoded the chunk.
    connect(&w.comm(), &MSComm::OnComm, this, [&] {
        if (stop || ui.Text16->length() < logOf(stepBytes).size())
            return;
        if (ui.Text16->text() != logOf(stepBytes))
            failure = QStringLiteral("step %1: the log is not the bytes sent").arg(step);
        const bool active = step / 3 % 2;
        const bool decoded = step % 3 == 0 ? ui.Text9->text() == QString::number(step % 256)
                             : step % 3 == 1
                                 ? look::Fill(ui.Shape1) == (active ? look::kRed : look::kWhite) &&
                                       look::Fill(ui.Shape2) == look::Fill(ui.Shape1)
                                 : look::FaceColour(ui.Command8) == look::kGreen;
        if (!decoded && failure.isEmpty())
            failure = QStringLiteral("step %1: the reply was not decoded").arg(step);
        ++step;
        ui.Text16->clear();
        next();
    });

    QSignalSpy finished(writer.get(), &QThread::finished);
    Responsiveness responsiveness;
    responsiveness.start();
    clock.start();
    writer->start();
    next();
    if (!finished.wait(30000)) {
        stop = true; // let the writer go before failing, or its thread would never end
        go.release();
        writer->wait();
        QFAIL(qPrintable(QStringLiteral("stuck at step %1: %2 of %3 bytes logged")
                             .arg(step)
                             .arg(ui.Text16->length() / 3)
                             .arg(stepBytes.size())));
    }
    responsiveness.stop();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    qInfo("replies amid garbage: %d replies decoded", step);
    QVERIFY(step >= 30);
    checkResponsive(responsiveness, "replies amid garbage", sentBytes);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_Robustness t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_robustness.moc"
