/*
 * Builds entity definitions from chunk headers, turns definitions into placed scene instances, and
 * derives new definitions holding all or part of an existing one's geometry. A stored record fills
 * a header, CreateDefNode copies the header into a definition, and InstantiateEntity later makes a
 * scene node from the definition's values and its resource's bounds. The copy operations share one
 * path: a target definition is made, then CopyInto walks both level chains in step and
 * CopySections rebuilds the sections and packets. Material queries and swaps walk the same chain
 * through ForEachPacket.
 */
#include "render/OvDefEntityNode.h"

#include <algorithm>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvSgTransformNode.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "runtime/OvDefImage.h"

static constexpr uint32_t OV_DEF_ENTITY_NODE_STORED_SIZE = 608;

OV_RTTI OvDefEntityNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefEntityNode", &OvDefRenderNode::s_Rtti,
                                OvMakeClassId("OVDE"), 0, OV_DEF_ENTITY_NODE_STORED_SIZE,
                                &OvEntityManager::s_pInstance, &OvNewObject<OvDefEntityNode>);
OV_RTTI OvDefEntityHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefEntityHeader", &OvChunkHeaderBase::s_Rtti,
                                  OvMakeClassId("OEDH"), 0, OV_DEF_ENTITY_HEADER_STORED_SIZE,
                                  &OvEntityManager::s_pInstance, &OvNewObject<OvDefEntityHeader>);

namespace
{
bool ReadEntityHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                            OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "entity header", &OvDefEntityHeader::ReadStoredSettings);
}

// The comma expression runs the registration during static initialisation and leaves true in the
// constant, which exists only to trigger it.
const bool g_bEntityHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefEntityHeader::s_Rtti, &ReadEntityHeaderRecord), true);

// The shadow-map exclusion of one level's entities, matched case-insensitively
// anywhere in the definition's name.
constexpr const char* kShadowExclusionName = "OV_ENTITY_SolbakOV_AREA_Episode1_Act2_Area03";

// Compares the part at each position of the text. strncasecmp stops at a terminator, so a part
// longer than the remaining text simply fails to match. An empty text gives false; neither pointer
// may be null.
bool ContainsNoCase(const char* pcText, const char* pcPart)
{
    const size_t uiPart = std::strlen(pcPart);
    for (const char* p = pcText; *p; ++p)
    {
        if (strncasecmp(p, pcPart, uiPart) == 0)
            return true;
    }
    return false;
}

bool InList(const std::vector<OvNodeBase*>& materials, OvNodeBase* pMaterial)
{
    return std::find(materials.begin(), materials.end(), pMaterial) != materials.end();
}

// Whether a packet of that material is copied.
bool KeepPacket(const std::vector<OvNodeBase*>* pMaterials, int bExclude, OvNodeBase* pMaterial)
{
    if (!pMaterials)
        return true;
    // A packet without a material never counts as listed, even if the list holds a null: bExclude
    // 0 drops it and bExclude 1 keeps it.
    const bool bListed = pMaterial && InList(*pMaterials, pMaterial);
    return bExclude ? !bListed : bListed;
}

OvDefEntityNode* NewRegisteredDefinition()
{
    if (OvEntityManager* pManager = OvEntityManager::Get())
        return pManager->CreateEntityDefinition(1, 1);
    // Without a manager the definition is built by hand: one reference for the caller and an empty
    // mesh resource as its first level.
    OvDefEntityNode* pDef = new OvDefEntityNode;
    pDef->AddRef();
    pDef->SetAssociatedNode(new OvResEntity);
    return pDef;
}

