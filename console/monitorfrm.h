#pragma once

// Monitorfrm: the console's one window. It creates the controls, wires each click to its
// handler, and turns the outcomes and the decoded replies into colours, texts and hints.
// The frames themselves are built by Module1; the port is MSComm.

#include "decodereply.h"
#include "module1.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace pelx {

class MSComm;
class ReceiveHandler;
class ReceiveLog;
class WindowExtras;

// Where a window of outer size `outer` goes to be centred on a screen of size `screen`: each
// edge at (screen - outer) / 2, to the nearest pixel; negative when the window is the larger.
QPoint CentredTopLeft(QSize screen, QSize outer);

class Monitorfrm : public QWidget, private ReplyEffects
{
    Q_OBJECT

public:
    static constexpr int kClientWidth = 823;  // pixels
    static constexpr int kClientHeight = 616; // pixels

    explicit Monitorfrm(QWidget *parent = nullptr);
    ~Monitorfrm() override;

    pelx::MSComm &comm() { return *m_comm; }
    Module1 &module() { return m_module; }

    // The names of the controls in keyboard focus order.
    static const QStringList &focusOrder();

    // The last hint shown to the operator (empty before the first).
    QString lastHint() const { return m_lastHint; }

    std::int16_t flagJ() const;

    // The extras of a day of commissioning: Esc, the trace, parameter files, silence told.
    WindowExtras &extras() { return *m_extras; }
    // Shows `text` beside `at` the way every hint of the window is shown.
    void showHint(QWidget *at, const QString &text) { hint(at, text); }

Q_SIGNALS:
    // A hint was shown beside `at`: why an action sent nothing, or what the port did.
    void hintShown(QWidget *at, const QString &text);
    // Taps for the trace: a frame the line took, a receive chunk once logged (after the
    // first-reception repair, which `repaired` tells), and what became of a button's action:
    // sent, or stopped with the hint that said why.
    void frameSent(const QByteArray &frame);
    void chunkReceived(const QByteArray &chunk, bool repaired);
    void actionReported(QWidget *clicked, bool sent, const QString &why);

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Building, one group of controls each.
    void buildConnectionRow();
    void buildLedPanel();
    void buildMotionPanel();
    void buildParameterPanels();
    void buildIoRows();
    void buildModeRow();
    void buildReceiveLog();
    void applyFocusOrder();
    void startUp();
    void centre();

    // Click handlers.
    void connectClicked();
    void ioClicked(std::uint8_t function, QPushButton *b);
    void readInputsClicked(std::uint8_t function, QPushButton *b, QFrame *first, QFrame *second);
    void speedSliderMoved(int value);

    // Turns a stopped action into a hint at the field or button concerned; true when sent.
    bool report(const SendResult &result, QWidget *clicked);
    void hint(QWidget *at, const QString &text);
    QWidget *fieldWidget(Field field) const;

    // ReplyEffects: what decoded replies change.
    void setAckGreen(AckButton button) override;
    void setIndicator(Indicator indicator, bool active) override;
    void setFieldText(Field field, const QString &text) override;
    void setDirectionEntry(int entry) override;
    void setRThreshold(int bytes) override;

    void portLost(const QString &device, const QString &reason);

    pelx::MSComm *m_comm; // the serial-port component "MSComm", not drawn
    Module1 m_module;
    std::unique_ptr<ReceiveHandler> m_receive;
    QString m_lastHint;
    bool m_centredOnShow = false;
    WindowExtras *m_extras = nullptr;

public:
    // Connection row and device ID.
    QLabel *Label10;        // "串口号："
    QLineEdit *Text2;       // port number
    QPushButton *Command1;  // connect
    QLabel *Label11;        // hint: type the port number, then connect once
    QLabel *Label16;        // "设备ID号"
    QLineEdit *Text9;       // device ID of the addressed board
    QPushButton *Command24; // set the board's ID to Text9
    QPushButton *Command25; // read the board's ID

