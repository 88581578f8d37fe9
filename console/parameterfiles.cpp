// SPDX-License-Identifier: MIT
#include "parameterfiles.h"

#include "fieldconversions.h"
#include "hints.h"
#include "monitorfrm.h"
#include "mscomm.h"
#include "regularfile.h"
#include "startfolder.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QStringList>

#include <cmath>

namespace pelx {

namespace {

// The operator's name of each parameter and the range its sender takes, as the buttons'
// hints give them.
QString keyName(ParameterKey key)
{
    return hints::FieldName(FieldOf(key));
}

QString keyRange(ParameterKey key)
{
    return hints::FieldRange(FieldOf(key));
}

// The field that shows `key`; the direction is Combo5, every other key a text box.
QWidget *fieldOf(Monitorfrm &w, ParameterKey key)
{
    // The result is used without a null check, here and in fieldText, so every key that
    // AllParameterKeys lists needs a control in Monitorfrm::fieldWidget.
    return w.fieldWidget(FieldOf(key));
}

QComboBox *directionBox(const Monitorfrm &w)
{
    return static_cast<QComboBox *>(w.fieldWidget(Field::Direction));
}

// Reads a combo box by its shown text, so a direction typed over is read as typed. Whatever is not
// a combo box is cast unchecked to a line edit.
QString fieldText(QWidget *field)
{
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentText();
    return static_cast<QLineEdit *>(field)->text();
}

// The text the field shows for `value`, as a parameter read-back writes it.
QString textFor(Monitorfrm &w, ParameterKey key, double value)
{
    // Goes through the box's own entries, 0 for reverse and 1 for any nonzero value, so that
    // loadFrom can compare the result with the text the box shows.
    if (key == ParameterKey::Direction)
        return directionBox(w)->itemText(value != 0 ? 1 : 0);
    return DecimalText(value);
}

// What was wrong with a file, or with the values of a save: the same faults `pelx restore`
// names (ParameterFileError), in the window's language.
QString problem(const ParameterFileError &e)
{
    using Kind = ParameterFileError::Kind;
    const auto key = KeyFromName(e.key);
    const QString name = key ? QStringLiteral("%1（%2）").arg(e.key, keyName(*key)) : e.key;
    switch (e.kind) {
    case Kind::TooLarge:
        return ParameterFiles::tr("文件太大（超过 %1 KB），不是参数文件")
            .arg(kMaxParameterFileBytes / 1024);
    case Kind::NotJson:
        if (e.offset < 0)
            return ParameterFiles::tr("不是参数文件：内容是 JSON，但不是 JSON 对象");
        // The parser's words are Qt's, in the window's language.
        return ParameterFiles::tr("不是 JSON 格式（第 %1 字节处：%2）").arg(e.offset).arg(e.detail);
    case Kind::DuplicateKey:
        return ParameterFiles::tr("键 \"%1\" 出现了不止一次，无法确定取哪个值").arg(e.key);
    case Kind::NotParameterFile:
        return ParameterFiles::tr("不是参数文件（没有 \"format\": \"pelx-parameters\"）");
    case Kind::NoVersion:
        return ParameterFiles::tr("参数文件没有格式版本（\"version\"）");
    case Kind::VersionNotNumber:
        return ParameterFiles::tr("参数文件的格式版本不是数字：%1").arg(e.detail);
    case Kind::OtherVersion:
        return ParameterFiles::tr("参数文件的格式版本是 %1，本程序只能读取版本 %2")
            .arg(e.detail)
            .arg(kParameterFileVersion);
    case Kind::MissingKey:
        return ParameterFiles::tr("缺少参数 %1").arg(name);
    case Kind::UnknownKey:
        return ParameterFiles::tr("含有未知的参数 %1").arg(name);
    case Kind::WrongType:
        return ParameterFiles::tr("参数 %1 的值类型不对").arg(name);
    case Kind::NotWholeNumber:
        return ParameterFiles::tr("参数 %1 的值 %2 不是整数，板卡只接受整数").arg(name, e.detail);
    case Kind::IdentityId:
        return ParameterFiles::tr("设备ID号 %1 不能使用：它在命令的第 2 字节是设定ID或读取ID的代码，"
                                  "线上每块板卡都会执行")
            .arg(e.detail);
    case Kind::OutOfRange:
        if (key)
            return ParameterFiles::tr("%1的值超出范围（应为 %2）").arg(keyName(*key), keyRange(*key));
        return ParameterFiles::tr("参数 %1 的值超出范围").arg(name);
    }
    return {};
}

// Why a parameter file was not read, in the window's language. A FIFO without a writer would
// hold the window until someone writes to it, and a file being written may give the start of one
// version and the end of another: neither is read.
QString readFailure(const FileReadFailure &failure, const QString &shown)
{
    using Step = FileReadFailure::Step;
    QString reason;
    switch (failure.step) {
    case Step::Open:
        if (failure.refusal.kind == FileKind::Missing)
            reason = ParameterFiles::tr("文件不存在");
        else if (failure.refusal.kind == FileKind::Regular) // the system refused the open
            reason = hints::SystemReasonText(failure.refusal.reason);
        else
            reason = ParameterFiles::tr("不是普通文件（是文件夹、管道或设备），未读取");
        break;
    case Step::Read:
        reason = ParameterFiles::tr("读取出错（%1）").arg(hints::SystemReasonText(failure.reason));
        break;
    case Step::Changed:
        return ParameterFiles::tr("文件 %1 在读取时被改动了（可能正在写入，写完后请再载入）").arg(shown);
    }
    return ParameterFiles::tr("无法读取文件 %1：%2").arg(shown, reason);
}

} // namespace

ParameterFiles::ParameterFiles(Monitorfrm &window)
    : QObject(nullptr), m_window(window), m_folder(DialogStartFolder())
{
    m_choosePath = [](QWidget *parent, const QString &start, bool saving) {
        return ChooseFilePath(parent, saving ? tr("保存参数到文件") : tr("从文件载入参数"), start,
                              tr("参数文件 (*.json);;所有文件 (*)"), saving);
    };
}

QString ParameterFiles::proposedName() const
{
    const double id = ParseNumber(m_window.idField()->text());
    // Only whole numbers from 0 to 255 go into the name: 7 gives "id7", while 300, 7.5 and -1 each
    // give "idx".
    const QString idText = id >= 0 && id <= 255 && id == std::floor(id)
                               ? DecimalText(id)
                               : QStringLiteral("x"); // no ID a board could have
    return QStringLiteral("pelx-parameters-id%1-%2.json")
        .arg(idText, QDate::currentDate().toString(Qt::ISODate));
}

ParameterValues ParameterFiles::fieldValues() const
{
    ParameterValues v;
    for (ParameterKey key : AllParameterKeys()) {
        QWidget *field = fieldOf(m_window, key);
        // The direction is decided by text, not by index, since the box's text can be set apart
        // from its entry; anything other than entry 0's text counts as forward.
        if (key == ParameterKey::Direction)
            SetValue(v, key,
                     directionBox(m_window)->currentText() == directionBox(m_window)->itemText(0)
                         ? 0
                         : 1);
        else
            SetValue(v, key, ParseNumber(fieldText(field)));
    }
    return v;
}

void ParameterFiles::save()
{
    const QString path = m_choosePath(&m_window, QDir(m_folder).filePath(proposedName()), true);
    if (!path.isEmpty())
        saveTo(path);
}

void ParameterFiles::load()
{
    const QString path = m_choosePath(&m_window, m_folder, false);
    if (!path.isEmpty())
        loadFrom(path);
}

bool ParameterFiles::saveTo(const QString &path)
{
    m_folder = QFileInfo(path).absolutePath();
    const QString shown = QDir::toNativeSeparators(path);
    ParameterFile file;
    file.values = fieldValues();
    // A file that the console or `pelx restore` would refuse is refused here, where the field
    // can be mended.
    if (const auto bad = ValuesProblem(file.values)) {
        const auto key = KeyFromName(bad->key);
        Q_ASSERT(key);
        m_window.showHint(fieldOf(m_window, *key), tr("%1，参数未保存。").arg(problem(*bad)));
        return false;
    }
    file.source.program = QStringLiteral("pelx-console");
    if (m_window.comm().PortOpen())
        file.source.port = m_window.comm().device();
    file.source.id = static_cast<int>(file.values.deviceId);
    file.source.created = QDateTime::currentDateTimeUtc();

    QSaveFile out(path);
    const QByteArray bytes = SerializeParameterFile(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        tell(tr("无法保存到 %1：%2").arg(shown, out.errorString()));
        return false;
    }
    tell(tr("参数已保存到 %1").arg(shown));
    used(path);
    return true;
}

bool ParameterFiles::loadFrom(const QString &path)
{
    m_folder = QFileInfo(path).absolutePath();
    const QString shown = QDir::toNativeSeparators(path);
    const QString unchanged = tr("，字段未改动。");
    // One byte past the limit is enough to refuse a large file without reading all of it.
    const auto read = ReadRegularFile(path, kMaxParameterFileBytes);
    if (const auto *failure = std::get_if<FileReadFailure>(&read)) {
        tell(readFailure(*failure, shown) + unchanged);
        return false;
    }
    const auto parsed = ParseParameterFile(std::get<QByteArray>(read));
    if (const auto *error = std::get_if<ParameterFileError>(&parsed)) {
        tell(tr("文件 %1：%2").arg(shown, problem(*error)) + unchanged);
        return false;
    }
    const ParameterValues &values = std::get<ParameterFile>(parsed).values;

    QStringList changes;
    for (ParameterKey key : AllParameterKeys()) {
        QWidget *field = fieldOf(m_window, key);
        const QString before = fieldText(field);
        const QString after = textFor(m_window, key, Value(values, key));
        if (before == after)
            continue;
        changes << tr("%1 %2 → %3").arg(keyName(key), before, after);
        if (key == ParameterKey::Direction) {
            const int entry = values.forward ? 1 : 0;
            QComboBox *direction = directionBox(m_window);
            direction->setCurrentIndex(entry);
            direction->setEditText(direction->itemText(entry));
        } else {
            static_cast<QLineEdit *>(field)->setText(after);
        }
    }
    if (changes.isEmpty())
        tell(tr("已从 %1 载入参数（未发送）：字段与文件相同，没有改动。").arg(shown));
    else
        tell(tr("已从 %1 载入参数（未发送）。改动的字段：%2。").arg(shown, changes.join(tr("，"))));
    used(path);
    return true;
}

void ParameterFiles::used(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removing before prepending moves a repeated file to the front instead of listing it twice.
    // With five entries, reopening the third drops none, while a new file drops the oldest.
    m_recent.removeAll(absolute);
    m_recent.prepend(absolute);
    while (m_recent.size() > kRecentFiles)
        m_recent.removeLast();
    // Emitted after the list is updated, so a slot that calls recentFiles() sees this file first.
    // The signal carries the path as given; the list holds the absolute one.
    Q_EMIT fileUsed(path);
}

// Outcomes that belong to no single field appear beside the connection line; saveTo's range
// refusal goes to the field at fault instead.
void ParameterFiles::tell(const QString &text)
{
    m_window.showHint(m_window.linkLine(), text);
}

} // namespace pelx
