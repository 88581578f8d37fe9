// SPDX-License-Identifier: MIT
#include "monitorfrm.h"

#include "accessibility.h"
#include "blockdoubt.h"
#include "commandcodes.h"
#include "commandhandlers.h"
#include "connect.h"
#include "connection.h"
#include "fieldconversions.h"
#include "formlook.h"
#include "hintballoon.h"
#include "hints.h"
#include "look.h"
#include "mscomm.h"
#include "porthelp.h"
#include "portlisting.h"
#include "portwatch.h"
#include "receivelog.h"
#include "startfolder.h"
#include "ui_monitorfrm.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QResource>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <functional>
#include <utility>

// Resources of a static library are registered by hand, outside any namespace.
static void initConsoleResources()
{
    Q_INIT_RESOURCE(console);
}

namespace pelx {

using namespace look;

namespace {

constexpr int kHintMs = 8000; // how long a hint stays beside its control

// The window's icon, 48 pixels square. Its pixels were decoded from its PNG at build time:
// reading the PNG here would first have QImageReader ask every image plug-in whether it reads
// the format (a third of a millisecond before the window can show; from a form file, which
// tries them all, a millisecond).
QIcon readWindowIcon()
{
    constexpr int kSide = 48; // pixels
    const QResource pixels(QStringLiteral(":/pelx/icon48.rgba"));
    if (pixels.compressionAlgorithm() != QResource::NoCompression ||
        pixels.size() != kSide * kSide * 4)
        return QIcon(QStringLiteral(":/pelx/icon48.png"));
    return QIcon(QPixmap::fromImage(
        QImage(pixels.data(), kSide, kSide, kSide * 4, QImage::Format_RGBA8888)));
}

} // namespace

// The result is relative to the screen's own corner, so the caller adds the screen's position. An
// outer size larger than the screen gives negative offsets, which let the window overhang both
// sides about equally.
QPoint CentredTopLeft(QSize screen, QSize outer)
{
    // Halves round away from zero: 449 free pixels give 225 and -5 gives -3, where integer
    // division would give 224 and -2.
    const auto half = [](int free) { return static_cast<int>(std::lround(free / 2.0)); };
    return {half(screen.width() - outer.width()), half(screen.height() - outer.height())};
}

Monitorfrm::Monitorfrm(Filling filling)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::Monitorfrm>()), m_comm(new pelx::MSComm(this)),
      m_link(new Connection(*m_comm,
                            {
                                .deviceIdText = [this] { return m_ui->Text9->text(); },
                                .runPendingEvents = [] { QCoreApplication::processEvents(); },
                                .appendLog =
                                    [this](QStringView text) { m_ui->Text16->appendText(text); },
                            },
                            this)),
      m_module(m_link->module()), m_portWatch(new PortWatch(this))
{
    m_comm->setObjectName(QStringLiteral("MSComm"));
    initConsoleResources(); // the window's icon
    m_ui->setupUi(this);
    setWindowIcon(readWindowIcon());
    if (filling == Filling::AtOnce)
        ApplyFormLook(this);
    else
        m_undressed = FormWidgets(this);
    m_balloon = new HintBalloon(this);

    wireConnectionRow();
    wireLedPanel();
    wireMotionPanel();
    wireParameterPanels();
    wireIoRows();
    wireModeRow();
    wireReceiveLog();

    connect(m_link, &Connection::frameSent, this, [this](const Frame &frame) {
        Q_EMIT frameSent(
            QByteArray(reinterpret_cast<const char *>(frame.data()), qsizetype(frame.size())));
    });
    connect(m_link, &Connection::chunkReceived, this,
            [this](const QByteArray &chunk, bool repaired, const DecodedReply &reply) {
                m_bytesSinceReadBack += chunk.size();
                // An answer held back by a lapsed read-back comes here, not as an arrival.
                answered();
                Q_EMIT chunkReceived(chunk, repaired);
                apply(reply);
            });
    connect(m_comm, &MSComm::portLost, this, &Monitorfrm::portLost);
    connect(m_comm, &MSComm::lineStalled, this, [this](const QString &device, qint64 pending) {
        setLinkState(LinkState::Stalled, hints::LinkStalled(device));
        hint(m_ui->Command1, hints::LineStalled(device, pending));
    });
    connect(m_comm, &MSComm::lineResumed, this, [this](const QString &device) {
        if (m_ui->connectionLamp->state() == LinkState::Stalled)
            setLinkState(LinkState::Connected, hints::LinkConnected(device, m_comm->Settings()));
    });
    connect(m_comm, &MSComm::bytesReceived, this, &Monitorfrm::answered);
    // A read-back that gets no parameter block must not leave the console deaf to every later
    // answer.
    m_comm->setThresholdLapse(code::kNormalThreshold, MSComm::kThresholdLapseMs);
    connect(m_comm, &MSComm::thresholdLapsed, this, &Monitorfrm::readBackUnanswered);

    startUp();
    m_ui->Text2->setFocus();
    if (filling == Filling::AtOnce)
        fill();
    // A read request makes the pair's colour a state for a screen reader.
    connect(this, &Monitorfrm::actionReported, this, [this](QWidget *clicked, bool sent) {
        if (!sent || (clicked != m_ui->Command19 && clicked != m_ui->Command36))
            return;
        const bool in3In4 = clicked == m_ui->Command19;
        accessibility::MarkRead(in3In4 ? m_ui->Shape1 : m_ui->Shape4);
        accessibility::MarkRead(in3In4 ? m_ui->Shape2 : m_ui->Shape3);
    });
}

