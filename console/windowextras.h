// SPDX-License-Identifier: MIT
#pragma once

// WindowExtras: what a day of commissioning asks of the window beyond its fixed controls, wired
// to it from outside so that nothing of the window moves:
//   - Esc stops the motor, wherever the focus is, as a click on Command7 does;
//   - the traffic trace "通信记录" (F12), which records from the moment the port opens;
//   - parameter files (Ctrl+S saves the fields, Ctrl+O loads them);
//   - silence is told: a frame that gets no byte back within kSilenceMs shows a hint;
//   - a help card (F1) with every shortcut and what the hints mean, an About box (version,
//     licence, where the log's and the trace's files go), and the parameter files used lately;
//   - names for a screen reader (accessibility.h).
// All of them are reached through the window's context menu (a right click on its background,
// a label, a group box or an indicator) and through their shortcuts.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class QAction;
class QMenu;
class QMessageBox;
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
    static constexpr qsizetype kRecentFiles = 5; // parameter files the menu lists

    explicit WindowExtras(Monitorfrm &window);
    ~WindowExtras() override;

    TraceModel &trace() { return *m_trace; }
    // The trace window, created on first use.
    TraceWindow &traceWindow();
    ParameterFiles &parameterFiles() { return *m_files; }

    QAction *stopAction() const { return m_stop; }
    QAction *traceAction() const { return m_showTrace; }
    QAction *saveParametersAction() const { return m_saveParameters; }
    QAction *loadParametersAction() const { return m_loadParameters; }
    QAction *helpAction() const { return m_help; }
    QAction *aboutAction() const { return m_about; }

    // The parameter files saved or loaded while the console runs, the newest first (at most
    // kRecentFiles; nothing is kept after it closes).
    QStringList recentFiles() const { return m_recent; }

    // The texts of the help card and the About box, in the window's language.
    QString helpText() const;
    QString aboutText() const;
    // The help card and the About box, non-modal; created on first use.
    QMessageBox &helpCard();
    QMessageBox &aboutBox();

    // The context menu as the window shows it (built anew each time).
    std::unique_ptr<QMenu> contextMenu();

    void showTrace();
    void showHelp();
    void showAbout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void actionReported(QWidget *clicked, bool sent, const QString &why);
    void lineSilent();
    void connectClicked();
    QString silenceHint() const;
    void fileUsed(const QString &path);
    QMessageBox &card(QPointer<QMessageBox> &box, const char *name, const QString &title);

    Monitorfrm *m_window;
    std::unique_ptr<TraceModel> m_trace;
    std::unique_ptr<TraceWindow> m_traceWindow;
    std::unique_ptr<ParameterFiles> m_files;
    QAction *m_stop;
    QAction *m_showTrace;
    QAction *m_saveParameters;
    QAction *m_loadParameters;
    QAction *m_help;
    QAction *m_about;
    QStringList m_recent;
    QPointer<QMessageBox> m_helpCard;
    QPointer<QMessageBox> m_aboutBox;

    QTimer m_silence;             // runs from the first unanswered frame until a byte arrives
    QPointer<QWidget> m_silentAt; // the button whose frame is waiting
    bool m_silenceTold = false;   // told once per silent streak
    QString m_silenceText;        // the silence hint last shown
    bool m_portWasOpen = false;
};

} // namespace pelx
