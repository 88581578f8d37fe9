// SPDX-License-Identifier: MIT
#include "atomicfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pelx::cli;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(cannot be read)");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Every file in `dir` and the folders below it, hidden ones too, by their path from `dir`.
QStringList filesIn(const QDir &dir)
{
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        files << name;
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        for (const QString &name : filesIn(QDir(dir.filePath(sub))))
            files << sub + u'/' + name;
    return files;
}

} // namespace

class tst_AtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesWhole_data();
    void writesWhole();
    void abandonedLeavesNothing();
#ifdef Q_OS_WIN
    void refusesAReadOnlyTarget();
#endif
};

// A new file and one over an old file, in a folder of a short name and in one whose path is far
// past 260 characters with Chinese names: the target holds the new bytes, and nothing else is left
// beside it.
void tst_AtomicFile::writesWhole_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("existing");

    const QString deep =
        QStringList(5, QStringLiteral(u"参数备份文件夹%1").arg(QString(60, u'长'))).join(u'/');
    QTest::addRow("new file") << QString() << false;
    QTest::addRow("over an old file") << QString() << true;
    QTest::addRow("new file, long Chinese path") << deep << false;
    QTest::addRow("over an old file, long Chinese path") << deep << true;
}

void tst_AtomicFile::writesWhole()
{
    QFETCH(QString, folder);
    QFETCH(bool, existing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString where = folder.isEmpty() ? dir.path() : dir.filePath(folder);
    QVERIFY(QDir().mkpath(where));
    const QString target = where + QStringLiteral(u"/板 3.json");
    if (!folder.isEmpty())
        QVERIFY2(target.size() > 300, qPrintable(QString::number(target.size())));
    if (existing)
        put(target, QByteArray(5000, 'o')); // longer than what replaces it

    const QByteArray bytes = QStringLiteral(u"{\"speed\": 300, \"名\": \"板\"}\n").toUtf8();
    AtomicFile file(target);
    const auto opened = file.open();
    QVERIFY2(!opened, qPrintable(opened.value_or(QString())));
    const auto committed = file.commit(bytes);
    QVERIFY2(!committed, qPrintable(committed.value_or(QString())));

    QCOMPARE(contents(target), bytes);
    QCOMPARE(filesIn(QDir(where)), QStringList{QStringLiteral(u"板 3.json")});
}

// A run that ends before it commits (the board did not answer) leaves the folder as it was.
void tst_AtomicFile::abandonedLeavesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("board.json"));
    put(target, "old");
    {
        AtomicFile file(target);
        QVERIFY(!file.open());
        QCOMPARE(filesIn(QDir(dir.path())).size(), 2);
    }
    QCOMPARE(filesIn(QDir(dir.path())), QStringList{QStringLiteral("board.json")});
    QCOMPARE(contents(target), QByteArray("old"));
}

#ifdef Q_OS_WIN
// Windows does not replace a read-only file: it is refused before anything is asked of the
// board, with the system's words, and stays as it was.
void tst_AtomicFile::refusesAReadOnlyTarget()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("board.json"));
    put(target, "old");
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadOther));

    AtomicFile file(target);
    const auto refused = file.open();
    QVERIFY(refused);
    QCOMPARE(*refused, qt_error_string(5)); // ERROR_ACCESS_DENIED, in the system's words
    QCOMPARE(contents(target), QByteArray("old"));
    QCOMPARE(filesIn(QDir(dir.path())), QStringList{QStringLiteral("board.json")});
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}
#endif

QTEST_APPLESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"
