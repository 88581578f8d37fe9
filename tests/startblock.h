// SPDX-License-Identifier: MIT
#pragma once

// The 37-byte parameter block that holds the window's start values: subdivision 8, step angle
// 1.8, distance 1600, forward, start frequency 50, ramp 20, speed 200, run mode 0, stop mode 1,
// homing 0, trigger mode 0, device ID 1.

#include <QByteArray>

#include <utility>

inline QByteArray StartParameterBlock()
{
    QByteArray b(37, '\0');
    for (auto [i, v] : {std::pair{0, 0xFF},
                        {1, 0xEF},
                        {4, 0x0F},
                        {7, 0x08},
                        {9, 0xB4},
                        {14, 0x40},
                        {15, 0x06},
                        {18, 0x01},
                        {19, 0x32},
                        {21, 0x14},
                        {23, 0xC8},
                        {28, 0x01},
                        {31, 0x01}})
        b[i] = static_cast<char>(v);
    return b;
}
