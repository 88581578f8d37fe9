// SPDX-License-Identifier: MIT
#include "porthelp.h"

#include "mscomm.h"
#include "porttext.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QToolTip>

#include <map>

namespace pelx {

namespace {

constexpr int kWriteRole = Qt::UserRole + 1; // what a choice writes into the field

// The field's tooltip and completer: the port listing of the moment, as the field asks for it.
class PortHelpFilter : public QObject
{
public:
    PortHelpFilter(QLineEdit *field, const MSComm *comm)
        : QObject(field), m_field(field), m_comm(comm), m_lister(&AvailablePorts),
          m_choices(new QStandardItemModel(this)), m_completer(new QCompleter(this))
    {
        setObjectName(QStringLiteral("portHelp"));
        m_completer->setObjectName(QStringLiteral("portCompleter"));
        m_completer->setModel(m_choices);
        m_completer->setCompletionRole(kWriteRole);
        m_completer->setCaseSensitivity(Qt::CaseInsensitive);
        m_completer->setFilterMode(Qt::MatchContains); // "usb" finds ttyUSB0
        m_completer->setMaxVisibleItems(12);
        m_completer->popup()->setTextElideMode(Qt::ElideRight);
        m_completer->popup()->setMaximumWidth(kPortPopupMaxWidth);
        // As with the direction box's list, the first Esc closes the open list; the next one
        // stops the motor.
        m_completer->popup()->installEventFilter(this);
        field->setCompleter(m_completer);
        // A port number is typed as the window always took it, with no list in the way of the
        // click on "连 接" that follows; a name being typed gets the list. The field asks its
        // completer only after this has run, so a number finds it detached.
        connect(field, &QLineEdit::textEdited, this, [this](const QString &text) {
            static const QRegularExpression number(QStringLiteral("^\\s*\\d*\\s*$"));
            attach(!number.match(text).hasMatch());
        });
        // No list yet: walking the system's ports takes longer than building the whole window,
        // and the first frame shows none. The field lists them once it has been painted.
    }

    QCompleter *completer() const { return m_completer; }
    void setLister(PortLister lister)
    {
        m_lister = lister ? std::move(lister) : PortLister(&AvailablePorts);
        refresh();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_completer->popup()) {
            if (event->type() == QEvent::ShortcutOverride &&
                static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                event->accept(); // a key for the list, not for the window's Esc
            return QObject::eventFilter(watched, event);
        }
        if (event->type() == QEvent::ToolTip) {
            const auto *help = static_cast<QHelpEvent *>(event);
            QString text = CurrentPortHelpText();
            if (m_comm)
                text += u'\n' + QuietTimeHelp(m_comm->quietTime());
            QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget *>(watched));
            return true;
        }
        // First read once the field's first frame is out: queued, so that the window is drawn
        // and flushed to the screen before the walk begins.
        if (event->type() == QEvent::Paint && m_listing == Listing::NotYet) {
            m_listing = Listing::Queued;
            QMetaObject::invokeMethod(this, &PortHelpFilter::refresh, Qt::QueuedConnection);
        }
        // The list is read anew whenever it may open: while it is open, the keys go to it and
        // it stays as it was read, so that no list changes under the operator's choice. The
        // focus the field takes as the window first shows waits for that first reading.
        if (event->type() == QEvent::FocusIn && m_listing == Listing::Read)
            refresh();
        if (event->type() == QEvent::KeyPress && !m_completer->popup()->isVisible()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
                // Down offers every port, whatever the field holds.
                attach(true);
                refresh();
                m_completer->setCompletionPrefix(QString());
                m_completer->complete();
                return true;
            }
            if (!key->text().isEmpty() && key->text().front().isPrint())
                refresh(); // before the field filters the list for the new text
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void attach(bool on)
    {
        if (on && m_field->completer() != m_completer)
            m_field->setCompleter(m_completer);
        else if (!on && m_field->completer())
            m_field->setCompleter(nullptr); // hides the list; the completer is this filter's
    }

