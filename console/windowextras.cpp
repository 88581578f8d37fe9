// SPDX-License-Identifier: MIT
#include "windowextras.h"

#include "monitorfrm.h"
#include "mscomm.h"
#include "parameterfiles.h"
#include "tracemodel.h"
#include "tracewindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace pelx {

WindowExtras::WindowExtras(Monitorfrm *window)
    : QObject(window), m_window(window), m_trace(std::make_unique<TraceModel>()),
      m_files(std::make_unique<ParameterFiles>(*window))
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
    connect(m_stop, &QAction::triggered, m_window->Command7, &QAbstractButton::click);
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
    connect(m_window->Command1, &QAbstractButton::clicked, this, &WindowExtras::connectClicked);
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
        m_silenceTold = false; // the line answers: the next silence is a new streak
    });
}

WindowExtras::~WindowExtras() = default;

TraceWindow &WindowExtras::traceWindow()
{
    if (!m_traceWindow) {
        // A window of its own, not a child: it stays open beside the console, not on top of it.
        m_traceWindow = std::make_unique<TraceWindow>(*m_trace);
        m_traceWindow->addAction(m_stop); // Esc stops the motor here too
    }
    return *m_traceWindow;
}

void WindowExtras::showTrace()
{
    TraceWindow &w = traceWindow();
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
    return menu;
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
        const auto *b = qobject_cast<QAbstractButton *>(clicked);
        const QString what = b ? b->text() : (clicked ? clicked->objectName() : QString());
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
    m_trace->addSilence(text);
    m_window->showHint(m_silentAt ? m_silentAt.data() : m_window->Command1, text);
    m_window->tellNoAnswer();
}

QString WindowExtras::silenceHint() const
{
    const MSComm &comm = m_window->comm();
    return tr("板卡没有应答：命令已发出，但 %1 毫秒内没有收到任何字节。请检查：串口号 %2 "
              "是否就是接板卡的设备（%3）；RS-485 的 A、B 线是否接反；设备ID号 %4 "
              "是否与板卡一致；板卡是否上电；通信参数应为 9600 波特、8N1。")
        .arg(kSilenceMs)
        .arg(m_window->Text2->text(), QDir::toNativeSeparators(comm.device()),
             m_window->Text9->text());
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