// Defaulted here, where Ui::Monitorfrm and ReceiveHandler are complete types, as their unique_ptr
// members need in order to delete them.
Monitorfrm::~Monitorfrm() = default;

std::int16_t Monitorfrm::flagJ() const
{
    return m_link->flag_j();
}

void Monitorfrm::wireConnectionRow()
{
    InstallPortHelp(m_ui->Text2, m_comm); // the ports present, what to type, the quiet time in use
    FollowPorts(m_ui->Text2, *m_portWatch);
    // The adapter of a lost port plugged in again: the operator is told, and decides whether
    // to connect; nothing opens by itself.
    connect(m_portWatch, &PortWatch::portsChanged, this, [this] {
        if (m_lostDevice.isEmpty() || linkState() != LinkState::Lost || !IsPresent(m_lostDevice))
            return;
        setLinkState(LinkState::Lost, hints::LinkBack(std::exchange(m_lostDevice, QString())));
    });
    connect(m_ui->Command1, &QPushButton::clicked, this, &Monitorfrm::connectClicked);
    connect(m_comm, &MSComm::openEnded, this, [this](bool opened) {
        if (std::exchange(m_connectPending, false))
            connectEnded(ConnectEnded(*m_comm, opened));
    });
    connect(m_ui->Command24, &QPushButton::clicked, this,
            [this] { report(Command24Click(m_module), m_ui->Command24); });
    connect(m_ui->Command25, &QPushButton::clicked, this,
            [this] { report(Command25Click(m_module), m_ui->Command25); });
}

void Monitorfrm::wireLedPanel()
{
    connect(m_ui->Command11, &QPushButton::clicked, this,
            [this] { ioClicked(code::kIoLedOn, m_ui->Command11); });
    connect(m_ui->Command10, &QPushButton::clicked, this,
            [this] { ioClicked(code::kIoLedOff, m_ui->Command10); });
}

