/*
 * Turns a stored area chunk into an area definition, and that definition into scene instances.
 * While an image is read, ReadAreaHeaderRecord checks the chunk and copies its settings and portal
 * records into the header; CreateDefNode later builds the definition and its portals from those
 * copies, and CreateInstance places an area node carrying the definition's fog and scattering. The
 * portal array belongs to the definition alone, and AllocatePortals, DeleteRuntimeData and the
 * destructor all drop it through DestroyPortals.
 */
#include "render/OvDefAreaNode.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvAttributeDeclarer.h"
#include "render/OvAreaManager.h"
#include "render/OvAreaPortal.h"
#include "render/OvResEntity.h"
#include "render/OvSgAreaNode.h"
#include "runtime/OvDefImage.h"

// Not stored in images; the size is the class's recorded object size.
static constexpr uint32_t OV_DEF_AREA_NODE_OBJECT_SIZE = 624;

OV_RTTI OvDefAreaNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAreaNode", &OvDefEntityNode::s_Rtti, OvMakeClassId("ODAN"), 0,
                              OV_DEF_AREA_NODE_OBJECT_SIZE, &OvAreaManager::s_pInstance,
                              &OvNewObject<OvDefAreaNode>);
OV_RTTI OvDefAreaHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefAreaHeader", &OvChunkHeaderBase::s_Rtti,
                                OvMakeClassId("OVAH"), 0, OV_DEF_AREA_HEADER_STORED_SIZE, &OvAreaManager::s_pInstance,
                                &OvNewObject<OvDefAreaHeader>);

namespace
{
// The area chunk's fields, and its portal records: the records of the stated
// count must lie inside the image block, or the image is refused.
bool ReadAreaHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                          OvImageCheck& rCheck)
{
    OvDefAreaHeaderRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("area chunk at %u runs past its block", uiOffset);
    // Only the masked bits count portals; the header and the definition still keep the whole word.
    const uint32_t uiCount = record.m_uiPortalCount & OV_AREA_PORTAL_COUNT_MASK;
    uint32_t uiPortals = 0;
    if (uiCount != 0)
    {
        bool bNull = false;
        // Widening the count to 64 bits first keeps the byte size from wrapping before the range
        // is checked.
        if (!block.ResolveRange(uiOffset + uint32_t(offsetof(OvDefAreaHeaderRecord, m_pPortals)),
                                uint64_t(uiCount) * sizeof(OvAreaPortalRecord), &uiPortals, &bNull))
            return rCheck.Fail("area chunk at %u: its %u portal records do not lie inside the image", uiOffset,
                               uiCount);
        // A null data slot is told apart from a bad range through bNull, and is refused as well
        // because the count is not zero here.
        if (bNull)
            return rCheck.Fail("area chunk at %u: %u portals but no portal data", uiOffset, uiCount);
    }
    // The checks come before the cast, so a bad chunk is refused even when pObject is null or of
    // another class. In that case there is simply nothing to fill.
    auto* pHeader = dynamic_cast<OvDefAreaHeader*>(pObject);
    if (!pHeader)
        return true;
    pHeader->ReadStoredSettings(record);
    pHeader->m_PortalRecords.assign(uiCount, OvAreaPortalRecord{});
    for (uint32_t i = 0; i < uiCount; ++i)
        block.ReadRecord(uiPortals + i * uint32_t(sizeof(OvAreaPortalRecord)), pHeader->m_PortalRecords[i]);
    return true;
}

// The comma expression registers the reader while this file's globals are initialised; the flag
// itself only gives that call a place to run.
const bool g_bAreaHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefAreaHeader::s_Rtti, &ReadAreaHeaderRecord), true);

// The text value of an attribute chunk (bounded by its data size).
OvString ChunkText(const OvAttributeChunk* pChunk)
{
    const char* pcData = static_cast<const char*>(pChunk->GetData());
    if (!pcData || pChunk->m_uiDataSize == 0)
        return OvString();
    // The text ends at the first zero byte or at the data size, whichever comes first: 8 bytes
    // holding "Gate" and zeros give 4 characters, and 4 bytes without a terminator also give 4.
    return OvString(pcData, uint32_t(strnlen(pcData, pChunk->m_uiDataSize)));
}
}  // namespace

// --- OvDefAreaNode ----------------------------------------------------------------------------

OvDefAreaNode::OvDefAreaNode()
{
    m_uiRenderFlags |= 0x1u;
}

