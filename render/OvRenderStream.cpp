/*
 * Builds streams that copy their resource's level and vertex count once, and collects them by kind
 * in an override. AddStream files a stream in its kind's bucket and its level in one list shared
 * by all buckets, so a level's index follows the order of adding, not the position in a bucket.
 * The destructor and DeleteRuntimeData both go through ReleaseStreams.
 */
#include "render/OvRenderStream.h"

#include "render/OvResEntity.h"

OvRenderStreamBase::OvRenderStreamBase(uint32_t uiKind, OvResEntityBase* pResource, uint32_t uiMode)
    : m_pResource(pResource), m_uiMode(uiMode), m_uiKind(uiKind)
{
    if (pResource)
    {
        m_iLodLevel = pResource->m_iLodLevel;
        // Only an OvResEntity has its vertex count read; for another resource class the count
        // stays 0.
        if (auto* pDrawable = dynamic_cast<OvResEntity*>(pResource))
            m_uiVertexCount = pDrawable->m_uiVertexCount;
    }
    m_bEnabled = uiMode == 1 ? 0u : 1u;
    m_uiElementSize = uiKind < OV_RENDER_STREAM_KINDS ? kOvRenderStreamElementSize[uiKind] : 0u;
}

OvRenderStreamBase::~OvRenderStreamBase() = default;

OvRenderStreamOverride::OvRenderStreamOverride()
{
    for (OvPtrArray& rBucket : m_aBuckets)
        GrowArrayInit(&rBucket);
    GrowArrayInit(&m_Levels);
}

OvRenderStreamOverride::~OvRenderStreamOverride()
{
    ReleaseStreams();
}

uint32_t OvRenderStreamOverride::AddStream(OvRenderStreamBase* pStream)
{
    if (!pStream || pStream->GetKind() >= OV_RENDER_STREAM_KINDS)
        return GetEntryCount();
    if (!m_aBuckets[pStream->GetKind()].Append(static_cast<void*>(pStream)))
        return GetEntryCount();
    // The slot holds the level itself, not an address: -1 goes in as an integer and GetLevel casts
    // it back to -1. These items must not be dereferenced or deleted.
    m_Levels.Append(reinterpret_cast<void*>(intptr_t(pStream->GetLodLevel())));
    return GetEntryCount();
}

OvRenderStreamBase* OvRenderStreamOverride::GetStream(uint32_t uiBucket, uint32_t uiPosition) const
{
    if (uiBucket >= OV_RENDER_STREAM_KINDS)
        return nullptr;
    return static_cast<OvRenderStreamBase*>(m_aBuckets[uiBucket].Get(uiPosition));
}

int32_t OvRenderStreamOverride::GetLevel(uint32_t i) const
{
    return int32_t(reinterpret_cast<intptr_t>(m_Levels.Get(i)));
}

void OvRenderStreamOverride::DeleteRuntimeData()
{
    ReleaseStreams();
    OvNodeBase::DeleteRuntimeData();
}

void OvRenderStreamOverride::ReleaseStreams()
{
    GrowArrayFree(&m_Levels);
    for (int iKind = int(OV_RENDER_STREAM_KINDS) - 1; iKind >= 0; --iKind)
    {
        OvPtrArray& rBucket = m_aBuckets[iKind];
        if (rBucket.OwnsItems())
        {
            for (uint32_t i = 0; i < rBucket.m_uiCount; ++i)
            {
                delete static_cast<OvRenderStreamBase*>(rBucket.m_ppItems[i]);
                rBucket.m_ppItems[i] = nullptr;
            }
        }
        // With the count at 0, a second release, such as the destructor's after DeleteRuntimeData,
        // finds no streams to delete again.
        rBucket.m_uiCount = 0;
        GrowArrayFree(&rBucket);
    }
}
