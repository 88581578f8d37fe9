// SPDX-License-Identifier: MIT
#pragma once

// Texts the round-trip tests compare with: what the console logs of a reply, and lists of
// texts written as UTF-8 literals.

#include <QString>
#include <QStringList>

#include <initializer_list>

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