OvDefAreaNode::~OvDefAreaNode()
{
    DestroyPortals();
}

void OvDefAreaNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // An object of a derived class stops here, because its GetRtti answers another record; the fog
    // attributes and icons are declared for this exact class only.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvAreaNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAreaNode.bmp";
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("FogNear", 0x7u, &m_Fog.FogNear);
    decl.Add("FogFar", 0x7u, &m_Fog.FogFar);
    decl.Add("FogMin", 0x7u, &m_Fog.FogMin);
    decl.Add("FogMax", 0x7u, &m_Fog.FogMax);
    decl.Add("FogColour", 0x511u, &m_Fog.FogColour);
}

void OvDefAreaNode::AllocatePortals(uint32_t uiCount)
{
    // The old array goes even when uiCount is 0, which leaves a null pointer and a count of 0.
    // Pointers from GetPortal are dangling after this call.
    DestroyPortals();
    if (uiCount == 0)
        return;
    m_pPortals = new OvAreaPortal[uiCount];
    m_uiPortalArrayCount = uiCount;
}

OvAreaPortal* OvDefAreaNode::GetPortal(uint32_t i) const
{
    return i < m_uiPortalArrayCount ? &m_pPortals[i] : nullptr;
}

void OvDefAreaNode::DestroyPortals()
{
    // The array leaves the definition before its portals go (last to first), so a
    // portal clearing its partner's link never reaches a portal of this array.
    OvAreaPortal* pPortals = m_pPortals;
    m_pPortals = nullptr;
    m_uiPortalArrayCount = 0;
    // Deleting null does nothing, so the destructor may run after DeleteRuntimeData has already
    // destroyed the array.
    delete[] pPortals;
}

void OvDefAreaNode::DeleteRuntimeData()
{
    DestroyPortals();
    OvDefEntityNode::DeleteRuntimeData();
}

OvSgNode* OvDefAreaNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgAreaNode* pArea = new OvSgAreaNode;
    // This is the reference handed to the caller.
    pArea->AddRef();
    // Definition flags and instance flags are separate sets, so the two LOD flags are translated
    // one by one instead of copying the word.
    if (m_uiOvDefTransformFlags & OV_DTF_HAS_LOD)
        pArea->m_uiTransformFlags |= OV_TF_HAS_LOD;
    if (m_uiOvDefTransformFlags & OV_DTF_IS_A_LOD)
        pArea->m_uiTransformFlags |= OV_TF_LOD_LEVEL;
    pArea->m_Lod = m_Lod;

    Instantiate(pArea, uiId, pcName, pParent, 1, 1);
    InitInstance(pArea, m_iAnimatorControlChannelIndex);

    pArea->m_State.m_Fog = m_Fog;
    pArea->m_State.m_Scatter = m_Scatter;

    // Only an area with a resource has bounds to offer: they become one section box, the local
    // corners through the constructor and the world corners through vMin2 and vMax2. Without a
    // resource, no box is added here.
    if (OvResEntityBase* pResource = GetResource())
    {
        pArea->BuildMaterialOverrides();
        const OvEntityBox& bounds = pResource->m_Bounds;
        OvBoundingBox box(bounds.m_LocalMin, bounds.m_LocalMax);
        box.vMin2 = bounds.m_WorldMin;
        box.vMax2 = bounds.m_WorldMax;
        pArea->AddSectionBox(box);
    }

    // Comes last so that InstanceRenderFlags starts from the instance's flags as the steps above
    // left them.
    pArea->m_uiRenderFlags = InstanceRenderFlags(pArea->m_uiRenderFlags);
    return pArea;
}

// --- OvDefAreaHeader --------------------------------------------------------------------------

OvDefAreaHeader::OvDefAreaHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_AREA_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefAreaNode::s_Rtti.GetClassId();
    m_Fog = OvFogBlock();
    // The colour is set apart from the other fog values so that it starts as OvfRGBA's default,
    // whatever the fog block itself starts with.
    m_Fog.FogColour = OvfRGBA();
}

OvDefAreaHeader::~OvDefAreaHeader()
{
    OvNodeBase::Release(m_pNodeReference);
    m_pNodeReference = nullptr;
}

