#include "module1.h"

#include <QTest>

#include <vector>

using namespace pelx;

Q_DECLARE_METATYPE(pelx::Frame)

namespace {

// A Module1 whose line records every frame it is handed, and whose clock a test drives.
struct Bench
{
    std::vector<Frame> written;
    bool portOpen = true;
    QString deviceId = QStringLiteral("1");
    std::uint32_t now = 0;
    std::uint32_t step = 0; // added to the clock at each read
    int eventRuns = 0;

    Module1 module{{
        .output =
            [this](const Frame &f) -> std::optional<Refusal> {
                if (!portOpen)
                    return Refusal{Refusal::Reason::PortClosed, Field::DeviceId, {}};
                written.push_back(f);
                return std::nullopt;
            },
        .deviceIdText = [this] { return deviceId; },
        .runPendingEvents = [this] { ++eventRuns; },
        .clock =
            [this] {
                const auto t = now;
                now += step;
                return t;
            },
    }};
};

Frame frame(std::initializer_list<int> bytes)
{
    Frame f{};
    std::size_t i = 0;
    for (int b : bytes)
        f[i++] = static_cast<std::uint8_t>(b);
    return f;
}

} // namespace

class tst_Module1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void motionFrames_data();
    void motionFrames();
    void deviceId_data();
    void deviceId();
    void checksumIgnoresPreviousFrame();
    void channelOutOfRange();
    void portClosedStopsBeforePause();
    void waitMs_data();
    void waitMs();
};

void tst_Module1::motionFrames_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<Frame>("expected");
    QTest::addRow("stop") << 0 << frame({0xFF, 0xAA, 0x01, 0x03, 0x06, 0, 0, 0, 0, 0xB3});
    QTest::addRow("forward") << 1 << frame({0xFF, 0xAA, 0x01, 0x03, 0x07, 0, 0, 0, 0, 0xB4});
    QTest::addRow("reverse") << 2 << frame({0xFF, 0xAA, 0x01, 0x03, 0x08, 0, 0, 0, 0, 0xB5});
    QTest::addRow("run") << 3 << frame({0xFF, 0xAA, 0x01, 0x03, 0x09, 0, 0, 0, 0, 0xB6});
}

void tst_Module1::motionFrames()
{
    QFETCH(int, command);
    QFETCH(Frame, expected);
    Bench b;
    SendResult r;
    switch (command) {
    case 0: r = b.module.SendStop(3); break;
    case 1: r = b.module.SendForward(3); break;
    case 2: r = b.module.SendReverse(3); break;
    default: r = b.module.SendRun(3); break;
    }
    QVERIFY(r.sent());
    QCOMPARE(b.written.size(), 1u);
    QCOMPARE(b.written.front(), expected);
}

void tst_Module1::deviceId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");       // -1: nothing is sent
    QTest::addColumn<int>("checksum"); // of the Run frame
    QTest::addRow("0") << "0" << 0 << 0xB5;
    QTest::addRow("255") << "255" << 255 << 0xB4;
    QTest::addRow("empty") << "" << 0 << 0xB5;
    QTest::addRow("non-numeric") << "abc" << 0 << 0xB5;
    QTest::addRow("2.5 to even") << "2.5" << 2 << 0xB7;
    QTest::addRow("3.5 to even") << "3.5" << 4 << 0xB9;
    QTest::addRow("256") << "256" << -1 << 0;
    QTest::addRow("-1") << "-1" << -1 << 0;
}

void tst_Module1::deviceId()
{
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(int, checksum);
    Bench b;
    b.module.TxFrame = frame({0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    b.deviceId = text;
    const SendResult r = b.module.SendRun(3);
    if (id < 0) {
        QVERIFY(!r.sent());
        QCOMPARE(r.refusal->field, Field::DeviceId);
        QVERIFY(b.written.empty());
        // The header is in place; the rest still holds the previous frame.
        QCOMPARE(b.module.TxFrame, frame({0xFF, 0xAA, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
        return;
    }
    QVERIFY(r.sent());
    QCOMPARE(b.written.size(), 1u);
    QCOMPARE(int(b.written[0][2]), id);
    QCOMPARE(int(b.written[0][9]), checksum);
}

void tst_Module1::checksumIgnoresPreviousFrame()
{
    Bench b;
    QVERIFY(b.module.SendRun(3).sent());
    QVERIFY(b.module.SendStop(3).sent());
    QCOMPARE(int(b.written[1][9]), 0xB3);
    b.module.TxFrame[9] = 0x5A;
    b.module.FillChecksum();
    QCOMPARE(int(b.module.TxFrame[9]), 0xB3);
}

void tst_Module1::channelOutOfRange()
{
    Bench b;
    for (std::int16_t channel : {std::int16_t(-1), std::int16_t(256)}) {
        const SendResult r = b.module.SendForward(channel);
        QVERIFY(!r.sent());
        QCOMPARE(r.refusal->field, Field::Channel);
    }
    QVERIFY(b.written.empty());
    QVERIFY(b.module.SendForward(255).sent());
    QCOMPARE(int(b.written[0][3]), 255);
}

void tst_Module1::portClosedStopsBeforePause()
{
    Bench b;
    b.portOpen = false;
    b.module.TxPauseMs = 50;
    b.step = 1;
    bool afterWriteRan = false;
    b.module.TxFrame = frame({0xFF, 0xAA, 1, 3, 0x0F});
    const SendResult r = b.module.Send([&] { afterWriteRan = true; });
    QVERIFY(!r.sent());
    QCOMPARE(r.refusal->reason, Refusal::Reason::PortClosed);
    QVERIFY(!afterWriteRan);
    QCOMPARE(b.eventRuns, 0);

    b.portOpen = true;
    QVERIFY(b.module.Send([&] { afterWriteRan = true; }).sent());
    QVERIFY(afterWriteRan);
    QVERIFY(b.eventRuns > 0); // the 50 ms pause ran after the write
}

void tst_Module1::waitMs_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<double>("ms");
    QTest::addColumn<int>("eventRuns"); // clock advances 1 ms per read
    QTest::addRow("zero runs no event") << 1000u << 0.0 << 0;
    QTest::addRow("negative runs no event") << 1000u << -5.0 << 0;
    QTest::addRow("fifty") << 1000u << 50.0 << 49;
    QTest::addRow("across the 32-bit wrap") << 0xFFFFFFF0u << 50.0 << 49;
    QTest::addRow("across 2^31") << 0x7FFFFFF0u << 50.0 << 49;
    QTest::addRow("fraction rounds up to the next tick") << 1000u << 2.5 << 2;
}

void tst_Module1::waitMs()
{
    QFETCH(quint32, start);
    QFETCH(double, ms);
    QFETCH(int, eventRuns);
    Bench b;
    b.now = start;
    b.step = 1;
    b.module.WaitMs(ms);
    QCOMPARE(b.eventRuns, eventRuns);
    // Read once to start, then once per test until elapsed >= ms.
    QVERIFY(b.now - start >= static_cast<std::uint32_t>(std::max(0.0, ms)));
}

QTEST_APPLESS_MAIN(tst_Module1)
#include "tst_module1.moc"
