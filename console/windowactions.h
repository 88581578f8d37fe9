// SPDX-License-Identifier: MIT
#pragma once

// WindowActions: the window's actions with their shortcuts, and its context menu:
//   - Esc stops the motor, wherever the focus is, as a click on "停 止" (Command7) does, in the
//     window and in every dialog of the console, Qt's own file dialogs and their message boxes
//     included (there it stops the motor and leaves the dialog open, as in the trace window);
//   - "断开连接" closes the open port, so that "连 接" can open another without a restart;
//   - F12 shows the traffic trace, Ctrl+S and Ctrl+O save and load a parameter file, F1 shows
//     the help card; the About box has no key;
//   - a right click on the window's background, a label, a group box or an indicator opens the
//     menu of all of them, with the parameter files used lately.
// The actions stand on the window, so their keys work in it; what the trace, help and About
// actions show is connected by whoever builds the console.

#include <QObject>

#include <memory>

class QAction;
class QMenu;

namespace pelx {

class Monitorfrm;
class ParameterFiles;

class WindowActions : public QObject
{
    Q_OBJECT

public:
    // Adds the actions to `window`; saving, loading and the recent files go to `files`.
    WindowActions(Monitorfrm &window, ParameterFiles &files);

    QAction *stopAction() const { return m_stop; }
    QAction *disconnectAction() const { return m_disconnect; }
    QAction *traceAction() const { return m_showTrace; }
    QAction *saveParametersAction() const { return m_saveParameters; }
    QAction *loadParametersAction() const { return m_loadParameters; }
    QAction *helpAction() const { return m_help; }
    QAction *aboutAction() const { return m_about; }

    // The context menu as the window shows it (built anew each time).
    std::unique_ptr<QMenu> contextMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Monitorfrm &m_window;
    ParameterFiles &m_files;
    QAction *m_stop;
    QAction *m_disconnect;
    QAction *m_showTrace;
    QAction *m_saveParameters;
    QAction *m_loadParameters;
    QAction *m_help;
    QAction *m_about;
};

} // namespace pelx
