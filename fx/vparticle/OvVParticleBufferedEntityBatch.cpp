/*
 * Builds and keeps the entity pairs through which particles are drawn: a runtime definition with
 * its own geometry and an instance of it in the scene graph. AddBatch gets the definition from
 * CreateBatchEntity and hands it to CreateBatch, which stores it, instantiates it and stores the
 * instance; the arrays own a reference to what they hold until Clear gives it back. The material
 * must be set before a batch is made, since it decides the number of UV streams. SetParent,
 * SetWorldBox and EnableAll act on the instances present at the call.
 */
#include "fx/vparticle/OvVParticleBufferedEntityBatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/OvNodeBase.h"
#include "core/OvSgTransformNode.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
constexpr uint32_t DEF_FLAGS_KEEP = 0xFFBFDE01u;
constexpr uint32_t DEF_FLAGS_SET = 0x01402019u;
constexpr uint32_t DEF_BASE_CLEAR = 0x04000000u;
constexpr uint32_t BATCH_EXT_FLAG = 0x1000u;
constexpr uint32_t INSTANCE_BASE_SET = 0x8u;
constexpr float EMPTY_BOUND = 1000000.0f;

// Distinguishes batch entities in their names; it means nothing else.
std::atomic<uint32_t> s_uiBatchSerial{0};

// 1 + the larger of 1 and the highest UV set any stage reads: the last set
// carries the corner offsets, the others the tiles.
uint32_t UvSetCount(const OvDefMaterialNode* pMaterial)
{
    const uint32_t uiStages = pMaterial->GetStageCount();
    if (uiStages == 0)
        return 2;
    uint32_t uiHighest = 1;
    // Bits 12 to 15 of a stage's flags hold a zero-based set index, and adding 1 turns it into a
    // count. Stages reading sets 0 and 2 give 1 and 3, so the result is 4; with only set 0 it is
    // 2, as it is without stages.
    for (uint32_t i = 0; i < uiStages; ++i)
        uiHighest = std::max(uiHighest, ((pMaterial->m_Stages[i].m_uiFlags >> 12) & 0xFu) + 1);
    return 1 + uiHighest;
}

uint32_t CopyBit(uint32_t uiFrom, uint32_t uiFromBit, uint32_t uiToBit)
{
    return ((uiFrom >> uiFromBit) & 1u) << uiToBit;
}
}  // namespace

void OvVBatchArray::Append(void* pItem)
{
    if (m_uiCount == m_uiCapacity)
    {
        // Capacities run 4, 6, 9, 13. Starting at 4 keeps half the count at 2 or more, so a full
        // array always gains room for the new entry.
        const uint32_t uiCapacity = m_uiCount == 0 ? 4 : m_uiCount + m_uiCount / 2;
        auto** ppItems = static_cast<void**>(std::calloc(uiCapacity, sizeof(void*)));
        if (!ppItems)
        {
            // Append returns nothing, so a caller could not learn that its entry was not stored.
            std::fprintf(stderr, "OvVParticleBufferedEntityBatch: out of memory\n");
            std::abort();
        }
        if (m_ppItems)
            std::memcpy(ppItems, m_ppItems, m_uiCount * sizeof(void*));
        std::free(m_ppItems);
        m_ppItems = ppItems;
        m_uiCapacity = uiCapacity;
    }
    m_ppItems[m_uiCount] = pItem;
    std::atomic_ref<uint32_t>(m_uiCount).fetch_add(1);
}

void OvVBatchArray::Free()
{
    std::free(m_ppItems);
    m_ppItems = nullptr;
    m_uiCount = 0;
    m_uiCapacity = 0;
}

OvVParticleBufferedEntityBatch::~OvVParticleBufferedEntityBatch()
{
    Clear();
}

