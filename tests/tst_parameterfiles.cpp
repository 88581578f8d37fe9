// SPDX-License-Identifier: MIT
#include "consolerig.h"
#include "hintballoon.h"
#include "language.h"
#include "look.h"
#include "parameterfiles.h"
#include "startfolder.h"
#include "tracewindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>

#include <sys/stat.h>

using namespace pelx;
using namespace Qt::StringLiterals;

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

// Answers the next file dialog the window opens with `path`: typed into its file name, then
// Return, or a click on its Open or Save button. Tells whether the dialog was read-only.
void answerNextDialog(const QString &path, bool byMouse, bool *readOnly)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->deleteLater();
        *readOnly = dialog->testOption(QFileDialog::ReadOnly);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(path);
        if (!byMouse) {
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QAbstractButton *accept = buttons->button(QDialogButtonBox::Open);
        if (!accept)
            accept = buttons->button(QDialogButtonBox::Save);
        QTest::mouseClick(accept, Qt::LeftButton);
    });
    poll->start(20);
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
    void saveRefusesAValueItCouldNotLoad_data();
    void saveRefusesAValueItCouldNotLoad();
    void saveToAnUnwritablePathSaysWhy();
    void dialogsStartInDocumentsThenTheLastFolder();
    void dialogsStartAtHomeWithoutDocuments();
    void hintsStayAfterTheDialog_data();
    void hintsStayAfterTheDialog();
    void typedPathOpensOnEnter();
    void escStopsInEveryDialog();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void filesNotReadWholeAreRefused_data();
    void filesNotReadWholeAreRefused();
    void loadingDuringAReadBack();
    void portLostWhileTheDialogIsOpen();
    void dialogsWordSizesAndDatesInTheWindowsLanguage_data();
    void dialogsWordSizesAndDatesInTheWindowsLanguage();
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
        QVERIFY(rig.console.files().saveTo(path));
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
    const int oldSlider = rig.ui.HScroll1->value();
    QVERIFY(rig.console.files().loadFrom(path));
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
    QCOMPARE(rig.ui.HScroll1->value(), oldSlider);
    QVERIFY(rig.pty.read(1, 200).isEmpty()); // loading sends nothing
}

void tst_ParameterFiles::loadingTheSameValuesChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.json"));
    write(path, SerializeParameterFile({}));
    ConsoleRig rig;
    QVERIFY(rig.console.files().loadFrom(path));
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
    // The rule pelx restore keeps, in the window's words.
    QByteArray twice = SerializeParameterFile({});
    twice.replace("\"speed\": 200", "\"speed\": 300, \"speed\": 200");
    QTest::addRow("speed twice") << twice << "键 \"speed\" 出现了不止一次";
    QTest::addRow("speed 300.5") << fileWith([](QJsonObject &o) { setParameter(o, "speed", 300.5); })
                                 << "speed（运行速度） 的值 300.5 不是整数";
    QTest::addRow("no version") << fileWith([](QJsonObject &o) { o.remove(u"version"_s); })
                                << "没有格式版本";
    QTest::addRow("version as text") << fileWith([](QJsonObject &o) { o[u"version"_s] = u"1"_s; })
                                     << "格式版本不是数字：\"1\"";
    QTest::addRow("id 189") << fileWith([](QJsonObject &o) { setParameter(o, "id", 189); })
                            << "设备ID号 189 不能使用";
    QTest::addRow("id 190") << fileWith([](QJsonObject &o) { setParameter(o, "id", 190); })
                            << "设备ID号 190 不能使用";
    // The parser's own words are Qt's, in the window's language; nothing of them is English.
    QTest::addRow("cut short") << SerializeParameterFile({}).left(40) << "不是 JSON 格式（第 ";
    QTest::addRow("an array") << QByteArray("[1, 2]") << "不是 JSON 对象";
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
    QVERIFY(!rig.console.files().loadFrom(path));
    QCOMPARE(allTexts(rig.window), before);
    QCOMPARE(rig.hints.count(), 1);
    QVERIFY2(rig.lastHint().contains(says), qPrintable(rig.lastHint()));
    QVERIFY(rig.lastHint().contains(QStringLiteral("字段未改动")));
    // No English fragment: only the file's own words (its path, keys and format) and "JSON".
    static const QRegularExpression names(u"\"[a-z_-]+\"|[a-z_]+（|JSON|UTF8"_s);
    static const QRegularExpression english(u"[A-Za-z]{3,}"_s);
    const QString rest = QString(rig.lastHint()).remove(QDir::toNativeSeparators(path)).remove(names);
    QVERIFY2(!english.match(rest).hasMatch(), qPrintable(rig.lastHint()));
}

