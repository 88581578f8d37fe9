// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include "hints.h"
#include "look.h"
#include "ui_monitorfrm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace pelx::accessibility {

namespace {

// The texts' context is this namespace, as lupdate files them.
QString tr(const char *text)
{
    return QCoreApplication::translate("pelx::accessibility", text);
}

constexpr auto kReadProperty = "pelxInputRead"; // set once a read of the indicator's pair went out

// A label's caption as a name: without its trailing colon ("步进角：" reads "步进角").
QString labelName(const QLabel *label)
{
    QString text = label->text().trimmed();
    while (text.endsWith(u'：') || text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

QString withUnit(const QLabel *label, const QLabel *unit)
{
    return tr("%1（%2）").arg(labelName(label), labelName(unit));
}

void name(QWidget *w, const QString &text, const QString &description = {})
{
    w->setAccessibleName(text);
    if (!description.isEmpty())
        w->setAccessibleDescription(description);
}

// Keeps an indicator's description to the state its fill shows, so that a reader is told when
// a reply paints it.
class IndicatorWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            if (auto *w = qobject_cast<QWidget *>(watched)) {
                const QString state = IndicatorState(w);
                if (w->accessibleDescription() != state)
                    w->setAccessibleDescription(state); // tells the reader of the change
            }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString IndicatorState(const QWidget *indicator)
{
    // The start fill may look white too: only a read request makes the colour a state.
    if (!indicator->property(kReadProperty).toBool())
        return tr("未读取");
    return look::Fill(indicator) == look::kRed ? tr("有效") : tr("无效");
}

QString ButtonName(const QAbstractButton *button)
{
    if (!button)
        return {};
    return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
}

void NameControls(QWidget &window, const Ui::Monitorfrm &ui)
{
    // The connection row.
    name(ui.Text2, labelName(ui.Label10));
    ui.Label10->setBuddy(ui.Text2);

    // Every parameter and the device ID, as the table names them: by the label beside the field
    // (with the label of its unit), or, for the modes, as their hints name them, with the range
    // or the legend below the field as the description. Labels name their fields for readers
    // that follow the label relation too (on Linux a combo box is named by its text and
    // labelled by its label).
    const auto labelOf = [&window](std::string_view objectName) -> QLabel * {
        if (objectName.empty())
            return nullptr;
        return window.findChild<QLabel *>(QLatin1StringView(
            objectName.data(), static_cast<qsizetype>(objectName.size())));
    };
    for (const ParameterRow &row : kParameterTable) {
        auto *field = window.findChild<QWidget *>(QLatin1StringView(
            row.control.data(), static_cast<qsizetype>(row.control.size())));
        QLabel *label = labelOf(row.label);
        const QLabel *unit = labelOf(row.unitLabel);
        const QLabel *legend = labelOf(row.legend);
        name(field,
             !label ? hints::FieldName(row.field) : unit ? withUnit(label, unit) : labelName(label),
             legend ? labelName(legend) : hints::FieldRange(row.field));
        if (label)
            label->setBuddy(field);
    }
    if (QLineEdit *edit = ui.Combo5->lineEdit())
        name(edit, labelName(ui.Label18));
    name(ui.HScroll1, tr("%1滑块").arg(withUnit(ui.Label19, ui.Label21)));

    // Each "确 定" after what it sets.
    name(ui.Command16, tr("确 定（步进角、细分数）"));
    name(ui.Command26, tr("确 定（运行方向、启动频率）"));
    name(ui.Command15, tr("确 定（加减频率、运行速度）"));
    name(ui.Command8, tr("确 定（运行距离）"));

    // The input indicators, by their input, with the state they show: told again when a reply
    // paints them and when a read request makes them a state (MarkRead).
    auto *watch = new IndicatorWatch(&window);
    const std::pair<QWidget *, QLabel *> indicators[] = {{ui.Shape1, ui.Label12},
                                                         {ui.Shape2, ui.Label13},
                                                         {ui.Shape4, ui.Label15},
                                                         {ui.Shape3, ui.Label27}};
    for (const auto &[shape, label] : indicators) {
        name(shape, tr("%1 输入").arg(labelName(label)), IndicatorState(shape));
        shape->installEventFilter(watch);
    }
}

void MarkRead(QWidget *indicator)
{
    indicator->setProperty(kReadProperty, true);
    if (indicator->accessibleDescription() != IndicatorState(indicator))
        indicator->setAccessibleDescription(IndicatorState(indicator));
}

} // namespace pelx::accessibility
