// SPDX-License-Identifier: MIT
// pelx's text to a Windows console, read back from the console's own screen buffer.
#include "console_win.h"

#include <QTest>
#include <QTextStream>

using namespace pelx::cli;

namespace {

// The characters of row `row` of `console`, without the blanks at its end.
QString rowOf(HANDLE console, short row)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info))
        return QStringLiteral("(no screen buffer)");
    std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, text.data(), static_cast<DWORD>(text.size()), {0, row},
                                &read);
    text.resize(read);
    return QString::fromStdWString(text).trimmed();
}

} // namespace

class tst_ConsoleDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void readsRightOnAnyCodePage_data();
    void readsRightOnAnyCodePage();
    void progressLineRewritesItself();
    void givesTheConsoleBackItsMode();

private:
    HANDLE m_console = INVALID_HANDLE_VALUE;
};

void tst_ConsoleDevice::initTestCase()
{
    // A test started with its output redirected has no console of its own: it gets one.
    if (!GetConsoleWindow()) {
        FreeConsole();
        QVERIFY(AllocConsole());
    }
}

void tst_ConsoleDevice::init()
{
    m_console =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    QVERIFY(m_console != INVALID_HANDLE_VALUE);
}

void tst_ConsoleDevice::cleanup()
{
    CloseHandle(m_console);
}

// The text arrives as the characters pelx wrote whatever the console's code page; UTF-8 bytes
// would show as other characters on 936 and 437. A character cut between two writes still
// arrives whole.
void tst_ConsoleDevice::readsRightOnAnyCodePage_data()
{
    QTest::addColumn<uint>("codePage");
    QTest::addRow("Simplified Chinese (936)") << 936u;
    QTest::addRow("US (437)") << 437u;
    QTest::addRow("UTF-8 (65001)") << 65001u;
}

void tst_ConsoleDevice::readsRightOnAnyCodePage()
{
    QFETCH(uint, codePage);
    const UINT before = GetConsoleOutputCP();
    QVERIFY(SetConsoleOutputCP(codePage));

    const QString text = QStringLiteral(u"pelx: cannot read C:\\参数\\板 3.json: 找不到文件 ±1 °C");
    ConsoleDevice device(m_console, ConsoleDevice::Sequences::Emulate);
    const QByteArray bytes = text.toUtf8();
    const qsizetype cut = bytes.indexOf("板") + 1; // inside the character's three bytes
    QCOMPARE(device.write(bytes.first(cut)), cut);
    QCOMPARE(device.write(bytes.sliced(cut)), bytes.size() - cut);
    SetConsoleOutputCP(before);
    QCOMPARE(rowOf(m_console, 0), text);
}

// The scan's progress line as pelx writes it: a carriage return, "erase to the end of the line"
// and the new text. On a console that does not take the sequence the device erases the rest of
// the line itself, and no escape character is left on the screen.
void tst_ConsoleDevice::progressLineRewritesItself()
{
    ConsoleDevice device(m_console, ConsoleDevice::Sequences::Emulate);
    QVERIFY(!device.consoleReadsSequences());
    QTextStream err(&device);
    err << "\r\x1b[Kscan: 0 of 254 IDs, 0 found, about 51 s left" << Qt::flush;
    err << "\r\x1b[Kscan: 9 of 254 IDs, 1 found" << Qt::flush;
    QCOMPARE(rowOf(m_console, 0), QStringLiteral("scan: 9 of 254 IDs, 1 found"));
    err << "\r\x1b[K" << Qt::flush << "  3  subdivision 8\n" << Qt::flush;
    QCOMPARE(rowOf(m_console, 0), QStringLiteral("3  subdivision 8"));
    QCOMPARE(rowOf(m_console, 1), QString());
}

// A console whose mode pelx changed for its progress line has it back once pelx is done: the
// prompt it came from goes on as it was.
void tst_ConsoleDevice::givesTheConsoleBackItsMode()
{
    DWORD before = 0;
    QVERIFY(GetConsoleMode(m_console, &before));
    QVERIFY(!(before & ENABLE_VIRTUAL_TERMINAL_PROCESSING));
    {
        ConsoleDevice device(m_console);
        DWORD during = 0;
        QVERIFY(GetConsoleMode(m_console, &during));
        QCOMPARE(device.consoleReadsSequences(),
                 (during & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
    }
    DWORD after = 0;
    QVERIFY(GetConsoleMode(m_console, &after));
    QCOMPARE(after, before);
}

QTEST_APPLESS_MAIN(tst_ConsoleDevice)
#include "tst_consoledevice.moc"
