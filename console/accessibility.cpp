// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include "hints.h"
#include "look.h"
#include "monitorfrm.h"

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

void NameControls(Monitorfrm &w)
{
    // The connection row and the device ID.
    name(w.Text2, labelName(w.Label10));
    name(w.Text9, labelName(w.Label16), hints::FieldRange(Field::DeviceId));

    // The motor parameters, each with its range as the description.
    name(w.Text1, labelName(w.Label1), hints::FieldRange(Field::StepAngle));
    name(w.Text3, labelName(w.Label7), hints::FieldRange(Field::Subdivision));
    name(w.Text10, labelName(w.Label17), hints::FieldRange(Field::StartFrequency));
    name(w.Combo5, labelName(w.Label18), hints::FieldRange(Field::Direction));
    if (QLineEdit *edit = w.Combo5->lineEdit())
        name(edit, labelName(w.Label18));
    name(w.Text11, withUnit(w.Label5, w.Label20), hints::FieldRange(Field::Ramp));
    name(w.Text7, withUnit(w.Label19, w.Label21), hints::FieldRange(Field::Speed));
    name(w.HScroll1, tr("%1滑块").arg(withUnit(w.Label19, w.Label21)));
    name(w.Text6, labelName(w.Label8), hints::FieldRange(Field::Distance));

    // Each "确 定" after what it sets.
    name(w.Command16, tr("确 定（步进角、细分数）"));
    name(w.Command26, tr("确 定（运行方向、启动频率）"));
    name(w.Command15, tr("确 定（加减频率、运行速度）"));
    name(w.Command8, tr("确 定（运行距离）"));

    // The mode values: named as their hints name them, the legend below each as description.
    name(w.Text12, hints::FieldName(Field::Homing), labelName(w.Label22));
    name(w.Text13, hints::FieldName(Field::RunMode), labelName(w.Label25));
    name(w.Text14, hints::FieldName(Field::StopMode), labelName(w.Label23));
    name(w.Text15, hints::FieldName(Field::TriggerMode), labelName(w.Label24));

    // The input indicators, by their input, with the state they show: told again when a reply
    // paints them and when a read request makes them a state.
    auto *watch = new IndicatorWatch(&w);
    const std::pair<QWidget *, QLabel *> indicators[] = {
        {w.Shape1, w.Label12}, {w.Shape2, w.Label13}, {w.Shape4, w.Label15}, {w.Shape3, w.Label27}};
    for (const auto &[shape, label] : indicators) {
        name(shape, tr("%1 输入").arg(labelName(label)), IndicatorState(shape));
        shape->installEventFilter(watch);
    }
    QObject::connect(&w, &Monitorfrm::actionReported, watch,
                     [&w](QWidget *clicked, bool sent, const QString &) {
                         if (!sent || (clicked != w.Command19 && clicked != w.Command36))
                             return;
                         const bool in3In4 = clicked == w.Command19;
                         for (QWidget *shape : {in3In4 ? w.Shape1 : w.Shape4,
                                                in3In4 ? w.Shape2 : w.Shape3}) {
                             shape->setProperty(kReadProperty, true);
                             if (shape->accessibleDescription() != IndicatorState(shape))
                                 shape->setAccessibleDescription(IndicatorState(shape));
                         }
                     });

    // Labels name their fields for readers that follow the label relation (on Linux a combo
    // box is named by its text and labelled by its label).
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {w.Label10, w.Text2}, {w.Label16, w.Text9},  {w.Label1, w.Text1},  {w.Label7, w.Text3},
        {w.Label17, w.Text10}, {w.Label18, w.Combo5}, {w.Label5, w.Text11}, {w.Label19, w.Text7},
        {w.Label8, w.Text6}};
    for (const auto &[label, field] : buddies)
        label->setBuddy(field);
}

} // namespace pelx::accessibility
