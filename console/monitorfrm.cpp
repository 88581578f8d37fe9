#include "monitorfrm.h"

#include "caption.h"
#include "commandcodes.h"
#include "commandhandlers.h"
#include "connect.h"
#include "facebutton.h"
#include "fieldconversions.h"
#include "look.h"
#include "mscomm.h"
#include "porthelp.h"
#include "receivehandler.h"
#include "receivelog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <cmath>

// Resources of a static library are registered by hand, outside any namespace.
static void initConsoleResources()
{
    Q_INIT_RESOURCE(console);
}

namespace pelx {

using namespace look;

namespace {

constexpr int kHintMs = 8000; // how long a hint stays beside its control

QColor buttonText()
{
    return QApplication::palette().color(QPalette::ButtonText);
}

QColor windowText()
{
    return QApplication::palette().color(QPalette::WindowText);
}

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const char *caption, QRect r,
                    const QColor &face, const QFont &font)
{
    auto *b = named(new FaceButton(u8(caption), parent), name);
    b->setGeometry(r);
    b->setFont(font);
    b->setFocusPolicy(Qt::StrongFocus);
    SetFaceColour(b, face);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const char *caption, QRect r, const QColor &back,
              const QColor &text, const QFont &font)
{
    auto *l = named(new Caption(u8(caption), parent), name);
    l->setGeometry(r);
    l->setFont(font);
    StyleLabel(l, back, text);
    return l;
}

QLineEdit *field(QWidget *parent, const char *name, const char *start, QRect r, const QColor &back,
                 const QFont &font, Qt::Alignment align = Qt::AlignCenter)
{
    auto *f = named(new QLineEdit(u8(start), parent), name);
    f->setGeometry(r);
    f->setFont(font);
    f->setAlignment(align | Qt::AlignVCenter);
    f->setTextMargins(0, 0, 0, 0);
    StyleField(f, back);
    return f;
}

QGroupBox *group(QWidget *parent, const char *name, const char *title, QRect r, const QColor &text,
                 const QFont &font)
{
    auto *g = named(new QGroupBox(u8(title), parent), name);
    g->setGeometry(r);
    g->setFont(font);
    g->setAutoFillBackground(true);
    QPalette p = g->palette();
    p.setColor(QPalette::Window, kWindow);
    p.setColor(QPalette::WindowText, text);
    g->setPalette(p);
    // The border runs through the middle of the caption, as on the board's other tools, so
    // that the first row of controls, placed close under the caption, stays clear of it.
    g->setStyleSheet(QStringLiteral("QGroupBox#%1 { border: 1px solid #8C8CB4; margin-top: 0.6em; }"
                                    "QGroupBox#%1::title { subcontrol-origin: margin;"
                                    " left: 2px; padding: 0px 2px; }")
                         .arg(g->objectName()));
    return g;
}

// An opaque rectangle with a thin solid border; until its first fill it shows the system's
// window-background colour.
QFrame *shape(QWidget *parent, const char *name, QRect r)
{
    auto *s = named(new QFrame(parent), name);
    s->setGeometry(r);
    s->setFrameShape(QFrame::Box);
    s->setLineWidth(1);
    SetFill(s, QApplication::palette().color(QPalette::Base));
    return s;
}

QFrame *line(QWidget *parent, const char *name, int y, int width)
{
    auto *l = named(new QFrame(parent), name);
    l->setGeometry(0, y, width, 1);
    SetFill(l, windowText());
    return l;
}

// What the operator reads about a field that stopped an action: its name and its range.
struct FieldText
{
    const char *name;
    const char *range;
};

FieldText fieldText(Field f)
{
    switch (f) {
    case Field::PortNumber:
        return {"串口号", "-32768～32767"};
    case Field::DeviceId:
        return {"设备ID号", "0～255 的整数"};
    case Field::Channel:
        return {"通道号", "0～255"};
    case Field::StepAngle:
        return {"步进角", "0～2.55（按 0.01 取整）"};
    case Field::Subdivision:
        return {"细分数", "0～32767 的整数"};
    case Field::StartFrequency:
        return {"启动频率", "0～32767 的整数"};
    case Field::Direction:
        return {"运行方向", "反向 或 正向"};
    case Field::Ramp:
        return {"加减频率", "0～32767 的整数"};
    case Field::Speed:
        return {"运行速度", "0～32767，且除以 256 的余数小于 255.5"};
    case Field::Distance:
        return {"运行距离", "0～16777215，且除以 256 的余数小于 255.5"};
    case Field::Homing:
        return {"上电回零设定值", "0～255 的整数"};
    case Field::RunMode:
        return {"运行模式设定值", "0～255 的整数"};
    case Field::StopMode:
        return {"停止模式设定值", "0～255 的整数"};
    case Field::TriggerMode:
        return {"模式5设定值", "0～255 的整数"};
    case Field::IoArgument:
    case Field::IoFunction:
        return {"输入输出功能号", "0～255"};
    }
    return {"参数", ""};
}

} // namespace

