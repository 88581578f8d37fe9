// SPDX-License-Identifier: MIT
#pragma once

// TraceWindow: the non-modal window "通信记录" that shows the traffic trace, with buttons to
// pause, clear, copy and save it. The lines themselves are kept by TraceModel, which records
// whether or not this window is open; the window only asks it to publish while it is shown and
// not paused.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTreeView;

namespace pelx {

class TraceModel;

// Where a window whose outer size is `wanted` goes beside `console` (an outer rectangle) within
// `screen` (the console's screen, its available area), so that it never covers the console: to
// the right when it fits there, else to the left, else below, else above, level with the
// console's top (or left) edge as far as the screen allows. Where it fits on no side, it goes to
// the side with the most room and is made as small as that room, but never smaller than `least`
// (on a screen that small it overlaps, but stays on the screen). The result is an outer
// rectangle.
QRect BesideRect(const QRect &console, const QRect &screen, QSize wanted, QSize least);

class TraceWindow : public QWidget
{
    Q_OBJECT

public:
    // Chooses the file a save writes to, starting in `folder`, offering `filter`; an empty
    // result cancels the save. By default QFileDialog::getSaveFileName.
    using SavePathChooser =
        std::function<QString(QWidget *parent, const QString &folder, const QString &filter)>;

    // A save first starts in `startFolder` (the console gives its dialogs' start folder), then
    // where the last one went.
    TraceWindow(TraceModel &model, const QString &startFolder, QWidget *parent = nullptr);

    void setSavePathChooser(SavePathChooser chooser) { m_choosePath = std::move(chooser); }

    bool paused() const;
    void setPaused(bool paused);
    // Copies the selected lines, or every line in view when none is selected.
    void copy();
    // Asks for a file and saves the whole trace since the last clear; the outcome shows in the
    // status line (a path that cannot be written says why there, no dialog).
    void save(bool csv);

    // What the status line shows now.
    QString status() const;

    QTreeView *view() const { return m_view; }

    // Moves the window, as BesideRect says, beside `console` on the console's screen.
    void placeBeside(const QWidget *console);

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void makeView();
    void makeButtons();
    void followModel();
    void updatePublishing();
    void updateStatus();
    void showStatus();

    TraceModel &m_model;
    QTreeView *m_view;
    QPushButton *m_pause;
    QLabel *m_status;
    QString m_message;    // the outcome of the last save or copy
    QString m_statusText; // the whole status line; the label shows as much as fits
    QString m_folder;  // where the next save starts
    bool m_atBottom = true;
    SavePathChooser m_choosePath;
};

} // namespace pelx
