// SPDX-License-Identifier: MIT
#pragma once

// pelx's text to a Windows console: the console is handed UTF-16 (WriteConsoleW), so that it
// reads right whatever the console's code page (936, 437, 65001…), where UTF-8 bytes would show
// as other characters. The progress line's "erase to the end of the line" (ESC [ K) is the
// console's own where it takes virtual-terminal sequences, which the device turns on for as long
// as it lives; where the console refuses them, the device erases the rest of the line itself.
// Windows only (terminal_win.cpp).

#include <QIODevice>
#include <QStringDecoder>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pelx::cli {

class ConsoleDevice : public QIODevice
{
public:
    enum class Sequences : std::uint8_t {
        Ask,    // turn on virtual-terminal processing when the console allows it
        Emulate // leave the console's mode alone and erase lines by hand, as on older consoles
    };
    // Writes to the console screen buffer `console`, which it does not own.
    explicit ConsoleDevice(HANDLE console, Sequences sequences = Sequences::Ask);
    ~ConsoleDevice() override; // gives the console back its mode

    // Whether the console itself reads the escape sequences.
    bool consoleReadsSequences() const { return m_sequencesOn; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeText(QStringView text) const;
    void eraseToEndOfLine() const;

    HANDLE m_console;
    DWORD m_modeBefore = 0;
    bool m_modeChanged = false;
    bool m_sequencesOn = false;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

} // namespace pelx::cli