QPoint CentredTopLeft(QSize screen, QSize outer)
{
    const auto half = [](int free) { return static_cast<int>(std::lround(free / 2.0)); };
    return {half(screen.width() - outer.width()), half(screen.height() - outer.height())};
}

Monitorfrm::Monitorfrm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_comm(new pelx::MSComm(this)),
      m_module({
          .output = [this](const Frame &frame) -> std::optional<Refusal> {
              if (m_comm->Output(frame))
                  return std::nullopt;
              return Refusal{Refusal::Reason::PortClosed, Field::DeviceId, m_comm->errorString()};
          },
          .deviceIdText = [this] { return Text9->text(); },
          .runPendingEvents = [] { QCoreApplication::processEvents(); },
      })
{
    setObjectName(QStringLiteral("Monitorfrm"));
    m_comm->setObjectName(QStringLiteral("MSComm"));
    setWindowTitle(u8("PELX-RS485上位机调试软件"));
    initConsoleResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/pelx/icon48.png"), QSize(48, 48));
    setWindowIcon(icon);
    setFixedSize(kClientWidth, kClientHeight);
    SetFill(this, kWindow);

    buildConnectionRow();
    buildLedPanel();
    buildMotionPanel();
    buildParameterPanels();
    buildIoRows();
    buildModeRow();
    buildReceiveLog();
    applyFocusOrder();

    m_receive = std::make_unique<ReceiveHandler>(ReceiveHandler::Wiring{
        .commEvent = [this] { return m_comm->CommEvent(); },
        .input = [this] { return m_comm->Input(); },
        .setRThreshold = [this](int bytes) { m_comm->setRThreshold(bytes); },
        .appendLog = [this](QStringView text) { Text16->appendText(text); },
        .decode = [this](std::span<const std::uint8_t> chunk) { DecodeReply(chunk, *this); },
    });
    connect(m_comm, &MSComm::OnComm, this, [this] { m_receive->OnComm(); });
    connect(m_comm, &MSComm::portLost, this, &Monitorfrm::portLost);

    startUp();
    Text2->setFocus();
}

Monitorfrm::~Monitorfrm() = default;

std::int16_t Monitorfrm::flagJ() const
{
    return m_receive->flag_j;
}

void Monitorfrm::buildConnectionRow()
{
    Label10 =
        label(this, "Label10", "串口号：", {8, 16, 57, 17}, kWindow, buttonText(), SongTi(10.5));
    Text2 = field(this, "Text2", "1", {64, 8, 49, 33}, kField, SongTi(14.25, true));
    InstallPortHelp(Text2); // its tooltip lists the ports present and what to type
    Command1 = button(this, "Command1", "连 接", {120, 8, 65, 33}, kGreen, SongTi(10.5));
    Label11 = label(this, "Label11", "打开软件后，首先输入串口号，然后点击一次连接按钮",
                    {64, 48, 369, 17}, kWindow, buttonText(), SongTi(10.5, true));
    Label16 = label(this, "Label16", "设备ID号", {216, 16, 73, 17}, kWindow, buttonText(),
                    SongTi(10.5, true));
    Text9 = field(this, "Text9", "1", {288, 8, 57, 33},
                  QApplication::palette().color(QPalette::Base), SongTi(21.75));
    Command24 = button(this, "Command24", "设定ID", {360, 8, 49, 33}, QColor(0xC0, 0xFF, 0xFF),
                       SongTi(10.5));
    Command25 = button(this, "Command25", "读取ID", {424, 8, 49, 33}, QColor(0xC0, 0xFF, 0xFF),
                       SongTi(10.5));

    connect(Command1, &QPushButton::clicked, this, &Monitorfrm::connectClicked);
    connect(Command24, &QPushButton::clicked, this,
            [this] { report(Command24Click(m_module), Command24); });
    connect(Command25, &QPushButton::clicked, this,
            [this] { report(Command25Click(m_module), Command25); });
}

