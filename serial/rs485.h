// SPDX-License-Identifier: MIT
#pragma once

// The system's calls that let an RS-485 converter switch its direction by RTS, on a system whose
// serial devices are file descriptors: the driver's own RS-485 mode (Linux: TIOCSRS485, RTS
// raised while the driver sends and lowered once the last bit has left), and RTS itself for a
// driver without that mode. One table of functions, the system's own by default and a fake one
// in tests, as a pseudo-terminal has neither. The system's calls have one implementation per
// platform: rs485_linux.cpp, rs485_generic.cpp (neither known: the line keys no RTS).

#include <QtGlobal>

#include <array>
#include <cstddef>

namespace pelx {

// The driver's RS-485 settings as they were before the line changed them, to be put back.
struct Rs485Before
{
    bool saved = false;
    std::array<std::byte, 32> settings{}; // the system's own record, as it gave it
};

struct Rs485Api
{
    // Turns the driver's RS-485 mode on for the open descriptor `fd`, keeping what it had in
    // `before`; false, with nothing changed, when the driver has no such mode.
    bool (*enableMode)(qintptr fd, Rs485Before &before);
    // Puts back what enableMode kept.
    void (*restoreMode)(qintptr fd, const Rs485Before &before);
    // Raises (true) or lowers RTS; false when the device has no RTS line to switch.
    bool (*setRts)(qintptr fd, bool raised);
};

// The system's calls.
const Rs485Api &SystemRs485();

// The table that serial lines use: the system's calls, or the one UseRs485 put in their place.
const Rs485Api &Rs485InUse();

// The table that serial lines use from now on, or the system's again for nullptr. Returns the
// one in use before. For tests.
const Rs485Api *UseRs485(const Rs485Api *api);

} // namespace pelx
