// SPDX-License-Identifier: MIT
#include "monitorfrm.h"

#include "commandcodes.h"
#include "commandhandlers.h"
#include "connect.h"
#include "fieldconversions.h"
#include "formlook.h"
#include "hintballoon.h"
#include "hints.h"
#include "look.h"
#include "mscomm.h"
#include "parameterfiles.h"
#include "porthelp.h"
#include "receivehandler.h"
#include "receivelog.h"
#include "windowextras.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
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
              if (!m_comm->PortOpen())
                  return Refusal::PortClosed();
              if (m_comm->Output(frame)) {
                  Q_EMIT frameSent(QByteArray(reinterpret_cast<const char *>(frame.data()),
                                              qsizetype(frame.size())));
                  return std::nullopt;
              }
              return Refusal::PortClosed(m_comm->errorString());
          },
          .deviceIdText = [this] { return Text9->text(); },
          .runPendingEvents = [] { QCoreApplication::processEvents(); },
      })
{
    m_comm->setObjectName(QStringLiteral("MSComm"));
    initConsoleResources(); // the form's icon
    setupUi(this);
    ApplyFormLook(this);
    m_balloon = new HintBalloon(this);

    wireConnectionRow();
    wireLedPanel();
    wireMotionPanel();
    wireParameterPanels();
    wireIoRows();
    wireModeRow();
    wireReceiveLog();

    m_receive = std::make_unique<ReceiveHandler>(ReceiveHandler::Wiring{
        .commEvent = [this] { return m_comm->CommEvent(); },
        .input = [this] { return m_comm->Input(); },
        .setRThreshold = [this](int bytes) { m_comm->setRThreshold(bytes); },
        .appendLog = [this](QStringView text) { Text16->appendText(text); },
        .decode = [this](std::span<const std::uint8_t> chunk) { apply(DecodeReply(chunk)); },
    });
    m_receive->setTap([this](const QByteArray &chunk, bool repaired) {
        m_bytesSinceReadBack += chunk.size();
        answered(); // an answer held back by a lapsed read-back comes here, not as an arrival
        Q_EMIT chunkReceived(chunk, repaired);
    });
    connect(m_comm, &MSComm::OnComm, this, [this] { m_receive->OnComm(); });
    connect(m_comm, &MSComm::portLost, this, &Monitorfrm::portLost);
    connect(m_comm, &MSComm::lineStalled, this, [this](const QString &device, qint64 pending) {
        setLinkState(LinkState::Stalled, hints::LinkStalled(device));
        hint(Command1, hints::LineStalled(device, pending));
    });
    connect(m_comm, &MSComm::lineResumed, this, [this](const QString &device) {
        if (connectionLamp->state() == LinkState::Stalled)
            setLinkState(LinkState::Connected, hints::LinkConnected(device, m_comm->Settings()));
    });
    connect(m_comm, &MSComm::bytesReceived, this, &Monitorfrm::answered);
    // A read-back that gets no parameter block must not leave the console deaf to every later
    // answer.
    m_comm->setThresholdLapse(code::kNormalThreshold, MSComm::kThresholdLapseMs);
    connect(m_comm, &MSComm::thresholdLapsed, this, &Monitorfrm::readBackUnanswered);

    startUp();
    Text2->setFocus();
    m_extras = new WindowExtras(this);
}

Monitorfrm::~Monitorfrm() = default;

std::int16_t Monitorfrm::flagJ() const
{
    return m_receive->flag_j;
}

void Monitorfrm::wireConnectionRow()
{
    InstallPortHelp(Text2, m_comm); // the ports present, what to type, the quiet time in use
    connect(Command1, &QPushButton::clicked, this, &Monitorfrm::connectClicked);
    connect(Command24, &QPushButton::clicked, this,
            [this] { report(Command24Click(m_module), Command24); });
    connect(Command25, &QPushButton::clicked, this,
            [this] { report(Command25Click(m_module), Command25); });
}

