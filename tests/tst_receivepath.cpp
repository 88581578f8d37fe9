// SPDX-License-Identifier: MIT
// The receive path of the whole window: bytes written on the far end of a real pseudo-terminal,
// taken by the real MSComm, logged in Text16 by the receive handler and decoded into the
// window's colours and fields. The last test plays the same path against the virtual board.

#include "boardprocess.h"
#include "consolerig.h"
#include "look.h"

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace pelx;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text); // blanks between the bytes are skipped
}

// A chunk that matches no reply rule: the console only logs it.
const QByteArray kNoRule = hex("00 0f f0 01 10 ab ff");
const QByteArray kDistanceAck = hex("ff ef 01 03 03 00 00");

// Writes `bytes` on the board's side and waits for the receive event they complete.
bool receive(ConsoleRig &rig, const QByteArray &bytes)
{
    QSignalSpy events(&rig.window.comm(), &MSComm::OnComm);
    rig.pty.write(bytes);
    return events.wait(2000);
}

// Writes `bytes` on the board's side and checks that they raise no receive event.
bool staysBuffered(ConsoleRig &rig, const QByteArray &bytes)
{
    QSignalSpy events(&rig.window.comm(), &MSComm::OnComm);
    rig.pty.write(bytes);
    return !events.wait(200);
}

// The parameter block with none of the window's start values: unsigned high bytes, the
// largest step angle, reverse, and every mode off its default.
QByteArray parameterBlock()
{
    QByteArray b(37, '\0');
    const auto put = [&b](int at, std::initializer_list<int> bytes) {
        for (int v : bytes)
            b[at++] = static_cast<char>(v);
    };
    put(0, {0xFF, 0xEF, 0x01, 0x03, 0x0F});
    put(7, {0xFF, 0xFF});                    // subdivision 65535
    put(9, {0xFF});                          // step angle 2.55
    put(14, {0x40, 0x9C, 0x00});             // distance 40000
    put(18, {0x00});                         // reverse
    put(19, {0x64, 0x00});                   // start frequency 100
    put(21, {0x1E, 0x00});                   // ramp 30
    put(23, {0x40, 0x9C});                   // speed 40000
    put(27, {0x04, 0x02, 0x01, 0x01, 0x07}); // run, stop, homing, trigger mode, device ID
    return b;
}

} // namespace

class tst_ReceivePath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstChunk_data();
    void firstChunk();
    void laterChunksFollowOnOneLine();
    void reconnectKeepsTheFirstChunkDone();
    void chunksBelowThresholdWait();
    void acknowledgements_data();
    void acknowledgements();
    void statusPaintsIndicators_data();
    void statusPaintsIndicators();
    void readIdAddressesLaterFrames();
    void parameterBlockRefillsTheFields();
    void typedTextStaysInFront();
    void roundTripThroughTheVirtualBoard();
};

void tst_ReceivePath::firstChunk_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("acknowledged"); // the chunk reached the decoder as a distance ack

    QTest::addRow("FF FF EF loses its first FF")
        << 7 << hex("ff") + kDistanceAck << "FF EF 1 3 3 0 0 " << true;
    QTest::addRow("FF EF kept whole") << 7 << kDistanceAck << "FF EF 1 3 3 0 0 " << true;
    QTest::addRow("FF FF FF EF loses only one FF")
        << 7 << hex("ff ff") + kDistanceAck.first(6) << "FF FF EF 1 3 3 0 " << false;
    QTest::addRow("exactly FF FF") << 2 << hex("ff ff") << "FF " << false;
    QTest::addRow("one byte") << 1 << hex("0a") << "A " << false;
}

void tst_ReceivePath::firstChunk()
{
    QFETCH(int, threshold);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, log);
    QFETCH(bool, acknowledged);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    look::SetFaceColour(rig.ui.Command8, look::kRed);
    rig.window.comm().setRThreshold(threshold);

    QVERIFY(receive(rig, bytes));
    QCOMPARE(rig.ui.Text16->text(), log);
    QCOMPARE(look::FaceColour(rig.ui.Command8), acknowledged ? look::kGreen : look::kRed);
    QCOMPARE(rig.window.flagJ(), 1);
    QCOMPARE(rig.window.comm().RThreshold(), 7); // back to normal whatever it was
}

