/*
 * Fills the batcher slot that drawing code calls through, falling back to scratch memory shared by
 * every built-in reservation.
 */
#include "render/OvPrimBatcher.h"

#include <vector>

namespace
{
OvPrimBatcher g_BuiltInBatcher;
OvPrimBatcher* g_pBatcher = nullptr;
std::vector<OvPrimVertex> g_ScratchVertices;
std::vector<uint16_t> g_ScratchIndices;
}  // namespace

int OvPrimBatcher::AddPrims(const char*, uint32_t, uint32_t uiVertices, uint32_t uiIndices,
                            OvPrimVertex** ppVertices, uint16_t** ppIndices, uint32_t* puiBaseVertex, uint32_t)
{
    // Refilling may reallocate, so pointers from an earlier call are dead after this one.
    g_ScratchVertices.assign(uiVertices, OvPrimVertex());
    g_ScratchIndices.assign(uiIndices, 0);
    if (ppVertices)
        *ppVertices = g_ScratchVertices.data();
    if (ppIndices)
        *ppIndices = g_ScratchIndices.data();
    // Each batch starts at the scratch's front, so indices count from 0.
    if (puiBaseVertex)
        *puiBaseVertex = 0;
    return 1;
}

OvPrimBatcher* OvGetPrimBatcher()
{
    return g_pBatcher ? g_pBatcher : &g_BuiltInBatcher;
}

void OvSetPrimBatcher(OvPrimBatcher* pBatcher)
{
    // Not owned: reset the slot before destroying the batcher.
    g_pBatcher = pBatcher;
}
