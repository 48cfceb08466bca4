/*
 * Turns a code-built entity definition into live scene nodes, and gives derived classes the steps
 * that fill the mesh behind it. CreateInstance copies the definition's level-of-detail, fog and
 * scattering values into a new OvSgRuntimeEntityNode and takes its boxes from the resource. The
 * mesh steps reach the resource through GetRuntimeResource and do nothing when it yields null.
 * Their order matters: the counts size the streams, the streams must exist before a caller can
 * fill them, and the upload comes last.
 */
#include "render/OvDefRuntimeEntityNode.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvSgTransformNode.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgRuntimeEntityNode.h"

// Both registrations below share one size, because OvDefRuntimeEntityNode adds no data members to
// its base.
static constexpr uint32_t OV_DEF_RUNTIME_ENTITY_OBJECT_SIZE = 608;

OV_RTTI OvDefRuntimeEntityNodeBase::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRuntimeEntityNodeBase", &OvDefEntityNode::s_Rtti,
                                           OV_DEFAULT_CLASS_ID, 0, OV_DEF_RUNTIME_ENTITY_OBJECT_SIZE,
                                           &OvEntityManager::s_pInstance, nullptr);
OV_RTTI OvDefRuntimeEntityNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRuntimeEntityNode",
                                       &OvDefRuntimeEntityNodeBase::s_Rtti, OV_DEFAULT_CLASS_ID, 0,
                                       OV_DEF_RUNTIME_ENTITY_OBJECT_SIZE, &OvEntityManager::s_pInstance, nullptr);

// --- OvDefRuntimeEntityNodeBase -----------------------------------------------------------

OvDefRuntimeEntityNodeBase::OvDefRuntimeEntityNodeBase()
{
    SetName("Runtime Entities");
    // Both marks are OR-ed in, so flags already set by the base constructors survive.
    m_uiRenderFlags |= OV_DEF_CODE_BUILT;
    m_uiExtFlags |= Bnf_RuntimeEntityDef;
}

OvSgNode* OvDefRuntimeEntityNodeBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                     int bWithChildren)
{
    auto* pEntity = new OvSgRuntimeEntityNode;
    // This is the reference the caller receives with the returned pointer, so the function does
    // not release it.
    pEntity->AddRef();
    // Definition and instance keep these marks in different flag words with their own constants,
    // so each bit is translated by itself instead of copying the word.
    if (m_uiOvDefTransformFlags & OV_DTF_HAS_LOD)
        pEntity->m_uiTransformFlags |= OV_TF_HAS_LOD;
    if (m_uiOvDefTransformFlags & OV_DTF_IS_A_LOD)
        pEntity->m_uiTransformFlags |= OV_TF_LOD_LEVEL;
    pEntity->m_Lod = m_Lod;
    // The instance holds the level index and the first two distances a second time, outside m_Lod.
    // A change to one copy here needs the same change to the other.
    pEntity->m_iTransformReserved = m_Lod.m_iIndex;
    pEntity->m_fLodNear = m_Lod.m_afDistances[0];
    pEntity->m_fLodFar = m_Lod.m_afDistances[1];

    Instantiate(pEntity, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pEntity, m_iAnimatorControlChannelIndex);

    // Fog and scattering only: the colour modifiers and switches keep their defaults.
    pEntity->m_State.m_Fog = m_Fog;
    pEntity->m_State.m_Scatter = m_Scatter;
    // The blocks are copied whole and then lose their w components. Only the instance's copy is
    // changed; the definition keeps its own values for the next instance.
    pEntity->m_State.m_Scatter.RaylieghScatter.w = 0.0f;
    pEntity->m_State.m_Scatter.MieScatter.w = 0.0f;

    // This zero-size box is what FillBoxes receives when the definition has no resource.
    OvBoundingBox entityBox{OvVector3(), OvVector3()};
    if (OvResEntityBase* pResource = GetResource())
    {
        pEntity->BuildMaterialOverrides();
        const OvEntityBox& bounds = pResource->m_Bounds;
        entityBox.vMin = bounds.m_LocalMin;
        entityBox.vMax = bounds.m_LocalMax;
        // The resource's local bounds go into the first pair of corners and its world bounds into
        // the second, so swapping the pairs would mix two spaces.
        entityBox.vMin2 = bounds.m_WorldMin;
        entityBox.vMax2 = bounds.m_WorldMax;
    }
    pEntity->FillBoxes(entityBox);

    // Both branches write the bit, so the definition decides it whatever the earlier calls left in
    // the instance's flags.
    if (m_uiRenderFlags & OV_DEF_RESET_LIGHT_STACK)
        pEntity->m_uiRenderFlags |= OV_RNF_RESET_LIGHT_STACK;
    else
        pEntity->m_uiRenderFlags &= ~OV_RNF_RESET_LIGHT_STACK;
    return pEntity;
}

