// SPDX-License-Identifier: MIT
#pragma once

// The Win32 calls that the Windows serial line makes on its device, as one table of functions:
// the system's own by default, a fake one in tests, which can then fail any call at once or
// later, end reads with no byte, end writes short and never signal an event, as real drivers
// and pulled adapters do and Wine cannot. Windows only (serialline_win.cpp).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pelx {

struct WinCommApi
{
    decltype(&::CreateFileW) createFile;
    decltype(&::GetCommState) getCommState;
    decltype(&::SetCommState) setCommState;
    decltype(&::GetCommTimeouts) getCommTimeouts;
    decltype(&::SetCommTimeouts) setCommTimeouts;
    decltype(&::SetupComm) setupComm;
    decltype(&::PurgeComm) purgeComm;
    decltype(&::ReadFile) readFile;
    decltype(&::WriteFile) writeFile;
    decltype(&::GetOverlappedResult) getOverlappedResult;
    decltype(&::ClearCommError) clearCommError;
    decltype(&::CancelIoEx) cancelIoEx;
    decltype(&::CloseHandle) closeHandle; // of the device only; the line's events are its own
};

// The system's calls.
const WinCommApi &SystemWinComm();

// The table that serial lines constructed from now on use, or the system's again for nullptr.
// Returns the one in use before. For tests; lines already constructed keep theirs.
const WinCommApi *UseWinComm(const WinCommApi *api);

} // namespace pelx
