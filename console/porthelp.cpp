// SPDX-License-Identifier: MIT
#include "porthelp.h"

#include "mscomm.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

namespace pelx {

namespace {

// Answers the field's tooltip requests with the port listing of the moment.
class PortHelpFilter : public QObject
{
public:
    PortHelpFilter(QObject *parent, const MSComm *comm) : QObject(parent), m_comm(comm) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        const auto *help = static_cast<QHelpEvent *>(event);
        QString text = CurrentPortHelpText();
        if (m_comm)
            text += u'\n' + QuietTimeHelp(m_comm->quietTime());
        QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget *>(watched));
        return true;
    }

private:
    const MSComm *m_comm;
};

} // namespace

void InstallPortHelp(QLineEdit *portField, const MSComm *comm)
{
    Q_ASSERT(portField);
    portField->installEventFilter(new PortHelpFilter(portField, comm));
}

} // namespace pelx
