// SPDX-License-Identifier: MIT
#include "consolerig.h"
#include "look.h"
#include "parameterfiles.h"
#include "windowextras.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace pelx;

namespace {

// Every field a parameter file holds, in the file's order, with a value other than its start
// value.
const std::pair<const char *, const char *> kOtherValues[] = {
    {"Text3", "16"},  {"Text1", "0.9"}, {"Text6", "3200"}, {"Combo5", "反向"},
    {"Text10", "60"}, {"Text11", "30"}, {"Text7", "300"},  {"Text12", "1"},
    {"Text13", "4"},  {"Text14", "2"},  {"Text15", "1"},   {"Text9", "7"},
};

QString textOf(Monitorfrm &w, const char *name)
{
    QWidget *f = w.findChild<QWidget *>(QLatin1StringView(name));
    if (auto *combo = qobject_cast<QComboBox *>(f))
        return combo->currentText();
    return static_cast<QLineEdit *>(f)->text();
}

QStringList allTexts(Monitorfrm &w)
{
    QStringList texts;
    for (const auto &[name, value] : kOtherValues)
        texts << textOf(w, name);
    return texts;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A valid file of the start values with `change` applied to its JSON object.
QByteArray fileWith(const std::function<void(QJsonObject &)> &change)
{
    QJsonObject o = QJsonDocument::fromJson(SerializeParameterFile({})).object();
    change(o);
    return QJsonDocument(o).toJson();
}

void setParameter(QJsonObject &o, const char *key, const QJsonValue &value)
{
    QJsonObject p = o[QStringLiteral("parameters")].toObject();
    if (value.isUndefined())
        p.remove(QLatin1StringView(key));
    else
        p[QLatin1StringView(key)] = value;
    o[QStringLiteral("parameters")] = p;
}

} // namespace

class tst_ParameterFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveThenLoadEveryField();
    void loadingTheSameValuesChangesNothing();
    void badFilesLeaveEveryField_data();
    void badFilesLeaveEveryField();
    void saveRefusesAValueItCouldNotLoad();
    void saveToAnUnwritablePathSaysWhy();
    void dialogsStartInDocumentsThenTheLastFolder();
};

void tst_ParameterFiles::saveThenLoadEveryField()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board.json"));
    {
        ConsoleRig rig;
        for (const auto &[name, value] : kOtherValues) {
            if (auto *combo = rig.child<QComboBox>(QLatin1StringView(name)))
                combo->setEditText(QString::fromUtf8(value));
            else
                rig.setText(QLatin1StringView(name), QString::fromUtf8(value));
        }
        QVERIFY(rig.window.extras().parameterFiles().saveTo(path));
        QVERIFY(rig.lastHint().contains(QStringLiteral("参数已保存到")));
        QVERIFY(rig.pty.readNow().isEmpty());
    }
    // The file is the shared format, readable by the command line.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const auto parsed = ParseParameterFile(f.readAll());
    QVERIFY(std::holds_alternative<ParameterFile>(parsed));
    QCOMPARE(std::get<ParameterFile>(parsed).source.program, QStringLiteral("pelx-console"));
    QCOMPARE(std::get<ParameterFile>(parsed).values.forward, false);

    ConsoleRig rig; // start values
    QVERIFY(rig.connect());
    const int oldSlider = rig.window.HScroll1->value();
    QVERIFY(rig.window.extras().parameterFiles().loadFrom(path));
    QStringList expected;
    for (const auto &[name, value] : kOtherValues)
        expected << QString::fromUtf8(value);
    QCOMPARE(allTexts(rig.window), expected);
    QCOMPARE(rig.hints.count(), 1);
    const QString hint = rig.lastHint();
    for (const char *change : {"细分数 8 → 16", "步进角 1.8 → 0.9", "运行方向 正向 → 反向",
                               "运行速度 200 → 300", "设备ID号 1 → 7", "模式5设定值 0 → 1"})
        QVERIFY2(hint.contains(QString::fromUtf8(change)), qPrintable(hint));
    QVERIFY(hint.contains(QStringLiteral("未发送")));
    QCOMPARE(rig.window.HScroll1->value(), oldSlider);
    QVERIFY(rig.pty.read(1, 200).isEmpty()); // loading sends nothing
}