void tst_ReceivePath::laterChunksFollowOnOneLine()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    Monitorfrm &w = rig.window;
    const Ui::Monitorfrm &ui = rig.ui;
    look::SetFaceColour(ui.Command8, look::kRed);

    // Seven bytes that match no rule: logged, nothing else changes.
    QVERIFY(receive(rig, kNoRule));
    QCOMPARE(ui.Text16->text(), QStringLiteral("0 F F0 1 10 AB FF "));
    QCOMPARE(ui.Text9->text(), QStringLiteral("1"));

    // Only the first chunk is repaired: this acknowledgement keeps its extra FF and so is none.
    QVERIFY(receive(rig, hex("ff") + kDistanceAck));
    QCOMPARE(look::FaceColour(ui.Command8), look::kRed);

    w.comm().setRThreshold(1);
    QVERIFY(receive(rig, hex("0a")));
    QCOMPARE(ui.Text16->text(), QStringLiteral("0 F F0 1 10 AB FF FF FF EF 1 3 3 0 0 A "));
    QCOMPARE(w.comm().RThreshold(), 1); // only the first chunk resets it

    // A click empties the log; the next chunk stands alone at its start.
    QTest::mouseClick(ui.Text16, Qt::LeftButton);
    QCOMPARE(ui.Text16->text(), QString());
    QCOMPARE(ui.Text16->historyText(), QString());
    QVERIFY(receive(rig, hex("ef")));
    QCOMPARE(ui.Text16->text(), QStringLiteral("EF "));
}

// flag_j belongs to the run, not to a connection: once the port has vanished and the same port
// number connects again, a chunk that begins FF FF is logged whole and decoded as it stands.
void tst_ReceivePath::reconnectKeepsTheFirstChunkDone()
{
    ReplugPort port;
    qputenv("PELX_COM1", port.path().toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("PELX_COM1"); });

    Console console;

    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    ui.Text2->setText(QStringLiteral("1"));
    ui.Command1->click();
    QVERIFY(w.comm().PortOpen());
    port.pty().write(kNoRule);
    QTRY_COMPARE(w.flagJ(), 1);

    QSignalSpy lost(&w.comm(), &MSComm::portLost);
    port.unplug();
    QVERIFY(lost.wait());
    QVERIFY(port.plugIn());
    ui.Command1->click();
    QVERIFY2(w.comm().PortOpen(), qPrintable(w.lastHint()));
    ui.Text16->clear();
    look::SetFaceColour(ui.Command8, look::kRed);
    w.comm().setRThreshold(8);

    port.pty().write(hex("ff") + kDistanceAck);
    QTRY_COMPARE(ui.Text16->text(), QStringLiteral("FF FF EF 1 3 3 0 0 "));
    QCOMPARE(look::FaceColour(ui.Command8), look::kRed); // with its extra FF it is no reply
    QCOMPARE(w.comm().RThreshold(), 8);                 // and the threshold is left alone
    QCOMPARE(w.flagJ(), 1);
}

void tst_ReceivePath::chunksBelowThresholdWait()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    Monitorfrm &w = rig.window;
    const Ui::Monitorfrm &ui = rig.ui;
    QVERIFY(receive(rig, kNoRule)); // the first chunk is out of the way
    ui.Text16->clear();
    rig.click(QStringLiteral("Command8"));
    QCOMPARE(rig.wire().size(), 10);
    QCOMPARE(look::FaceColour(ui.Command8), look::kRed);

    // Six bytes at threshold 7 wait for the seventh and then come as one chunk.
    QVERIFY(staysBuffered(rig, kDistanceAck.first(6)));
    QCOMPARE(ui.Text16->text(), QString());
    QVERIFY(receive(rig, kDistanceAck.last(1)));
    QCOMPARE(ui.Text16->text(), QStringLiteral("FF EF 1 3 3 0 0 "));
    QCOMPARE(look::FaceColour(ui.Command8), look::kGreen);

    // After a read-back request a 7-byte reply waits until 37 bytes have gathered; joined to
    // what follows it is still decoded, but it is no parameter block, so the threshold stays.
    ui.Text16->clear();
    rig.click(QStringLiteral("Command8"));
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire(20).size(), 20);
    QCOMPARE(w.comm().RThreshold(), 37);
    QVERIFY(staysBuffered(rig, kDistanceAck));
    QCOMPARE(look::FaceColour(ui.Command8), look::kRed);
    QVERIFY(receive(rig, QByteArray(30, '\0')));
    QCOMPARE(ui.Text16->text(),
             QStringLiteral("FF EF 1 3 3 0 0 ") + QStringLiteral("0 ").repeated(30));
    QCOMPARE(look::FaceColour(ui.Command8), look::kGreen);
    QCOMPARE(w.comm().RThreshold(), 37);
}