void Monitorfrm::buildLedPanel()
{
    Frame2 =
        group(this, "Frame2", "2个LED灯单独控制", {0, 72, 473, 65}, QColor(0, 0, 0), SongTi(10.5));
    Command11 = button(Frame2, "Command11", "点 亮", {104, 24, 105, 33}, QColor(0xFF, 0x00, 0xFF),
                       SongTi(12));
    Command10 = button(Frame2, "Command10", "熄 灭", {248, 24, 105, 33}, QColor(0xFF, 0xC0, 0xFF),
                       SongTi(12));
    connect(Command11, &QPushButton::clicked, this,
            [this] { ioClicked(code::kIoLedOn, Command11); });
    connect(Command10, &QPushButton::clicked, this,
            [this] { ioClicked(code::kIoLedOff, Command10); });
}

void Monitorfrm::buildMotionPanel()
{
    Frame1 = group(this, "Frame1", "说明：正转运行直到IN3输入有效，反转运行直到IN4有效才停。",
                   {0, 144, 537, 137}, QColor(0, 0, 0), SongTi(12));
    Label4 = label(Frame1, "Label4", "步进电机测试---", {8, 80, 89, 41}, kSection, windowText(),
                   SongTi(14.25));
    Command22 = button(Frame1, "Command22", "正转", {120, 32, 57, 33}, kGreen, SongTi(12));
    Command23 = button(Frame1, "Command23", "反转", {192, 32, 57, 33}, kGreen, SongTi(12));
    Command6 = button(Frame1, "Command6", "运 行", {120, 88, 57, 33}, kGreen, SongTi(12));
    Command7 = button(Frame1, "Command7", "停 止", {192, 88, 57, 33}, kGreen, SongTi(12));
    Label8 = label(Frame1, "Label8", "运行距离（脉冲数）", {272, 32, 153, 25}, QColor(0, 0, 0xFF),
                   buttonText(), SongTi(12));
    Text6 = field(Frame1, "Text6", "1600", {432, 32, 97, 25}, kField, SongTi(10.5, true));
    Command8 = button(Frame1, "Command8", "确 定", {464, 72, 65, 49}, kGreen, SongTi(12));
    Command34 = button(Frame1, "Command34", "数据保存", {272, 88, 81, 33}, kGreen, DefaultFont());
    Command35 = button(Frame1, "Command35", "数据读取", {368, 88, 81, 33}, kGreen, DefaultFont());

    const auto motion = [this](QPushButton *b, SendResult (Module1::*send)(std::int16_t)) {
        connect(b, &QPushButton::clicked, this,
                [this, b, send] { report((m_module.*send)(code::kMotorChannel), b); });
    };
    motion(Command22, &Module1::SendForward);
    motion(Command23, &Module1::SendReverse);
    motion(Command6, &Module1::SendRun);
    motion(Command7, &Module1::SendStop);

    connect(Command8, &QPushButton::clicked, this, [this] {
        if (report(Command8Click(m_module, Text6->text()), Command8))
            SetFaceColour(Command8, kRed);
    });
    connect(Command34, &QPushButton::clicked, this, [this] {
        if (report(Command34Click(m_module), Command34))
            SetFaceColour(Command34, kRed);
    });
    connect(Command35, &QPushButton::clicked, this, [this] {
        report(
            Command35Click(m_module, [this] { m_comm->setRThreshold(code::kParameterBlockSize); }),
            Command35);
    });
}

