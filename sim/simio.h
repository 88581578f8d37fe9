// SPDX-License-Identifier: MIT
#pragma once

// The virtual board's two text outputs: the log on stderr (every frame in and every reply out,
// with a time stamp) and the machine-readable lines on stdout that scripts and tests wait for
// (the ready line, the answers of the control channel, motion events).

#include <QByteArrayView>
#include <QString>

namespace pelx::sim {

// Writes one log line to stderr, prefixed with the seconds since start.
void logLine(const QString &text);

// Writes one line to stdout and flushes it, so that a reader waiting for it sees it at once.
void outputLine(const QString &text);

// Bytes as upper-case two-digit hexadecimal separated by blanks ("FF AA 01").
QString hexBytes(QByteArrayView bytes);

} // namespace pelx::sim