OvDefRuntimeEntityNode* OvVParticleBufferedEntityBatch::CreateBatchEntity()
{
    OvEntityManager* pEntities = OvEntityManager::Get();
    if (!m_pMaterial || !pEntities)
        return nullptr;
    OvDefEntityNode* pMade = pEntities->CreateRuntimeEntity(1, 0);
    auto* pDef = dynamic_cast<OvDefRuntimeEntityNode*>(pMade);
    // The caller gets only null here and could not release an entity of another kind, so it is
    // released on the spot.
    if (!pDef)
    {
        OvNodeBase::Release(pMade);
        return nullptr;
    }
    pDef->SetName("OvVParticleBufferedEntityBatch::CreateBatchEntity");
    // The mask clears bits 1 to 8, 13 and 22, then bits 0, 3, 4, 13, 22 and 24 are raised.
    // CreateBatch derives instance flags from bits 3, 4, 13, 14 and 22 of this word, so a change
    // here reaches the instances too.
    pDef->m_uiRenderFlags = (pDef->m_uiRenderFlags & DEF_FLAGS_KEEP) | DEF_FLAGS_SET;
    pDef->m_uiBaseFlags &= ~DEF_BASE_CLEAR;

    auto* pResource = new OvResEntity;
    pDef->SetAssociatedNode(pResource);
    OvEntityBox& rBox = *pResource->GetBoundsRecord();
    // The minimum lies above the maximum, so the box holds no point, and merging it with a box
    // inside that range gives just the other box.
    rBox.m_LocalMin = rBox.m_WorldMin = OvVector3(EMPTY_BOUND, EMPTY_BOUND, EMPTY_BOUND);
    rBox.m_LocalMax = rBox.m_WorldMax = OvVector3(-EMPTY_BOUND, -EMPTY_BOUND, -EMPTY_BOUND);
    pResource->m_uiResourceFlags |= 0x1u;
    pResource->m_uiExtFlags |= BATCH_EXT_FLAG;
    pDef->m_uiExtFlags |= BATCH_EXT_FLAG;

    pDef->SetVertexCount(OV_VBATCH_VERTICES);
    pDef->SetIndexCount(OV_VBATCH_INDICES);
    pDef->CreatePositionStreams(1);
    pDef->CreateNormalStreams(2);
    pDef->CreateColourStreams(1);
    pDef->CreateUvStreams(UvSetCount(m_pMaterial));
    pDef->CreateIndexStreams(1);

    OvEntitySection section = OvEntitySection::MakeInitial();
    section.m_LocalMin = rBox.m_LocalMin;
    section.m_LocalMax = rBox.m_LocalMax;
    section.m_fWord32 = 1.0f;
    section.m_uiFlags = 1;
    std::vector<OvEntitySection> sections;
    sections.push_back(section);
    pResource->SetSections(std::move(sections));
    // Half of 2000 vertices is 1000, which is also 3000 indices taken three at a time: two
    // triangles for each of the 500 quads.
    if (OvEntityPacket* pPacket = pResource->AddPacket(0, m_pMaterial, 3, 0, OV_VBATCH_VERTICES / 2))
        pPacket->m_uiVertexSpan = uint16_t(OV_VBATCH_VERTICES);
    pResource->CreateRuntimeData();
    return pDef;
}

