/*
 * Stores a material's stages in one growing block, with Append asking Reserve for space when the
 * block is full. Records are copied whole, texture pointers included, without touching reference
 * counts.
 */
#include "render/gl/OvMaterialStage.h"

#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void StageAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}
}  // namespace

#define OV_STAGE_ASSERT(e) ((e) ? (void)0 : StageAssertFailed(__FILE__, __LINE__, #e))

OvMaterialStage& OvMaterialStageArray::operator[](uint32_t i)
{
    OV_STAGE_ASSERT(i < m_uiCount);
    return m_pItems[i];
}

const OvMaterialStage& OvMaterialStageArray::operator[](uint32_t i) const
{
    OV_STAGE_ASSERT(i < m_uiCount);
    return m_pItems[i];
}

void OvMaterialStageArray::Reserve(uint32_t uiCapacity)
{
    if (uiCapacity < m_uiCount)
        uiCapacity = m_uiCount;
    OvMaterialStage* pItems = uiCapacity ? new OvMaterialStage[uiCapacity] : nullptr;
    for (uint32_t i = 0; i < m_uiCount; ++i)
        pItems[i] = m_pItems[i];
    // Bit 1 marks storage that the array must not delete. The new block is its own, so the bit is
    // cleared afterwards.
    if (!(m_uiArrayFlags & 2u))
        delete[] m_pItems;
    m_uiArrayFlags &= ~2u;
    m_pItems = pItems;
    m_uiCapacity = uiCapacity;
}

uint32_t OvMaterialStageArray::Append()
{
    if (m_uiCount == m_uiCapacity)
    {
        const uint32_t uiCapacity = m_uiCapacity + m_uiGrowStep;
        Reserve(uiCapacity);
        // From empty, the capacity runs 1, 2, 4, 7, 11. At 131070 half plus one would be 65536,
        // too large for 16 bits, so the step stops at 65535.
        m_uiGrowStep = uiCapacity >= 131070u ? uint16_t(65535) : uint16_t(uiCapacity / 2 + 1);
    }
    // Overwrites what an earlier use left behind, since SetCountZero keeps the old records.
    m_pItems[m_uiCount] = OvMaterialStage();
    return m_uiCount++;
}

void OvMaterialStageArray::Free()
{
    if (!(m_uiArrayFlags & 2u))
        delete[] m_pItems;
    m_pItems = nullptr;
    m_uiCount = 0;
    m_uiCapacity = 0;
    m_uiGrowStep = 1;
}