// What the console or pelx restore would refuse to load is not saved: a value out of range, a
// fraction the board does not take, an ID that every board would obey as a command.
void tst_ParameterFiles::saveRefusesAValueItCouldNotLoad_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    QTest::addRow("speed 40000") << "Text7" << "40000" << "运行速度的值超出范围（应为 0～32767";
    QTest::addRow("speed 300.5") << "Text7" << "300.5" << "300.5 不是整数";
    QTest::addRow("id 189") << "Text9" << "189" << "设备ID号 189 不能使用";
    QTest::addRow("id 190") << "Text9" << "190" << "设备ID号 190 不能使用";
}

void tst_ParameterFiles::saveRefusesAValueItCouldNotLoad()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    ConsoleRig rig;
    rig.setText(field, text);
    QVERIFY(!rig.console.files().saveTo(path));
    QCOMPARE(rig.lastHintAt(), rig.child<QWidget>(field));
    QVERIFY2(rig.lastHint().contains(says), qPrintable(rig.lastHint()));
    QVERIFY2(rig.lastHint().contains(QStringLiteral("参数未保存")), qPrintable(rig.lastHint()));
    QVERIFY(!QFile::exists(path));
}

void tst_ParameterFiles::saveToAnUnwritablePathSaysWhy()
{
    QTemporaryDir dir;
    ConsoleRig rig;
    QVERIFY(!rig.console.files().saveTo(dir.filePath(QStringLiteral("no/p.json"))));
    QVERIFY2(rig.lastHint().contains(QStringLiteral("无法保存到")), qPrintable(rig.lastHint()));
}

void tst_ParameterFiles::dialogsStartInDocumentsThenTheLastFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    ConsoleRig rig;
    ParameterFiles &files = rig.console.files();
    QStringList asked;
    files.setPathChooser([&](QWidget *, const QString &folder, bool saving) {
        asked << folder;
        return saving ? path : QString(); // the load is cancelled
    });
    rig.console.actions().saveParametersAction()->trigger();
    QVERIFY(QFile::exists(path));
    rig.console.actions().loadParametersAction()->trigger();
    QCOMPARE(asked.size(), 2);
    // The save proposes a name that carries the board's ID and the date.
    const QString proposed =
        u"pelx-parameters-id1-%1.json"_s.arg(QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(files.proposedName(), proposed);
    QCOMPARE(asked[0], QDir(DialogStartFolder()).filePath(proposed));
    QCOMPARE(asked[1], QFileInfo(path).absolutePath());
    rig.setText(QStringLiteral("Text9"), QStringLiteral("37"));
    QVERIFY(files.proposedName().startsWith(u"pelx-parameters-id37-"_s));
    QCOMPARE(rig.hints.count(), 1); // the cancelled load says nothing
}

// A home without a documents folder: the dialogs start at home, and the About box says so (a
// dialog given a folder that does not exist starts in the working folder instead).
void tst_ParameterFiles::dialogsStartAtHomeWithoutDocuments()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    QCOMPARE(DialogStartFolder(), QDir::homePath());
    ConsoleRig rig;
    QCOMPARE(rig.console.files().folder(), QDir::homePath());
    QVERIFY2(rig.console.cards().aboutText().contains(QDir::toNativeSeparators(QDir::homePath())),
             qPrintable(rig.console.cards().aboutText()));
    // Once the documents folder is there, it is where they start.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    QCOMPARE(DialogStartFolder(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// Every hint after a file dialog, a refusal too, is shown once the dialog has closed and stays
// for its full time once the window is active again, whether the dialog was answered with
// Return or the mouse. Both dialogs are read-only.
void tst_ParameterFiles::hintsStayAfterTheDialog_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QByteArray>("content"); // of the file to load
    QTest::addColumn<QString>("speed");      // what Text7 shows before
    QTest::addColumn<QString>("says");
    const QByteArray fine = fileWith([](QJsonObject &o) { setParameter(o, "speed", 300); });
    const QByteArray tooFast = fileWith([](QJsonObject &o) { setParameter(o, "speed", 99999); });
    QTest::addRow("save, Return") << true << false << QByteArray() << "200" << "参数已保存到";
    QTest::addRow("save, mouse") << true << true << QByteArray() << "200" << "参数已保存到";
    QTest::addRow("refused save, mouse")
        << true << true << QByteArray() << "40000" << "运行速度的值超出范围（应为 0～32767 的整数）";
    QTest::addRow("load, Return") << false << false << fine << "200" << "运行速度 200 → 300";
    QTest::addRow("load, mouse") << false << true << fine << "200" << "运行速度 200 → 300";
    QTest::addRow("load of speed 99999, Return")
        << false << false << tooFast << "200" << "运行速度的值超出范围（应为 0～32767 的整数）";
}