void OvVParticleBufferedEntityBatch::CreateBatch(OvDefRuntimeEntityNode* pDefinition)
{
    char acName[256];
    std::snprintf(acName, sizeof(acName), "BatchEnt_%08x_%i_", s_uiBatchSerial.fetch_add(1),
                  int(m_Instances.GetCount()));
    pDefinition->SetName(acName);
    // This reference belongs to the array. The caller keeps its own, which AddBatch releases after
    // the call.
    pDefinition->AddRef();
    m_Definitions.Append(pDefinition);

    OvSgNode* pMade = pDefinition->CreateInstance(0, acName, m_pParent, 0);
    auto* pInstance = dynamic_cast<OvSgEntityNode*>(pMade);
    if (!pInstance)
    {
        OvNodeBase::Release(pMade);
        return;
    }
    const uint32_t uiDefFlags = pDefinition->m_uiRenderFlags;
    pInstance->m_uiBaseFlags |= INSTANCE_BASE_SET;
    uint32_t uiFlags = pInstance->m_uiRenderFlags & ~(OV_ENT_REFLECTION | OV_ENT_RENDER_TARGET | OV_ENT_NOT_EXCLUDED |
                                                      OV_ENT_FROM_DEF_BIT13 | OV_ENT_SHADOW_MAP_CAST);
    // Each affected instance bit was cleared above, so OR-ing yields exactly the definition's
    // value. With definition bits 3, 4, 13 and 22 set, instance bits 7, 8 and 10 come out set and
    // bit 9 clear, because bit 22 is copied inverted.
    uiFlags |= CopyBit(uiDefFlags, 3, 7) | CopyBit(uiDefFlags, 4, 8) | CopyBit(~uiDefFlags, 22, 9) |
               CopyBit(uiDefFlags, 13, 10) | CopyBit(uiDefFlags, 14, 14);
    pInstance->m_uiRenderFlags = uiFlags;
    pInstance->m_uiBaseFlags &= ~Bnf_Enabled;
    pInstance->m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;
    m_Instances.Append(pInstance);   // takes CreateInstance's reference
}

void OvVParticleBufferedEntityBatch::AddBatch()
{
    if (OvDefRuntimeEntityNode* pDef = CreateBatchEntity())
    {
        CreateBatch(pDef);
        OvNodeBase::Release(pDef);
    }
}

void OvVParticleBufferedEntityBatch::SetParent(OvSgNode* pParent)
{
    if (pParent == m_pParent)
        return;
    // Stored even when there are no instances yet, because CreateBatch places new ones below it.
    m_pParent = pParent;
    for (uint32_t i = 0; i < m_Instances.GetCount(); ++i)
    {
        auto* pInstance = static_cast<OvSgNode*>(m_Instances.Get(i));
        if (!pInstance)
            continue;
        // The extra reference keeps the instance alive between leaving the old parent and joining
        // the new one. With a null parent it simply stays out of the tree, still held by the
        // array.
        pInstance->AddRef();
        pInstance->RemoveFromTree(0, 1);
        if (pParent)
            pParent->AddChildFirst(pInstance);
        OvNodeBase::Release(pInstance);
    }
}

void OvVParticleBufferedEntityBatch::Clear()
{
    // Instances go before the definitions they were made from. Both arrays end empty, so the
    // destructor's call after an explicit Clear finds nothing to release.
    for (uint32_t i = 0; i < m_Instances.GetCount(); ++i)
    {
        if (auto* pInstance = static_cast<OvSgNode*>(m_Instances.Get(i)))
        {
            pInstance->RemoveFromTree(1, 1);
            OvNodeBase::Release(pInstance);
        }
    }
    m_Instances.Free();
    for (uint32_t i = 0; i < m_Definitions.GetCount(); ++i)
        OvNodeBase::Release(static_cast<OvNodeBase*>(m_Definitions.Get(i)));
    m_Definitions.Free();
}

void OvVParticleBufferedEntityBatch::SetWorldBox(const OvVector3& vMin, const OvVector3& vMax)
{
    for (uint32_t i = 0; i < m_Instances.GetCount(); ++i)
    {
        OvSgEntityNode* pInstance = GetInstance(i);
        if (!pInstance)
            continue;
        // The box list can be empty, and entry 0 must exist before it is written. Batches added
        // later have not received this box and need another call.
        if (pInstance->m_Boxes.empty())
            pInstance->m_Boxes.emplace_back();
        pInstance->m_Boxes[0].vMin2 = vMin;
        pInstance->m_Boxes[0].vMax2 = vMax;
    }
}

void OvVParticleBufferedEntityBatch::EnableAll()
{
    for (uint32_t i = 0; i < m_Instances.GetCount(); ++i)
        if (auto* pInstance = GetInstance(i))
            pInstance->m_uiBaseFlags |= Bnf_Enabled;
}
