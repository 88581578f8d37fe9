// SPDX-License-Identifier: MIT
// An RS-485 converter switched by RTS, on Linux: the line asks for the driver's RS-485 mode and,
// where the driver has none, keys RTS itself around each write. A pseudo-terminal has neither,
// so the system's calls are a fake here that records what the line asked for, and how many of
// the frame's bytes had reached the other end of the line when RTS changed.
#include "connect.h"
#include "mscomm.h"
#include "ptypair.h"
#include "rs485.h"
#include "waituntil.h"

#include <QTest>

using namespace pelx;
using namespace Qt::StringLiterals;
using pelx::test::waitUntil;

namespace {

const QByteArray kFrame = QByteArray::fromHex("ffaa0103094000000000f6");

struct FakeRs485
{
    static inline FakeRs485 *current = nullptr;
    bool hasMode = false; // the driver has an RS-485 mode
    bool hasRts = false;  // the device switches RTS
    PtyPair *pty = nullptr;
    QByteArray arrived; // what the other end has read
    QStringList calls;

    static bool EnableMode(qintptr, Rs485Before &before)
    {
        current->calls << u"driver mode on"_s;
        if (current->hasMode)
            before.saved = true;
        return current->hasMode;
    }
    static void RestoreMode(qintptr, const Rs485Before &before)
    {
        current->calls << (before.saved ? u"driver mode back"_s : u"driver mode back (none)"_s);
    }
    static bool SetRts(qintptr, bool raised)
    {
        FakeRs485 &f = *current;
        f.arrived += f.pty->readNow();
        f.calls
            << u"RTS %1 after %2 bytes"_s.arg(raised ? u"high"_s : u"low"_s).arg(f.arrived.size());
        return f.hasRts;
    }
    static constexpr Rs485Api kTable = {&EnableMode, &RestoreMode, &SetRts};
};

} // namespace

Q_DECLARE_METATYPE(SerialLine::RtsKeying)

class tst_Rs485 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysRtsAroundTheFrame_data();
    void keysRtsAroundTheFrame();
};

// What the line asks of the system for a frame, from the open to the close, by what the device
// offers; with the keying off it asks nothing and RTS stays as the system has it.
void tst_Rs485::keysRtsAroundTheFrame_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("hasMode");
    QTest::addColumn<bool>("hasRts");
    QTest::addColumn<SerialLine::RtsKeying>("keying");
    QTest::addColumn<QStringList>("calls");

    QTest::addRow("off") << false << true << true << SerialLine::RtsKeying::Off << QStringList{};
    QTest::addRow("the driver's RS-485 mode")
        << true << true << true << SerialLine::RtsKeying::Driver
        << QStringList{u"driver mode on"_s, u"driver mode back"_s};
    // Low while the line listens, high before the first byte, low once all eleven have left.
    QTest::addRow("no driver mode: RTS by the line")
        << true << false << true << SerialLine::RtsKeying::Line
        << QStringList{u"driver mode on"_s, u"RTS low after 0 bytes"_s, u"RTS high after 0 bytes"_s,
                       u"RTS low after 11 bytes"_s, u"RTS high after 11 bytes"_s};
    QTest::addRow("no RTS to switch")
        << true << false << false << SerialLine::RtsKeying::Unavailable
        << QStringList{u"driver mode on"_s, u"RTS low after 0 bytes"_s};
}

void tst_Rs485::keysRtsAroundTheFrame()
{
    QFETCH(bool, asked);
    QFETCH(bool, hasMode);
    QFETCH(bool, hasRts);
    QFETCH(SerialLine::RtsKeying, keying);
    QFETCH(QStringList, calls);

    PtyPair pty;
    QVERIFY(pty.isValid());
    FakeRs485 fake{hasMode, hasRts, &pty, {}, {}};
    FakeRs485::current = &fake;
    const Rs485Api *before = UseRs485(&FakeRs485::kTable);
    MSComm comm;
    UseRs485(before);
    comm.setRtsToggle(asked);
    QCOMPARE(int(Connect(comm, pty.slavePath()).outcome), int(ConnectResult::Outcome::Opened));
    QCOMPARE(comm.rtsKeying(), keying);

    QVERIFY(comm.Output(
        {reinterpret_cast<const std::uint8_t *>(kFrame.constData()), std::size_t(kFrame.size())}));
    if (keying == SerialLine::RtsKeying::Line)
        QVERIFY(waitUntil([&] { return fake.calls.size() == 4; }));
    QVERIFY(waitUntil([&] { return (fake.arrived += pty.readNow()).size() == kFrame.size(); }));
    QCOMPARE(fake.arrived, kFrame);
    QVERIFY(comm.setPortOpen(false));
    QCOMPARE(fake.calls, calls);
    FakeRs485::current = nullptr;
}

QTEST_GUILESS_MAIN(tst_Rs485)
#include "tst_rs485.moc"