// --- OvDefRuntimeEntityNode ---------------------------------------------------------------

OvResEntity* OvDefRuntimeEntityNode::GetRuntimeResource() const
{
    // The cast yields null both for a missing node and for one of another type, which is the
    // single test the mesh operations below rely on.
    return dynamic_cast<OvResEntity*>(m_pAssociatedNode);
}

int OvDefRuntimeEntityNode::CreateRuntimeData()
{
    // The node's class header, as every node gets it; then the resource's chain.
    OvNodeBase::CreateRuntimeData();
    // GetResource is used here rather than GetRuntimeResource, so a resource of the base type is
    // prepared too. The base call's result is dropped: the return value is the resource's, or 1.
    OvResEntityBase* pResource = GetResource();
    return pResource ? pResource->CreateRuntimeData() : 1;
}

// Only stores the number. Streams that already exist keep their size until they are created again.
void OvDefRuntimeEntityNode::SetVertexCount(uint32_t uiCount)
{
    if (OvResEntity* pResource = GetRuntimeResource())
        pResource->m_uiVertexCount = uiCount;
}

void OvDefRuntimeEntityNode::SetIndexCount(uint32_t uiCount)
{
    if (OvResEntity* pResource = GetRuntimeResource())
        pResource->m_uiIndexCount = uiCount;
}

// Shared worker of the stream creators. It sets one list to uiCount streams of uiBytes each;
// streams beyond uiCount are dropped, and earlier ones stay in place and are resized.
void OvDefRuntimeEntityNode::CreateStreams(uint32_t uiList, uint32_t uiCount, uint64_t uiBytes, bool bClear)
{
    OvResEntity* pResource = GetRuntimeResource();
    if (!pResource)
        return;
    std::vector<std::vector<uint8_t>>& rStreams = pResource->m_aStreams[uiList];
    rStreams.resize(uiCount);
    for (std::vector<uint8_t>& rStream : rStreams)
    {
        rStream.resize(size_t(uiBytes));
        // resize zeroes only the bytes it adds, so the fill matters for a stream that already held
        // data.
        if (bClear)
            std::fill(rStream.begin(), rStream.end(), uint8_t(0));
    }
}

void OvDefRuntimeEntityNode::CreatePositionStreams(uint32_t uiCount)
{
    // The count is widened before the multiplication, so a large mesh does not wrap at 32 bits.
    // 100 vertices give 1,600 bytes per stream.
    if (OvResEntity* pResource = GetRuntimeResource())
        CreateStreams(OV_STREAMS_POSITION, uiCount, uint64_t(pResource->m_uiVertexCount) * 16, false);
}

void OvDefRuntimeEntityNode::CreateColourStreams(uint32_t uiCount)
{
    // Four bytes per vertex: 100 vertices give 400 bytes per stream.
    if (OvResEntity* pResource = GetRuntimeResource())
        CreateStreams(OV_STREAMS_COLOUR, uiCount, uint64_t(pResource->m_uiVertexCount) * 4, false);
}

void OvDefRuntimeEntityNode::CreateNormalStreams(uint32_t uiCount)
{
    if (OvResEntity* pResource = GetRuntimeResource())
        CreateStreams(OV_STREAMS_NORMAL, uiCount, uint64_t(pResource->m_uiVertexCount) * 16, false);
}

void OvDefRuntimeEntityNode::CreateUvStreams(uint32_t uiCount)
{
    // The one creator that passes true, so recreated texture coordinates start from zero instead
    // of old contents.
    if (OvResEntity* pResource = GetRuntimeResource())
        CreateStreams(OV_STREAMS_TEXCOORD, uiCount, uint64_t(pResource->m_uiVertexCount) * 8, true);
}

void OvDefRuntimeEntityNode::CreateIndexStreams(uint32_t uiCount)
{
    // Sized by the index count, not the vertex count: 36 indices at two bytes each give 72 bytes.
    if (OvResEntity* pResource = GetRuntimeResource())
        CreateStreams(OV_STREAMS_INDEX, uiCount, uint64_t(pResource->m_uiIndexCount) * 2, false);
}

void OvDefRuntimeEntityNode::UploadGeometry()
{
    // Call this after the streams are filled; later edits to the stream bytes need another upload.
    if (OvResEntity* pResource = GetRuntimeResource())
        pResource->UploadGeometry();
}