void tst_ReceivePath::acknowledgements_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("other"); // the other acknowledgement button, untouched
    QTest::addRow("distance") << "Command8" << hex("ff ef 01 03 03 40 06 00 00 3b") << "Command34";
    QTest::addRow("save") << "Command34" << hex("ff ef 01 03 0e 00 00 00 00 00") << "Command8";
}

void tst_ReceivePath::acknowledgements()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, reply);
    QFETCH(QString, other);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    auto *b = rig.child<QPushButton>(button);
    look::SetFaceColour(rig.child<QPushButton>(other), look::kRed);
    rig.click(button);
    QCOMPARE(rig.wire().size(), 10);
    QCOMPARE(look::FaceColour(b), look::kRed);
    QVERIFY(receive(rig, reply));
    QCOMPARE(look::FaceColour(b), look::kGreen);
    QCOMPARE(look::FaceColour(rig.child<QPushButton>(other)), look::kRed);
}

void tst_ReceivePath::statusPaintsIndicators_data()
{
    QTest::addColumn<QString>("button"); // read button clicked first, or none
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("fills"); // Shape1..Shape4: r red, w white, - untouched

    QTest::addRow("IN3 active") << "" << hex("ff ef 01 00 0c 08 0f") << "r---";
    QTest::addRow("IN4 active") << "" << hex("ff ef 01 00 0c 08 f0") << "-r--";
    QTest::addRow("IN3 and IN4 active") << "" << hex("ff ef 01 00 0c 08 ff") << "rr--";
    QTest::addRow("IN3 and IN4 idle") << "" << hex("ff ef 01 00 0c 08 00") << "ww--";
    QTest::addRow("IN3/IN4 status 01") << "" << hex("ff ef 01 00 0c 08 01") << "----";
    QTest::addRow("I1 active") << "" << hex("ff ef 01 00 0c 09 0f") << "---r";
    QTest::addRow("I2 active") << "" << hex("ff ef 01 00 0c 09 f0") << "--r-";
    QTest::addRow("I1 and I2 active") << "" << hex("ff ef 01 00 0c 09 ff") << "--rr";
    QTest::addRow("I1 and I2 idle") << "" << hex("ff ef 01 00 0c 09 00") << "--ww";
    QTest::addRow("function 0A") << "" << hex("ff ef 01 00 0c 0a ff") << "----";
    QTest::addRow("after Command19, IN3 active")
        << "Command19" << hex("ff ef 01 00 0c 08 0f 00 00 12") << "rw--";
    QTest::addRow("after Command36, I2 active")
        << "Command36" << hex("ff ef 01 00 0c 09 f0 00 00 f4") << "--rw";
}

void tst_ReceivePath::statusPaintsIndicators()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, reply);
    QFETCH(QString, fills);
    ConsoleRig rig;
    QVERIFY(rig.connect());
    const Ui::Monitorfrm &ui = rig.ui;
    QFrame *const shapes[] = {ui.Shape1, ui.Shape2, ui.Shape3, ui.Shape4};
    // Green is a colour no reply and no button sets, so an untouched indicator shows.
    for (QFrame *s : shapes)
        look::SetFill(s, look::kGreen);
    if (!button.isEmpty()) {
        rig.click(button);
        QCOMPARE(rig.wire().size(), 10);
    }
    QVERIFY(receive(rig, reply));
    for (int i = 0; i < 4; ++i) {
        const QColor want = fills[i] == u'r'   ? look::kRed
                            : fills[i] == u'w' ? look::kWhite
                                               : look::kGreen;
        QCOMPARE(look::Fill(shapes[i]), want);
    }
}

void tst_ReceivePath::readIdAddressesLaterFrames()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command25"));
    QCOMPARE(rig.wire().toHex(' '), QByteArray("ff aa be 00 00 00 00 00 00 67"));
    QVERIFY(receive(rig, hex("ff ef be 0c 00 00 00 00 00 b8")));
    QCOMPARE(rig.ui.Text9->text(), QStringLiteral("12"));
    rig.click(QStringLiteral("Command6"));
    QCOMPARE(rig.wire().toHex(' '), QByteArray("ff aa 0c 03 09 00 00 00 00 c1"));
}