void OvDefAreaHeader::ReadStoredSettings(const OvDefAreaHeaderRecord& r)
{
    ReadStoredWords(r.m_Base);
    std::memcpy(m_afBoundsA, r.m_afBoundsA, sizeof(m_afBoundsA));
    std::memcpy(m_afBoundsB, r.m_afBoundsB, sizeof(m_afBoundsB));
    std::memcpy(m_afBoundsMin, r.m_afBoundsMin, sizeof(m_afBoundsMin));
    std::memcpy(m_afBoundsMax, r.m_afBoundsMax, sizeof(m_afBoundsMax));
    // Only the count word is taken here. m_PortalRecords is filled by ReadAreaHeaderRecord, so
    // calling this method alone leaves the header without matching records.
    m_uiPortalCount = r.m_uiPortalCount;
    m_uiEntityFlags = r.m_uiEntityFlags;
    m_Lod.m_iIndex = r.m_iLodIndex;
    for (int i = 0; i < 4; ++i)
        m_Lod.m_afDistances[i] = r.m_afLodDistances[i];
    m_Lod.m_uiWord = r.m_uiLodWord;
    m_Fog = OvFogBlock{r.m_fFogNear, r.m_fFogFar, r.m_fFogMin, r.m_fFogMax,
                       OvfRGBA(r.m_afFogColour[0], r.m_afFogColour[1], r.m_afFogColour[2], r.m_afFogColour[3])};
    m_Scatter = ReadStoredScatter(r.m_Scatter);
}

OvDefNode* OvDefAreaHeader::CreateDefNode()
{
    OvDefAreaNode* pDef = new OvDefAreaNode;
    // The qualified call is needed: a virtual one would land in OvDefAreaNode's override, which
    // answers 1 and skips the base's work.
    pDef->OvNodeBase::CreateRuntimeData();

    CopyFlagsKeepingLifeState(pDef);
    NameListAndBind(pDef, OvAreaManager::Get());

    // Keeps the stated count even if the clamp below lowers the real one. With 5 stated and 3
    // records, 3 portals are made, so loops must go by GetPortalCount.
    pDef->m_uiPortalCountWord = m_uiPortalCount;
    uint32_t uiCount = m_uiPortalCount & OV_AREA_PORTAL_COUNT_MASK;
    if (uiCount > m_PortalRecords.size())
    {
        // Only a header built in code can get here: an image's records were checked.
        std::fprintf(stderr, "OvDefAreaHeader: %u portals stated, %u portal records (%s)\n", uiCount,
                     uint32_t(m_PortalRecords.size()), pDef->GetNameOrDefault());
        uiCount = uint32_t(m_PortalRecords.size());
    }
    pDef->AllocatePortals(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvAreaPortal* pPortal = pDef->GetPortal(i);
        const OvAreaPortalRecord& record = m_PortalRecords[i];
        for (int c = 0; c < 4; ++c)
            pPortal->m_aCorners[c] = OvVector3(record.m_afCorners[c][0], record.m_afCorners[c][1],
                                               record.m_afCorners[c][2]);
        // Must follow the corner loop, since it works from the four corners just written.
        pPortal->BuildFromCorners();
        char acName[32];
        std::snprintf(acName, sizeof(acName), "Portal %d", int(i));
        // A portal's name comes from the attribute chunk called "Portal" plus its index, counted
        // from 0 and compared without case. The whole name must match, so "Portal 1" does not pick
        // up "Portal 10"; the first match wins, and without one the name stays as constructed.
        for (const OvAttributeChunk* pChunk = m_pAttributeChunks; pChunk; pChunk = pChunk->GetNext())
        {
            if (pChunk->GetName() && strcasecmp(pChunk->GetName(), acName) == 0)
            {
                pPortal->m_Name = ChunkText(pChunk);
                break;
            }
        }
    }

    // Areas stand in world space, so the inherit flag is cleared and the matrix reset;
    // CreateInstance later hands the channel of -1 to InitInstance.
    pDef->m_uiOvDefTransformFlags &= ~OV_DTF_INHERIT_TRANSFORM;
    pDef->m_LocalToWorld = OvMatrix44();
    pDef->m_iAnimatorControlChannelIndex = -1;

    // Replaces the whole word, including bit 0 set by the constructor: stored flags of 0 leave
    // that bit clear.
    pDef->m_uiRenderFlags = m_uiEntityFlags;
    pDef->m_Lod = m_Lod;
    pDef->m_Fog = m_Fog;
    pDef->m_Scatter = m_Scatter;
    return pDef;
}