void Monitorfrm::buildParameterPanels()
{
    Frame3 =
        group(this, "Frame3", "步进电机参数设定", {480, 8, 329, 129}, buttonText(), SongTi(12));
    Label1 =
        label(Frame3, "Label1", "步进角：", {8, 24, 57, 25}, kWindow, buttonText(), SongTi(10.5));
    Text1 = field(Frame3, "Text1", "1.8", {72, 24, 57, 25}, kField, SongTi(10.5, true));
    Label7 =
        label(Frame3, "Label7", "细分数：", {8, 56, 57, 25}, kWindow, buttonText(), SongTi(10.5));
    Text3 = field(Frame3, "Text3", "8", {72, 56, 57, 25}, kField, SongTi(10.5, true));
    Command16 = button(Frame3, "Command16", "确 定", {72, 88, 65, 33}, kGreen, SongTi(10.5));
    Label17 = label(Frame3, "Label17", "启动频率：", {176, 24, 73, 25}, kWindow, buttonText(),
                    SongTi(10.5));
    Text10 = field(Frame3, "Text10", "50", {248, 24, 57, 25}, kField, SongTi(10.5, true));
    Label18 = label(Frame3, "Label18", "运行方向：", {176, 56, 73, 25}, kWindow, buttonText(),
                    SongTi(10.5));
    Combo5 = named(new QComboBox(Frame3), "Combo5");
    Combo5->setGeometry(248, 56, 65, 22);
    Combo5->setEditable(true);
    Combo5->setInsertPolicy(QComboBox::NoInsert);
    Combo5->setFont(SongTi(10.5, true));
    // The group box's style sheet reaches the combo box; its colours are set the same way.
    Combo5->setStyleSheet(QStringLiteral("QComboBox#Combo5, QComboBox#Combo5 QLineEdit"
                                         " { background-color: %1; }")
                              .arg(kField.name()));
    Combo5->lineEdit()->setFont(SongTi(10.5, true));
    Command26 = button(Frame3, "Command26", "确 定", {240, 88, 65, 33}, kGreen, SongTi(10.5));

    Frame7 = group(this, "Frame7", "调频（速度，单位为：RPM）", {544, 144, 265, 137}, buttonText(),
                   SongTi(10.5));
    Label5 = label(Frame7, "Label5", "加减频率：", {16, 32, 73, 25}, kWindow, buttonText(),
                   SongTi(10.5));
    Text11 =
        field(Frame7, "Text11", "20", {80, 24, 73, 33}, kField, SongTi(10.5, true), Qt::AlignLeft);
    Label20 =
        label(Frame7, "Label20", "HZ", {160, 32, 73, 25}, kWindow, buttonText(), SongTi(10.5));
    Label19 = label(Frame7, "Label19", "运行速度：", {16, 64, 73, 25}, kWindow, buttonText(),
                    SongTi(10.5));
    Text7 =
        field(Frame7, "Text7", "200", {80, 64, 73, 33}, kField, SongTi(10.5, true), Qt::AlignLeft);
    Label21 =
        label(Frame7, "Label21", "RPM", {160, 72, 41, 25}, kWindow, buttonText(), SongTi(10.5));
    Command15 = button(Frame7, "Command15", "确 定", {200, 40, 57, 49}, kGreen, SongTi(10.5));
    HScroll1 = named(new QScrollBar(Qt::Horizontal, Frame7), "HScroll1");
    HScroll1->setGeometry(16, 104, 217, 17);
    HScroll1->setRange(0, 20000);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    HScroll1->setValue(200);
    HScroll1->setFocusPolicy(Qt::StrongFocus);

    connect(Command16, &QPushButton::clicked, this,
            [this] { report(Command16Click(m_module, Text3->text(), Text1->text()), Command16); });
    connect(Command26, &QPushButton::clicked, this, [this] {
        report(Command26Click(m_module, Combo5->currentText(), Combo5->itemText(0), Text10->text()),
               Command26);
    });
    connect(Command15, &QPushButton::clicked, this,
            [this] { report(Command15Click(m_module, Text7->text(), Text11->text()), Command15); });
    connect(HScroll1, &QScrollBar::valueChanged, this, &Monitorfrm::speedSliderMoved);
}

