// SPDX-License-Identifier: MIT
#include "startblock.h"
#include "tracemodel.h"

#include <QtTest/qttestglobal.h>
#if QT_CONFIG(itemmodeltester) // the Windows build's Qt is built without it
#include <QAbstractItemModelTester>
#endif
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace pelx;

namespace {

// Skips any character that is not a hex digit, so the spaces inside the frames below don't matter,
// not even one that splits a byte: "0 0e4" adds the same digits as "00e4".
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A clock the test moves by hand.
struct ManualClock
{
    // A whole number of seconds, so the first line's milliseconds are 000 in any time zone.
    qint64 now = 1'766'392'200'000; // 2025-12-22 08:30 UTC
    // The function holds a pointer to this object and reads `now` at each call. The clock must
    // therefore outlive the model it is given to and must not be moved or copied in the meantime.
    TraceModel::Clock clock()
    {
        return [this] { return now; };
    }
};

QString cell(const TraceModel &m, int row, int column)
{
    return m.data(m.index(row, column)).toString();
}

// Bytes the heap has handed out now, large blocks included; -1 where the C library cannot say.
qint64 heapInUse()
{
#ifdef __GLIBC__
    // `uordblks` counts what is in use inside malloc's arenas. Large blocks get mappings of their
    // own and show only in `hblkhd`, so without the sum a big buffer would go unseen.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#else
    return -1;
#endif
}

// A file that can't be opened reads as empty, which then fails the caller's check of the line
// count or of the first bytes.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test drives a model of its own through the same path: lines are added, wait, and become
// rows only once published, which is why tests call publish() before they read a cell. lineCount()
// tells of the waiting lines too, rowCount() only of the rows in view, and save() writes lines
// that have long left the view.
class tst_TraceModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void timesAndIntervals();
    void viewsSeeLinesOnlyWhenPublished();
    void oldLinesSpoolAndAllAreSaved();
    void longChunksSpoolByTheirBytes();
    void spoolKeepsItsNewestPartWithinItsBound();
    void memoryStaysBoundedUnderALongFlood_data();
    void memoryStaysBoundedUnderALongFlood();
    void csvQuotesAndMarksUtf8();
    void clearForgetsEverything();
    void unwritablePathSaysWhy();
};

