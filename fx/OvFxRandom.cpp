#include "fx/OvFxRandom.h"

#include <cstdlib>

namespace
{
OvFxRandomFn g_pfnDraw = nullptr;
}  // namespace

int OvFxRand()
{
    return g_pfnDraw ? g_pfnDraw() : std::rand();
}

OvFxRandomFn OvSetFxRandom(OvFxRandomFn pfnDraw)
{
    OvFxRandomFn pfnPrevious = g_pfnDraw;
    g_pfnDraw = pfnDraw;
    return pfnPrevious;
}