void Monitorfrm::wireLedPanel()
{
    connect(Command11, &QPushButton::clicked, this,
            [this] { ioClicked(code::kIoLedOn, Command11); });
    connect(Command10, &QPushButton::clicked, this,
            [this] { ioClicked(code::kIoLedOff, Command10); });
}

void Monitorfrm::wireMotionPanel()
{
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
            Command35Click(m_module,
                           [this] {
                               m_comm->setRThreshold(code::kParameterBlockSize);
                               m_bytesSinceReadBack = 0;
                           }),
            Command35);
    });
}

void Monitorfrm::wireParameterPanels()
{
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

void Monitorfrm::wireIoRows()
{
    const std::pair<QPushButton *, std::uint8_t> outputs[] = {
        {Command9, code::kIoOc1On},   {Command12, code::kIoOc1Off}, {Command13, code::kIoOc2On},
        {Command14, code::kIoOc2Off}, {Command17, code::kIoOc3On},  {Command18, code::kIoOc3Off},
    };
    for (const auto &[b, function] : outputs)
        connect(b, &QPushButton::clicked, this, [this, f = function, b = b] { ioClicked(f, b); });

    connect(Command19, &QPushButton::clicked, this,
            [this] { readInputsClicked(code::kIoReadIn3In4, Command19, Shape1, Shape2); });
    connect(Command36, &QPushButton::clicked, this,
            [this] { readInputsClicked(code::kIoReadI1I2, Command36, Shape4, Shape3); });
}

void Monitorfrm::wireModeRow()
{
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

void Monitorfrm::wireReceiveLog()
{
    Text16->setAccessibleName(tr("接收数据显示"));
    // Read-only, and starting where the other dialogs start: Qt's own dialog otherwise offers
    // Delete, Rename and New Folder (its Delete removes a folder with everything in it), and
    // starts in the working folder.
    Text16->setSavePathChooser([](QWidget *dialogParent) {
        return QFileDialog::getSaveFileName(dialogParent, ReceiveLog::tr("保存为文本"),
                                            DialogStartFolder(),
                                            ReceiveLog::tr("文本文件 (*.txt);;所有文件 (*)"),
                                            nullptr, QFileDialog::ReadOnly);
    });
    connect(Text16, &ReceiveLog::clicked, Text16, &ReceiveLog::clear);
    connect(Command32, &QPushButton::clicked, this,
            [this] { report(Command32Click(m_module), Command32); });
}

void Monitorfrm::startUp()
{
    winId(); // the platform window exists now, so its frame can be measured for centring
    centre();

    m_comm->setSettings(QString::fromLatin1(kLineSettings));
    m_comm->setInputMode(1);
    m_comm->setInputLen(0);
    m_comm->setRThreshold(code::kNormalThreshold);

    Combo5->addItem(tr("反向"));
    Combo5->addItem(tr("正向"));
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
        Command1->setToolTip(hints::Connected(r.device));
        setLinkState(LinkState::Connected, hints::LinkConnected(r.device, m_comm->Settings()));
        break;
    case ConnectResult::Outcome::AlreadyOpen:
        hint(Command1, hints::AlreadyOpen(r.device));
        break;
    case ConnectResult::Outcome::OutOfRange:
        hint(Text2, hints::PortNumberOutOfRange());
        break;
    case ConnectResult::Outcome::OpenFailed:
        if (r.device.isEmpty())
            hint(Text2, hints::NoSuchPort(m_comm->CommPort()));
        else
            hint(Command1, hints::OpenFailed(r.device, r.reason));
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
    // Tells the taps what became of the action once the hint below, if any, has been shown.
    const auto reported = qScopeGuard([&] {
        Q_EMIT actionReported(clicked, result.sent(), result.sent() ? QString() : m_lastHint);
    });
    if (result.sent())
        return true;
    const Refusal &r = *result.refusal;
    const std::optional<Field> field = r.field();
    if (!field) {
        if (r.systemReason().isEmpty())
            hint(clicked, hints::PortNotOpen());
        else
            hint(clicked, hints::WriteFailed(r.systemReason()));
        return false;
    }
    QWidget *at = fieldWidget(*field);
    hint(at ? at : clicked, hints::OutOfRange(*field));
    return false;
}

void Monitorfrm::hint(QWidget *at, const QString &text)
{
    if (!at)
        at = this;
    m_lastHint = text;
    m_balloon->showHint(at, text, kHintMs);
    Q_EMIT hintShown(at, text);
}

QWidget *Monitorfrm::fieldWidget(Field f) const
{
    const ParameterRow *row = RowOf(f);
    if (!row)
        return nullptr;
    const auto name =
        QLatin1StringView(row->control.data(), static_cast<qsizetype>(row->control.size()));
    QWidget *control = findChild<QWidget *>(name);
    Q_ASSERT(control);
    return control;
}

void Monitorfrm::apply(const DecodedReply &reply)
{
    QFrame *const shapes[] = {Shape1, Shape2, Shape3, Shape4}; // as Indicator numbers them
    for (const RuleMatch &m : reply.matches) {
        switch (m.rule) {
        case ReplyRule::DistanceAcknowledged:
            SetFaceColour(Command8, kGreen);
            break;
        case ReplyRule::ParametersSaved:
            SetFaceColour(Command34, kGreen);
            break;
        case ReplyRule::InputsIn3In4:
        case ReplyRule::InputsI1I2:
            for (const IndicatorChange &i : m.indicators) {
                if (i.state != IndicatorState::Unchanged)
                    SetFill(shapes[static_cast<int>(i.indicator)],
                            i.state == IndicatorState::Active ? kRed : kWhite);
            }
            break;
        case ReplyRule::DeviceId:
        case ReplyRule::ParameterBlock:
            for (const MeaningValue &v : m.values) {
                if (v.field == Field::Direction)
                    setDirectionEntry(v.value == 0 ? 0 : 1);
                else if (auto *edit = qobject_cast<QLineEdit *>(fieldWidget(v.field)))
                    SetText(edit, DecimalText(v.value));
            }
            break;
        }
        if (m.rThreshold)
            m_comm->setRThreshold(*m.rThreshold);
    }
}

void Monitorfrm::setDirectionEntry(int entry)
{
    Combo5->setCurrentIndex(entry);
    SetText(Combo5->lineEdit(), Combo5->itemText(entry));
}

void Monitorfrm::portLost(const QString &device, const QString &reason)
{
    Command1->setToolTip(QString());
    setLinkState(LinkState::Lost, hints::LinkLost(device, reason));
    hint(Command1, hints::PortLost(device, reason));
}

void Monitorfrm::readBackUnanswered(qint64 waiting)
{
    // Chunks handled since the read-back went out (answers that came in a garbled block, or
    // 37 bytes that were no block) count too: the board did answer, only not with a block.
    const qint64 received = m_bytesSinceReadBack + waiting;
    const QString text = hints::ReadBackUnanswered(waiting, received);
    if (received == 0)
        setLinkState(LinkState::NoAnswer, hints::LinkNoAnswer(m_comm->device()));
    hint(Command35, text);
    Q_EMIT readBackLapsed(text);
}

void Monitorfrm::answered()
{
    if (m_comm->PortOpen() && connectionLamp->state() == LinkState::NoAnswer)
        setLinkState(LinkState::Connected,
                     hints::LinkConnected(m_comm->device(), m_comm->Settings()));
}

void Monitorfrm::tellNoAnswer()
{
    if (m_comm->PortOpen() && connectionLamp->state() == LinkState::Connected)
        setLinkState(LinkState::NoAnswer, hints::LinkNoAnswer(m_comm->device()));
}

void Monitorfrm::setLinkState(LinkState state, const QString &text)
{
    // Label11 asks the operator to connect once; from the first connect on, the line it stands
    // on tells what became of that connection instead. The whole text is its tooltip.
    m_linkText = text;
    connectionLamp->setState(state);
    connectionLamp->setToolTip(text);
    connectionLamp->setAccessibleName(text);
    Label11->setText(Label11->fontMetrics().elidedText(text, Qt::ElideRight, Label11->width()));
    Label11->setToolTip(text);
}

} // namespace pelx
