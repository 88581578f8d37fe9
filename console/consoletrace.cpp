// SPDX-License-Identifier: MIT
#include "consoletrace.h"

#include "accessibility.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "startfolder.h"
#include "tracemodel.h"
#include "tracewindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QPushButton>

namespace pelx {

ConsoleTrace::ConsoleTrace(Monitorfrm &window, QAction *stop)
    : m_window(window), m_stop(stop), m_model(std::make_unique<TraceModel>())
{
    // Closing the console ends the program: the trace window goes with it.
    m_window.installEventFilter(this);

    connect(&m_window, &Monitorfrm::frameSent, m_model.get(), &TraceModel::addSent);
    connect(&m_window, &Monitorfrm::chunkReceived, m_model.get(), &TraceModel::addReceived);
    connect(&m_window, &Monitorfrm::actionReported, this, &ConsoleTrace::actionReported);
    connect(&m_window, &Monitorfrm::readBackLapsed, m_model.get(), &TraceModel::addSilence);
    connect(&m_window, &Monitorfrm::portOpened, this, [this] {
        m_model->addPortNote(tr("串口 %1 已打开（%2）")
                                 .arg(QDir::toNativeSeparators(m_window.comm().device()),
                                      m_window.comm().Settings()));
    });
    connect(&m_window.comm(), &MSComm::portLost, this,
            [this](const QString &device, const QString &reason) {
                m_model->addPortNote(tr("串口 %1 已断开：%2").arg(device, reason));
            });
}

ConsoleTrace::~ConsoleTrace() = default;

TraceWindow &ConsoleTrace::traceWindow()
{
    if (!m_traceWindow) {
        // A window of its own, not a child: it stays open beside the console, not on top of it.
        m_traceWindow = std::make_unique<TraceWindow>(*m_model, DialogStartFolder());
        m_traceWindow->addAction(m_stop); // Esc stops the motor here too
        m_traceWindow->setSavePathChooser(
            [](QWidget *parent, const QString &folder, const QString &filter) {
                return ChooseFilePath(parent, TraceWindow::tr("保存通信记录"), folder, filter, true);
            });
    }
    return *m_traceWindow;
}

void ConsoleTrace::showTrace()
{
    TraceWindow &w = traceWindow();
    // Beside the console, never over it; once open, it stays where the operator put it.
    if (!w.isVisible())
        w.placeBeside(&m_window);
    w.show();
    w.raise();
    w.activateWindow();
}

bool ConsoleTrace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Close && m_traceWindow)
        m_traceWindow->close();
    return QObject::eventFilter(watched, event);
}

void ConsoleTrace::actionReported(QWidget *clicked, bool sent, const QString &why)
{
    if (sent)
        return;
    // A "确 定" is named after what it sets, so that the line says which one.
    const auto *b = qobject_cast<QAbstractButton *>(clicked);
    const QString what =
        b ? accessibility::ButtonName(b) : (clicked ? clicked->objectName() : QString());
    m_model->addStopped(tr("“%1”%2").arg(what, why));
}


} // namespace pelx
