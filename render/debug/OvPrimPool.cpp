/*
 * Builds and recycles the batcher's vertex blocks, sections and packets. Take puts an object on
 * the current frame's list and each Recycle moves the lists on by one, so an object is reset and
 * free again only at the third Recycle after it was taken. Its class decides in OnRecycle what the
 * reset drops: a block keeps its entity, a packet gives up its material. The lists share one link
 * field, so an object can be on only one of them at a time.
 */
#include "render/debug/OvPrimPool.h"

#include "core/OvNodeBase.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvEntityManager.h"

// --- Vertex blocks ---------------------------------------------------------------------

OvPrimDataPosCol::~OvPrimDataPosCol()
{
    OvNodeBase::Release(m_pEntity);
    m_pEntity = nullptr;
}

// Must not be called from a constructor: the UV set count and the name come from virtual calls,
// which would still resolve to the base class there.
bool OvPrimDataPosCol::CreateEntity()
{
    // A recycled block still has its entity, so the streams are made only once.
    if (m_pEntity)
        return true;
    // A code-built entity kept out of the entity manager's list: it belongs to the block.
    OvEntityManager* pEntities = OvEntityManager::Get();
    OvDefEntityNode* pDef = pEntities ? pEntities->CreateRuntimeEntity(0, 1) : nullptr;
    if (!pDef)
    {
        pDef = new OvDefRuntimeEntityNode;
        pDef->AddRef();
        pDef->CreateRuntimeData();
        auto* pResource = new OvResEntity;
        pResource->m_uiResourceFlags |= OV_RES_ENTITY_RUNTIME;
        pDef->SetAssociatedNode(pResource);
    }
    // The block takes over the reference held through pDef; the failure path below gives it back
    // through pDef, because the cast may have left m_pEntity null.
    m_pEntity = dynamic_cast<OvDefRuntimeEntityNode*>(pDef);
    if (!m_pEntity || !m_pEntity->GetRuntimeResource())
    {
        OvNodeBase::Release(pDef);
        m_pEntity = nullptr;
        return false;
    }
    m_pEntity->SetName("OvPrimDataPosCol");
    m_uiVerticesUsed = 0;
    m_uiIndicesUsed = 0;
    m_uiIndexCapacity = OV_PRIM_BLOCK_CAPACITY;
    m_uiVertexCapacity = OV_PRIM_BLOCK_CAPACITY;
    m_uiUploaded = 0;
    m_pEntity->SetIndexCount(OV_PRIM_BLOCK_CAPACITY);
    m_pEntity->SetVertexCount(OV_PRIM_BLOCK_CAPACITY);
    m_pEntity->CreatePositionStreams(1);
    m_pEntity->CreateColourStreams(1);
    m_pEntity->CreateIndexStreams(1);
    m_pEntity->GetRuntimeResource()->m_uiResourceFlags |= 0x1u;
    m_pEntity->CreateUvStreams(GetUvSetCount());
    m_pEntity->CreateRuntimeData();
    // Replaces the first name with that of the actual vertex format.
    m_pEntity->SetName(GetEntityName());
    return true;
}

OvResEntity* OvPrimDataPosCol::GetResource() const
{
    return m_pEntity ? m_pEntity->GetRuntimeResource() : nullptr;
}

void OvPrimDataPosCol::OnRecycle()
{
    // Only the fill counts go back to zero. The entity and its streams stay for the next use, and
    // old vertex data is simply overwritten.
    m_uiVerticesUsed = 0;
    m_uiIndicesUsed = 0;
    m_uiUploaded = 0;
}

// --- Sections ---------------------------------------------------------------------------

OvPrimSectionData::OvPrimSectionData() : m_Header(OvEntitySection::MakeInitial())
{
    // Bounds that are never updated, and a default-queue header.
    m_Header.m_LocalMin = OvVector3(1e6f, 1e6f, 1e6f);
    // With the minimum above the maximum on each axis, the box contains no point.
    m_Header.m_LocalMax = OvVector3(-1e6f, -1e6f, -1e6f);
    m_Header.m_fWord32 = 1.0f;
    m_Header.m_uiBoxIndex = 0;
    m_Header.m_iNextSibling = -1;
    m_Header.m_iFirstChild = -1;
    SetListCode(3);
}

