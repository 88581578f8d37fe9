// SPDX-License-Identifier: MIT
#pragma once

// A Module1 on a test bench: its line records every frame it is handed, its device-ID field is
// a string the test sets, and its clock is a counter the test drives.

#include "module1.h"

#include <initializer_list>
#include <vector>

struct ModuleBench
{
    std::vector<pelx::Frame> written;
    bool portOpen = true;
    QString deviceId = QStringLiteral("1");
    std::uint32_t now = 0;
    std::uint32_t step = 0; // added to the clock at each read
    int eventRuns = 0;

    pelx::Module1 module{{
        .output = [this](const pelx::Frame &f) -> std::optional<pelx::Refusal> {
            if (!portOpen)
                return pelx::Refusal::PortClosed();
            written.push_back(f);
            return std::nullopt;
        },
        .deviceIdText = [this] { return deviceId; },
        .runPendingEvents = [this] { ++eventRuns; },
        .clock =
            [this] {
                const auto t = now;
                now += step;
                return t;
            },
    }};
};

// A frame from up to ten byte values; the rest are zero.
inline pelx::Frame frame(std::initializer_list<int> bytes)
{
    pelx::Frame f{};
    std::size_t i = 0;
    for (int b : bytes)
        f[i++] = static_cast<std::uint8_t>(b);
    return f;
}

// Bytes 0..8 as given, byte 9 their sum modulo 256, worked out here apart from FillChecksum.
inline pelx::Frame withChecksum(std::initializer_list<int> bytes)
{
    pelx::Frame f = frame(bytes);
    int sum = 0;
    for (std::size_t i = 0; i < 9; ++i)
        sum += f[i];
    f[9] = static_cast<std::uint8_t>(sum & 0xFF);
    return f;
}
