// SPDX-License-Identifier: MIT
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#endif

using namespace pelx;

Q_DECLARE_METATYPE(pelx::FileKind)
Q_DECLARE_METATYPE(pelx::FileReadFailure::Step)

class tst_RegularFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kinds_data();
    void kinds();
    void readWhole_data();
    void readWhole();
#ifdef Q_OS_UNIX
    void readToEndTakesEveryPiece();
    void readToEndSaysAReadFailed();
#endif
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

// Bytes that ReadRegularFile reads here at most: more than the system's own files below hold.
constexpr qsizetype kLimit = 8192;

// A file is read whole up to the limit, a larger one only one byte past it; a file that is not
// what it was when the read began is refused, and so is what cannot be opened.
void tst_RegularFile::readWhole_data()
{
    QTest::addColumn<QString>("path"); // empty: a file of `size` bytes made by the test
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("read"); // the bytes it gives, when it gives any
    QTest::addColumn<FileReadFailure::Step>("step");
    constexpr auto none = FileReadFailure::Step::Open; // not looked at when bytes come
    const QByteArray limit(kLimit, 'x');

    QTest::addRow("empty file") << "" << 0 << QByteArray("") << none;
    QTest::addRow("at the limit") << "" << int(kLimit) << limit << none;
    QTest::addRow("over the limit: one byte more") << "" << int(kLimit) + 40 << limit + 'x' << none;
    QTest::addRow("folder") << "." << 0 << QByteArray() << FileReadFailure::Step::Open;
#ifdef Q_OS_LINUX
    // The system makes the file as it is read: its size says 0 bytes, the read finds more.
    QTest::addRow("changed while read")
        << "/proc/self/status" << 0 << QByteArray() << FileReadFailure::Step::Changed;
#endif
}

void tst_RegularFile::readWhole()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    QFETCH(QByteArray, read);
    QFETCH(FileReadFailure::Step, step);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("p.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(QByteArray(size, 'x')), size);
    } else if (path == u".") {
        path = dir.path();
    }

    const auto result = ReadRegularFile(path, kLimit);
    if (!read.isNull()) {
        QVERIFY(std::holds_alternative<QByteArray>(result));
        QCOMPARE(std::get<QByteArray>(result), read);
        return;
    }
    QVERIFY(std::holds_alternative<FileReadFailure>(result));
    const FileReadFailure &failure = std::get<FileReadFailure>(result);
    QCOMPARE(failure.step, step);
    if (step == FileReadFailure::Step::Open)
        QCOMPARE(failure.refusal.kind, FileKind::Directory);
}

#ifdef Q_OS_UNIX
// A pipe hands its bytes over as they are written: the second piece goes in only once the first
// has been taken out, and the read still ends with both.
void tst_RegularFile::readToEndTakesEveryPiece()
{
    int ends[2] = {-1, -1};
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    QFile in;
    QVERIFY(in.open(ends[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    std::thread writer([&] {
        (void)!::write(ends[1], "first ", 6);
        int waiting = 1;
        while (waiting > 0 && ::ioctl(ends[0], FIONREAD, &waiting) == 0) {
        }
        (void)!::write(ends[1], "second", 6);
        ::close(ends[1]);
    });
    const auto read = ReadToEnd(in, 100);
    writer.join();
    QVERIFY(std::holds_alternative<QByteArray>(read));
    QCOMPARE(std::get<QByteArray>(read), QByteArray("first second"));
}

// A read the system refuses (a folder opened as a file) gives the system's reason, not an empty
// input.
void tst_RegularFile::readToEndSaysAReadFailed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QFile in;
    QVERIFY(in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const auto read = ReadToEnd(in, 100);
    QVERIFY(std::holds_alternative<QString>(read));
    QCOMPARE(std::get<QString>(read), QString::fromLocal8Bit(std::strerror(EISDIR)));
}
#endif

QTEST_GUILESS_MAIN(tst_RegularFile)
#include "tst_regularfile.moc"