// Every row gives the raw bytes and the text expected in the Direction and Meaning columns. The
// last byte of a sent frame is the low byte of the sum of those before it. For "stop",
// FF+AA+01+03+06 is 1B3, so the frame ends in B3.
void tst_TraceModel::lines_data()
{
    QTest::addColumn<int>("kind"); // 0 sent, 1 received, 2 received and repaired, 3 stopped
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("meaning");
    const auto sent = [](const char *name, const char *frame, const char *meaning) {
        QTest::addRow("sent %s", name)
            << 0 << hex(frame) << QStringLiteral("发送") << QString::fromUtf8(meaning);
    };
    const auto received = [](const char *name, const QByteArray &chunk, const char *meaning,
                             bool repaired = false) {
        QTest::addRow("received %s", name)
            << (repaired ? 2 : 1) << chunk << QStringLiteral("接收") << QString::fromUtf8(meaning);
    };
    sent("stop", "ffaa01030600000000b3", "停止（设备 1）");
    sent("forward", "ffaa01030700000000b4", "正转（设备 1）");
    sent("reverse", "ffaa01030800000000b5", "反转（设备 1）");
    sent("run", "ffaa01030900000000b6", "运行（设备 1）");
    sent("LED off", "ffaa01000c05000000bb", "LED 熄灭（设备 1）");
    sent("LED on", "ffaa01000c05010000bc", "LED 点亮（设备 1）");
    sent("OC1 on", "ffaa01000c05020000bd", "OC1 打开（设备 1）");
    sent("OC1 off", "ffaa01000c05030000be", "OC1 关闭（设备 1）");
    sent("OC2 on", "ffaa01000c05040000bf", "OC2 打开（设备 1）");
    sent("OC3 off", "ffaa01000c05070000c2", "OC3 关闭（设备 1）");
    sent("read IN3/IN4", "ffaa01000c05080000c3", "读取 IN3/IN4（设备 1）");
    sent("read I1/I2", "ffaa01000c05090000c4", "读取 I1/I2 状态（设备 1）");
    // The byte B4 is 180, shown as 1.8. The frame's sum is 26A, of which only the low byte 6A is
    // sent.
    sent("motor setup", "ffaa01030108 00b4006a", "设定细分数 8、步进角 1.8（设备 1）");
    sent("start frequency", "ffaa0103040132000 0e4", "设定运行方向 正向、启动频率 50（设备 1）");
    sent("speed", "ffaa010305140 0c8008e", "设定加减频率 20 Hz、运行速度 200 RPM（设备 1）");
    // The distance goes low byte first: 40 06 is 0x0640, which is 1600.
    sent("distance", "ffaa0103034006 0000f6", "设定运行距离 1600（设备 1）");
    sent("homing", "ffaa01030c00000000b9", "设定上电回零设定值 0（设备 1）");
    sent("run mode", "ffaa01030a00000000b7", "设定运行模式设定值 0（设备 1）");
    sent("stop mode", "ffaa01030b01000000b9", "设定停止模式设定值 1（设备 1）");
    sent("trigger mode", "ffaa01030d00000000ba", "设定模式5设定值 0（设备 1）");
    sent("save", "ffaa01030e00000000bb", "数据保存（设备 1）");
    sent("read parameters", "ffaa01030f00000000bc", "数据读取（设备 1）");
    sent("query done", "ffaa01030200000000af", "读是否运行到位（设备 1）");
    sent("set ID", "ffaabd050000000000 6b", "设定设备ID号 5");
    sent("read ID", "ffaabe000000000000 67", "读取ID");
    sent("device 255", "ffaaff030900000000b4", "运行（设备 255）");
    // The "run" frame again with 00 where its checksum B6 belongs. The meaning is still decoded,
    // and the mismatch is added to it.
    sent("bad checksum", "ffaa010309000000000 0", "运行（设备 1），校验和错误");

    received("distance ack", hex("ffef01030300 0000"), "距离应答");
    // In these status answers the byte before the last tells which pair of inputs was read, 08 for
    // IN3/IN4 and 09 for I1/I2. The last byte tells their state: 0F is the first input, F0 the
    // second, FF both and 00 neither.
    received("IN3 active", hex("ffef01000c080f"), "IN3/IN4 状态：IN3 有效");
    received("IN4 active", hex("ffef01000c08f0"), "IN3/IN4 状态：IN4 有效");
    received("IN3 IN4 both", hex("ffef01000c08ff"), "IN3/IN4 状态：IN3、IN4 均有效");
    received("I1 I2 none", hex("ffef01000c0900"), "I1/I2 状态：均无效");
    received("I1 active", hex("ffef01000c090f"), "I1/I2 状态：I1 有效");
    // 01 is none of the four known states, so the byte itself is shown instead of a guess.
    received("status not read", hex("ffef01000c0801"), "IN3/IN4 状态：01 未解读");
    received("device ID", hex("ffefbe0c000000"), "设备ID号 12");
    received("save ack", hex("ffef01030e0000"), "保存应答");
    received("parameter block", StartParameterBlock(),
             "参数块：细分数 8，步进角 1.8，运行距离 1600，运行方向 正向，启动频率 50，"
             "加减频率 20 Hz，运行速度 200 RPM，运行模式设定值 0，停止模式设定值 1，"
             "上电回零设定值 0，模式5设定值 0，设备ID号 1");
    // A block cut to 20 bytes is still recognised as a parameter block, but none of its values is
    // shown, not even those that arrived.
    received("short block", StartParameterBlock().first(20), "参数块不完整，未解读");
    // The board answers Run, Stop, the LEDs, ... in layouts no rule reads: answers, not errors.
    received("answer to Run", hex("ffef01030900"), "应答（不解读）");
    received("answer, status not read", hex("ffef01000c05"), "应答（不解读）");
    received("no reply header", hex("000ff00110abff"), "未识别（开头不是 FF EF）");
    received("one byte", hex("0a"), "单个字节，不解码");
    // The bytes given here are the chunk after the repair, with the extra FF already gone. The
    // note about it comes first, then the meaning the chunk would have without it.
    received("repaired first chunk", hex("ffef01030300 00"), "首次接收：开头多余的 FF 已丢弃；距离应答",
             true);
    received("repaired, nothing matched", hex("ff0102030405"),
             "首次接收：开头多余的 FF 已丢弃；未识别（开头不是 FF EF）", true);

    QTest::addRow("stopped") << 3 << QByteArray() << QStringLiteral("未发送")
                             << QStringLiteral("“停 止”串口未连接，未发送。");
}