void tst_ParameterFiles::hintsStayAfterTheDialog()
{
    QFETCH(bool, saving);
    QFETCH(bool, byMouse);
    QFETCH(QByteArray, content);
    QFETCH(QString, speed);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    if (!saving)
        write(path, content);
    ConsoleRig rig;
    Monitorfrm &w = rig.window;
    const Ui::Monitorfrm &ui = rig.ui;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    rig.setText(QStringLiteral("Text7"), speed);

    bool readOnly = false;
    answerNextDialog(path, byMouse, &readOnly);
    (saving ? rig.console.actions().saveParametersAction()
            : rig.console.actions().loadParametersAction())
        ->trigger();
    QVERIFY(readOnly);
    QCOMPARE(rig.hints.count(), 1);
    QVERIFY2(rig.lastHint().contains(says), qPrintable(rig.lastHint()));
    const HintBalloon &balloon = w.hintBalloon();
    QVERIFY(balloon.isVisible());
    QCOMPARE(balloon.text(), rig.lastHint());
    // The window active and focused again: the hint is still there, its time only starting.
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.isActiveWindow());
    ui.Text2->setFocus();
    QVERIFY(balloon.isVisible());
    QVERIFY2(balloon.remainingMs() > 6000, qPrintable(QString::number(balloon.remainingMs())));
    // It lies within the window, wrapped at its width when long.
    QVERIFY(w.rect().contains(balloon.geometry()));
}

// An absolute path typed key by key into the open dialog (its completer offering names on the
// way) opens on Enter, wherever the dialog started; the dialog's columns show whole.
void tst_ParameterFiles::typedPathOpensOnEnter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("typed.json"));
    write(path, fileWith([](QJsonObject &o) { setParameter(o, "speed", 300); }));
    write(dir.filePath(QStringLiteral("pelx-parameters-id7-2027-01-03.json")), SerializeParameterFile({}));
    ConsoleRig rig;
    rig.window.show();
    QVERIFY(rig.console.files().loadFrom(dir.filePath(QStringLiteral("pelx-parameters-id7-2027-01-03.json"))));
    QStringList cut;
    auto *poll = new QTimer(&rig.window);
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        // Qt's own dialog (the native ones size themselves): every column within the view,
        // none narrower than its title or its widest entry with the cell's margins.
        constexpr int kCellMargins = 6; // pixels: what the item view draws around a text
        dialog->setViewMode(QFileDialog::Detail);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        // The folder is listed in the background.
        QVERIFY(view);
        QVERIFY(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));
        QApplication::processEvents();
        int right = 0;
        for (int c = 0; view && c < view->header()->count(); ++c) {
            if (view->header()->isSectionHidden(c))
                continue;
            const QString title =
                view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            int needed = view->header()->sectionSizeHint(c);
            const QModelIndex root = view->rootIndex();
            for (int r = 0; c > 0 && r < view->model()->rowCount(root); ++r)
                needed = std::max(needed, view->fontMetrics().horizontalAdvance(
                                              view->model()->index(r, c, root).data().toString()) +
                                              kCellMargins);
            if (view->header()->sectionSize(c) < needed)
                cut << QStringLiteral("%1: %2 < %3").arg(title).arg(view->header()->sectionSize(c)).arg(needed);
            right = std::max(right, view->header()->sectionViewportPosition(c) +
                                        view->header()->sectionSize(c));
        }
        if (view && right > view->viewport()->width())
            cut << QStringLiteral("columns end at %1 in a view %2 wide").arg(right).arg(view->viewport()->width());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        QTest::keyClicks(name, path);
        // Keys go where a real key goes: to the completer's list while it is open.
        QWidget *popup = QApplication::activePopupWidget();
        QTest::keyClick(popup ? popup : QApplication::focusWidget(), Qt::Key_Return);
    });
    poll->start(20);
    rig.console.actions().loadParametersAction()->trigger();
    QVERIFY2(rig.lastHint().contains(u"运行速度 200 → 300"_s), qPrintable(rig.lastHint()));
    QCOMPARE(rig.ui.Text7->text(), QStringLiteral("300"));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", ")));
}

