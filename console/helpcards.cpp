// SPDX-License-Identifier: MIT
#include "helpcards.h"

#include "monitorfrm.h"
#include "silencewatch.h"
#include "startfolder.h"
#include "windowactions.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QMessageBox>

namespace pelx {

// Shows two message boxes, help and About, beside the console. Each is created the first time it
// is asked for and then kept, while its text is built afresh at every showing, so that shortcuts
// and folders are those of the moment. Both go through card() for their common set-up.
HelpCards::HelpCards(Monitorfrm &window, const WindowActions &actions)
    : m_window(window), m_actions(actions)
{
}

// Creation writes the new box into the caller's member through the reference, so the next call
// finds it. The window is the box's parent and deletes it; the QPointer then turns null, and a
// later call would build another.
QMessageBox &HelpCards::card(QPointer<QMessageBox> &box, const char *name, const QString &title)
{
    if (!box) {
        // Non-modal, so that the console stays usable beside it; Esc still stops the motor.
        box = new QMessageBox(QMessageBox::NoIcon, title, QString(), QMessageBox::Close, &m_window);
        box->setObjectName(QLatin1StringView(name));
        box->setWindowModality(Qt::NonModal);
        box->setTextFormat(Qt::RichText);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The card shares this action and does not take ownership of it.
        box->addAction(m_actions.stopAction());
    }
    return *box;
}

QMessageBox &HelpCards::helpCard()
{
    return card(m_helpCard, "helpCard", tr("帮助"));
}

QMessageBox &HelpCards::aboutBox()
{
    return card(m_aboutBox, "aboutBox", tr("关于"));
}

void HelpCards::showHelp()
{
    QMessageBox &box = helpCard();
    box.setText(helpText());
    box.show();
    // For a card already open, show() changes nothing; these two calls bring it to the front and
    // give it the keyboard.
    box.raise();
    box.activateWindow();
}

void HelpCards::showAbout()
{
    QMessageBox &box = aboutBox();
    box.setText(aboutText());
    box.show();
    box.raise();
    box.activateWindow();
}

QString HelpCards::helpText() const
{
    // Escapes both arguments, so callers pass plain text, not markup. Both are filled in by one
    // arg() call, so a "%2" inside the key would stay as it is.
    const auto row = [](const QString &key, const QString &what) {
        // The gap is the cell's padding, so that a wrapped description keeps its left edge.
        return QStringLiteral("<tr><td><b>%1</b></td><td style=\"padding-left:8px\">%2</td></tr>")
            .arg(key.toHtmlEscaped(), what.toHtmlEscaped());
    };
    const auto keyOf = [](const QAction *a) {
        return a->shortcut().toString(QKeySequence::NativeText);
    };
    // Drops the ellipsis of a menu text: "保存…" would be listed as "保存". The removal works on a
    // copy, so the action keeps its own text.
    const auto entry = [](const QAction *a) { return QString(a->text()).remove(u'…'); };
    QString text = QStringLiteral("<p><b>%1</b></p><table>").arg(tr("快捷键"));
    for (const QAction *a :
         {m_actions.stopAction(), m_actions.traceAction(), m_actions.saveParametersAction(),
          m_actions.loadParametersAction(), m_actions.helpAction()})
        text += row(keyOf(a), entry(a));
    text += row(tr("右键"), tr("窗口空白处、标签、分组框或指示灯上：打开本窗口的菜单"));
    text += row(QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText),
                tr("在“串口号”中：列出现有的串口及其适配器名称，选中的写入其串口号或设备名"));
    text += row(QKeySequence(Qt::Key_Tab).toString(QKeySequence::NativeText),
                tr("按窗口的顺序移到下一个控件（Shift+Tab 返回）"));
    text += QStringLiteral("</table><p><b>%1</b></p><ul>").arg(tr("提示的含义"));
    // These hints are plain text, escaped as a whole below. The delay is taken from
    // SilenceWatch::kSilenceMs, so the card follows when that constant changes.
    for (const QString &hint :
         {tr("操作没有发出时，提示出现在相关的字段或按钮旁，说明原因：字段超出范围（并给出范围）、"
             "串口未连接、串口拒绝写入。"),
          tr("命令发出后 %1 毫秒内没有收到任何字节时，提示板卡没有应答，并列出要检查的事项。")
              .arg(SilenceWatch::kSilenceMs),
          tr("设备ID号 189 和 190 不能使用：它们在命令的第 2 字节是设定ID和读取ID的代码，线上每块"
             "板卡都会执行。窗口不向它们发送任何命令，设定ID不接受它们，含有它们的参数文件也不载入。"
             "这是为了安全而改变的行为：原来的软件会照样发出这样的命令。"),
          tr("串口断开、参数文件的保存和载入也以提示告知。"),
          tr("指示灯：红色表示输入有效，白色表示无效或尚未读取。")})
        text += QStringLiteral("<li>%1</li>").arg(hint.toHtmlEscaped());
    return text + QStringLiteral("</ul>");
}

QString HelpCards::aboutText() const
{
    const QString temp = QDir::toNativeSeparators(QDir::tempPath());
    const QString documents = QDir::toNativeSeparators(DialogStartFolder());
    // Unlike the help hints, these lines go in as rich text, since the first carries bold tags.
    // Only the inserted title and paths are escaped: a folder named "R&D" holds a character that
    // rich text treats as special.
    QStringList lines{
        tr("<b>%1</b> 版本 %2")
            .arg(m_window.windowTitle().toHtmlEscaped(), QStringLiteral(PELX_VERSION)),
        tr("许可：MIT 许可证（随程序附带的 LICENSE 文件）。"),
        tr("接收数据显示的较早记录存放在临时文件夹 %1 中（pelx-receivelog-*），"
           "清空或关闭后删除。")
            .arg(temp.toHtmlEscaped()),
        tr("通信记录的较早行存放在同一文件夹中（pelx-trace-*），清空或关闭后删除。"),
        tr("保存的记录和参数文件存放在您选择的位置。文件对话框先从文件夹 %1 开始（文档文件夹，"
           "没有时为主文件夹）；参数文件的对话框之后从本次运行中上次使用的文件夹开始，"
           "接收记录和通信记录的“保存为文本”总是从这里开始。")
            .arg(documents.toHtmlEscaped()),
    };
    // The separator closes one paragraph and opens the next, and the outer pair supplies the first
    // opening and last closing tag.
    return QStringLiteral("<p>%1</p>").arg(lines.join(QStringLiteral("</p><p>")));
}

} // namespace pelx