void Monitorfrm::buildIoRows()
{
    Label6 = label(this, "Label6", "输入输出测试---", {8, 304, 89, 41}, kSection, windowText(),
                   SongTi(14.25));
    struct Output
    {
        QPushButton *Monitorfrm::*member;
        const char *name;
        const char *caption;
        int x;
        std::uint8_t function;
    };
    const Output outputs[] = {
        {&Monitorfrm::Command9, "Command9", "OC1_ON", 120, code::kIoOc1On},
        {&Monitorfrm::Command12, "Command12", "OC1_OF", 240, code::kIoOc1Off},
        {&Monitorfrm::Command13, "Command13", "OC2_ON", 360, code::kIoOc2On},
        {&Monitorfrm::Command14, "Command14", "OC2_OF", 480, code::kIoOc2Off},
        {&Monitorfrm::Command17, "Command17", "OC3_ON", 600, code::kIoOc3On},
        {&Monitorfrm::Command18, "Command18", "OC3_OF", 720, code::kIoOc3Off},
    };
    for (const Output &o : outputs) {
        QPushButton *b = button(this, o.name, o.caption, {o.x, 304, 89, 33}, kGreen, SongTi(10.5));
        this->*o.member = b;
        const std::uint8_t function = o.function;
        connect(b, &QPushButton::clicked, this, [this, function, b] { ioClicked(function, b); });
    }

    Command36 =
        button(this, "Command36", "读取I1\\I2状态", {8, 368, 105, 41}, kGreen, SongTi(10.5));
    Label28 = label(this, "Label28", "说明：读取后变红色说明有效！", {160, 352, 217, 17}, kWindow,
                    kRed, SongTi(10.5, true));
    Label15 =
        label(this, "Label15", "I1：", {128, 376, 25, 25}, kWindow, buttonText(), SongTi(10.5));
    Shape4 = shape(this, "Shape4", {160, 376, 57, 33});
    Label27 =
        label(this, "Label27", "I2：", {256, 376, 25, 25}, kWindow, buttonText(), SongTi(10.5));
    Shape3 = shape(this, "Shape3", {296, 376, 57, 33});
    Command19 = button(this, "Command19", "读取IN3\\IN4", {472, 368, 105, 41}, QColor(0, 0, 0xFF),
                       SongTi(10.5));
    Label14 = label(this, "Label14", "说明：读取后变红色说明有效！", {592, 352, 217, 17}, kWindow,
                    kRed, SongTi(10.5, true));
    Label12 =
        label(this, "Label12", "IN3：", {600, 384, 33, 25}, kWindow, buttonText(), SongTi(10.5));
    Shape1 = shape(this, "Shape1", {632, 376, 57, 33});
    Label13 =
        label(this, "Label13", "IN4：", {712, 384, 33, 25}, kWindow, buttonText(), SongTi(10.5));
    Shape2 = shape(this, "Shape2", {744, 376, 57, 33});

    connect(Command19, &QPushButton::clicked, this,
            [this] { readInputsClicked(code::kIoReadIn3In4, Command19, Shape1, Shape2); });
    connect(Command36, &QPushButton::clicked, this,
            [this] { readInputsClicked(code::kIoReadI1I2, Command36, Shape4, Shape3); });

    Line1 = line(this, "Line1", 416, 824);
}

void Monitorfrm::buildModeRow()
{
    const QColor face(0x80, 0x80, 0xFF);
    Command27 = button(this, "Command27", "上电回零设定", {8, 424, 113, 33}, face, SongTi(12));
    Command29 = button(this, "Command29", "运行模式设定", {160, 424, 113, 33}, face, SongTi(12));
    Command28 = button(this, "Command28", "停止模式设定", {304, 424, 113, 33}, face, SongTi(12));
    Command30 = button(this, "Command30", "模式5设定", {448, 424, 113, 33}, face, SongTi(12));
    Text12 = field(this, "Text12", "0", {32, 464, 65, 25}, kField, SongTi(10.5, true));
    Text13 = field(this, "Text13", "0", {192, 464, 65, 25}, kField, SongTi(10.5, true));
    Text14 = field(this, "Text14", "1", {328, 464, 65, 25}, kField, SongTi(10.5, true));
    Text15 = field(this, "Text15", "0", {472, 464, 65, 25}, kField, SongTi(10.5, true));
    Label22 = label(this, "Label22", "0不回零 1回零", {16, 496, 97, 17}, kWindow, buttonText(),
                    DefaultFont());
    Label25 = label(this, "Label25", "模式1-5对应值：0，1，2，3，4", {136, 496, 177, 17}, kWindow,
                    buttonText(), DefaultFont());
    Label23 = label(this, "Label23", "1缓慢停 2立即停", {328, 496, 97, 17}, kWindow, buttonText(),
                    DefaultFont());
    Label24 = label(this, "Label24", "0正反触发方式 1正反点动方式", {464, 496, 169, 17}, kWindow,
                    buttonText(), DefaultFont());
    Line2 = line(this, "Line2", 520, 824);

    const auto mode = [this](QPushButton *b, ModeSetting setting, QLineEdit *value) {
        connect(b, &QPushButton::clicked, this, [this, b, setting, value] {
            report(ModeClick(m_module, setting, value->text()), b);
        });
    };
    mode(Command27, ModeSetting::Homing, Text12);
    mode(Command29, ModeSetting::RunMode, Text13);
    mode(Command28, ModeSetting::StopMode, Text14);
    mode(Command30, ModeSetting::TriggerMode, Text15);
}