// Esc stops the motor from the file dialog, and from the message box Qt's dialog opens for a
// file that is not there; the dialogs stay open for the operator to close.
void tst_ParameterFiles::escStopsInEveryDialog()
{
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.window.show();
    QByteArray fromDialog, fromBox;
    auto *poll = new QTimer(&rig.window);
    QObject::connect(poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QTest::keyClick(name, Qt::Key_Escape);
        fromDialog = rig.wire().toHex(' ');
        QVERIFY(dialog->isVisible());
        name->setText(QStringLiteral("pelx-no-such-file.json"));
        // Qt's own box ("file not found") runs its own loop: answer it from a timer.
        QTimer::singleShot(0, [&, dialog] {
            QVERIFY(QTest::qWaitFor([&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                return box && box->isVisible();
            }));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QTest::keyClick(box, Qt::Key_Escape);
            fromBox = rig.wire().toHex(' ');
            box->accept();
            dialog->reject();
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll->start(20);
    rig.console.actions().loadParametersAction()->trigger();
    QCOMPARE(fromDialog, kStopFrame);
    QCOMPARE(fromBox, kStopFrame);
}

// A parameter file must be a regular file: a FIFO without a writer, a device or a folder is
// refused with a hint without waiting, and the window goes on sending at once.
void tst_ParameterFiles::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("FIFO without a writer") << "fifo";
    QTest::addRow("device") << "device";
    QTest::addRow("folder") << "folder";
}

void tst_ParameterFiles::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("p.json"));
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"device")
        path = QStringLiteral("/dev/zero");
    else
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("p.json")));

    ConsoleRig rig;
    QVERIFY(rig.connect());
    const QStringList before = allTexts(rig.window);
    rig.console.files().setPathChooser([&](QWidget *, const QString &, bool) { return path; });
    rig.console.actions().loadParametersAction()->trigger();
    QVERIFY2(rig.lastHint().contains(u"不是普通文件"_s), qPrintable(rig.lastHint()));
    QCOMPARE(allTexts(rig.window), before);
    // The window was not held: 运行 and Esc go out at once.
    rig.click(QStringLiteral("Command6"));
    QCOMPARE(rig.wire().toHex(' '), QByteArray("ff aa 01 03 09 00 00 00 00 b6"));
    rig.console.actions().stopAction()->trigger();
    QCOMPARE(rig.wire().size(), 10);
}

// A file is taken only when it was read whole and stayed as it was meanwhile, as pelx restore
// takes it: one being written may give the start of one version and the end of another. The
// system's reason of a failed read is told in the window's language.
void tst_ParameterFiles::filesNotReadWholeAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("says");
    // The system makes these files as they are read: their size says 0 bytes, a read finds more,
    // or, at the start of a process's memory, fails.
    QTest::addRow("changed while read") << "/proc/self/status" << "在读取时被改动了";
    QTest::addRow("a read that fails") << "/proc/self/mem" << "读取出错（输入/输出错误";
}

void tst_ParameterFiles::filesNotReadWholeAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, says);
    ConsoleRig rig;
    const QStringList before = allTexts(rig.window);
    QVERIFY(!rig.console.files().loadFrom(path));
    QCOMPARE(allTexts(rig.window), before);
    QVERIFY2(rig.lastHint().contains(says), qPrintable(rig.lastHint()));
    QVERIFY2(rig.lastHint().contains(u"字段未改动"_s), qPrintable(rig.lastHint()));
}

// A file loaded while a read-back waits for its block changes the fields at once; the block,
// when it comes, fills them as ever and the threshold returns to normal.
void tst_ParameterFiles::loadingDuringAReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    write(path, fileWith([](QJsonObject &o) { setParameter(o, "speed", 300); }));
    ConsoleRig rig;
    QVERIFY(rig.connect());
    rig.click(QStringLiteral("Command35"));
    QCOMPARE(rig.wire().size(), 10);
    QVERIFY(rig.console.files().loadFrom(path));
    QCOMPARE(rig.ui.Text7->text(), QStringLiteral("300"));
    QCOMPARE(rig.window.comm().RThreshold(), 37);

    QByteArray block(37, '\0');
    block[0] = char(0xFF);
    block[1] = char(0xEF);
    block[4] = 0x0F;
    block[23] = char(0x90); // speed 400, low byte first
    block[24] = 0x01;
    block[31] = 1;
    QVERIFY(rig.pty.write(block));
    QTRY_COMPARE(rig.ui.Text7->text(), QStringLiteral("400"));
    QCOMPARE(rig.window.comm().RThreshold(), 7);
}

