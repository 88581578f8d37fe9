// SPDX-License-Identifier: MIT
#include "console_win.h"
#include "terminal.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace pelx::cli {

namespace {

// Gives the command line its output devices on Windows: a ConsoleDevice where the standard handle
// is a console, otherwise a QFile over the C stream. The ConsoleDevice constructor settles whether
// the console obeys escape sequences. Where it does not, writeData cuts the erase sequence out of
// the decoded text and clears the line through console calls.
constexpr QStringView kEraseToEndOfLine = u"\x1b[K";

// GetConsoleMode fails for a file, a pipe or NUL, which is what makes it the test.
bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

} // namespace

ConsoleDevice::ConsoleDevice(HANDLE console, Sequences sequences) : m_console(console)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!GetConsoleMode(m_console, &m_modeBefore))
        return;
    // Already on, so m_modeChanged is left alone and the destructor does not touch a mode set by
    // someone else.
    if (m_modeBefore & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
        m_sequencesOn = true;
    } else if (sequences == Sequences::Ask &&
               SetConsoleMode(m_console, m_modeBefore | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        m_sequencesOn = true;
        m_modeChanged = true;
    }
}

ConsoleDevice::~ConsoleDevice()
{
    if (m_modeChanged)
        SetConsoleMode(m_console, m_modeBefore);
}

qint64 ConsoleDevice::readData(char *, qint64)
{
    return -1;
}

qint64 ConsoleDevice::writeData(const char *data, qint64 size)
{
    // The decoder keeps a character cut between two writes until its last bytes come.
    const QString text = m_decoder.decode(QByteArrayView(data, size));
    QStringView rest = text;
    if (!m_sequencesOn) {
        // The text before a sequence is written first, because the erase starts at the cursor:
        // "50%", the sequence, "\r" becomes a write, an erase and a write.
        for (qsizetype at = rest.indexOf(kEraseToEndOfLine); at >= 0;
             at = rest.indexOf(kEraseToEndOfLine)) {
            if (!writeText(rest.first(at)))
                return -1;
            eraseToEndOfLine();
            rest = rest.sliced(at + kEraseToEndOfLine.size());
        }
    }
    // QIODevice counts the bytes taken, not the UTF-16 units written, and bytes the decoder holds
    // back count as taken.
    return writeText(rest) ? size : -1;
}

bool ConsoleDevice::writeText(QStringView text) const
{
    while (!text.isEmpty()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<qsizetype>(text.size(), 16384));
        // The console may take less than offered, so the loop moves on by `written`; stopping at 0
        // keeps it from running forever. 40000 units go out as 16384, 16384 and 7232 if each call
        // takes all.
        if (!WriteConsoleW(m_console, text.utf16(), count, &written, nullptr) || written == 0)
            return false;
        text = text.sliced(written);
    }
    return true;
}

void ConsoleDevice::eraseToEndOfLine() const
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(m_console, &info))
        return;
    // With 80 columns and the cursor in column 10, 70 cells: 10 to 79. Filling them does not move
    // the cursor.
    const auto left = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
    DWORD done = 0;
    FillConsoleOutputCharacterW(m_console, L' ', left, info.dwCursorPosition, &done);
    FillConsoleOutputAttribute(m_console, info.wAttributes, left, info.dwCursorPosition, &done);
}

bool StandardErrorIsTerminal()
{
    // A console only: the C runtime takes the NUL device for a terminal too.
    return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

std::unique_ptr<QIODevice> OpenStandardStream(std::FILE *stream)
{
    const int fd = _fileno(stream);
    const HANDLE handle = GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (isConsole(handle)) {
        // ConsoleDevice bypasses the C stream, so text still buffered there must go out first to
        // keep its place.
        std::fflush(stream);
        return std::make_unique<ConsoleDevice>(handle);
    }
    // A file or a pipe: UTF-8, through the C runtime's stream, as every other program's output.
    auto file = std::make_unique<QFile>();
    file->open(stream, QIODevice::WriteOnly);
    return file;
}

} // namespace pelx::cli