    void refresh()
    {
        m_listing = Listing::Read;
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        m_choices->clear();
        QStringList written;
        for (const PortListing &port : m_lister()) {
            const QString write = WhatToType(port, env);
            if (write.isEmpty())
                continue;
            QStringList parts{write};
            if (port.systemLocation != write && !port.systemLocation.isEmpty())
                parts << QStringLiteral("→ ") + port.systemLocation;
            for (const QString &about : {port.description, port.manufacturer})
                if (!about.isEmpty())
                    parts << about;
            written << write;
            addChoice(write, parts);
        }
        // A port number that a PELX_COM<N> variable points at a device present (the virtual
        // board's pseudo-terminal, an adapter the system does not list) is a port too: often the
        // very one the operator is to type.
        for (const auto &[number, device] : mappedPorts(env)) {
            const QString write = QString::number(number);
            if (!written.contains(write))
                addChoice(write, {write, QStringLiteral("→ ") + device,
                                  QStringLiteral("(PELX_COM%1)").arg(number)});
        }
        // As wide as the longest entry, not as narrow as the field, up to the bound.
        QAbstractItemView *popup = m_completer->popup();
        int widest = m_field->width();
        for (int r = 0; r < m_choices->rowCount(); ++r)
            widest = std::max(widest, popup->fontMetrics().horizontalAdvance(
                                          m_choices->item(r)->text()) + 32);
        popup->setMinimumWidth(std::min(widest, kPortPopupMaxWidth));
    }

    // The PELX_COM<N> variables whose number opens a device that exists, by number.
    static std::map<int, QString> mappedPorts(const QProcessEnvironment &env)
    {
        static const QRegularExpression key(QStringLiteral("^PELX_COM([1-9][0-9]{0,4})$"));
        std::map<int, QString> out;
        const QStringList keys = env.keys();
        for (const QString &k : keys) {
            const QRegularExpressionMatch m = key.match(k);
            if (!m.hasMatch())
                continue;
            const QString number = m.captured(1);
            const auto typed = ReadPortText(number, env);
            if (typed && !typed->device.isEmpty() &&
                QFileInfo::exists(SystemLocationOf(typed->device)))
                out.emplace(number.toInt(), typed->device);
        }
        return out;
    }

    void addChoice(const QString &write, const QStringList &parts)
    {
        QString shown = parts.join(u' ').simplified();
        if (shown.size() > kPortChoiceMaxChars)
            shown = shown.left(kPortChoiceMaxChars - 1) + u'…';
        auto *item = new QStandardItem(shown);
        item->setData(write, kWriteRole);
        item->setToolTip(parts.join(u' '));
        item->setEditable(false);
        m_choices->appendRow(item);
    }

    enum class Listing { NotYet, Queued, Read };

    QLineEdit *m_field;
    const MSComm *m_comm;
    Listing m_listing = Listing::NotYet;
    PortLister m_lister;
    QStandardItemModel *m_choices;
    QCompleter *m_completer;
};

PortHelpFilter *filterOf(const QLineEdit *field)
{
    return field ? field->findChild<PortHelpFilter *>(QStringLiteral("portHelp"),
                                                      Qt::FindDirectChildrenOnly)
                 : nullptr;
}

} // namespace

void InstallPortHelp(QLineEdit *portField, const MSComm *comm)
{
    Q_ASSERT(portField);
    if (filterOf(portField))
        return; // served already: one tooltip and one completer per field
    portField->installEventFilter(new PortHelpFilter(portField, comm));
}

QCompleter *PortCompleter(const QLineEdit *portField)
{
    const PortHelpFilter *f = filterOf(portField);
    return f ? f->completer() : nullptr;
}

void SetPortLister(QLineEdit *portField, PortLister lister)
{
    if (PortHelpFilter *f = filterOf(portField))
        f->setLister(std::move(lister));
}

} // namespace pelx
