// SPDX-License-Identifier: MIT
// The request/answer layer against a pseudo-terminal whose other end the test plays: what one
// request collects when the answer comes whole, in pieces, short, twice or not at all.

#include "commandhandlers.h"
#include "mscomm.h"
#include "ptypair.h"
#include "replytext.h"
#include "requestlink.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace pelx;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(pelx::ReplyVerdict::Kind)
Q_DECLARE_METATYPE(pelx::ReplyVerdict::Problem)

namespace {

constexpr auto kTimeout = 2000ms; // long enough for a loaded machine; the silent case waits it out


const QByteArray kIdReply = QByteArray::fromHex("FFEFBE0500000000000000");

} // namespace

class TestRequestLink : public QObject
{
    Q_OBJECT

    PtyPair *m_pty = nullptr;
    MSComm *m_comm = nullptr;
    RequestLink *m_link = nullptr;

    // Writes `bytes` to the line `afterMs` after the request has started listening.
    void answerLater(const QByteArray &bytes, int afterMs)
    {
        QTimer::singleShot(afterMs, m_link, [this, bytes] { m_pty->write(bytes); });
    }

    // Writes `bytes` once the first chunk has been handed over, so that they come as a chunk of
    // their own however late the machine runs the timers.
    void answerAfterFirstChunk(const QByteArray &bytes)
    {
        auto *once = new QObject(m_link);
        connect(m_link, &RequestLink::chunkReceived, once, [this, bytes, once] {
            m_pty->write(bytes);
            once->deleteLater();
        });
    }

    // The request's answer, once its reply has finished.
    static Answer wait(RequestReply *reply)
    {
        const std::unique_ptr<RequestReply> owned(reply);
        if (!reply->isFinished()) {
            QSignalSpy finished(reply, &RequestReply::finished);
            [&] { QVERIFY(finished.wait(static_cast<int>(3 * kTimeout.count()))); }();
        }
        return reply->result();
    }

    RequestReply *startReadParameters()
    {
        return m_link->request(
            [this](Module1 &m) { return Command35Click(m, m_link->blockThreshold()); }, kTimeout);
    }
    Answer readParameters() { return wait(startReadParameters()); }

private Q_SLOTS:
    void init()
    {
        m_pty = new PtyPair;
        QVERIFY(m_pty->isValid());
        m_comm = new MSComm;
        m_comm->setPortName(m_pty->slavePath());
        QVERIFY2(m_comm->setPortOpen(true), qPrintable(m_comm->errorString()));
        m_link = new RequestLink(*m_comm);
    }
    void cleanup()
    {
        delete m_link;
        delete m_comm;
        delete m_pty;
    }