void tst_ReceivePath::parameterBlockRefillsTheFields()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    Monitorfrm &w = rig.window;
    const Ui::Monitorfrm &ui = rig.ui;
    QVERIFY(receive(rig, kNoRule)); // so that the decoder, not the first chunk, resets 7
    ui.HScroll1->setValue(1234);
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    QCOMPARE(w.comm().RThreshold(), 37);

    const QByteArray block = parameterBlock();
    QVERIFY(staysBuffered(rig, block.first(36)));
    QVERIFY(receive(rig, block.last(1)));
    QCOMPARE(ui.Text3->text(), QStringLiteral("65535"));
    QCOMPARE(ui.Text1->text(), QStringLiteral("2.55"));
    QCOMPARE(ui.Text6->text(), QStringLiteral("40000"));
    QCOMPARE(ui.Combo5->currentText(), QStringLiteral("反向"));
    QCOMPARE(ui.Text10->text(), QStringLiteral("100"));
    QCOMPARE(ui.Text11->text(), QStringLiteral("30"));
    QCOMPARE(ui.Text7->text(), QStringLiteral("40000"));
    QCOMPARE(ui.Text13->text(), QStringLiteral("4"));
    QCOMPARE(ui.Text14->text(), QStringLiteral("2"));
    QCOMPARE(ui.Text12->text(), QStringLiteral("1"));
    QCOMPARE(ui.Text15->text(), QStringLiteral("1"));
    QCOMPARE(ui.Text9->text(), QStringLiteral("7"));
    QCOMPARE(w.comm().RThreshold(), 7);
    QCOMPARE(ui.HScroll1->value(), 1234);
    QCOMPARE(ui.Text16->text(), QStringLiteral("0 F F0 1 10 AB FF "
                                               "FF EF 1 3 F 0 0 FF FF FF 0 0 0 0 40 9C 0 0 0 64 "
                                               "0 1E 0 40 9C 0 0 4 2 1 1 7 0 0 0 0 0 "));
}

void tst_ReceivePath::typedTextStaysInFront()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    QTest::keyClicks(rig.ui.Text16, QStringLiteral("note: "));
    QVERIFY(receive(rig, kDistanceAck));
    QCOMPARE(rig.ui.Text16->text(), QStringLiteral("note: FF EF 1 3 3 0 0 "));
}

void tst_ReceivePath::roundTripThroughTheVirtualBoard()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("board"));
    BoardProcess board;
    // The board puts a stray FF in front of its first reply, as a real one can after power-up.
    QVERIFY(board.start(
        link, {QStringLiteral("--first-ff"), QStringLiteral("--seed"), QStringLiteral("1")}));
    const auto stopBoard = qScopeGuard([&board] { board.stop(); });

    qputenv("PELX_COM1", link.toLocal8Bit());
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    ui.Command1->click();
    qunsetenv("PELX_COM1");
    QVERIFY(w.comm().PortOpen());
    QSignalSpy events(&w.comm(), &MSComm::OnComm);
    const auto clickAndWait = [&](QPushButton *b) {
        events.clear();
        b->click();
        return events.wait(2000);
    };

    QVERIFY(clickAndWait(ui.Command8));
    QCOMPARE(ui.Text16->text(), QStringLiteral("FF EF 1 3 3 40 6 0 0 3B "));
    QCOMPARE(look::FaceColour(ui.Command8), look::kGreen);

    QVERIFY(board.control(QStringLiteral("i1 on")).startsWith(QLatin1String("ok ")));
    QVERIFY(clickAndWait(ui.Command36));
    QCOMPARE(look::Fill(ui.Shape4), look::kRed);
    QCOMPARE(look::Fill(ui.Shape3), look::kWhite);

    ui.Text3->setText(QStringLiteral("16"));
    QVERIFY(clickAndWait(ui.Command16));
    ui.Text3->setText(QStringLiteral("99"));
    ui.Text7->setText(QStringLiteral("5"));
    QVERIFY(clickAndWait(ui.Command35));
    QCOMPARE(ui.Text3->text(), QStringLiteral("16"));
    QCOMPARE(ui.Text7->text(), QStringLiteral("200"));
    QCOMPARE(ui.Text1->text(), QStringLiteral("1.8"));
    QCOMPARE(w.comm().RThreshold(), 7);

    QVERIFY(clickAndWait(ui.Command34));
    QCOMPARE(look::FaceColour(ui.Command34), look::kGreen);

    QVERIFY(board.stop());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_ReceivePath t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_receivepath.moc"
