// SPDX-License-Identifier: MIT
#pragma once

// WindowExtras: what a day of commissioning asks of the window beyond its fixed controls, wired
// to it from outside so that nothing of the window moves:
//   - Esc stops the motor, wherever the focus is, as a click on Command7 does;
//   - the traffic trace "通信记录" (F12), which records from the moment the port opens;
//   - parameter files (Ctrl+S saves the fields, Ctrl+O loads them);
//   - silence is told: a frame that gets no byte back within kSilenceMs shows a hint.
// All of them are reached through the window's context menu (a right click on its background,
// a label, a group box or an indicator) and through their shortcuts.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace pelx {

class Monitorfrm;
class ParameterFiles;
class TraceModel;
class TraceWindow;

class WindowExtras : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSilenceMs = 500; // milliseconds without a byte after a frame

    explicit WindowExtras(Monitorfrm *window);
    ~WindowExtras() override;

    TraceModel &trace() { return *m_trace; }
    // The trace window, created on first use.
    TraceWindow &traceWindow();
    ParameterFiles &parameterFiles() { return *m_files; }

    QAction *traceAction() const { return m_showTrace; }
    QAction *saveParametersAction() const { return m_saveParameters; }
    QAction *loadParametersAction() const { return m_loadParameters; }

    // The context menu as the window shows it (built anew each time).
    std::unique_ptr<QMenu> contextMenu();

    void showTrace();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void actionReported(QWidget *clicked, bool sent, const QString &why);
    void lineSilent();
    void connectClicked();
    QString silenceHint() const;

    Monitorfrm *m_window;
    std::unique_ptr<TraceModel> m_trace;
    std::unique_ptr<TraceWindow> m_traceWindow;
    std::unique_ptr<ParameterFiles> m_files;
    QAction *m_stop;
    QAction *m_showTrace;
    QAction *m_saveParameters;
    QAction *m_loadParameters;

    QTimer m_silence;             // runs from the first unanswered frame until a byte arrives
    QPointer<QWidget> m_silentAt; // the button whose frame is waiting
    bool m_silenceTold = false;   // told once per silent streak
    bool m_portWasOpen = false;
};

} // namespace pelx
