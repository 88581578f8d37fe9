// SPDX-License-Identifier: MIT
#include "rs485.h"

namespace pelx {

namespace {

const Rs485Api *g_inUse = nullptr; // the system's calls

} // namespace

const Rs485Api &Rs485InUse()
{
    return g_inUse ? *g_inUse : SystemRs485();
}

const Rs485Api *UseRs485(const Rs485Api *api)
{
    const Rs485Api *before = g_inUse;
    g_inUse = api;
    return before;
}

} // namespace pelx