void Monitorfrm::wireMotionPanel()
{
    const auto motion = [this](QPushButton *b, SendResult (Module1::*send)(std::int16_t)) {
        connect(b, &QPushButton::clicked, this,
                [this, b, send] { report(std::invoke(send, m_module, code::kMotorChannel), b); });
    };
    motion(m_ui->Command22, &Module1::SendForward);
    motion(m_ui->Command23, &Module1::SendReverse);
    motion(m_ui->Command6, &Module1::SendRun);
    motion(m_ui->Command7, &Module1::SendStop);

    connect(m_ui->Command8, &QPushButton::clicked, this, [this] {
        if (report(Command8Click(m_module, m_ui->Text6->text()), m_ui->Command8))
            SetFaceColour(m_ui->Command8, kRed);
    });
    connect(m_ui->Command34, &QPushButton::clicked, this, [this] {
        if (report(Command34Click(m_module), m_ui->Command34))
            SetFaceColour(m_ui->Command34, kRed);
    });
    connect(m_ui->Command35, &QPushButton::clicked, this, [this] {
        report(Command35Click(m_module,
                              [this] {
                                  m_comm->setRThreshold(code::kParameterBlockSize);
                                  m_bytesSinceReadBack = 0;
                                  m_readBackId = m_module.TxFrame[2];
                              }),
               m_ui->Command35);
    });
}

void Monitorfrm::wireParameterPanels()
{
    connect(m_ui->Command16, &QPushButton::clicked, this, [this] {
        report(Command16Click(m_module, m_ui->Text3->text(), m_ui->Text1->text()), m_ui->Command16);
    });
    connect(m_ui->Command26, &QPushButton::clicked, this, [this] {
        // The entries' captions are translated in startUp(), so the text of entry 0 goes along as
        // it reads in the window's language, beside the text now in the box.
        report(Command26Click(m_module, m_ui->Combo5->currentText(), m_ui->Combo5->itemText(0),
                              m_ui->Text10->text()),
               m_ui->Command26);
    });
    connect(m_ui->Command15, &QPushButton::clicked, this, [this] {
        report(Command15Click(m_module, m_ui->Text7->text(), m_ui->Text11->text()),
               m_ui->Command15);
    });
    // One way only: the slider writes Text7, and Command15 sends what Text7 says. A speed typed
    // there, or shown by apply(), does not move the slider.
    connect(m_ui->HScroll1, &QScrollBar::valueChanged, this, &Monitorfrm::speedSliderMoved);
}

void Monitorfrm::wireIoRows()
{
    const std::pair<QPushButton *, std::uint8_t> outputs[] = {
        {m_ui->Command9, code::kIoOc1On},  {m_ui->Command12, code::kIoOc1Off},
        {m_ui->Command13, code::kIoOc2On}, {m_ui->Command14, code::kIoOc2Off},
        {m_ui->Command17, code::kIoOc3On}, {m_ui->Command18, code::kIoOc3Off},
    };
    // The bindings refer into `outputs`, a local array that is gone by the time of a click, so the
    // lambda takes copies of both.
    for (const auto &[b, function] : outputs)
        connect(b, &QPushButton::clicked, this, [this, f = function, b = b] { ioClicked(f, b); });

    connect(m_ui->Command19, &QPushButton::clicked, this, [this] {
        readInputsClicked(code::kIoReadIn3In4, m_ui->Command19, m_ui->Shape1, m_ui->Shape2);
    });
    connect(m_ui->Command36, &QPushButton::clicked, this, [this] {
        readInputsClicked(code::kIoReadI1I2, m_ui->Command36, m_ui->Shape4, m_ui->Shape3);
    });
}

void Monitorfrm::wireModeRow()
{
    // The value field is captured as a pointer and read at the click, so the text sent is the one
    // standing there then.
    const auto mode = [this](QPushButton *b, ModeSetting setting, QLineEdit *value) {
        connect(b, &QPushButton::clicked, this, [this, b, setting, value] {
            report(ModeClick(m_module, setting, value->text()), b);
        });
    };
    mode(m_ui->Command27, ModeSetting::Homing, m_ui->Text12);
    mode(m_ui->Command29, ModeSetting::RunMode, m_ui->Text13);
    mode(m_ui->Command28, ModeSetting::StopMode, m_ui->Text14);
    mode(m_ui->Command30, ModeSetting::TriggerMode, m_ui->Text15);
}