    // The block arrives in two pieces far enough apart to be two chunks: the first stays below
    // the block threshold, so the request still gets the whole block, decoded.
    void blockInPieces()
    {
        const QByteArray block = startValuesBlock();
        answerLater(block.left(20), 5);
        answerLater(block.mid(20), 60);
        const Answer a = readParameters();
        QVERIFY(a.answered);
        QCOMPARE(a.bytes(), block);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(a.frame.data()), 10),
                 QByteArray::fromHex("FFAA01030F00000000BC"));
        QCOMPARE(m_pty->read(10), QByteArray::fromHex("FFAA01030F00000000BC"));
        QCOMPARE(a.meaning.parameters, ParameterValues{});
    }

    // The request returns at once, before any answer: the reply finishes once, when the answer
    // is in, and the link itself never waits.
    void replyFinishesLater()
    {
        RequestReply *reply = m_link->request(&Command25Click, kTimeout);
        const std::unique_ptr<RequestReply> owned(reply);
        QVERIFY(!reply->isFinished());
        QVERIFY(reply->result().sent.sent());
        QVERIFY(reply->result().chunks.isEmpty());
        QSignalSpy finished(reply, &RequestReply::finished);
        m_pty->write(kIdReply);
        QVERIFY(finished.wait(static_cast<int>(kTimeout.count())));
        QVERIFY(reply->isFinished());
        QVERIFY(reply->result().answered);
        QCOMPARE(reply->result().meaning.reportedId, 5);
        // A later chunk belongs to no request: the finished reply keeps its answer.
        QSignalSpy chunks(m_link, &RequestLink::chunkReceived);
        m_pty->write(kIdReply);
        QVERIFY(chunks.wait(static_cast<int>(kTimeout.count())));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(reply->result().chunks.size(), 1);
    }

    // Silence: not answered, nothing collected, and only after the timeout.
    void silence()
    {
        const Answer a = readParameters();
        QVERIFY(a.sent.sent());
        QVERIFY(!a.answered);
        QVERIFY(a.chunks.isEmpty());
        QVERIFY(a.elapsed >= kTimeout);
    }

    // A short, undecodable answer below the threshold still reaches the caller at the end, so
    // that garbage is reported as garbage and not as silence.
    void shortGarbageIsCollected()
    {
        answerLater(QByteArray::fromHex("0102030405"), 5);
        const Answer a = readParameters();
        QVERIFY(!a.answered);
        QCOMPARE(a.chunks, QList<QByteArray>{QByteArray::fromHex("0102030405")});
        QVERIFY(!a.meaning.recognised());
    }

    // An answer that is not the awaited one does not end the wait; the awaited one does.
    void otherAnswerThenTheOneAsked()
    {
        answerLater(QByteArray::fromHex("FFEF0103090000000000"), 5);        // a Run answer
        answerAfterFirstChunk(QByteArray::fromHex("FFEF0103034006000000")); // the distance ack
        const Answer a = wait(m_link->request(
            [](Module1 &m) { return Command8Click(m, QStringLiteral("1600")); }, kTimeout));
        QVERIFY(a.answered);
        QCOMPARE(a.chunks.size(), 2);
        QVERIFY(a.elapsed < kTimeout);
    }

    // Listening for the whole timeout sees a second board that answers after the first.
    void wholeTimeoutSeesEveryAnswer()
    {
        answerLater(kIdReply, 5);
        answerAfterFirstChunk(QByteArray::fromHex("FFEFBE0700000000000000"));
        const Answer a = wait(m_link->request(&Command25Click, kTimeout, Listen::WholeTimeout));
        QVERIFY(a.answered);
        QCOMPARE(a.chunks.size(), 2);
        // The meaning is that of the answer the verdict took: the first clean ID reply.
        QCOMPARE(a.meaning.reportedId, 5);
    }

    // The verdict on the bytes after each request: the reply rules' header, code, function,
    // status and ID, the whole block, and replies the rules do not read; the bytes come as one
    // chunk, or as two cut at `cut`.
    void verdict_data()
    {
        using Kind = ReplyVerdict::Kind;
        using Problem = ReplyVerdict::Problem;
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<qsizetype>("skipped");
        QTest::addColumn<qsizetype>("cut");
        const QByteArray read = QByteArray::fromHex("FFAA01030F00000000BC");
        const QByteArray block = startValuesBlock();
        QByteArray otherId = block;
        otherId[31] = 5;
        QTest::addRow("block") << read << block << Kind::Verified << Problem::None << qsizetype(0)
                               << qsizetype(0);
        QTest::addRow("block after a stale tail")
            << read << QByteArray::fromHex("00001D0001") + block << Kind::Verified << Problem::None
            << qsizetype(5) << qsizetype(0);
        QTest::addRow("block cut short") << read << block.left(30) << Kind::Incomplete
                                         << Problem::None << qsizetype(0) << qsizetype(0);
        QTest::addRow("block for another ID")
            << read << otherId << Kind::Wrong << Problem::WrongId << qsizetype(0) << qsizetype(0);
        QByteArray noHeader = block;
        noHeader[0] = '\x9A';
        QTest::addRow("block without header") << read << noHeader << Kind::Wrong
                                              << Problem::NoHeader << qsizetype(37) << qsizetype(0);
        QByteArray wrongCode = block;
        wrongCode[4] = 0x03;
        QTest::addRow("block with another code")
            << read << wrongCode << Kind::Wrong << Problem::WrongCode << qsizetype(0)
            << qsizetype(0);
        QTest::addRow("late answer, then the block")
            << read << QByteArray::fromHex("FFEF0103090000000000") + block << Kind::Verified
            << Problem::None << qsizetype(10) << qsizetype(0);
        const QByteArray stop = QByteArray::fromHex("FFAA01030600000000B3");
        QTest::addRow("stop answered")
            << stop << QByteArray::fromHex("FFEF0103060000000000") << Kind::NotInterpreted
            << Problem::None << qsizetype(0) << qsizetype(0);
        QTest::addRow("stop without header")
            << stop << QByteArray::fromHex("9AEF0103060000000000") << Kind::Wrong
            << Problem::NoHeader << qsizetype(10) << qsizetype(0);
        const QByteArray in3 = QByteArray::fromHex("FFAA01000C05080000C3");
        QTest::addRow("inputs") << in3 << QByteArray::fromHex("FFEF01000C080F0000")
                                << Kind::Verified << Problem::None << qsizetype(0) << qsizetype(0);
        QTest::addRow("inputs, other function")
            << in3 << QByteArray::fromHex("FFEF01000C090F0000") << Kind::Wrong
            << Problem::WrongFunction << qsizetype(0) << qsizetype(0);
        QTest::addRow("inputs, bad status")
            << in3 << QByteArray::fromHex("FFEF01000C08120000") << Kind::Wrong << Problem::BadStatus
            << qsizetype(0) << qsizetype(0);
        const QByteArray distance = QByteArray::fromHex("FFAA01030340060000F6");
        QTest::addRow("distance ack")
            << distance << QByteArray::fromHex("FFEF0103034006000000") << Kind::Verified
            << Problem::None << qsizetype(0) << qsizetype(0);
        QTest::addRow("distance, other code")
            << distance << QByteArray::fromHex("FFEF0103054006000000") << Kind::Wrong
            << Problem::WrongCode << qsizetype(0) << qsizetype(0);
        const QByteArray readId = QByteArray::fromHex("FFAABE00000000000067");
        QTest::addRow("read id") << readId << kIdReply << Kind::Verified << Problem::None
                                 << qsizetype(0) << qsizetype(0);
        QTest::addRow("read id, three boards at once")
            << readId << QByteArray::fromHex("FFEFAE0100000000000000FF") << Kind::Wrong
            << Problem::WrongCode << qsizetype(0) << qsizetype(0);
        QTest::addRow("block in two chunks")
            << read << block << Kind::Verified << Problem::None << qsizetype(0) << qsizetype(20);
        QTest::addRow("block cut short in two chunks")
            << read << block.left(30) << Kind::Incomplete << Problem::None << qsizetype(0)
            << qsizetype(20);
        QTest::addRow("header split between chunks")
            << read << QByteArray::fromHex("0001") + block << Kind::Verified << Problem::None
            << qsizetype(2) << qsizetype(3);
        QTest::addRow("late answer, then the block in the next chunk")
            << read << QByteArray::fromHex("FFEF0103090000000000") + block << Kind::Verified
            << Problem::None << qsizetype(10) << qsizetype(10);
        QTest::addRow("nothing") << read << QByteArray() << Kind::Nothing << Problem::None
                                 << qsizetype(0) << qsizetype(0);
    }
    void verdict()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, bytes);
        QFETCH(ReplyVerdict::Kind, kind);
        QFETCH(ReplyVerdict::Problem, problem);
        QFETCH(qsizetype, skipped);
        QFETCH(qsizetype, cut);
        Frame frame{};
        QCOMPARE(request.size(), 10);
        std::copy(request.begin(), request.end(), frame.begin());
        ReplyScan scan(frame);
        for (const QByteArray &chunk : cut ? QList{bytes.first(cut), bytes.sliced(cut)}
                                           : QList{bytes})
            scan.add(chunk, DecodeReply({reinterpret_cast<const std::uint8_t *>(chunk.constData()),
                                         static_cast<std::size_t>(chunk.size())}));
        const ReplyVerdict v = scan.verdict();
        QCOMPARE(v.kind, kind);
        QCOMPARE(v.problem, problem);
        QCOMPARE(v.skipped, skipped);
        if (kind == ReplyVerdict::Kind::Incomplete)
            QCOMPARE(DescribeVerdict(v), QStringLiteral("incomplete: 30 of 37 bytes"));
    }

    // Bytes already waiting before the frame are taken off the line and reported, not judged.
    void staleBytesAreDrained()
    {
        m_pty->write(QByteArray::fromHex("001D000001"));
        QSignalSpy stale(m_link, &RequestLink::staleDiscarded);
        QSignalSpy arrived(m_comm, &MSComm::bytesReceived);
        QVERIFY(arrived.wait(static_cast<int>(kTimeout.count())));
        answerLater(kIdReply, 5);
        const Answer a = wait(m_link->request(&Command25Click, kTimeout));
        QVERIFY(a.answered);
        QCOMPARE(a.stale, QByteArray::fromHex("001D000001"));
        QCOMPARE(stale.size(), 1);
        QCOMPARE(a.chunks, QList<QByteArray>{kIdReply});
    }

    // cancel() ends a wait at once, as an interrupt does.
    void cancelEndsTheWait()
    {
        QTimer::singleShot(20, m_link, [this] { m_link->cancel(); });
        const Answer a = readParameters();
        QVERIFY(a.sent.sent());
        QVERIFY(a.interrupted);
        QVERIFY(!a.answered);
        QVERIFY(a.elapsed < kTimeout);
    }

    // The first chunk of the run goes through the receive handler's repair of a leading FF.
    void firstReceptionRepair()
    {
        answerLater("\xFF" + kIdReply, 5);
        const Answer a = wait(m_link->request(&Command25Click, kTimeout));
        QVERIFY(a.answered);
        QCOMPARE(a.chunks, QList<QByteArray>{kIdReply});
        QCOMPARE(a.meaning.reportedId, 5);
    }

    // A closed port refuses the frame: nothing is waited for.
    void closedPortRefuses()
    {
        m_comm->setPortOpen(false);
        RequestReply *reply = startReadParameters();
        QVERIFY(reply->isFinished()); // nothing to wait for: finished on return
        const Answer a = wait(reply);
        QVERIFY(!a.sent.sent());
        QCOMPARE(a.sent.refusal->reason(), Refusal::Reason::PortClosed);
        QVERIFY(a.elapsed < kTimeout);
    }
};

QTEST_GUILESS_MAIN(TestRequestLink)
#include "tst_requestlink.moc"