// The port goes while the operator is in the file dialog: once it is closed the state says
// lost, and the hint given meanwhile is still there, its time starting only now.
void tst_ParameterFiles::portLostWhileTheDialogIsOpen()
{
    ReplugPort port;
    qputenv("PELX_COM1", port.path().toLocal8Bit());
    Console console;
    Monitorfrm &w = console.window();
    const Ui::Monitorfrm ui = BindForm(w);
    ui.Command1->click();
    qunsetenv("PELX_COM1");
    QVERIFY(w.comm().PortOpen());
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));

    auto *poll = new QTimer;
    bool unplugged = false;
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (!unplugged) {
            port.unplug();
            unplugged = true;
        } else if (!w.comm().PortOpen()) {
            poll->deleteLater();
            dialog->reject();
        }
    });
    poll->start(20);
    console.actions().loadParametersAction()->trigger();
    QVERIFY(unplugged);
    QVERIFY(!w.comm().PortOpen());
    QCOMPARE(w.linkState(), LinkState::Lost);
    const HintBalloon &balloon = w.hintBalloon();
    QVERIFY(balloon.isVisible());
    QVERIFY2(balloon.text().contains(u"已断开"_s), qPrintable(balloon.text()));
    if (!w.isActiveWindow()) // the dialog's focus has not come back yet: the time waits
        QCOMPARE(balloon.remainingMs(), -1);
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(balloon.remainingMs() > 6000);
}

// Qt's file dialog words its sizes and dates in the system's locale whatever the window's; the
// console's dialogs, every one of them, word them as the window's language does: "100 字节" and
// "2025/3/4 05:06" in the Chinese window, the system's own in the English one.
void tst_ParameterFiles::dialogsWordSizesAndDatesInTheWindowsLanguage_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("language");
    for (const char *dialog : {"load parameters", "save parameters", "save the receive log",
                               "save the trace"})
        QTest::addRow("%s", dialog) << dialog << "zh_CN";
    QTest::addRow("load parameters, English window") << "load parameters" << "en";
}

void tst_ParameterFiles::dialogsWordSizesAndDatesInTheWindowsLanguage()
{
    QFETCH(QString, dialog);
    QFETCH(QString, language);
    const QLocale wanted =
        language == u"en"_s ? QLocale::system() : QLocale(QLocale::Chinese, QLocale::China);
    if (language != u"en"_s && QLocale::system().formattedDataSize(100) == wanted.formattedDataSize(100))
        QSKIP("the system's locale words sizes as the window's language does");
    QVERIFY(language::Install(language));
    const auto chinese =
        qScopeGuard([] { language::Install(QString::fromLatin1(language::kSource)); });

    // One file of 100 bytes for each dialog's filter, of one time.
    QTemporaryDir dir;
    const QDateTime modified(QDate(2025, 3, 4), QTime(5, 6, 7));
    for (const QString &name : {u"small.json"_s, u"small.txt"_s}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(QByteArray(100, 'x')), 100);
        QVERIFY(f.flush()); // or the close would write, and change the time again
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    ConsoleRig rig;
    rig.window.show();
    QStringList shown;
    auto *poll = new QTimer(&rig.window);
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto *fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!fileDialog || !fileDialog->isVisible())
            return;
        poll->stop();
        fileDialog->setDirectory(dir.path());
        auto *view = fileDialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        // The folder is listed in the background.
        if (view && QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; })) {
            const QModelIndex root = view->rootIndex();
            shown << view->model()->index(0, 1, root).data().toString()
                  << view->model()->index(0, 3, root).data().toString();
        }
        fileDialog->reject();
    });
    poll->start(20);
    if (dialog == u"load parameters"_s) {
        rig.console.actions().loadParametersAction()->trigger();
    } else if (dialog == u"save parameters"_s) {
        rig.console.actions().saveParametersAction()->trigger();
    } else if (dialog == u"save the trace"_s) {
        rig.console.trace().traceWindow().save(false);
    } else {
        // The receive log's save, from its context menu; a timer of its own, since the dialog
        // opens inside its round.
        auto *menuPoll = new QTimer(&rig.window);
        QObject::connect(menuPoll, &QTimer::timeout, [menuPoll] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuPoll->stop();
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("保存为文本…"))
                    a->trigger();
            menu->close();
        });
        menuPoll->start(20);
        const QPoint at = rig.ui.Text16->rect().center();
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, rig.ui.Text16->mapToGlobal(at));
        QApplication::sendEvent(rig.ui.Text16, &open);
    }
    QCOMPARE(shown, (QStringList{wanted.formattedDataSize(100),
                                 wanted.toString(modified, QLocale::ShortFormat)}));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    look::InstallChineseFonts();
    // As the program starts: Qt's own texts (the JSON reader's words among them) in Chinese.
    language::Install(QString::fromLatin1(language::kSource));
    tst_ParameterFiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_parameterfiles.moc"