void Monitorfrm::buildReceiveLog()
{
    Label26 =
        label(this, "Label26", "接收数据显示：（点击上面的控制按钮，有数据显示则表示通信正常）",
              {8, 536, 393, 17}, kSection, buttonText(), DefaultFont());
    Text16 = named(new ReceiveLog(this), "Text16");
    Text16->setGeometry(8, 560, 665, 49);
    Text16->setFont(DefaultFont());
    Text16->setAccessibleName(u8("接收数据显示"));
    connect(Text16, &ReceiveLog::clicked, Text16, &ReceiveLog::clear);
    Command32 = button(this, "Command32", "读是否运行到位", {688, 568, 129, 33}, kRed, SongTi(12));
    connect(Command32, &QPushButton::clicked, this,
            [this] { report(Command32Click(m_module), Command32); });

    // Labels are drawn beneath the controls they overlap (a wide label reaches under the field
    // or button to its right).
    const auto labels = findChildren<QLabel *>();
    for (QLabel *l : labels)
        l->lower();
}

const QStringList &Monitorfrm::focusOrder()
{
    static const QStringList order = {
        QStringLiteral("Text2"),     QStringLiteral("Command1"),  QStringLiteral("Command10"),
        QStringLiteral("Command11"), QStringLiteral("Text1"),     QStringLiteral("Text3"),
        QStringLiteral("Command16"), QStringLiteral("Command7"),  QStringLiteral("Command6"),
        QStringLiteral("Text6"),     QStringLiteral("Command8"),  QStringLiteral("HScroll1"),
        QStringLiteral("Text7"),     QStringLiteral("Command15"), QStringLiteral("Command9"),
        QStringLiteral("Command12"), QStringLiteral("Command13"), QStringLiteral("Command14"),
        QStringLiteral("Command17"), QStringLiteral("Command18"), QStringLiteral("Command19"),
        QStringLiteral("Command22"), QStringLiteral("Command23"), QStringLiteral("Text9"),
        QStringLiteral("Command24"), QStringLiteral("Command25"), QStringLiteral("Combo5"),
        QStringLiteral("Text10"),    QStringLiteral("Command26"), QStringLiteral("Text11"),
        QStringLiteral("Command27"), QStringLiteral("Command28"), QStringLiteral("Command29"),
        QStringLiteral("Command30"), QStringLiteral("Command32"), QStringLiteral("Text12"),
        QStringLiteral("Text13"),    QStringLiteral("Text14"),    QStringLiteral("Text15"),
        QStringLiteral("Text16"),    QStringLiteral("Command34"), QStringLiteral("Command35"),
        QStringLiteral("Command36"),
    };
    return order;
}

void Monitorfrm::applyFocusOrder()
{
    QWidget *previous = nullptr;
    for (const QString &name : focusOrder()) {
        QWidget *w = findChild<QWidget *>(name);
        Q_ASSERT(w);
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    // Labels, group boxes, lines and indicators never take the focus.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QGroupBox *>(w) ||
            (qobject_cast<QFrame *>(w) && w->metaObject() == &QFrame::staticMetaObject))
            w->setFocusPolicy(Qt::NoFocus);
    }
}

void Monitorfrm::startUp()
{
    winId(); // the platform window exists now, so its frame can be measured for centring
    centre();

    m_comm->setSettings(QString::fromLatin1(kLineSettings));
    m_comm->setInputMode(1);
    m_comm->setInputLen(0);
    m_comm->setRThreshold(7);

    Combo5->addItem(u8("反向"));
    Combo5->addItem(u8("正向"));
    Combo5->setCurrentIndex(1);
    Combo5->setEditText(Combo5->itemText(1));
    Text7->setText(DecimalText(HScroll1->value()));
}

void Monitorfrm::centre()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The outer frame is centred; the client area sits inside it by the frame's margins.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    const QPoint topLeft =
        screen->geometry().topLeft() + CentredTopLeft(screen->geometry().size(), outer);
    setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), size()));
}

void Monitorfrm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_centredOnShow)
        return;
    m_centredOnShow = true;
    // The frame's size is known only once the window system has framed the window.
    QTimer::singleShot(0, this, &Monitorfrm::centre);
}