// Copies one level's sections into rTarget: every section starts in its initial
// state, then takes palette, submit flags, links, bounds, shadow bit, distance
// class and the chosen packets of the source section.
void CopySections(const OvResEntityBase& source, OvResEntityBase& rTarget,
                  const std::vector<OvNodeBase*>* pMaterials, int bExclude)
{
    // Two passes are needed because AddPacket addresses a section of the target by index, so the
    // sections must be handed over before any packet is added. Until then the chosen packets are
    // remembered as plain pointers into the source's lists, one list per section index.
    std::vector<OvEntitySection> sections;
    sections.reserve(source.GetSectionCount());
    std::vector<std::vector<const OvEntityPacket*>> chosen(source.GetSectionCount());
    for (uint32_t i = 0; i < source.GetSectionCount(); ++i)
    {
        const OvEntitySection& from = *source.GetSection(i);
        OvEntitySection section = OvEntitySection::MakeInitial();
        section.m_pPalette = rTarget.NewPalette(from.m_pPalette, from.m_uiPaletteLength);
        // The length follows the palette the target really got, so a section without a palette
        // never claims entries.
        section.m_uiPaletteLength = section.m_pPalette ? from.m_uiPaletteLength : 0;
        section.m_uiSubmitFlags = from.m_uiSubmitFlags;
        // The links are taken over unchanged. Every source section gets a counterpart at the same
        // position, even when the filter drops all of its packets, so the order of the sections
        // must not change here.
        section.m_iFirstChild = from.m_iFirstChild;
        section.m_iNextSibling = from.m_iNextSibling;
        // A copy that forgot these would cull its sections when partly visible and
        // stop casting shadows.
        section.m_LocalMin = from.m_LocalMin;
        section.m_LocalMax = from.m_LocalMax;
        section.m_uiFlags = from.m_uiFlags;
        // Only the low four bits come from the source; the high four stay as MakeInitial set them.
        // An initial 0x50 and a source 0x23 give 0x53.
        section.m_uiCullClass = uint8_t((section.m_uiCullClass & 0xF0u) | (from.m_uiCullClass & 0x0Fu));
        for (const OvEntityPacket* p = from.m_pFirstPacket; p; p = p->m_pNext)
        {
            if (KeepPacket(pMaterials, bExclude, p->m_pMaterial))
                chosen[i].push_back(p);
        }
        sections.push_back(section);
    }
    rTarget.SetSections(std::move(sections));
    for (uint32_t i = 0; i < chosen.size(); ++i)
    {
        for (const OvEntityPacket* p : chosen[i])
        {
            OvEntityPacket* pCopy = rTarget.AddPacket(i, p->m_pMaterial, p->m_uiPrimitiveKind, p->m_uiFirstIndex,
                                                      p->m_uiPrimitiveCount);
            if (!pCopy)
                continue;
            // AddPacket takes only the material, the primitive kind and the index range; the
            // remaining packet words have to be carried over one by one.
            pCopy->m_uiWord2 = p->m_uiWord2;
            pCopy->m_uiFirstVertex = p->m_uiFirstVertex;
            pCopy->m_uiVertexSpan = p->m_uiVertexSpan;
            pCopy->m_uiMaterialSlot = p->m_uiMaterialSlot;
            pCopy->m_uiWord14 = p->m_uiWord14;
            pCopy->m_iImageMaterial = p->m_iImageMaterial;
        }
    }
}

// Visits the packets level by level, section by section; a null first level means no calls. The
// callback may change a packet's material but must leave m_pNext alone, since it is read after the
// call.
template <class Fn>
void ForEachPacket(OvResEntityBase* pFirst, Fn&& fn)
{
    for (OvResEntityBase* pLevel = pFirst; pLevel; pLevel = pLevel->GetNextLod())
    {
        for (uint32_t i = 0; i < pLevel->GetSectionCount(); ++i)
        {
            for (OvEntityPacket* p = pLevel->GetSection(i)->m_pFirstPacket; p; p = p->m_pNext)
                fn(*p);
        }
    }
}
}  // namespace

// --- OvDefEntityNode ------------------------------------------------------------------------

OvDefEntityNode::OvDefEntityNode()
{
    // A definition made from a header does not keep this default: CreateDefNode later replaces the
    // whole word with the header's.
    m_uiRenderFlags = OV_DEF_RENDER_DEFAULT;
    GrowArrayInit(&m_PvsData);
}

OvDefEntityNode::~OvDefEntityNode()
{
    if (m_PvsData.OwnsItems())
        GrowArrayEmpty(&m_PvsData);
    else
        GrowArrayFree(&m_PvsData);
}

void OvDefEntityNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only an object of exactly this class passes. A derived definition that reaches this code
    // adds no attributes and leaves the icons shared by the class untouched.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvEntityNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvEntityNode.bmp";
    OvAttributeType type;
    InitAttributeType(type, ATTR_KIND_FLAG_BIT, 0, 0x7FFFFFFFu);
    // The numbers 25 and 24 are bit positions and must agree with the flag constants: 1 << 25 is
    // Bnf_RuntimeLit in the base flags, 1 << 24 is OV_DEF_DISABLE_PLS_LIGHTING in the render
    // flags.
    pRoot->AddAttribute("RuntimeLit", type, &m_uiBaseFlags, 1, 25, 0xFFFFFFFFu, nullptr);
    pRoot->AddAttribute("DisablePLSLighting", type, &m_uiRenderFlags, 1, 24, 0xFFFFFFFFu, nullptr);
}

