#include "fx/vparticle/OvVParticlePoolStandard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
void* AllocateOrDie(size_t uiCount, size_t uiSize)
{
    void* p = std::calloc(uiCount == 0 ? 1 : uiCount, uiSize);
    if (!p)
    {
        std::fprintf(stderr, "OvVParticlePoolStandard: out of memory for %zu rows\n", uiCount);
        std::abort();
    }
    return p;
}
}  // namespace

OvVParticlePoolStandard::~OvVParticlePoolStandard()
{
    Release();
}

void OvVParticlePoolStandard::Init()
{
    if (m_uiStreamCount <= OV_VSTREAM_STANDARD_COUNT)
    {
        if (m_uiStreamTableCapacity < OV_VSTREAM_STANDARD_COUNT)
        {
            auto** apTable = static_cast<OvVParticleRow**>(AllocateOrDie(OV_VSTREAM_STANDARD_COUNT, sizeof(void*)));
            if (m_apStreams)
                std::memcpy(apTable, m_apStreams, m_uiStreamCount * sizeof(void*));
            std::free(m_apStreams);
            m_apStreams = apTable;
            m_uiStreamTableCapacity = OV_VSTREAM_STANDARD_COUNT;
        }
        // A pool that has rows gives every added stream its rows too, so all
        // streams always hold the same number.
        for (uint32_t k = m_uiStreamCount; k < OV_VSTREAM_STANDARD_COUNT; ++k)
        {
            if (m_uiCapacity != 0 && !m_apStreams[k])
                m_apStreams[k] = static_cast<OvVParticleRow*>(AllocateOrDie(m_uiCapacity, sizeof(OvVParticleRow)));
        }
        m_uiStreamCount = OV_VSTREAM_STANDARD_COUNT;
    }
    if (m_StreamMap.m_uiCount < m_uiStreamCount && m_StreamMap.m_uiCapacity < m_uiStreamCount)
    {
        auto* puiItems = static_cast<uint32_t*>(AllocateOrDie(m_uiStreamCount, sizeof(uint32_t)));
        if (m_StreamMap.m_puiItems)
            std::memcpy(puiItems, m_StreamMap.m_puiItems, m_StreamMap.m_uiCount * sizeof(uint32_t));
        if (!(m_StreamMap.m_uiFlags & OV_PTRARRAY_STORAGE_NOT_OWNED))
            std::free(m_StreamMap.m_puiItems);
        m_StreamMap.m_puiItems = puiItems;
        m_StreamMap.m_uiCapacity = m_uiStreamCount;
        m_StreamMap.m_uiFlags = uint16_t(m_StreamMap.m_uiFlags & ~OV_PTRARRAY_STORAGE_NOT_OWNED);
    }
    m_StreamMap.m_uiCount = m_uiStreamCount;
    for (uint32_t k = 0; k < m_uiStreamCount; ++k)
        m_StreamMap.m_puiItems[k] = k;
}

void OvVParticlePoolStandard::Release()
{
    OvVParticlePoolBase::Release();
    for (uint32_t k = 0; k < m_uiStreamTableCapacity; ++k)
    {
        std::free(m_apStreams[k]);
        m_apStreams[k] = nullptr;
    }
    m_uiStreamCount = 0;
    m_uiStreamTableCapacity = 0;
    m_uiCount = 0;
    m_uiCapacity = 0;
    std::free(m_apStreams);
    m_apStreams = nullptr;
    m_uiReservedWord = 1;
    m_uiGrowStep = 1;
    if (!(m_StreamMap.m_uiFlags & OV_PTRARRAY_STORAGE_NOT_OWNED))
        std::free(m_StreamMap.m_puiItems);
    m_StreamMap.m_puiItems = nullptr;
    m_StreamMap.m_uiCount = 0;
    m_StreamMap.m_uiCapacity = 0;
}

void OvVParticlePoolStandard::Grow(uint32_t uiCount)
{
    m_uiGrowStep = std::max(m_uiGrowStep, uiCount);
    const uint32_t uiCapacity = m_uiCapacity + m_uiGrowStep;
    for (uint32_t k = 0; k < m_uiStreamCount; ++k)
    {
        auto* pRows = static_cast<OvVParticleRow*>(AllocateOrDie(uiCapacity, sizeof(OvVParticleRow)));
        if (m_apStreams[k] && m_uiCount != 0)
            std::memcpy(pRows, m_apStreams[k], size_t(m_uiCount) * sizeof(OvVParticleRow));
        std::free(m_apStreams[k]);
        m_apStreams[k] = pRows;
    }
    m_uiCapacity = uiCapacity;
    m_uiGrowStep = std::min(uiCapacity / 2 + 1, OV_VPOOL_MAX_GROW_STEP);
}

uint32_t OvVParticlePoolStandard::Allocate(uint32_t uiCount, uint32_t* puiFirst)
{
    if (m_uiCount + uiCount > m_uiCapacity)
        Grow(uiCount);
    if (puiFirst)
        *puiFirst = m_uiCount;
    m_uiCount += uiCount;
    return m_uiCount - 1;
}

void OvVParticlePoolStandard::Remove(uint32_t uiIndex)
{
    if (uiIndex >= m_uiCount)
        return;
    const uint32_t uiLast = m_uiCount - 1;
    if (uiIndex != uiLast)
    {
        for (uint32_t k = 0; k < m_uiStreamCount; ++k)
        {
            if (m_apStreams[k])
                m_apStreams[k][uiIndex] = m_apStreams[k][uiLast];
        }
    }
    m_uiCount = uiLast;
}

void OvVParticlePoolStandard::Reserve(uint32_t uiCount)
{
    m_uiCount = 0;
    if (m_uiCapacity < uiCount)
        Grow(uiCount);
}

OvVParticleRow* OvVParticlePoolStandard::GetStream(uint32_t uiLogical) const
{
    if (uiLogical >= m_uiStreamCount || uiLogical >= m_StreamMap.m_uiCount)
        return nullptr;
    const uint32_t uiPhysical = m_StreamMap.m_puiItems[uiLogical];
    return uiPhysical < m_uiStreamCount ? m_apStreams[uiPhysical] : nullptr;
}

void OvVParticlePoolStandard::SwapStreams(uint32_t uiA, uint32_t uiB)
{
    if (uiA < m_StreamMap.m_uiCount && uiB < m_StreamMap.m_uiCount)
        std::swap(m_StreamMap.m_puiItems[uiA], m_StreamMap.m_puiItems[uiB]);
}