void OvPrimSectionData::SetListCode(uint32_t uiCode)
{
    // The code is masked before the shift, so a value too large for the field loses its high bits
    // instead of spilling into neighbouring flags. Bit 0 is set on each call.
    const uint32_t uiMask = OV_SECTION_QUEUE_MASK << OV_SECTION_QUEUE_SHIFT;
    m_Header.m_uiSubmitFlags =
        uint16_t((m_Header.m_uiSubmitFlags & ~uiMask) | ((uiCode & OV_SECTION_QUEUE_MASK) << OV_SECTION_QUEUE_SHIFT) | 1u);
}

void OvPrimSectionData::OnRecycle()
{
    // m_State and m_World keep their last values, so the next taker has to set them.
    m_pQueueLink = nullptr;
    m_pBlock = nullptr;
    m_bScreen = false;
    m_bUnderList = false;
    m_pFirstPacket = nullptr;
    m_pLastPacket = nullptr;
    m_Header.m_pFirstPacket = nullptr;
    SetListCode(3);
}

// --- Packets ------------------------------------------------------------------------------

OvPrimPacket::~OvPrimPacket()
{
    SetMaterial(nullptr);
}

void OvPrimPacket::SetMaterial(OvNodeBase* pMaterial)
{
    // The new reference is taken before the old one is dropped; otherwise setting the same
    // material again could destroy it in between.
    if (pMaterial)
        pMaterial->AddRef();
    OvNodeBase::Release(m_Record.m_pMaterial);
    m_Record.m_pMaterial = pMaterial;
}

void OvPrimPacket::OnRecycle()
{
    m_Record.m_uiWord2 = 0;
    m_Record.m_uiFirstVertex = 0;
    m_Record.m_pNext = nullptr;
    m_pNextPacket = nullptr;
    SetMaterial(nullptr);
}

// --- Pools ----------------------------------------------------------------------------------

OvPrimPoolObjectBase* OvPrimPool::Take()
{
    OvPrimPoolObjectBase* pObject = m_pFreeHead;
    if (pObject)
    {
        m_pFreeHead = pObject->m_pPoolLink;
        if (!m_pFreeHead)
            m_pFreeTail = nullptr;
    }
    else
    {
        pObject = m_pfnCreate ? m_pfnCreate() : nullptr;
        if (!pObject)
            return nullptr;
        ++m_uiAllocated;
    }
    pObject->m_uiTaken = 0;
    ++m_uiInUse;
    // The link leads to the next free object until here, so the free head had to move on before
    // this line.
    pObject->m_pPoolLink = m_pCurrentFrame;
    m_pCurrentFrame = pObject;
    m_pCurrent = pObject;
    return pObject;
}

void OvPrimPool::Recycle()
{
    m_pCurrent = nullptr;
    while (OvPrimPoolObjectBase* pObject = m_pOldest)
    {
        m_pOldest = pObject->m_pPoolLink;
        --m_uiInUse;
        // Objects are pushed at the head, so the first one pushed onto an empty free list stays
        // its tail.
        if (!m_pFreeHead)
            m_pFreeTail = pObject;
        pObject->OnRecycle();
        pObject->m_pPoolLink = m_pFreeHead;
        m_pFreeHead = pObject;
    }
    // The oldest list is empty by now, so overwriting its head loses nothing.
    m_pOldest = m_pPreviousFrame;
    m_pPreviousFrame = m_pCurrentFrame;
    m_pCurrentFrame = nullptr;
}

void OvPrimPool::DestroyAll()
{
    // Walking the addresses of the heads lets the inner loop leave each head null once its list is
    // deleted.
    for (OvPrimPoolObjectBase** ppList : {&m_pFreeHead, &m_pCurrentFrame, &m_pPreviousFrame, &m_pOldest})
    {
        while (OvPrimPoolObjectBase* pObject = *ppList)
        {
            *ppList = pObject->m_pPoolLink;
            pObject->OnRecycle();
            delete pObject;
        }
    }
    m_pFreeTail = nullptr;
    m_pCurrent = nullptr;
}

uint32_t OvPrimPool::CountFree() const
{
    uint32_t uiCount = 0;
    for (const OvPrimPoolObjectBase* pObject = m_pFreeHead; pObject; pObject = pObject->m_pPoolLink)
        ++uiCount;
    return uiCount;
}
