/*
 * Forwards each draw to the installed function, or to rand() while none is set.
 */
#include "game/minigames/OvMiniGameRandom.h"

#include <cstdlib>

namespace
{
OvMiniGameRandFn s_pfnSource = nullptr;
}

int OvMiniGameRand()
{
    return s_pfnSource ? s_pfnSource() : rand();
}

void OvSetMiniGameRandSource(OvMiniGameRandFn pfnSource)
{
    s_pfnSource = pfnSource;
}