OvResEntityBase* OvDefEntityNode::GetResource() const
{
    // The cast gives null both when there is no associated node and when that node is not a mesh
    // resource, so callers test one condition for both.
    return dynamic_cast<OvResEntityBase*>(m_pAssociatedNode);
}

OvSgNode* OvDefEntityNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    return InstantiateEntity(uiId, pcName, pParent, bWithChildren);
}

OvSgEntityNode* OvDefEntityNode::NewInstance() const
{
    return new OvSgEntityNode;
}

OvSgEntityNode* OvDefEntityNode::InstantiateEntity(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                   int bWithChildren)
{
    OvSgEntityNode* pEntity = NewInstance();
    // This is the reference the caller receives and has to release.
    pEntity->AddRef();
    if (m_uiOvDefTransformFlags & OV_DTF_HAS_LOD)
        pEntity->m_uiTransformFlags |= OV_TF_HAS_LOD;
    if (m_uiOvDefTransformFlags & OV_DTF_IS_A_LOD)
        pEntity->m_uiTransformFlags |= OV_TF_LOD_LEVEL;
    // The level-of-detail block first: linking a level under its parent sorts it by it.
    CopyRenderValuesInto(pEntity);

    Instantiate(pEntity, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pEntity, m_iAnimatorControlChannelIndex);

    // Without a mesh resource the instance is filled from this default box and gets no material
    // overrides.
    OvBoundingBox entityBox{OvVector3(), OvVector3()};
    if (OvResEntityBase* pResource = GetResource())
    {
        const OvEntityBox& bounds = pResource->m_Bounds;
        entityBox.vMin = bounds.m_LocalMin;
        entityBox.vMax = bounds.m_LocalMax;
        entityBox.vMin2 = bounds.m_WorldMin;
        entityBox.vMax2 = bounds.m_WorldMax;
        pEntity->BuildMaterialOverrides();
    }
    pEntity->FillBoxes(entityBox);

    // Computed from the flags the instance holds by now, so bits set by the steps above survive
    // unless this definition decides them.
    pEntity->m_uiRenderFlags = InstanceRenderFlags(pEntity->m_uiRenderFlags);
    pEntity->m_uiExtFlags |= Bnf_UpdateScope;
    pEntity->m_iSecondChannelIndex = m_iSecondChannelIndex;

    // Has to follow the line that derives the render flags, which would otherwise set the cast bit
    // again from the definition.
    if (ContainsNoCase(GetNameOrDefault(), kShadowExclusionName))
        pEntity->m_uiRenderFlags &= ~OV_ENT_SHADOW_MAP_CAST;
    return pEntity;
}

uint32_t OvDefEntityNode::InstanceRenderFlags(uint32_t uiInstanceFlags) const
{
    // The six bits are cleared first, so an instance cannot keep one that the definition does not
    // grant. The cube-map bit is inverted: it is set while the definition's exclude bit is clear.
    // Definition flags 0x2008, for example, give the reflection bit, bit 13 and, as 0x400000 is
    // absent, the not-excluded bit.
    uint32_t uiFlags = uiInstanceFlags & ~(OV_ENT_FROM_DEF_BIT21 | OV_ENT_REFLECTION | OV_ENT_RENDER_TARGET |
                                           OV_ENT_NOT_EXCLUDED | OV_ENT_FROM_DEF_BIT13 | OV_ENT_SHADOW_MAP_CAST);
    if (m_uiRenderFlags & OV_DEF_RESET_LIGHT_STACK)
        uiFlags |= OV_ENT_FROM_DEF_BIT21;
    if (m_uiRenderFlags & OV_DEF_REFLECTION_RENDER)
        uiFlags |= OV_ENT_REFLECTION;
    if (m_uiRenderFlags & OV_DRNF_ALLOW_RENDER_TARGET)
        uiFlags |= OV_ENT_RENDER_TARGET;
    if (!(m_uiRenderFlags & OV_DEF_EXCLUDE_CUBE_ENV))
        uiFlags |= OV_ENT_NOT_EXCLUDED;
    if (m_uiRenderFlags & OV_DEF_RENDER_DEFAULT)
        uiFlags |= OV_ENT_FROM_DEF_BIT13;
    if (m_uiRenderFlags & OV_DRNF_ALLOW_SHADOW_CAST)
        uiFlags |= OV_ENT_SHADOW_MAP_CAST;
    return uiFlags;
}

// --- Copies ---------------------------------------------------------------------------------

