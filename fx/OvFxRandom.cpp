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

float OvFxRandFraction()
{
    return float(OvFxRand() % 1000) * 0.001f;
}

float OvFxRandSigned()
{
    return float(OvFxRand() % 200) * 0.01f - 1.0f;
}

float OvFxRandSignedFine()
{
    return float(OvFxRand() % 2000) * 0.001f - 1.0f;
}

OvFxRandomFn OvSetFxRandom(OvFxRandomFn pfnDraw)
{
    OvFxRandomFn pfnPrevious = g_pfnDraw;
    g_pfnDraw = pfnDraw;
    return pfnPrevious;
}
