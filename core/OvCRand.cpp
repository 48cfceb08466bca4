#include "core/OvCRand.h"

#include <cstdlib>

namespace
{
OvCRandSource g_pfnSource = nullptr;
unsigned int g_uiState = 1;
}  // namespace

int OvCRand()
{
    return g_pfnSource ? g_pfnSource() : rand_r(&g_uiState);
}

void OvSetCRandSource(OvCRandSource pfnSource)
{
    g_pfnSource = pfnSource;
}
