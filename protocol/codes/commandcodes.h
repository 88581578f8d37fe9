// SPDX-License-Identifier: MIT
#pragma once

// The board's command codes and frame constants. The console and the virtual board share these
// names only; each side builds and checks its frames with code of its own.

#include <cstdint>

namespace pelx::code {

inline constexpr std::uint8_t kHeader0 = 0xFF;        // first byte of every frame and reply
inline constexpr std::uint8_t kCommandHeader1 = 0xAA; // second byte of a command frame
inline constexpr std::uint8_t kReplyHeader1 = 0xEF;   // second byte of a reply

inline constexpr std::uint8_t kMotorChannel = 3; // byte 3 of every motor, mode and query frame
inline constexpr std::uint8_t kBoardChannel = 0; // byte 3 of the board I/O frames

// Byte 4 of a command frame.
inline constexpr std::uint8_t MotorSetup = 0x01;
inline constexpr std::uint8_t QueryDone = 0x02;
inline constexpr std::uint8_t SetDistance = 0x03;
inline constexpr std::uint8_t SetStartFrequency = 0x04;
inline constexpr std::uint8_t SetSpeed = 0x05;
inline constexpr std::uint8_t Stop = 0x06;
inline constexpr std::uint8_t Forward = 0x07;
inline constexpr std::uint8_t Reverse = 0x08;
inline constexpr std::uint8_t Run = 0x09;
inline constexpr std::uint8_t SetRunMode = 0x0A;
inline constexpr std::uint8_t SetStopMode = 0x0B;
inline constexpr std::uint8_t SetHoming = 0x0C; // on the motor channel
inline constexpr std::uint8_t IoControl = 0x0C; // on the board channel
inline constexpr std::uint8_t SetTriggerMode = 0x0D;
inline constexpr std::uint8_t SaveParameters = 0x0E;
inline constexpr std::uint8_t ReadParameters = 0x0F;

// Byte 2 of the identity frames, which carry no device ID.
inline constexpr std::uint8_t SetId = 0xBD;
inline constexpr std::uint8_t ReadId = 0xBE;

// Byte 5 of every board I/O frame from the console's buttons.
inline constexpr std::uint8_t kIoSelector = 0x05;

// Byte 6 of a board I/O frame: the I/O function.
inline constexpr std::uint8_t kIoLedOff = 0;
inline constexpr std::uint8_t kIoLedOn = 1;
inline constexpr std::uint8_t kIoOc1On = 2;
inline constexpr std::uint8_t kIoOc1Off = 3;
inline constexpr std::uint8_t kIoOc2On = 4;
inline constexpr std::uint8_t kIoOc2Off = 5;
inline constexpr std::uint8_t kIoOc3On = 6;
inline constexpr std::uint8_t kIoOc3Off = 7;
inline constexpr std::uint8_t kIoReadIn3In4 = 8;
inline constexpr std::uint8_t kIoReadI1I2 = 9;

// Byte 6 of an input-status reply.
inline constexpr std::uint8_t kStatusNone = 0x00;
inline constexpr std::uint8_t kStatusFirst = 0x0F;
inline constexpr std::uint8_t kStatusSecond = 0xF0;
inline constexpr std::uint8_t kStatusBoth = 0xFF;

// Receive thresholds: the console takes replies off the line once this many bytes wait.
inline constexpr int kNormalThreshold = 7;     // bytes: the shortest reply the board sends
inline constexpr int kParameterBlockSize = 37; // bytes the board sends for ReadParameters
inline constexpr int kParameterBytesRead = 32; // of which the console reads bytes 0..31

} // namespace pelx::code
