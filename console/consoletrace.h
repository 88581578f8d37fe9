// SPDX-License-Identifier: MIT
#pragma once

// ConsoleTrace: the traffic trace "通信记录" of the window. It records, from the moment the port
// opens, every frame the line took, every receive chunk, every action that sent nothing and
// why, the port opened and lost, and the read-backs that lapsed; the trace window shows it
// beside the console and closes with it.

#include <QObject>

#include <memory>

class QAction;

namespace pelx {

class Monitorfrm;
class TraceModel;
class TraceWindow;

class ConsoleTrace : public QObject
{
    Q_OBJECT

public:
    // Records what `window` does; `stop` (Esc) stops the motor from the trace window too.
    ConsoleTrace(Monitorfrm &window, QAction *stop);
    ~ConsoleTrace() override;

    TraceModel &model() { return *m_model; }
    // The trace window, created on first use.
    TraceWindow &traceWindow();
    // Shows the trace window beside the console (where the operator left it, once moved).
    void showTrace();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void actionReported(QWidget *clicked, bool sent, const QString &why);

    Monitorfrm &m_window;
    QAction *m_stop;
    std::unique_ptr<TraceModel> m_model;
    std::unique_ptr<TraceWindow> m_traceWindow;
};

} // namespace pelx
