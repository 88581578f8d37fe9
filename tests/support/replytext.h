// SPDX-License-Identifier: MIT
#pragma once

// Texts and replies the tests compare with: what the console logs of a reply, the parameter
// block of the board's start values, and lists of texts written as UTF-8 literals.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// The start values' parameter block as board 1 sends it: subdivision 8, step angle 1.8,
// distance 1600, forward, start frequency 50, ramp 20, speed 200, modes 0/0/1/0, ID 1.
inline QByteArray startValuesBlock()
{
    QByteArray b(37, '\0');
    const std::pair<int, int> bytes[] = {{0, 0xFF},  {1, 0xEF},  {2, 0x01},  {3, 0x03},
                                         {4, 0x0F},  {7, 0x08},  {9, 0xB4},  {14, 0x40},
                                         {15, 0x06}, {18, 0x01}, {19, 0x32}, {21, 0x14},
                                         {23, 0xC8}, {28, 0x01}, {31, 0x01}};
    for (const auto &[at, value] : bytes)
        b[at] = static_cast<char>(value);
    return b;
}

// The log text of a 10-byte reply: the nine bytes given, then their sum modulo 256, each in
// upper-case hex without leading zero and followed by one blank, as the console logs them.
inline QString replyText(std::initializer_list<int> nine)
{
    QString text;
    int sum = 0;
    for (int b : nine) {
        sum += b;
        text += QString::number(b, 16).toUpper() + u' ';
    }
    return text + QString::number(sum % 256, 16).toUpper() + u' ';
}

// A list of texts written as UTF-8 literals.
inline QStringList list(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}