// Feeds one line through the entry point its kind selects, then checks that the view's cells and
// the static columns() agree on it.
void tst_TraceModel::lines()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, direction);
    QFETCH(QString, meaning);
    TraceModel m;
    if (kind == 0)
        m.addSent(bytes);
    else if (kind == 3)
        m.addStopped(meaning);
    else
        m.addReceived(bytes, kind == 2);
    // Nothing has turned publishing on for this model, so without this call it would have no rows.
    m.publish();
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(cell(m, 0, TraceModel::Direction), direction);
    QCOMPARE(cell(m, 0, TraceModel::Meaning), meaning);
    // What came on the line: a repaired chunk shows its dropped FF in front, here and in files.
    const QByteArray onLine = kind == 2 ? QByteArray(1, '\xFF') + bytes : bytes;
    QCOMPARE(cell(m, 0, TraceModel::Bytes), QString::fromLatin1(onLine.toHex(' ').toUpper()));
    QCOMPARE(TraceModel::columns(m.line(0))[TraceModel::Bytes], cell(m, 0, TraceModel::Bytes));
}

// Since is the whole interval to the previous line in plain milliseconds: 61 s and 234 ms read
// "61234". It is empty on the first line only; the port note, added while the clock stood still,
// reads "0".
void tst_TraceModel::timesAndIntervals()
{
    ManualClock c;
    TraceModel m(nullptr, TraceModel::kViewLines, c.clock());
    m.addSent(hex("ffaa01030900000000b6"));
    c.now += 12;
    m.addReceived(hex("ffef01030300"), false);
    m.addPortNote(QStringLiteral("串口 /dev/ttyUSB0 已打开"));
    c.now += 61'234;
    m.addSilence(QStringLiteral("板卡没有应答"));
    m.publish();
    const QString time = cell(m, 0, TraceModel::Time);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                 .match(time)
                 .hasMatch(),
             qPrintable(time));
    QVERIFY(time.endsWith(QStringLiteral(".000")));
    QCOMPARE(cell(m, 1, TraceModel::Time).right(4), QStringLiteral(".012"));
    QCOMPARE(cell(m, 0, TraceModel::Since), QString()); // nothing before the first line
    QCOMPARE(cell(m, 1, TraceModel::Since), QStringLiteral("12"));
    QCOMPARE(cell(m, 2, TraceModel::Since), QStringLiteral("0"));
    QCOMPARE(cell(m, 3, TraceModel::Since), QStringLiteral("61234"));
    QCOMPARE(cell(m, 2, TraceModel::Direction), QStringLiteral("串口"));
    QCOMPARE(cell(m, 3, TraceModel::Direction), QStringLiteral("无应答"));
    QCOMPARE(cell(m, 3, TraceModel::Meaning), QStringLiteral("板卡没有应答"));
}

