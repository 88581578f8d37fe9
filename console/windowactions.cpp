// SPDX-License-Identifier: MIT
#include "windowactions.h"

#include "monitorfrm.h"
#include "mscomm.h"
#include "parameterfiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QDir>
#include <QMenu>
#include <QPushButton>

namespace pelx {

WindowActions::WindowActions(Monitorfrm &window, ParameterFiles &files)
    : m_window(window), m_files(files)
{
    const auto action = [this](const char *name, const QString &text, const QKeySequence &key) {
        auto *a = new QAction(text, &m_window);
        a->setObjectName(QLatin1StringView(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        m_window.addAction(a);
        return a;
    };
    // Esc is a window shortcut, so it reaches the window before any field sees the key: a field
    // being edited, the log, the buttons and the slider all stop the motor alike.
    m_stop = action("stopMotorAction", tr("停止电机"), QKeySequence(Qt::Key_Escape));
    m_disconnect = action("disconnectAction", tr("断开连接"), QKeySequence());
    m_showTrace = action("traceAction", tr("通信记录…"), QKeySequence(Qt::Key_F12));
    m_saveParameters =
        action("saveParametersAction", tr("保存参数到文件…"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_loadParameters =
        action("loadParametersAction", tr("从文件载入参数…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    m_help = action("helpAction", tr("帮助…"), QKeySequence(Qt::Key_F1));
    m_about = action("aboutAction", tr("关于…"), QKeySequence());
    connect(m_stop, &QAction::triggered, m_window.stopButton(), &QAbstractButton::click);
    connect(m_disconnect, &QAction::triggered, &m_window, &Monitorfrm::disconnectPort);
    connect(m_saveParameters, &QAction::triggered, &m_files, &ParameterFiles::save);
    connect(m_loadParameters, &QAction::triggered, &m_files, &ParameterFiles::load);

    // The window's background, labels, group boxes and indicators pass their right clicks up
    // to the window; fields, the log and the slider keep their own menus.
    m_window.installEventFilter(this);
    // A dialog has no window shortcut of the console's: its Esc is seen on its way in.
    qApp->installEventFilter(this);
}

std::unique_ptr<QMenu> WindowActions::contextMenu()
{
    auto menu = std::make_unique<QMenu>(&m_window);
    menu->setObjectName(QStringLiteral("windowMenu"));
    menu->addAction(m_stop);
    menu->addSeparator();
    m_disconnect->setEnabled(m_window.comm().PortOpen()); // only an open port can be closed
    menu->addAction(m_disconnect);
    menu->addSeparator();
    menu->addAction(m_showTrace);
    menu->addSeparator();
    menu->addAction(m_saveParameters);
    menu->addAction(m_loadParameters);
    QMenu *recent = menu->addMenu(tr("最近的参数文件"));
    recent->setObjectName(QStringLiteral("recentFilesMenu"));
    const QStringList used = m_files.recentFiles();
    recent->setEnabled(!used.isEmpty());
    recent->setToolTipsVisible(true); // the whole path of an entry cut in the middle
    for (const QString &path : used) {
        // A long path keeps its start and its file name.
        const QString shown =
            recent->fontMetrics().elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, 480);
        QAction *a = recent->addAction(shown);
        a->setToolTip(QDir::toNativeSeparators(path));
        connect(a, &QAction::triggered, this, [this, path] { m_files.loadFrom(path); });
    }
    menu->addSeparator();
    menu->addAction(m_help);
    menu->addAction(m_about);
    return menu;
}

bool WindowActions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Qt's file dialogs and the message boxes they open ("file not found") close on Esc
        // otherwise; the motor must stop from wherever the operator is.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            qobject_cast<QDialog *>(static_cast<QWidget *>(watched)->window())) {
            m_stop->trigger();
            return true;
        }
    }
    if (watched == &m_window && event->type() == QEvent::ContextMenu) {
        auto *e = static_cast<QContextMenuEvent *>(event);
        const std::unique_ptr<QMenu> menu = contextMenu();
        menu->exec(e->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pelx
