// SPDX-License-Identifier: MIT
// RS-485 direction by RTS where neither a driver's RS-485 mode nor the modem-control calls are
// known here: the line keys no RTS, and says so (SerialLine::RtsKeying::Unavailable).
#include "rs485.h"

namespace pelx {

namespace {

bool EnableMode(qintptr, Rs485Before &)
{
    return false;
}

void RestoreMode(qintptr, const Rs485Before &) {}

bool SetRts(qintptr, bool)
{
    return false;
}

} // namespace

const Rs485Api &SystemRs485()
{
    static const Rs485Api calls = {&EnableMode, &RestoreMode, &SetRts};
    return calls;
}

} // namespace pelx
