// SPDX-License-Identifier: MIT
#pragma once

// ParameterFiles: "保存参数到文件…" and "从文件载入参数…". Saving writes the values the parameter
// and mode fields show now (Text1, Text3, Text10, Combo5, Text11, Text7, Text6, Text12 to
// Text15, and Text9 as the ID) as a parameter file; loading fills those fields from one without
// sending anything, and a hint lists the fields that changed. A file that cannot be read, is not
// a parameter file, has another version or holds a value its field's sender would refuse
// changes no field, and one hint says why; so does anything that is not a regular file (a FIFO,
// a device, a folder), which is never opened in a way that could wait. The file format is the one `pelx backup` and
// `pelx restore` use.

#include "parameterfile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace pelx {

class Monitorfrm;

class ParameterFiles : public QObject
{
    Q_OBJECT

public:
    // Chooses the file to save to (`saving`) or to load; an empty result cancels. `start` is
    // where the dialog starts: for saving the proposed file (proposedName() in the folder), for
    // loading the folder. By default Qt's file dialogs, read-only (they offer no Delete, Rename or
    // New Folder).
    using PathChooser = std::function<QString(QWidget *parent, const QString &start, bool saving)>;

    static constexpr qsizetype kRecentFiles = 5; // parameter files the window's menu lists

    explicit ParameterFiles(Monitorfrm &window);

    void setPathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }
    // Where the next dialog starts: DialogStartFolder(), then the folder last used
    // while the console runs (nothing is kept after it closes).
    QString folder() const { return m_folder; }
    // The parameter files saved or loaded while the console runs, the newest first (at most
    // kRecentFiles; nothing is kept after it closes).
    QStringList recentFiles() const { return m_recent; }

    // The name a save proposes: the board's ID as Text9 shows it and today's date,
    // "pelx-parameters-id7-2026-12-25.json".
    QString proposedName() const;

    // The values the fields show now, read with the buttons' own conversion (ParseNumber; the
    // direction is reverse only when Combo5 shows exactly its entry 0).
    ParameterValues fieldValues() const;

    // Ask for a file and save to it, or load from it; the outcome is one hint.
    void save();
    void load();

    // The same without a dialog; each shows its hint and returns true when it saved or loaded.
    bool saveTo(const QString &path);
    bool loadFrom(const QString &path);

Q_SIGNALS:
    // `path` was saved or loaded; it heads recentFiles() now.
    void fileUsed(const QString &path);

private:
    void tell(const QString &text);
    void used(const QString &path);

    Monitorfrm &m_window;
    QString m_folder;
    QStringList m_recent;
    PathChooser m_choosePath;
};

} // namespace pelx
