// SPDX-License-Identifier: MIT
#include "receivehandler.h"

#include <QTest>

using namespace pelx;
using namespace Qt::StringLiterals;

namespace {

// A port and a window that record, in one trace, every call the handler makes on them.
struct Bench
{
    // Taken from the front by each read; once it is empty, input() returns an empty array, as a
    // port with nothing waiting.
    QList<QByteArray> waiting; // what each call of input() returns, in turn
    QStringList trace;

    // The callbacks capture this Bench by pointer, so it must stay where it was built: a copy's
    // handler would still write to the first one's trace.
    ReceiveHandler handler{{
        .commEvent = [this] { return event; },
        .input =
            [this] {
                // Recorded before the data is looked at, so a read that returns nothing also shows
                // in the trace.
                trace << u"input"_s;
                return waiting.isEmpty() ? QByteArray() : waiting.takeFirst();
            },
        .setRThreshold = [this](int n) { trace << QStringLiteral("thr %1").arg(n); },
        .appendLog = [this](QStringView text) { trace << u"log "_s + text.toString(); },
        .decode =
            [this](std::span<const std::uint8_t> chunk) {
                const QByteArray copy(reinterpret_cast<const char *>(chunk.data()),
                                      static_cast<qsizetype>(chunk.size()));
                // Two digits per byte here, while the log text comes from the handler without
                // padding: byte 03 is "03" in a decode entry and "3" in a log entry.
                trace << u"decode "_s + QString::fromLatin1(copy.toHex(' ').toUpper());
            },
    }};
    int event = 0;
};

// Takes ints so that values above 7F need no cast at the call, and keeps zero bytes, at which a
// plain string literal would be cut.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray a;
    for (int b : list)
        a.append(static_cast<char>(b));
    return a;
}

// Starts with FF EF, so putting "\xFF" before it gives the FF FF EF start that the handler repairs
// in a first chunk.
const QByteArray kAck = bytes({0xFF, 0xEF, 0x01, 0x03, 0x03, 0x00, 0x00});
const QByteArray kNoRule = bytes({0x00, 0x0F, 0xF0, 0x01, 0x10, 0xAB, 0xFF});

} // namespace

class tst_ReceiveHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void events_data();
    void events();
};