void Monitorfrm::wireReceiveLog()
{
    m_ui->Text16->setAccessibleName(tr("接收数据显示"));
    // The console's dialog, starting where the other dialogs start: the receive log's own
    // starts in the working folder.
    m_ui->Text16->setSavePathChooser([](QWidget *dialogParent) {
        return ChooseFilePath(dialogParent, ReceiveLog::tr("保存为文本"), DialogStartFolder(),
                              ReceiveLog::tr("文本文件 (*.txt);;所有文件 (*)"), true);
    });
    connect(m_ui->Text16, &ReceiveLog::clicked, m_ui->Text16, &ReceiveLog::clear);
    connect(m_ui->Command32, &QPushButton::clicked, this,
            [this] { report(Command32Click(m_module), m_ui->Command32); });
}

void Monitorfrm::startUp()
{
    winId(); // the platform window exists now, so its frame can be measured for centring
    centre();

    // Input is binary and read whole: MSComm has no other mode.
    m_comm->setSettings(QString::fromLatin1(kLineSettings));
    m_comm->setRThreshold(code::kNormalThreshold);
}

void Monitorfrm::fill()
{
    m_filled = true;
    m_ui->Combo5->addItem(tr("反向"));
    m_ui->Combo5->addItem(tr("正向"));
    m_ui->Combo5->setCurrentIndex(1);
    m_ui->Combo5->setEditText(m_ui->Combo5->itemText(1));
    m_ui->Text7->setText(DecimalText(m_ui->HScroll1->value()));
    accessibility::NameControls(*this, *m_ui);
}

void Monitorfrm::setVisible(bool visible)
{
    // The map has reached the window system when QWidget is done (on X it waits for the
    // server), and the first frame is drawn only when the event loop takes the expose or the
    // paint message. The form's look (its fonts at their real sizes, its colours) and the
    // direction box's first Chinese text (the font system looks up its face's fallbacks) cost
    // about 1.8 ms that the first frame pays anyway: paid here, the window appears that much
    // sooner and draws the same.
    QWidget::setVisible(visible);
    if (!visible || m_filled)
        return;
    if (!m_undressed.isEmpty())
        ApplyFormLook(this, std::exchange(m_undressed, {}));
    fill();
}

// Called twice: from startUp() with the margins known by then, and again just after the first
// show, when the real frame can be measured. Without a screen the window stays where it is.
void Monitorfrm::centre()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The outer frame is centred; the client area sits inside it by the frame's margins.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    // The screen's own corner is added because a primary screen need not begin at (0, 0) of the
    // desktop.
    const QPoint topLeft =
        screen->geometry().topLeft() + CentredTopLeft(screen->geometry().size(), outer);
    // setGeometry() places the client area, so the frame's left and top margins are added back. On
    // a 1920x1080 screen at (0, 0), an 800x600 client with margins of 1 left, right and bottom and
    // 30 on top is 802x631 outside; its frame goes to (559, 225) and its client area to (560,
    // 255).
    setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), size()));
}

void Monitorfrm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_centredOnShow)
        return;
    // Set at the first show, so a window hidden and shown again stays where the operator has moved
    // it.
    m_centredOnShow = true;
    // The frame's size is known only once the window system has framed the window.
    QTimer::singleShot(0, this, &Monitorfrm::centre);
}

void Monitorfrm::connectClicked()
{
    // The system may take seconds to open a port (a Bluetooth one connects inside the open):
    // the window goes on meanwhile and tells the outcome when the open has ended.
    if (m_comm->isOpening()) {
        hint(m_ui->Command1, hints::StillOpening(m_comm->device()));
        return;
    }
    m_connectPending = true;
    if (const auto r = BeginConnect(*m_comm, m_ui->Text2->text())) {
        m_connectPending = false;
        connectEnded(*r);
    } else if (m_comm->isOpening()) {
        setLinkState(LinkState::Opening, hints::LinkOpening(m_comm->device()));
    }
}