void tst_TraceModel::viewsSeeLinesOnlyWhenPublished()
{
    TraceModel m;
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 100; ++i)
        m.addReceived(hex("ffef01030300"), false);
    QCOMPARE(m.rowCount(), 0); // nobody looks: the lines wait
    QCOMPARE(m.lineCount(), 100);
    QVERIFY(inserted.isEmpty());

    m.setPublishing(true); // a window opens: everything at once
    QCOMPARE(m.rowCount(), 100);
    // One insertion for all hundred rows. A signal per line would make an open view update a
    // hundred times.
    QCOMPARE(inserted.count(), 1);

    // While it is open, a burst of lines reaches it as one update.
    for (int i = 0; i < 50; ++i)
        m.addSent(hex("ffaa01030900000000b6"));
    // The event loop has not run since the lines were added, so the publication is due but not yet
    // done; QTRY_COMPARE below runs the loop until it is.
    QCOMPARE(m.rowCount(), 100);
    QVERIFY(m.publicationDue());
    QTRY_COMPARE(m.rowCount(), 150);
    QCOMPARE(inserted.count(), 2);
    QVERIFY(!m.publicationDue());

    m.setPublishing(false); // closed or paused: no publication is due, whatever comes
    m.addSent(hex("ffaa01030900000000b6"));
    QVERIFY(!m.publicationDue());
    // Gives a publication left pending by mistake its chance to run, so that the unchanged row
    // count proves there was none.
    QCoreApplication::processEvents();
    QCOMPARE(m.rowCount(), 150);
    m.setPublishing(true); // the line waited, and comes at once
    QCOMPARE(m.rowCount(), 151);
    QCOMPARE(inserted.count(), 3);
}

// With ten lines in view, 4,990 of the 5,000 can only come from the spool when the trace is saved.
// Numbered texts show a line that is missing, doubled or out of order.
void tst_TraceModel::oldLinesSpoolAndAllAreSaved()
{
    const int viewLines = 10;
    TraceModel m(nullptr, viewLines);
    // Rows leave the view as the lines go to the spool and beyond: each change as a view is told.
#if QT_CONFIG(itemmodeltester)
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
#endif
    m.setPublishing(true);
    const int total = 5000; // several spool batches
    for (int i = 0; i < total; ++i) {
        m.addStopped(QStringLiteral("line %1").arg(i));
        if (i % 97 == 0)
            m.publish(); // as the window's timer does, between batches
    }
    m.publish();
    QCOMPARE(m.rowCount(), viewLines);
    QCOMPARE(m.lineCount(), total);
    QCOMPARE(cell(m, 0, TraceModel::Meaning), QStringLiteral("line %1").arg(total - viewLines));
    QCOMPARE(cell(m, viewLines - 1, TraceModel::Meaning), QStringLiteral("line %1").arg(total - 1));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    QString error;
    QVERIFY2(m.save(path, TraceModel::Format::Text, &error), qPrintable(error));
    const QStringList lines = QString::fromUtf8(readFile(path)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), total + 1); // the header and every line, in order
    QCOMPARE(lines[0], TraceModel::headers().join(u'\t'));
    // Only the end of each line is compared, since its time and interval vary from run to run. The
    // two tabs in a row enclose the empty Bytes column of a stopped action.
    for (int i = 0; i < total; ++i)
        QVERIFY2(lines[i + 1].endsWith(QStringLiteral("\t未发送\t\tline %1").arg(i)),
                 qPrintable(lines[i + 1]));

    // Lines added after a save are saved the next time, after the others.
    m.addStopped(QStringLiteral("after"));
    QVERIFY(m.save(path, TraceModel::Format::Text));
    const QStringList again = QString::fromUtf8(readFile(path)).split(u'\n', Qt::SkipEmptyParts);
    // The second save replaces the file instead of adding to it: one header, the 5,000 lines and
    // the new one.
    QCOMPARE(again.size(), total + 2);
    QVERIFY(again.last().endsWith(QStringLiteral("after")));
    QCOMPARE(m.lostLines(), 0);
}

void tst_TraceModel::longChunksSpoolByTheirBytes()
{
    TraceModel m;
    const QByteArray chunk(4096, '\x55'); // a flood hands over chunks this long
    // Twice as many bytes as the view may hold, so older chunks must leave it while lineCount()
    // and receivedBytes() still tell of them all.
    const int chunks = int(2 * TraceModel::kViewBytes / chunk.size());
    for (int i = 0; i < chunks; ++i)
        m.addReceived(chunk, false);
    m.publish();
    QCOMPARE(m.lineCount(), chunks);
    QCOMPARE(m.receivedBytes(), qint64(chunks) * chunk.size());
    QVERIFY(qint64(m.rowCount()) * chunk.size() <= TraceModel::kViewBytes);
    QVERIFY(m.rowCount() > 0);
    // The view shows the start of a long chunk and how long it is; the file holds all of it.
    QVERIFY(cell(m, 0, TraceModel::Bytes).endsWith(QStringLiteral(" …（共 4096 字节）")));
}

