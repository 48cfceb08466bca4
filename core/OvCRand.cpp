/*
 * Random draws go through one replaceable function pointer; while it is null, std::rand() answers.
 */
#include "core/OvCRand.h"

#include <cstdlib>

namespace
{
OvCRandSource g_pfnSource = nullptr;
}  // namespace

int OvCRand()
{
    return g_pfnSource ? g_pfnSource() : std::rand();
}

void OvSetCRandSource(OvCRandSource pfnSource)
{
    g_pfnSource = pfnSource;
}