void Monitorfrm::connectEnded(const ConnectResult &r)
{
    switch (r.outcome) {
    case ConnectResult::Outcome::Opened:
        m_ui->Command1->setToolTip(hints::Connected(r.device));
        setLinkState(LinkState::Connected, hints::LinkConnected(r.device, m_comm->Settings()));
        Q_EMIT portOpened();
        break;
    case ConnectResult::Outcome::AlreadyOpen:
        hint(m_ui->Command1, hints::AlreadyOpen(r.device));
        break;
    case ConnectResult::Outcome::OutOfRange:
        hint(m_ui->Text2, hints::PortNumberOutOfRange());
        break;
    case ConnectResult::Outcome::OpenFailed:
        if (r.device.isEmpty())
            hint(m_ui->Text2, hints::NoSuchPort(m_comm->CommPort(), m_ui->Text2->text()));
        else if (r.failure.kind == OpenFailure::Kind::Missing)
            hint(m_ui->Text2, hints::OpenFailed(r.failure));
        else
            hint(m_ui->Command1, hints::OpenFailed(r.failure));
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
    m_ui->Text7->setText(DecimalText(value));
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
    if (const auto id = r.identityCode()) {
        hint(m_ui->Text9, hints::IdentityCode(*id));
        return false;
    }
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
    // Stored before the balloon is shown and the signal goes out, because report() passes this
    // text on afterwards.
    m_lastHint = text;
    m_balloon->showHint(at, text, kHintMs);
    Q_EMIT hintShown(at, text);
}

QPushButton *Monitorfrm::connectButton() const
{
    return m_ui->Command1;
}

QPushButton *Monitorfrm::stopButton() const
{
    return m_ui->Command7;
}

QLineEdit *Monitorfrm::portField() const
{
    return m_ui->Text2;
}

QLineEdit *Monitorfrm::idField() const
{
    return m_ui->Text9;
}

QWidget *Monitorfrm::linkLine() const
{
    return m_ui->Label11;
}

LinkState Monitorfrm::linkState() const
{
    return m_ui->connectionLamp->state();
}

// Finds a field's control by the object name in the parameter table, so renaming a control in the
// form means changing the table too. Null when the field has no row.
QWidget *Monitorfrm::fieldWidget(Field f) const
{
    const ParameterRow *row = RowOf(f);
    if (!row)
        return nullptr;
    const auto name =
        QLatin1StringView(row->control.data(), static_cast<qsizetype>(row->control.size()));
    QWidget *control = findChild<QWidget *>(name);
    // Checked in debug builds only. In a release build a missing control comes back as null:
    // report() then uses the clicked button, and apply() skips the value.
    Q_ASSERT(control);
    return control;
}

// The one place where what a reply says meets the controls that show it: the acknowledgements
// are the faces of Command8 and Command34, the inputs IN3, IN4, I2 and I1 the fills of Shape1
// to Shape4, the fields the table's controls.
class Monitorfrm::ShownReply final : public ReplyEffects
{
public:
    explicit ShownReply(Monitorfrm &window) : m_window(window), m_ui(*window.m_ui) {}

    void acknowledge(Acknowledgement what) override
    {
        SetFaceColour(what == Acknowledgement::Distance ? m_ui.Command8 : m_ui.Command34, kGreen);
    }
    void setIndicator(Indicator indicator, bool active) override
    {
        QFrame *const shapes[] = {m_ui.Shape1, m_ui.Shape2, m_ui.Shape3, m_ui.Shape4};
        SetFill(shapes[static_cast<int>(indicator)], active ? kRed : kWhite);
    }
    void setFieldText(Field field, const QString &text) override
    {
        if (auto *edit = qobject_cast<QLineEdit *>(m_window.fieldWidget(field)))
            SetText(edit, text);
    }
    void setDirectionEntry(int entry) override { m_window.setDirectionEntry(entry); }
    void setRThreshold(int bytes) override { m_window.m_comm->setRThreshold(bytes); }

private:
    Monitorfrm &m_window;
    Ui::Monitorfrm &m_ui;
};

void Monitorfrm::apply(const DecodedReply &reply)
{
    ShownReply shown(*this);
    ApplyReply(reply, shown);
    // What came stays shown; whether a block is the board's truth is told beside it.
    for (const RuleMatch &m : reply.matches)
        if (m.rule == ReplyRule::ParameterBlock)
            blockShown(m.values);
}

void Monitorfrm::setDirectionEntry(int entry)
{
    // Index and text are both set because the box is editable: Command26 sends by the text in it,
    // which the operator may have typed over.
    m_ui->Combo5->setCurrentIndex(entry);
    SetText(m_ui->Combo5->lineEdit(), m_ui->Combo5->itemText(entry));
}

void Monitorfrm::portLost(const QString &device, const QString &reason)
{
    m_lostDevice = device;
    m_portWatch->watchDevice(device);
    m_ui->Command1->setToolTip(QString());
    setLinkState(LinkState::Lost, hints::LinkLost(device, reason));
    hint(m_ui->Command1, hints::PortLost(device, reason));
}

void Monitorfrm::readBackUnanswered(qint64 waiting)
{
    // Chunks handled since the read-back went out (answers that came in a garbled block, or
    // 37 bytes that were no block) count too: the board did answer, only not with a block.
    const qint64 received = m_bytesSinceReadBack + waiting;
    const QString text = hints::ReadBackUnanswered(waiting, received);
    // Only complete silence changes the state line; a single byte shows that something answers,
    // and then the hint alone is given.
    if (received == 0)
        setLinkState(LinkState::NoAnswer, hints::LinkNoAnswer(m_comm->device()));
    hint(m_ui->Command35, text);
    Q_EMIT readBackLapsed(text);
}

void Monitorfrm::answered()
{
    // Runs for every arrival and every handled chunk, so it acts only on the no-answer state; a
    // stalled line's message is not replaced by it.
    if (m_comm->PortOpen() && m_ui->connectionLamp->state() == LinkState::NoAnswer)
        setLinkState(LinkState::Connected,
                     hints::LinkConnected(m_comm->device(), m_comm->Settings()));
}

void Monitorfrm::blockShown(const std::vector<MeaningValue> &values)
{
    // What came stays shown; the lamp and a hint say when it may not be the board's truth.
    const std::vector<BlockDoubt> doubts = DoubtfulBlockValues(values, m_readBackId);
    const LinkState state = m_ui->connectionLamp->state();
    if (doubts.empty()) {
        if (state == LinkState::Doubtful)
            setLinkState(LinkState::Connected,
                         hints::LinkConnected(m_comm->device(), m_comm->Settings()));
        return;
    }
    if (m_comm->PortOpen() && state != LinkState::Stalled)
        setLinkState(LinkState::Doubtful, hints::LinkDoubtfulBlock(m_comm->device()));
    hint(m_ui->Command35, hints::DoubtfulBlock(doubts));
}

bool Monitorfrm::disconnectPort()
{
    if (!m_comm->PortOpen())
        return false;
    const QString device = m_comm->device();
    m_comm->setPortOpen(false);
    // A read-back that waited for its block waits no more: the next port starts afresh.
    m_comm->setRThreshold(code::kNormalThreshold);
    m_readBackId.reset();
    m_ui->Command1->setToolTip(QString());
    setLinkState(LinkState::Closed, hints::LinkClosed(device));
    Q_EMIT portClosed();
    return true;
}

void Monitorfrm::tellNoAnswer()
{
    // The reverse of answered(), which undoes it at the next byte. Only a plain connected state
    // gives way, so a stalled or lost line keeps its more exact message.
    if (m_comm->PortOpen() && m_ui->connectionLamp->state() == LinkState::Connected)
        setLinkState(LinkState::NoAnswer, hints::LinkNoAnswer(m_comm->device()));
}

void Monitorfrm::setLinkState(LinkState state, const QString &text)
{
    // Label11 asks the operator to connect once; from the first connect on, the line it stands
    // on tells what became of that connection instead. The whole text is its tooltip.
    m_linkText = text;
    m_ui->connectionLamp->setState(state);
    m_ui->connectionLamp->setToolTip(text);
    m_ui->connectionLamp->setAccessibleName(text);
    m_ui->Label11->setText(
        m_ui->Label11->fontMetrics().elidedText(text, Qt::ElideRight, m_ui->Label11->width()));
    m_ui->Label11->setToolTip(text);
}

} // namespace pelx