void tst_TraceModel::spoolKeepsItsNewestPartWithinItsBound()
{
    // A flood: every line a long chunk that names its number in its first bytes.
    const qint64 bound = 256 * 1024;
    // The last argument bounds the spool in bytes. It is kept small here so that the oldest lines
    // have to go.
    TraceModel m(nullptr, 10, {}, bound);
    const auto chunk = [](int i) {
        QByteArray c(1000, '\x55');
        c.replace(0, 4, QByteArray::number(i, 16).rightJustified(4, '0').left(4));
        return c;
    };
    const int total = 2000; // about 2 MB: eight times the bound
    qint64 most = 0;
    for (int i = 0; i < total; ++i) {
        m.addReceived(chunk(i), false);
        // Measured after every line, because the bound must hold all through the flood and not
        // just at its end.
        most = std::max(most, m.spoolBytes());
    }
    QVERIFY2(most <= bound + 2 * 1100, qPrintable(QString::number(most))); // and one line more
    QVERIFY(m.droppedLines() > 0);
    // Dropped lines went to keep the bound and are counted apart from lost ones, so kept and
    // dropped together make up the total and lostLines() stays 0.
    QCOMPARE(m.lineCount() + m.droppedLines(), total);
    QCOMPARE(m.lostLines(), 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    QVERIFY(m.save(path, TraceModel::Format::Text));
    const QStringList lines = QString::fromUtf8(readFile(path)).split(u'\n', Qt::SkipEmptyParts);
    // The header, what was dropped, then the kept lines in order, the newest last.
    QCOMPARE(lines.size(), 2 + m.lineCount());
    QVERIFY2(lines[1].contains(QStringLiteral("最早的 %1 行已丢弃").arg(m.droppedLines())),
             qPrintable(lines[1]));
    for (int k = 0; k < m.lineCount(); ++k) {
        // Kept line k is chunk number droppedLines() + k. Were 1,700 dropped, the first kept one
        // would be number 0x6A4, whose digits "06a4" show as "30 36 61 34 ": the twelve characters
        // compared below.
        const QString bytes = TraceModel::columns({TraceLine::Kind::Received, false, 0, -1,
                                                   chunk(int(m.droppedLines()) + k), {}})
                                  [TraceModel::Bytes];
        QVERIFY2(lines[k + 2].contains(bytes.left(12)), qPrintable(lines[k + 2].left(60)));
    }
    // A clear forgets the drop too.
    m.clear();
    QCOMPARE(m.droppedLines(), 0);
    QCOMPARE(m.spoolBytes(), 0);
}

void tst_TraceModel::memoryStaysBoundedUnderALongFlood_data()
{
    QTest::addColumn<int>("chunkBytes");
    QTest::addColumn<int>("chunks");
    QTest::newRow("long chunks, 24 MB") << 1000 << 24'000; // three times the view's bytes
    // 1.5 MB in all, less than the view's limit in bytes, so here the limit on lines decides what
    // stays.
    QTest::newRow("short chunks, past the view's lines") << 10 << 150'000;
}

void tst_TraceModel::memoryStaysBoundedUnderALongFlood()
{
    QFETCH(int, chunkBytes);
    QFETCH(int, chunks);
    // Each chunk names its number in its first bytes.
    const auto chunk = [chunkBytes](int i) {
        // The number takes the first eight bytes, so a chunk must be at least that long to keep
        // its size.
        QByteArray c(chunkBytes, '\x55');
        c.replace(0, 8, QByteArray::number(i, 16).rightJustified(8, '0'));
        return c;
    };
    TraceModel m;
    m.setPublishing(true);
    m.addReceived(chunk(0), false); // the spool file and the model's first allocations
    const qint64 before = heapInUse();
    if (before < 0)
        QSKIP("the C library does not tell how much of the heap is in use");
    for (int i = 1; i < chunks; ++i)
        m.addReceived(chunk(i), false);
    m.publish();
    // A view reads the oldest and the newest rows it shows.
    const int rows = m.rowCount();
    // Row r holds chunk number chunks - rows + r. With 8,000 rows left of 24,000 chunks, row 0
    // would be number 16,000. The rows are taken from both ends and the middle, so old lines are
    // checked as well as those just added.
    for (int r : {0, 1, rows / 2, rows - 1})
        QCOMPARE(m.line(r).bytes, chunk(chunks - rows + r));
    QCOMPARE(cell(m, rows - 1, TraceModel::Bytes).left(11),
             QString::fromLatin1(chunk(chunks - 1).left(4).toHex(' ').toUpper()));

    // What stays in memory: a few lines, the index of the lines in view, the lines read back.
    const qint64 bound = TraceModel::kMemoryBytes + TraceModel::kReadBackBytes +
                         TraceModel::kViewLines * qint64(sizeof(quint32)) + 256 * 1024;
    const qint64 grown = heapInUse() - before;
    QVERIFY2(grown <= bound, qPrintable(QStringLiteral("%1 > %2").arg(grown).arg(bound)));
    QVERIFY(m.memoryBytes() <= bound);
    QCOMPARE(m.lineCount(), chunks);
    QVERIFY(rows <= TraceModel::kViewLines);
    QVERIFY(qint64(rows) * chunkBytes <= TraceModel::kViewBytes);
    // A lower limit as well, or a model that threw away nearly everything would pass. It asks for
    // seven eighths of the view's bytes, each line counted with 64 bytes on top of its own, unless
    // the limit on lines is reached first.
    QVERIFY(rows >= std::min<qint64>(TraceModel::kViewLines,
                                     TraceModel::kViewBytes * 7 / 8 / (chunkBytes + 64)));
}

void tst_TraceModel::csvQuotesAndMarksUtf8()
{
    TraceModel m;
    m.addStopped(QStringLiteral("a, \"quoted\" reason"));
    m.addSent(hex("ffaa01030900000000b6"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.csv"));
    QVERIFY(m.save(path, TraceModel::Format::Csv));
    const QByteArray bytes = readFile(path);
    // The UTF-8 byte order mark, by which spreadsheet programs tell the encoding. It is cut off
    // below before the rows are decoded.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows =
        QString::fromUtf8(bytes.sliced(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], TraceModel::headers().join(u','));
    // A field with a comma or a quote in it is put in quotes, and each quote inside is doubled.
    // The next row has neither and stays bare.
    QVERIFY2(rows[1].endsWith(QStringLiteral(",未发送,,\"a, \"\"quoted\"\" reason\"")),
             qPrintable(rows[1]));
    QVERIFY2(rows[2].endsWith(QStringLiteral(",发送,FF AA 01 03 09 00 00 00 00 B6,运行（设备 1）")),
             qPrintable(rows[2]));
}

// 3,000 lines with ten in view, so the clear has to empty the spool as well as the rows.
void tst_TraceModel::clearForgetsEverything()
{
    TraceModel m(nullptr, 10);
    for (int i = 0; i < 3000; ++i)
        m.addStopped(QStringLiteral("old"));
    m.publish();
    m.clear();
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.lineCount(), 0);
    m.addStopped(QStringLiteral("new"));
    m.publish();
    QCOMPARE(cell(m, 0, TraceModel::Since), QString()); // the first line again
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    QVERIFY(m.save(path, TraceModel::Format::Text));
    // The header and the new line. Any old line left in the spool would raise the count.
    QCOMPARE(QString::fromUtf8(readFile(path)).count(u'\n'), 2);
}

// save() does not create missing folders: it returns false and puts the reason in `error`.
void tst_TraceModel::unwritablePathSaysWhy()
{
    TraceModel m;
    m.addStopped(QStringLiteral("x"));
    QTemporaryDir dir;
    QString error;
    QVERIFY(!m.save(dir.filePath(QStringLiteral("no/such/folder/t.txt")), TraceModel::Format::Text,
                    &error));
    QVERIFY(!error.isEmpty());
}

// The model needs no display, but its deferred publication needs an event loop, which the core
// application made here provides.
QTEST_GUILESS_MAIN(tst_TraceModel)
#include "tst_tracemodel.moc"