void tst_ParameterFiles::loadingTheSameValuesChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.json"));
    write(path, SerializeParameterFile({}));
    ConsoleRig rig;
    QVERIFY(rig.window.extras().parameterFiles().loadFrom(path));
    QVERIFY2(rig.lastHint().contains(QStringLiteral("没有改动")), qPrintable(rig.lastHint()));
}

void tst_ParameterFiles::badFilesLeaveEveryField_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("says");
    QTest::addRow("no such file") << QByteArray() << "无法读取文件";
    QTest::addRow("not JSON") << QByteArray("speed = 200\n") << "不是 JSON";
    QTest::addRow("another format")
        << fileWith([](QJsonObject &o) { o[QStringLiteral("format")] = QStringLiteral("x"); })
        << "不是参数文件";
    QTest::addRow("version 2") << fileWith([](QJsonObject &o) { o[QStringLiteral("version")] = 2; })
                               << "格式版本是 2";
    QTest::addRow("speed out of range")
        << fileWith([](QJsonObject &o) { setParameter(o, "speed", 40000); })
        << "运行速度的值超出范围（应为 0～32767";
    QTest::addRow("step angle out of range")
        << fileWith([](QJsonObject &o) { setParameter(o, "step_angle", 2.56); })
        << "步进角的值超出范围";
    QTest::addRow("ID missing") << fileWith([](QJsonObject &o) {
        setParameter(o, "id", QJsonValue::Undefined);
    }) << "缺少参数 id（设备ID号）";
    QTest::addRow("direction a number")
        << fileWith([](QJsonObject &o) { setParameter(o, "direction", 1); })
        << "direction（运行方向） 的值类型不对";
    QByteArray garbage(4 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) % 251);
    QTest::addRow("four megabytes of garbage") << garbage << "太大";
}

void tst_ParameterFiles::badFilesLeaveEveryField()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    if (!content.isEmpty())
        write(path, content);
    ConsoleRig rig;
    rig.setText(QStringLiteral("Text7"), QStringLiteral("250")); // an edit of the operator's
    const QStringList before = allTexts(rig.window);
    QVERIFY(!rig.window.extras().parameterFiles().loadFrom(path));
    QCOMPARE(allTexts(rig.window), before);
    QCOMPARE(rig.hints.count(), 1);
    QVERIFY2(rig.lastHint().contains(says), qPrintable(rig.lastHint()));
    QVERIFY(rig.lastHint().contains(QStringLiteral("字段未改动")));
}

void tst_ParameterFiles::saveRefusesAValueItCouldNotLoad()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    ConsoleRig rig;
    rig.setText(QStringLiteral("Text7"), QStringLiteral("40000"));
    QVERIFY(!rig.window.extras().parameterFiles().saveTo(path));
    QCOMPARE(rig.lastHintAt(), rig.window.Text7);
    QVERIFY2(rig.lastHint().contains(QStringLiteral("运行速度超出范围")),
             qPrintable(rig.lastHint()));
    QVERIFY(!QFile::exists(path));
}

void tst_ParameterFiles::saveToAnUnwritablePathSaysWhy()
{
    QTemporaryDir dir;
    ConsoleRig rig;
    QVERIFY(
        !rig.window.extras().parameterFiles().saveTo(dir.filePath(QStringLiteral("no/p.json"))));
    QVERIFY2(rig.lastHint().contains(QStringLiteral("无法保存到")), qPrintable(rig.lastHint()));
}

void tst_ParameterFiles::dialogsStartInDocumentsThenTheLastFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    ConsoleRig rig;
    ParameterFiles &files = rig.window.extras().parameterFiles();
    QStringList asked;
    files.setPathChooser([&](QWidget *, const QString &folder, bool saving) {
        asked << folder;
        return saving ? path : QString(); // the load is cancelled
    });
    rig.window.extras().saveParametersAction()->trigger();
    QVERIFY(QFile::exists(path));
    rig.window.extras().loadParametersAction()->trigger();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0], QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QCOMPARE(asked[1], QFileInfo(path).absolutePath());
    QCOMPARE(rig.hints.count(), 1); // the cancelled load says nothing
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    tst_ParameterFiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_parameterfiles.moc"
