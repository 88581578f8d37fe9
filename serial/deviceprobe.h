// SPDX-License-Identifier: MIT
#pragma once

// What the system can tell about the serial device behind a port, for the choice of the quiet
// time that ends a reply (quiettime.h). One implementation per platform, chosen in
// CMakeLists.txt: sysfs and the serial ioctls on Linux, the Plug and Play records on Windows;
// elsewhere nothing is learned.

#include "quiettime.h"

#include <QString>
#include <QtGlobal>

namespace pelx {

// The system's folder of device information that ProbeDevice reads by default ("/sys" on
// Linux; empty where there is none).
QString DefaultSystemRoot();

// Learns the kind of `device` (a path such as "/dev/ttyUSB0", or a link to one), its driver
// and, for a USB bridge, its latency timer, reading the system's device information under
// `systemRoot` (tests point it at a fixture tree). Missing, unreadable or garbled entries leave
// the facts unknown; never fails. Leaves DeviceFacts::overrideText empty.
DeviceFacts ProbeDevice(const QString &device, const QString &systemRoot = DefaultSystemRoot());

// Asks the driver of the open device with the system handle `handle` (a file descriptor on
// Linux; negative when no device is open) to pass received bytes on at once (Linux: the
// ASYNC_LOW_LATENCY flag, with which a FTDI bridge runs its latency timer at 1 ms). True when
// the driver took it; a driver that refuses, or a device that is no serial port, is left as it
// was. Needs no privileges. Windows has no such request: a bridge's latency is a setting of its
// driver.
bool RequestLowLatency(qintptr handle);

} // namespace pelx