    // Group boxes.
    QGroupBox *Frame2; // the two LEDs
    QGroupBox *Frame1; // motor test: motion, distance, save and read-back
    QGroupBox *Frame3; // stepper-motor parameters
    QGroupBox *Frame7; // ramp and speed

    // LEDs, in Frame2.
    QPushButton *Command11; // LED on
    QPushButton *Command10; // LED off

    // Motion, distance, save and read-back, in Frame1.
    QLabel *Label4;         // section label "步进电机测试---"
    QPushButton *Command22; // forward until IN3
    QPushButton *Command23; // reverse until IN4
    QPushButton *Command6;  // run the set distance
    QPushButton *Command7;  // stop the motor
    QLabel *Label8;         // "运行距离（脉冲数）"
    QLineEdit *Text6;       // travel distance in pulses
    QPushButton *Command8;  // send the distance; red until acknowledged
    QPushButton *Command34; // save the parameters in the board; red until acknowledged
    QPushButton *Command35; // read all parameters back

    // Motor parameters, in Frame3.
    QLabel *Label1;         // "步进角："
    QLineEdit *Text1;       // step angle in degrees
    QLabel *Label7;         // "细分数："
    QLineEdit *Text3;       // subdivision
    QPushButton *Command16; // send step angle and subdivision
    QLabel *Label17;        // "启动频率："
    QLineEdit *Text10;      // start frequency
    QLabel *Label18;        // "运行方向："
    QComboBox *Combo5;      // running direction
    QPushButton *Command26; // send direction and start frequency

    // Ramp and speed, in Frame7.
    QLabel *Label5;         // "加减频率："
    QLineEdit *Text11;      // ramp frequency in Hz
    QLabel *Label20;        // "HZ"
    QLabel *Label19;        // "运行速度："
    QLineEdit *Text7;       // running speed in RPM
    QLabel *Label21;        // "RPM"
    QPushButton *Command15; // send ramp and speed
    QScrollBar *HScroll1;   // speed slider, writes Text7

    // Board outputs and inputs.
    QLabel *Label6;         // section label "输入输出测试---"
    QPushButton *Command9;  // OC1 on
    QPushButton *Command12; // OC1 off
    QPushButton *Command13; // OC2 on
    QPushButton *Command14; // OC2 off
    QPushButton *Command17; // OC3 on
    QPushButton *Command18; // OC3 off
    QPushButton *Command36; // read I1/I2
    QLabel *Label28;        // note: red after reading means active
    QLabel *Label15;        // "I1："
    QFrame *Shape4;         // I1 indicator
    QLabel *Label27;        // "I2："
    QFrame *Shape3;         // I2 indicator
    QPushButton *Command19; // read IN3/IN4
    QLabel *Label14;        // note: red after reading means active
    QLabel *Label12;        // "IN3："
    QFrame *Shape1;         // IN3 indicator
    QLabel *Label13;        // "IN4："
    QFrame *Shape2;         // IN4 indicator
    QFrame *Line1;          // separator above the mode row

    // Modes, between the two lines.
    QPushButton *Command27; // power-on homing setting
    QPushButton *Command29; // run mode setting
    QPushButton *Command28; // stop mode setting
    QPushButton *Command30; // trigger (mode 5) setting
    QLineEdit *Text12;      // power-on homing
    QLineEdit *Text13;      // run mode
    QLineEdit *Text14;      // stop mode
    QLineEdit *Text15;      // trigger mode
    QLabel *Label22;        // help for Text12
    QLabel *Label25;        // help for Text13
    QLabel *Label23;        // help for Text14
    QLabel *Label24;        // help for Text15
    QFrame *Line2;          // separator below the mode row

    // Receive log.
    QLabel *Label26;        // caption of the log
    ReceiveLog *Text16;     // every received byte in hex; a click empties it
    QPushButton *Command32; // ask whether the last run reached its target
};

} // namespace pelx
