// SPDX-License-Identifier: MIT
// The board's operations as a front end without signals drives them (the Python module): the
// interrupt check given to the Board ends a wait at once and lets nothing more out.

#include "board.h"
#include "mscomm.h"
#include "ptypair.h"

#include <QTest>

using namespace pelx;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class TestBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The board is silent and the wait long: the interrupt, noted once the frame is out, ends
    // the read with Interrupted; the next operation sends nothing.
    void interruptCheckEndsTheWait()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        MSComm comm;
        comm.setPortName(pty.slavePath());
        QVERIFY2(comm.setPortOpen(true), qPrintable(comm.errorString()));
        RequestLink link(comm);
        Board board(link);
        board.setTimeout(60s); // far longer than the test may take: only the check ends it
        int framesSent = 0;
        bool interrupt = false;
        QObject::connect(&link, &RequestLink::frameSent, &link, [&] {
            ++framesSent;
            interrupt = true;
        });
        board.setInterruptCheck([&] { return interrupt ? u"KeyboardInterrupt"_s : QString(); });

        const BlockResult read = board.readParameters();
        QVERIFY(read.problem);
        QCOMPARE(read.problem->kind, Problem::Kind::Interrupted);
        QVERIFY2(read.problem->message.startsWith(u"interrupted by KeyboardInterrupt while waiting "
                                                  u"for the answer from ID 1"_s),
                 qPrintable(read.problem->message));
        QCOMPARE(framesSent, 1);
        QCOMPARE(pty.read(10), QByteArray::fromHex("FFAA01030F00000000BC"));

        const ReplyResult stop = board.move(Motion::Stop);
        QVERIFY(stop.problem);
        QCOMPARE(stop.problem->kind, Problem::Kind::Interrupted);
        QCOMPARE(framesSent, 1);
        QCOMPARE(board.interruption(), u"KeyboardInterrupt"_s);
    }
};

QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
