// SPDX-License-Identifier: MIT
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace pelx;

Q_DECLARE_METATYPE(pelx::FileKind)

class tst_RegularFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kinds_data();
    void kinds();
};

// What is at the path decides, through a link too; a FIFO without a writer is refused at once
// (a wait here would hold the test until it times out).
void tst_RegularFile::kinds_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<FileKind>("kind");

    QTest::addRow("regular file") << "file" << true << FileKind::Regular;
    QTest::addRow("nothing there") << "" << false << FileKind::Missing;
    QTest::addRow("folder") << "folder" << false << FileKind::Directory;
#ifdef Q_OS_UNIX
    QTest::addRow("FIFO without a writer") << "fifo" << false << FileKind::Other;
    QTest::addRow("link to a regular file") << "link:file" << true << FileKind::Regular;
    QTest::addRow("link to a FIFO") << "link:fifo" << false << FileKind::Other;
    QTest::addRow("link to nothing") << "link:" << false << FileKind::Missing;
    QTest::addRow("device") << "/dev/null" << false << FileKind::Other;
#endif
}

void tst_RegularFile::kinds()
{
    QFETCH(QString, make);
    QFETCH(bool, opens);
    QFETCH(FileKind, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("p.json"));
    QString target = path;
    if (make.startsWith(u"link:")) {
        target = dir.filePath(QStringLiteral("target"));
        QVERIFY(QFile::link(target, path));
        make = make.mid(5);
    }
    if (make == u"file") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write("{}"), 2);
    } else if (make == u"folder") {
        QVERIFY(QDir().mkdir(target));
#ifdef Q_OS_UNIX
    } else if (make == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
#endif
    } else if (make.startsWith(u'/')) {
        path = make;
    }

    QCOMPARE(KindOfFile(path), kind);
    QFile file;
    const auto refused = OpenRegularFile(file, path);
    QCOMPARE(!refused, opens);
    QCOMPARE(file.isOpen(), opens);
    if (opens) {
        QCOMPARE(file.readAll(), QByteArray("{}"));
        return;
    }
    QCOMPARE(refused->kind, kind);
    // The system is asked, and gives its reason, only for what it refused to open.
    QCOMPARE(refused->reason.isEmpty(), kind != FileKind::Missing);
}

QTEST_GUILESS_MAIN(tst_RegularFile)
#include "tst_regularfile.moc"