int OvDefEntityNode::CopyInto(OvDefEntityNode* pTarget, const std::vector<OvNodeBase*>* pMaterials, int bExclude)
{
    if (!pTarget)
        return 0;
    // Only the RuntimeLit bit is taken over; the target's other base flags describe its own state
    // and stay.
    pTarget->m_uiBaseFlags = (pTarget->m_uiBaseFlags & ~Bnf_RuntimeLit) | (m_uiBaseFlags & Bnf_RuntimeLit);
    // Guarantees a first target level, so the loop below has always set pPreviousTarget before it
    // needs to append a level.
    if (!pTarget->GetResource())
        pTarget->SetAssociatedNode(new OvResEntity);
    // Just the inherit bit is copied. The target's level-of-detail flags stay its own and its
    // block is reset below, so the copy does not take over the source's place among levels.
    pTarget->m_uiOvDefTransformFlags = (pTarget->m_uiOvDefTransformFlags & ~OV_DTF_INHERIT_TRANSFORM) |
                                       (m_uiOvDefTransformFlags & OV_DTF_INHERIT_TRANSFORM);
    pTarget->m_LocalToWorld = m_LocalToWorld;
    pTarget->m_iAnimatorControlChannelIndex = m_iAnimatorControlChannelIndex;
    pTarget->m_uiRenderFlags = m_uiRenderFlags;
    pTarget->m_Lod = OvRenderLodBlock();
    pTarget->SetNodeReference(nullptr);
    pTarget->m_Fog = m_Fog;

    OvResEntityBase* pTargetLevel = pTarget->GetResource();
    OvResEntityBase* pPreviousTarget = nullptr;
    for (OvResEntityBase* pLevel = GetResource(); pLevel; pLevel = pLevel->GetNextLod())
    {
        if (!pTargetLevel)
        {
            // The target has fewer levels than the source, so one is appended with the flags and
            // definition of the level before it. With three source levels and one target level
            // this happens in the second and third passes.
            OvResEntity* pNew = new OvResEntity;
            pNew->m_uiResourceFlags = pPreviousTarget->m_uiResourceFlags;
            pNew->SetDefinition(pPreviousTarget->GetDefinition());
            pPreviousTarget->SetNextLod(pNew);
            pTargetLevel = pNew;
        }
        auto* pFrom = dynamic_cast<OvResEntity*>(pLevel);
        auto* pTo = dynamic_cast<OvResEntity*>(pTargetLevel);
        // Vertex data can be copied only between two OvResEntity levels; any other pairing passes
        // on just the bounds. The sections are copied in both cases.
        if (pFrom && pTo)
            pTo->CopyVertexDataFrom(*pFrom);
        else
            pTargetLevel->m_Bounds = pLevel->m_Bounds;
        CopySections(*pLevel, *pTargetLevel, pMaterials, bExclude);
        pPreviousTarget = pTargetLevel;
        pTargetLevel = pTargetLevel->GetNextLod();
    }
    // Called once on the first level, after every level has received its sections and packets.
    if (OvResEntityBase* pFirst = pTarget->GetResource())
        pFirst->Prepare();
    return 1;
}

OvDefEntityNode* OvDefEntityNode::Duplicate()
{
    OvDefEntityNode* pNew = NewRegisteredDefinition();
    // CopyInto accepts a null target, so a definition that could not be made comes back as null.
    CopyInto(pNew, nullptr, 0);
    return pNew;
}

OvDefEntityNode* OvDefEntityNode::SplitMaterial(OvNodeBase* pMaterial)
{
    OvDefEntityNode* pNew = NewRegisteredDefinition();
    // The split is a copy: this definition keeps its packets. A null material selects nothing, so
    // the result has all the sections but no packets.
    const std::vector<OvNodeBase*> materials{pMaterial};
    CopyInto(pNew, &materials, 0);
    return pNew;
}

OvDefEntityNode* OvDefEntityNode::CreateCopyWithMaterials(OvNodeBase* pMaterial)
{
    if (!pMaterial)
        return nullptr;
    // All packets are copied first and recoloured afterwards in the copy alone; this definition
    // keeps its materials.
    OvDefEntityNode* pNew = Duplicate();
    if (!pNew)
        return nullptr;
    ForEachPacket(pNew->GetResource(), [pMaterial](OvEntityPacket& rPacket) {
        if (rPacket.m_pMaterial != pMaterial)
            OvResEntityBase::SetPacketMaterial(rPacket, pMaterial);
    });
    return pNew;
}

