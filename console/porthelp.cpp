#include "porthelp.h"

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
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), CurrentPortHelpText(), qobject_cast<QWidget *>(watched));
        return true;
    }
};

} // namespace

void InstallPortHelp(QLineEdit *portField)
{
    Q_ASSERT(portField);
    portField->installEventFilter(new PortHelpFilter(portField));
}

} // namespace pelx
