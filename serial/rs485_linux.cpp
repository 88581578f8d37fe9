// SPDX-License-Identifier: MIT
// RS-485 direction by RTS on Linux: the serial core's RS-485 mode where the driver has it (the
// 8250 UARTs of many industrial boards, some USB bridges), RTS by the modem-control ioctls
// otherwise.
#include "rs485.h"

#include <cstring>
#include <limits>

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace pelx {

namespace {

static_assert(sizeof(serial_rs485) <= sizeof(Rs485Before::settings));

bool descriptor(qintptr fd, int &out)
{
    if (fd < 0 || fd > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(fd);
    return true;
}

bool EnableMode(qintptr fd, Rs485Before &before)
{
    int handle = -1;
    serial_rs485 settings{};
    if (!descriptor(fd, handle) || ::ioctl(handle, TIOCGRS485, &settings) != 0)
        return false;
    std::memcpy(before.settings.data(), &settings, sizeof(settings));
    // RTS high while sending and low after, with no delays: the converter drives the bus for
    // the frame alone and listens for the answer straight after.
    settings.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    settings.flags &= ~static_cast<__u32>(SER_RS485_RTS_AFTER_SEND);
    settings.delay_rts_before_send = 0;
    settings.delay_rts_after_send = 0;
    if (::ioctl(handle, TIOCSRS485, &settings) != 0)
        return false;
    before.saved = true;
    return true;
}

void RestoreMode(qintptr fd, const Rs485Before &before)
{
    int handle = -1;
    if (!before.saved || !descriptor(fd, handle))
        return;
    serial_rs485 settings{};
    std::memcpy(&settings, before.settings.data(), sizeof(settings));
    ::ioctl(handle, TIOCSRS485, &settings);
}

bool SetRts(qintptr fd, bool raised)
{
    int handle = -1;
    int line = TIOCM_RTS;
    return descriptor(fd, handle) && ::ioctl(handle, raised ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

} // namespace

const Rs485Api &SystemRs485()
{
    static const Rs485Api calls = {&EnableMode, &RestoreMode, &SetRts};
    return calls;
}

} // namespace pelx