void Monitorfrm::connectClicked()
{
    const ConnectResult r = Connect(*m_comm, Text2->text());
    switch (r.outcome) {
    case ConnectResult::Outcome::Opened:
        Command1->setToolTip(u8("已连接：%1").arg(r.device));
        break;
    case ConnectResult::Outcome::AlreadyOpen:
        hint(Command1, u8("串口 %1 已连接并保持打开，无需再次连接。").arg(r.device));
        break;
    case ConnectResult::Outcome::OutOfRange:
        hint(Text2,
             u8("串口号超出范围（应为 %1），未连接。").arg(u8(fieldText(Field::PortNumber).range)));
        break;
    case ConnectResult::Outcome::OpenFailed:
        if (r.device.isEmpty())
            hint(Text2, u8("串口号 %1 不对应任何串口，未连接。请输入 1 或更大的串口号。")
                            .arg(m_comm->CommPort()));
        else
            hint(Command1, u8("无法打开串口 %1：%2").arg(r.device, r.reason));
        break;
    }
}

void Monitorfrm::ioClicked(std::uint8_t function, QPushButton *b)
{
    report(IoButtonClick(m_module, function), b);
}

void Monitorfrm::readInputsClicked(std::uint8_t function, QPushButton *b, QFrame *first,
                                   QFrame *second)
{
    // The pair turns white only once its request is on the line; the reply, decoded later,
    // paints it again.
    if (!report(IoButtonClick(m_module, function), b))
        return;
    SetFill(first, kWhite);
    SetFill(second, kWhite);
}

void Monitorfrm::speedSliderMoved(int value)
{
    Text7->setText(DecimalText(value));
}

bool Monitorfrm::report(const SendResult &result, QWidget *clicked)
{
    if (result.sent())
        return true;
    const Refusal &r = *result.refusal;
    if (r.reason == Refusal::Reason::PortClosed) {
        if (!m_comm->PortOpen())
            hint(clicked, u8("串口未连接，未发送。请先输入串口号并点击“连 接”。"));
        else
            hint(clicked, u8("串口写入失败，未发送：%1").arg(r.detail));
        return false;
    }
    const FieldText t = fieldText(r.field);
    QWidget *at = fieldWidget(r.field);
    hint(at ? at : clicked, u8("%1超出范围（应为 %2），未发送。").arg(u8(t.name), u8(t.range)));
    return false;
}

void Monitorfrm::hint(QWidget *at, const QString &text)
{
    if (!at)
        at = this;
    m_lastHint = text;
    QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())), text, at, QRect(), kHintMs);
    Q_EMIT hintShown(at, text);
}

QWidget *Monitorfrm::fieldWidget(Field f) const
{
    switch (f) {
    case Field::PortNumber:
        return Text2;
    case Field::DeviceId:
        return Text9;
    case Field::StepAngle:
        return Text1;
    case Field::Subdivision:
        return Text3;
    case Field::StartFrequency:
        return Text10;
    case Field::Direction:
        return Combo5;
    case Field::Ramp:
        return Text11;
    case Field::Speed:
        return Text7;
    case Field::Distance:
        return Text6;
    case Field::Homing:
        return Text12;
    case Field::RunMode:
        return Text13;
    case Field::StopMode:
        return Text14;
    case Field::TriggerMode:
        return Text15;
    case Field::Channel:
    case Field::IoArgument:
    case Field::IoFunction:
        return nullptr;
    }
    return nullptr;
}

void Monitorfrm::setAckGreen(AckButton b)
{
    SetFaceColour(b == AckButton::Command8 ? Command8 : Command34, kGreen);
}

void Monitorfrm::setIndicator(Indicator indicator, bool active)
{
    QFrame *const shapes[] = {Shape1, Shape2, Shape3, Shape4};
    SetFill(shapes[static_cast<int>(indicator)], active ? kRed : kWhite);
}

void Monitorfrm::setFieldText(Field f, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(fieldWidget(f)))
        SetText(edit, text);
}

void Monitorfrm::setDirectionEntry(int entry)
{
    Combo5->setCurrentIndex(entry);
    SetText(Combo5->lineEdit(), Combo5->itemText(entry));
}

void Monitorfrm::setRThreshold(int bytes)
{
    m_comm->setRThreshold(bytes);
}

void Monitorfrm::portLost(const QString &device, const QString &reason)
{
    Command1->setToolTip(QString());
    hint(Command1, u8("串口 %1 已断开：%2。设备恢复后请再次点击“连 接”。").arg(device, reason));
}

} // namespace pelx
