// SPDX-License-Identifier: MIT
#include "console.h"

#include "windowextras.h"

namespace pelx {

Console::Console() : m_extras(std::make_unique<WindowExtras>(m_window)) {}

Console::~Console() = default;

} // namespace pelx
