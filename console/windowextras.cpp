// SPDX-License-Identifier: MIT
#include "windowextras.h"

#include "accessibility.h"
#include "hintballoon.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "parameterfiles.h"
#include "tracemodel.h"
#include "tracewindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace pelx {

WindowExtras::WindowExtras(Monitorfrm &window)
    : m_window(&window), m_trace(std::make_unique<TraceModel>()),
      m_files(std::make_unique<ParameterFiles>(window))
{
    const auto action = [this](const char *name, const QString &text, const QKeySequence &key) {
        auto *a = new QAction(text, m_window);
        a->setObjectName(QLatin1StringView(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        m_window->addAction(a);
        return a;
    };
    // Esc is a window shortcut, so it reaches the window before any field sees the key: a field
    // being edited, the log, the buttons and the slider all stop the motor alike.
    m_stop = action("stopMotorAction", tr("停止电机"), QKeySequence(Qt::Key_Escape));
    m_showTrace = action("traceAction", tr("通信记录…"), QKeySequence(Qt::Key_F12));
    m_saveParameters =
        action("saveParametersAction", tr("保存参数到文件…"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_loadParameters =
        action("loadParametersAction", tr("从文件载入参数…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    m_help = action("helpAction", tr("帮助…"), QKeySequence(Qt::Key_F1));
    m_about = action("aboutAction", tr("关于…"), QKeySequence());
    connect(m_stop, &QAction::triggered, m_window->stopButton(), &QAbstractButton::click);
    connect(m_help, &QAction::triggered, this, &WindowExtras::showHelp);
    connect(m_about, &QAction::triggered, this, &WindowExtras::showAbout);
    connect(m_files.get(), &ParameterFiles::fileUsed, this, &WindowExtras::fileUsed);
    connect(m_showTrace, &QAction::triggered, this, &WindowExtras::showTrace);
    connect(m_saveParameters, &QAction::triggered, m_files.get(), &ParameterFiles::save);
    connect(m_loadParameters, &QAction::triggered, m_files.get(), &ParameterFiles::load);

    // The window's background, labels, group boxes and indicators pass their right clicks up
    // to the window; fields, the log and the slider keep their own menus.
    m_window->installEventFilter(this);

    connect(m_window, &Monitorfrm::frameSent, m_trace.get(), &TraceModel::addSent);
    connect(m_window, &Monitorfrm::chunkReceived, m_trace.get(), &TraceModel::addReceived);
    connect(m_window, &Monitorfrm::actionReported, this, &WindowExtras::actionReported);
    connect(m_window, &Monitorfrm::readBackLapsed, m_trace.get(), &TraceModel::addSilence);
    // After the window's own handler has tried to connect.
    connect(m_window->connectButton(), &QAbstractButton::clicked, this,
            &WindowExtras::connectClicked);
    connect(&m_window->comm(), &MSComm::portLost, this,
            [this](const QString &device, const QString &reason) {
                m_portWasOpen = false;
                m_silence.stop();
                m_trace->addPortNote(tr("串口 %1 已断开：%2").arg(device, reason));
            });

    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceMs);
    m_silence.setTimerType(Qt::PreciseTimer); // never sooner than the board may answer
    connect(&m_silence, &QTimer::timeout, this, &WindowExtras::lineSilent);
    connect(&m_window->comm(), &MSComm::bytesReceived, this, [this] {
        m_silence.stop();
        // A late answer makes "no byte came back" untrue: the hint goes (the trace keeps its
        // line), rather than stay for its full time beside a green lamp and a growing log, as
        // long as the operator works in the trace window.
        if (m_silenceTold)
            m_window->hintBalloon().withdraw(m_silenceText);
        m_silenceTold = false; // the line answers: the next silence is a new streak
    });
}

WindowExtras::~WindowExtras() = default;

TraceWindow &WindowExtras::traceWindow()
{
    if (!m_traceWindow) {
        // A window of its own, not a child: it stays open beside the console, not on top of it.
        m_traceWindow = std::make_unique<TraceWindow>(*m_trace, DialogStartFolder());
        m_traceWindow->addAction(m_stop); // Esc stops the motor here too
    }
    return *m_traceWindow;
}

void WindowExtras::showTrace()
{
    TraceWindow &w = traceWindow();
    // Beside the console, never over it; once open, it stays where the operator put it.
    if (!w.isVisible())
        w.placeBeside(m_window);
    w.show();
    w.raise();
    w.activateWindow();
}

std::unique_ptr<QMenu> WindowExtras::contextMenu()
{
    auto menu = std::make_unique<QMenu>(m_window);
    menu->setObjectName(QStringLiteral("windowMenu"));
    menu->addAction(m_stop);
    menu->addSeparator();
    menu->addAction(m_showTrace);
    menu->addSeparator();
    menu->addAction(m_saveParameters);
    menu->addAction(m_loadParameters);
    QMenu *recent = menu->addMenu(tr("最近的参数文件"));
    recent->setObjectName(QStringLiteral("recentFilesMenu"));
    recent->setEnabled(!m_recent.isEmpty());
    recent->setToolTipsVisible(true); // the whole path of an entry cut in the middle
    for (const QString &path : m_recent) {
        // A long path keeps its start and its file name.
        const QString shown = recent->fontMetrics().elidedText(QDir::toNativeSeparators(path),
                                                               Qt::ElideMiddle, 480);
        QAction *a = recent->addAction(shown);
        a->setToolTip(QDir::toNativeSeparators(path));
        connect(a, &QAction::triggered, this, [this, path] { m_files->loadFrom(path); });
    }
    menu->addSeparator();
    menu->addAction(m_help);
    menu->addAction(m_about);
    return menu;
}

void WindowExtras::fileUsed(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_recent.removeAll(absolute);
    m_recent.prepend(absolute);
    while (m_recent.size() > kRecentFiles)
        m_recent.removeLast();
}

QMessageBox &WindowExtras::card(QPointer<QMessageBox> &box, const char *name, const QString &title)
{
    if (!box) {
        // Non-modal, so that the console stays usable beside it; Esc still stops the motor.
        box = new QMessageBox(QMessageBox::NoIcon, title, QString(), QMessageBox::Close, m_window);
        box->setObjectName(QLatin1StringView(name));
        box->setWindowModality(Qt::NonModal);
        box->setTextFormat(Qt::RichText);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box->addAction(m_stop);
    }
    return *box;
}

QMessageBox &WindowExtras::helpCard()
{
    return card(m_helpCard, "helpCard", tr("帮助"));
}

QMessageBox &WindowExtras::aboutBox()
{
    return card(m_aboutBox, "aboutBox", tr("关于"));
}

void WindowExtras::showHelp()
{
    QMessageBox &box = helpCard();
    box.setText(helpText());
    box.show();
    box.raise();
    box.activateWindow();
}

void WindowExtras::showAbout()
{
    QMessageBox &box = aboutBox();
    box.setText(aboutText());
    box.show();
    box.raise();
    box.activateWindow();
}

QString WindowExtras::helpText() const
{
    const auto row = [](const QString &key, const QString &what) {
        // The gap is the cell's padding, so that a wrapped description keeps its left edge.
        return QStringLiteral("<tr><td><b>%1</b></td><td style=\"padding-left:8px\">%2</td></tr>")
            .arg(key.toHtmlEscaped(), what.toHtmlEscaped());
    };
    const auto keyOf = [](const QAction *a) {
        return a->shortcut().toString(QKeySequence::NativeText);
    };
    const auto entry = [](const QAction *a) { return QString(a->text()).remove(u'…'); };
    QString text = QStringLiteral("<p><b>%1</b></p><table>").arg(tr("快捷键"));
    for (const QAction *a : {m_stop, m_showTrace, m_saveParameters, m_loadParameters, m_help})
        text += row(keyOf(a), entry(a));
    text += row(tr("右键"), tr("窗口空白处、标签、分组框或指示灯上：打开本窗口的菜单"));
    text += row(QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText),
                tr("在“串口号”中：列出现有的串口及其适配器名称，选中的写入其串口号或设备名"));
    text += row(QKeySequence(Qt::Key_Tab).toString(QKeySequence::NativeText),
                tr("按窗口的顺序移到下一个控件（Shift+Tab 返回）"));
    text += QStringLiteral("</table><p><b>%1</b></p><ul>").arg(tr("提示的含义"));
    for (const QString &hint :
         {tr("操作没有发出时，提示出现在相关的字段或按钮旁，说明原因：字段超出范围（并给出范围）、"
             "串口未连接、串口拒绝写入。"),
          tr("命令发出后 %1 毫秒内没有收到任何字节时，提示板卡没有应答，并列出要检查的事项。")
              .arg(kSilenceMs),
          tr("串口断开、参数文件的保存和载入也以提示告知。"),
          tr("指示灯：红色表示输入有效，白色表示无效或尚未读取。")})
        text += QStringLiteral("<li>%1</li>").arg(hint.toHtmlEscaped());
    return text + QStringLiteral("</ul>");
}

QString WindowExtras::aboutText() const
{
    const QString temp = QDir::toNativeSeparators(QDir::tempPath());
    const QString documents = QDir::toNativeSeparators(DialogStartFolder());
    QStringList lines{
        tr("<b>%1</b> 版本 %2").arg(m_window->windowTitle().toHtmlEscaped(),
                                     QStringLiteral(PELX_VERSION)),
        tr("许可：MIT 许可证（随程序附带的 LICENSE 文件）。"),
        tr("接收数据显示的较早记录存放在临时文件夹 %1 中（pelx-receivelog-*），"
           "清空或关闭后删除。")
            .arg(temp.toHtmlEscaped()),
        tr("通信记录的较早行存放在同一文件夹中（pelx-trace-*），清空或关闭后删除。"),
        tr("保存的记录和参数文件存放在您选择的位置；对话框从文件夹 %1 开始（文档文件夹，没有时为主文件夹）。")
            .arg(documents.toHtmlEscaped()),
    };
    return QStringLiteral("<p>%1</p>").arg(lines.join(QStringLiteral("</p><p>")));
}

bool WindowExtras::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the console ends the program: the trace window goes with it.
    if (watched == m_window && event->type() == QEvent::Close && m_traceWindow)
        m_traceWindow->close();
    if (watched == m_window && event->type() == QEvent::ContextMenu) {
        auto *e = static_cast<QContextMenuEvent *>(event);
        const std::unique_ptr<QMenu> menu = contextMenu();
        menu->exec(e->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowExtras::actionReported(QWidget *clicked, bool sent, const QString &why)
{
    if (!sent) {
        // A "确 定" is named after what it sets, so that the line says which one.
        const auto *b = qobject_cast<QAbstractButton *>(clicked);
        const QString what =
            b ? accessibility::ButtonName(b) : (clicked ? clicked->objectName() : QString());
        m_trace->addStopped(tr("“%1”%2").arg(what, why));
        return;
    }
    // The first frame of a silent stretch is timed; later ones would only restart the wait.
    if (!m_silenceTold && !m_silence.isActive()) {
        m_silentAt = clicked;
        m_silence.start();
    }
}

void WindowExtras::lineSilent()
{
    if (m_silenceTold || !m_window->comm().PortOpen())
        return;
    // A busy event loop may run this timer before it has looked at the line: bytes waiting
    // there are an answer, not silence.
    if (m_window->comm().takeWaitingBytes())
        return;
    // Frames the device has not taken yet have not reached the board: the port tells of a
    // stalled line itself; the wait for an answer starts again once they are out.
    if (m_window->comm().pendingBytes() > 0) {
        m_silence.start();
        return;
    }
    m_silenceTold = true;
    const QString text = silenceHint();
    m_silenceText = text;
    m_trace->addSilence(text);
    m_window->showHint(m_silentAt ? m_silentAt.data() : m_window->connectButton(), text);
    m_window->tellNoAnswer();
}

QString WindowExtras::silenceHint() const
{
    const MSComm &comm = m_window->comm();
    return tr("板卡没有应答：命令已发出，但 %1 毫秒内没有收到任何字节。请检查：串口号 %2 "
              "是否就是接板卡的设备（%3）；RS-485 的 A、B 线是否接反；设备ID号 %4 "
              "是否与板卡一致；板卡是否上电；通信参数应为 9600 波特、8N1。")
        .arg(kSilenceMs)
        .arg(m_window->portField()->text(), QDir::toNativeSeparators(comm.device()),
             m_window->idField()->text());
}

void WindowExtras::connectClicked()
{
    const bool open = m_window->comm().PortOpen();
    if (open && !m_portWasOpen) {
        m_silenceTold = false;
        m_trace->addPortNote(tr("串口 %1 已打开（%2）")
                                 .arg(QDir::toNativeSeparators(m_window->comm().device()),
                                      m_window->comm().Settings()));
    }
    m_portWasOpen = open;
}

} // namespace pelx