void tst_ReceiveHandler::events_data()
{
    // Events and chunks need not pair up: a chunk is used only when the handler reads, so events
    // {1, 2} need just one.
    QTest::addColumn<QList<int>>("events");        // CommEvent of each OnComm, in turn
    QTest::addColumn<QList<QByteArray>>("chunks"); // what the port hands over, in turn
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<int>("flag_j");

    QTest::addRow("other events do not read the port")
        << QList<int>{1, 3, 1008} << QList<QByteArray>{kAck} << QStringList{} << 0;
    // Event 1 does not use up the first-chunk state. The eight bytes FF FF EF 01 03 03 00 00 lose
    // one leading FF, and seven are logged and decoded.
    QTest::addRow("first chunk FF FF EF repaired after other events")
        << QList<int>{1, 2} << QList<QByteArray>{"\xFF" + kAck}
        << QStringList{u"input"_s, u"thr 7"_s, u"log FF EF 1 3 3 0 0 "_s,
                       u"decode FF EF 01 03 03 00 00"_s}
        << 1;
    QTest::addRow("first chunk FF EF kept whole")
        << QList<int>{2} << QList<QByteArray>{kAck}
        << QStringList{u"input"_s, u"thr 7"_s, u"log FF EF 1 3 3 0 0 "_s,
                       u"decode FF EF 01 03 03 00 00"_s}
        << 1;
    // The repair leaves a single FF, which is logged but too short to be decoded.
    QTest::addRow("first chunk exactly FF FF")
        << QList<int>{2} << QList<QByteArray>{bytes({0xFF, 0xFF})}
        << QStringList{u"input"_s, u"thr 7"_s, u"log FF "_s} << 1;
    // A single byte counts as the first chunk: it sets the threshold and flag_j, so the FF FF EF
    // that follows keeps both FFs.
    QTest::addRow("first chunk of one byte")
        << QList<int>{2, 2} << QList<QByteArray>{bytes({0xFF}), "\xFF" + kAck}
        << QStringList{u"input"_s,
                       u"thr 7"_s,
                       u"log FF "_s,
                       u"input"_s,
                       u"log FF FF EF 1 3 3 0 0 "_s,
                       u"decode FF FF EF 01 03 03 00 00"_s}
        << 1;
    QTest::addRow("later FF FF chunk not repaired, same line")
        << QList<int>{2, 2} << QList<QByteArray>{kNoRule, bytes({0xFF, 0xFF, 0xEF, 0x00})}
        << QStringList{u"input"_s,
                       u"thr 7"_s,
                       u"log 0 F F0 1 10 AB FF "_s,
                       u"decode 00 0F F0 01 10 AB FF"_s,
                       u"input"_s,
                       u"log FF FF EF 0 "_s,
                       u"decode FF FF EF 00"_s}
        << 1;
    QTest::addRow("later one-byte chunk logged only")
        << QList<int>{2, 2} << QList<QByteArray>{kAck, bytes({0x0A})}
        << QStringList{u"input"_s,
                       u"thr 7"_s,
                       u"log FF EF 1 3 3 0 0 "_s,
                       u"decode FF EF 01 03 03 00 00"_s,
                       u"input"_s,
                       u"log A "_s}
        << 1;
    // An empty read sets neither the threshold nor flag_j, so the next chunk is still the first
    // and is repaired.
    QTest::addRow("empty event leaves the first chunk to come")
        << QList<int>{2, 2} << QList<QByteArray>{QByteArray(), "\xFF" + kAck}
        << QStringList{u"input"_s, u"input"_s, u"thr 7"_s, u"log FF EF 1 3 3 0 0 "_s,
                       u"decode FF EF 01 03 03 00 00"_s}
        << 1;
    QTest::addRow("empty event only")
        << QList<int>{2} << QList<QByteArray>{QByteArray()} << QStringList{u"input"_s} << 0;

    // More than the 256 bytes a chunk normally holds: nothing is cut.
    QByteArray big;
    QString bigLog;
    // The bytes wrap after FF, and i % 256 follows them in the log: the last, i = 299, is 2B in
    // both.
    for (int i = 0; i < 300; ++i) {
        big.append(static_cast<char>(i));
        bigLog += QString::number(i % 256, 16).toUpper() + u' ';
    }
    // kNoRule goes first to use up the first-chunk step, so the big chunk is handled as a later
    // one, with no "thr" entry.
    QTest::addRow("300-byte chunk")
        << QList<int>{2, 2} << QList<QByteArray>{kNoRule, big}
        << QStringList{u"input"_s,
                       u"thr 7"_s,
                       u"log 0 F F0 1 10 AB FF "_s,
                       u"decode 00 0F F0 01 10 AB FF"_s,
                       u"input"_s,
                       u"log "_s + bigLog,
                       u"decode "_s + QString::fromLatin1(big.toHex(' ').toUpper())}
        << 1;
}

void tst_ReceiveHandler::events()
{
    QFETCH(QList<int>, events);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, trace);
    QFETCH(int, flag_j);

    Bench b;
    b.waiting = chunks;
    // One handler serves the whole row, so its state carries over between events. The event must
    // be set before OnComm(), which reads it through commEvent.
    for (int e : events) {
        b.event = e;
        b.handler.OnComm();
    }
    // Comparing the whole trace checks the order of the calls and also that no extra ones were
    // made.
    QCOMPARE(b.trace, trace);
    QCOMPARE(int(b.handler.flag_j), flag_j);
}

QTEST_GUILESS_MAIN(tst_ReceiveHandler)
#include "tst_receivehandler.moc"