OvDefEntityNode* OvDefEntityNode::DuplicateFiltered(const std::vector<OvNodeBase*>* pMaterials, int bExclude)
{
    OvDefEntityNode* pNew = NewRegisteredDefinition();
    CopyInto(pNew, pMaterials, bExclude);
    return pNew;
}

int OvDefEntityNode::ReplaceMaterial(OvNodeBase* pOld, OvNodeBase* pNew)
{
    if (!pOld || !pNew)
        return 0;
    ForEachPacket(GetResource(), [pOld, pNew](OvEntityPacket& rPacket) {
        if (rPacket.m_pMaterial == pOld)
            OvResEntityBase::SetPacketMaterial(rPacket, pNew);
    });
    // The answer means that both materials were given, not that a packet used the old one.
    return 1;
}

// Entries already in the array count as duplicates when appending: an array holding A and packets
// using A, B and B end as A, B with the answer 2.
uint32_t OvDefEntityNode::CollectMaterials(OvPtrArray& rArray, int bAppend)
{
    if (!bAppend)
        rArray.m_uiCount = 0;
    ForEachPacket(GetResource(), [&rArray](OvEntityPacket& rPacket) {
        // Inside the lambda a return ends the handling of this packet only; the walk goes on.
        if (!rPacket.m_pMaterial)
            return;
        for (uint32_t i = 0; i < rArray.m_uiCount; ++i)
        {
            if (rArray.m_ppItems[i] == rPacket.m_pMaterial)
                return;
        }
        rArray.Append(static_cast<void*>(rPacket.m_pMaterial));
    });
    return rArray.m_uiCount;
}

// --- OvDefEntityHeader ------------------------------------------------------------------------

OvDefEntityHeader::OvDefEntityHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_ENTITY_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefEntityNode::s_Rtti.GetClassId();
    m_Fog = OvFogBlock();
    m_Fog.FogColour = OvfRGBA();
}

OvDefEntityHeader::~OvDefEntityHeader()
{
    OvNodeBase::Release(m_pNodeReference);
    m_pNodeReference = nullptr;
}

void OvDefEntityHeader::ReadStoredSettings(const OvDefEntityHeaderRecord& r)
{
    ReadStoredWords(r.m_Base);
    m_uiTransformFlags = r.m_uiTransformFlags;
    // A raw copy, so the record's floats must lie in the same order as the matrix elements.
    std::memcpy(&m_LocalToWorld.m[0][0], r.m_afLocalMatrix, sizeof(r.m_afLocalMatrix));
    m_iAnimatorChannel = r.m_iAnimatorChannel;
    m_uiRenderFlags = r.m_uiRenderFlags;
    m_Lod.m_iIndex = r.m_iLodIndex;
    for (int i = 0; i < 4; ++i)
        m_Lod.m_afDistances[i] = r.m_afLodDistances[i];
    m_Lod.m_uiWord = r.m_uiLodWord;
    m_Fog = OvFogBlock{r.m_fFogNear, r.m_fFogFar, r.m_fFogMin, r.m_fFogMax,
                       OvfRGBA(r.m_afFogColour[0], r.m_afFogColour[1], r.m_afFogColour[2], r.m_fFogColourA)};
    m_Scatter = ReadStoredScatter(r.m_Scatter);
}

OvDefEntityNode* OvDefEntityHeader::NewDefinition() const
{
    return new OvDefEntityNode;
}

OvDefNode* OvDefEntityHeader::CreateDefNode()
{
    OvDefEntityNode* pDef = NewDefinition();
    pDef->CreateRuntimeData();
    m_uiMask = 0;
    pDef->m_iSecondChannelIndex = 0;
    CopyFlagsKeepingLifeState(pDef);

    pDef->m_Lod = m_Lod;
    pDef->m_Fog = m_Fog;
    pDef->m_Scatter = m_Scatter;
    // The fourth components are cleared in the definition's copy alone; the header keeps the
    // values it was read with.
    pDef->m_Scatter.RaylieghScatter.w = 0.0f;
    pDef->m_Scatter.MieScatter.w = 0.0f;
    pDef->SetNodeReference(nullptr);
    NameListAndBind(pDef, OvEntityManager::Get());
    // Written after NameListAndBind, so the header's values stand whatever the binding did to
    // these fields.
    pDef->m_uiOvDefTransformFlags = m_uiTransformFlags;
    pDef->m_LocalToWorld = m_LocalToWorld;
    pDef->m_iAnimatorControlChannelIndex = m_iAnimatorChannel;
    pDef->m_uiRenderFlags = m_uiRenderFlags;
    // Comes last because the definition has all of its header values only now.
    pDef->OnLoaded();
    return pDef;
}
