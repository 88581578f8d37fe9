// SPDX-License-Identifier: MIT
#pragma once

// Monitorfrm: the console's one window. Its controls, their places, captions, fonts, colours
// and focus order are the form monitorfrm.ui; this class wires each click to its handler and
// turns the outcomes and the decoded replies into colours, texts and hints. The frames
// themselves are built by Module1; the port is MSComm.

#include "connectionlamp.h"
#include "decodereply.h"
#include "module1.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QFrame;

namespace Ui {
class Monitorfrm;
}

namespace pelx {

class Connection;
struct ConnectResult;
class HintBalloon;
class MSComm;
class PortWatch;

// Where a window of outer size `outer` goes to be centred on a screen of size `screen`: each
// edge at (screen - outer) / 2, to the nearest pixel; negative when the window is the larger.
QPoint CentredTopLeft(QSize screen, QSize outer);

// The controls are the form's and the window's own (tests find them by their object names,
// Command1, Text9 ...); what is built around the window reaches the few it needs through the
// accessors below.
class Monitorfrm : public QWidget
{
    Q_OBJECT

public:
    // When the window is given its look (the form's fonts at their real sizes and its colours),
    // its first texts (the direction box's entries, the speed field's number) and the names a
    // screen reader reads.
    enum class Filling {
        AtOnce,   // as it is made: a window that may never be shown has them too
        AfterMap, // once it is first mapped, before its first frame is drawn: the program's
    };

    explicit Monitorfrm(Filling filling = Filling::AtOnce);
    ~Monitorfrm() override;

    // Shows or hides the window as QWidget does; a window made to be filled after its map is
    // filled here, once, when it is first shown.
    void setVisible(bool visible) override;

    pelx::MSComm &comm() { return *m_comm; }

    // The last hint shown to the operator (empty before the first).
    QString lastHint() const { return m_lastHint; }

    std::int16_t flagJ() const;

    // Shows `text` beside `at` the way every hint of the window is shown.
    void showHint(QWidget *at, const QString &text) { hint(at, text); }
    // The balloon the hints are shown in.
    HintBalloon &hintBalloon() { return *m_balloon; }
    // The controls that the parts built around the window (console.h) work with: the connect
    // button ("连 接", Command1), the stop button ("停 止", Command7, which Esc clicks), the port
    // number field (Text2), the device ID field (Text9), and the line under the connection row
    // (Label11) beside which the outcomes of the parameter files are told.
    QPushButton *connectButton() const;
    QPushButton *stopButton() const;
    QLineEdit *portField() const;
    QLineEdit *idField() const;
    QWidget *linkLine() const;
    // The control that shows `field`, as the parameter table names it (Text3 for the
    // subdivision, Combo5 for the direction, Text9 for the ID); null for the fields no control
    // shows (the channel, the board I/O bytes).
    QWidget *fieldWidget(Field field) const;

    // Shows what a receive chunk means (ApplyReply, rule by rule in the order DecodeReply tested
    // them): Command8 or Command34 green for an acknowledgement, each input indicator that
    // changes red or white (first, then second), each value as its field's decimal text ("1.8"
    // for a step angle of 180 hundredths) and the direction as Combo5's entry, and the receive
    // threshold last. Each change is shown at once; nothing is read back.
    void apply(const DecodedReply &reply);

    // What the port is doing, as the lamp beside the connect button and the line under the
    // connection row show it from the first connect on (before it, the window is unchanged).
    LinkState linkState() const;
    QString linkText() const { return m_linkText; }
    // A frame got nothing back for a while: the state shows "no answer" until a byte arrives.
    void tellNoAnswer();
    // Closes the open port on the operator's word ("断开连接"): the lamp turns dark and the line
    // says so; "连 接" then opens the port that the field names. False when no port was open.
    bool disconnectPort();

Q_SIGNALS:
    // A hint was shown beside `at`: why an action sent nothing, or what the port did.
    void hintShown(QWidget *at, const QString &text);
    // A click on "连 接" opened the port (a click on an open port, or one that failed, does not).
    void portOpened();
    // The operator closed the port (disconnectPort).
    void portClosed();
    // Taps for the trace: a frame the line took, a receive chunk once logged (after the
    // first-reception repair, which `repaired` tells), and what became of a button's action:
    // sent, or stopped with the hint that said why.
    void frameSent(const QByteArray &frame);
    void chunkReceived(const QByteArray &chunk, bool repaired);
    void actionReported(QWidget *clicked, bool sent, const QString &why);
    // A read-back's raised threshold lapsed on a quiet line: `text` says so, for the trace.
    void readBackLapsed(const QString &text);

protected:
    void showEvent(QShowEvent *e) override;

private:
    class ShownReply;

    // Wiring, one group of controls each.
    void wireConnectionRow();
    void wireLedPanel();
    void wireMotionPanel();
    void wireParameterPanels();
    void wireIoRows();
    void wireModeRow();
    void wireReceiveLog();
    void startUp();
    void fill();
    void centre();

    // Click handlers.
    void connectClicked();
    void connectEnded(const ConnectResult &r);
    void ioClicked(std::uint8_t function, QPushButton *b);
    void readInputsClicked(std::uint8_t function, QPushButton *b, QFrame *first, QFrame *second);
    void speedSliderMoved(int value);

    // Turns a stopped action into a hint at the field or button concerned; true when sent.
    bool report(const SendResult &result, QWidget *clicked);
    void hint(QWidget *at, const QString &text);

    // Combo5 takes its list entry `entry` (0 reverse, 1 forward) as its index and its text.
    void setDirectionEntry(int entry);

    void portLost(const QString &device, const QString &reason);
    void readBackUnanswered(qint64 waiting);
    void answered();
    void blockShown(const std::vector<MeaningValue> &values);
    void setLinkState(LinkState state, const QString &text);

    std::unique_ptr<Ui::Monitorfrm> m_ui;
    pelx::MSComm *m_comm; // the serial-port component "MSComm", not drawn
    Connection *m_link;   // the line composed with its frame output and receive path
    Module1 &m_module;    // the connection's: the window's handlers send through it
    QString m_lastHint;
    bool m_centredOnShow = false;
    bool m_filled = false;
    // The form's widgets, until a window filled after its map is given its look.
    QList<QWidget *> m_undressed;
    HintBalloon *m_balloon;
    QString m_linkText;
    bool m_connectPending = false;   // a click waits for the open it began
    PortWatch *m_portWatch;          // adapters plugged and pulled
    QString m_lostDevice;            // the device of the port lost, until it is back
    qint64 m_bytesSinceReadBack = 0; // chunk bytes handled since the last read-back request
    std::optional<std::uint8_t> m_readBackId; // the board the last read-back went to
};

} // namespace pelx
