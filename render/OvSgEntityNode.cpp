// OvSgEntityNode: construction, release, boxes, material overrides, update,
// traversal and debug text. Render and the per-frame constants are in
// OvSgEntityNode_Render.cpp.
#include "render/OvSgEntityNode.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvAttributeDeclarer.h"
#include "render/OvDefEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityShadowServices.h"
#include "render/OvEntityStandIns.h"
#include "render/OvResEntity.h"
#include "render/OvWindowDisplayLists.h"
#include "render/OvRenderFrameServices.h"
#include "world/OvSgAnimatorNodeInterface.h"

// Not stored in images; the size is the class's recorded object size.
static constexpr uint32_t OV_SG_ENTITY_NODE_OBJECT_SIZE = 1488;

// The record takes the address of the manager's instance pointer, not its value, so it can be
// built during static initialisation, before a manager exists.
OV_RTTI OvSgEntityNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgEntityNode", &OvSgRenderNode::s_Rtti, OV_CLASS_ID_ENTITY, 0,
                               OV_SG_ENTITY_NODE_OBJECT_SIZE, &OvEntityManager::s_pInstance,
                               &OvNewObject<OvSgEntityNode>);

namespace
{
// The engine's default override state every override entry points at.
const uint32_t g_auiDefaultOverrideState[8] = {};

// The world pair of a box made here means nothing until UpdateSectionBounds has derived it from
// the local pair.
OvBoundingBox LocalBox(const OvVector3& min, const OvVector3& max)
{
    return OvBoundingBox(min, max);
}
}  // namespace

OvSgEntityNode::OvSgEntityNode()
{
    // A render packet points at this array, and the owner pointer leads from a constant set back
    // to its instance.
    for (OvEntityConstantSet& rSet : m_aConstantSets)
        rSet.m_pOwner = this;
    // The update scope, the section-bounds hook and the entity's own traversal step.
    m_uiExtFlags |= Bnf_UpdateScope | Bnf_SectionBounds | Bnf_CustomRenderVisit;
}

// DeleteRuntimeData nulls the proxy and empties the override sets, so a destructor that runs after
// it finds none of those references left to drop a second time.
OvSgEntityNode::~OvSgEntityNode()
{
    OvNodeBase::Release(SHLightingProxy);
    SHLightingProxy = nullptr;
    ReleaseOverrideSets();
}

void OvSgEntityNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The exact class is required: an instance whose GetRtti answers another record, such as a
    // derived class with its own, gets none of these attributes from here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvInstance.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvInstance.bmp";
    const OvAttributeDeclarer decl{pRoot};
    // The flag attributes are bound to a bit of a flag word, so the number must match the mask
    // used elsewhere. Bit 25 of m_uiRenderFlags is 0x2000000, OV_ENT_DISABLE_PLS, and bit 14 is
    // 0x4000, OV_ENT_SHADOW_MAP_CAST. The 25 on this line belongs to a different word,
    // m_uiBaseFlags.
    decl.Add("RuntimeLit", ATTR_KIND_FLAG_BIT, &m_uiBaseFlags, 25);
    decl.Add("DisablePLSLighting", ATTR_KIND_FLAG_BIT, &m_uiRenderFlags, 25);
    decl.Add("AllowRenderToShadowMap", ATTR_KIND_FLAG_BIT, &m_uiRenderFlags, 14);
    // The attribute is bound to the pointer itself, so a value stored through it bypasses the
    // class check in SetSHLightingProxy; OnAttributesChanged makes that check afterwards.
    decl.Add("SHLightingProxy", 0x16u, &SHLightingProxy, -1);
}

// Gives back the one reference per entry that BuildMaterialOverrides took. The slots written into
// the packets and the flag bytes stay as they were until the next build.
void OvSgEntityNode::ReleaseOverrideSets()
{
    for (OvMaterialOverrideSet& rSet : m_OverrideSets)
    {
        for (OvMaterialOverrideEntry& rEntry : rSet)
        {
            OvNodeBase::Release(rEntry.m_pMaterial);
            rEntry.m_pMaterial = nullptr;
        }
    }
    m_OverrideSets.clear();
}

// Afterwards GetBox answers a default box and GetBoundingBox falls back to the transform node,
// because both go by whether m_Boxes is empty. Pointers handed out by GetBounds or GetSectionBox
// are no longer valid.
void OvSgEntityNode::DeleteRuntimeData()
{
    OvNodeBase::Release(SHLightingProxy);
    SHLightingProxy = nullptr;
    ReleaseOverrideSets();
    m_Boxes.clear();
    m_Boxes.shrink_to_fit();
    OvSgRenderNode::DeleteRuntimeData();
}

// Null both without a definition and when the definition is of another class, so callers must test
// the result.
OvDefEntityNode* OvSgEntityNode::GetEntityDefinition() const
{
    return dynamic_cast<OvDefEntityNode*>(m_pDefinition);
}

// The answer is the head of the level-of-detail chain; callers that need the other levels follow
// GetNextLod from it.
OvResEntityBase* OvSgEntityNode::GetFirstResource() const
{
    OvDefEntityNode* pDef = GetEntityDefinition();
    return pDef ? pDef->GetResource() : nullptr;
}

namespace
{
// Depth-first search below pNode, which is not tested itself. Nodes that are not entities are
// still descended into, so an entity under a plain transform is found. When nothing is flagged the
// whole subtree is visited.
bool AnyEntityBelowFlagged(const OvSgNode* pNode)
{
    for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
    {
        auto* pEntity = dynamic_cast<OvSgEntityNode*>(pChild);
        OvResEntityBase* pFirst = pEntity ? pEntity->GetFirstResource() : nullptr;
        if ((pFirst && (pFirst->m_uiResourceFlags & OV_RES_ENTITY_ANIMATED) != 0) || AnyEntityBelowFlagged(pChild))
            return true;
    }
    return false;
}
}  // namespace

// Looks at this entity and downwards only, whereas HasAnimatedMesh also looks at the parent and
// everything below it.
bool OvSgEntityNode::IsGeometryFlagged() const
{
    OvResEntityBase* pFirst = GetFirstResource();
    return (pFirst && (pFirst->m_uiResourceFlags & OV_RES_ENTITY_ANIMATED) != 0) || AnyEntityBelowFlagged(this);
}

// --- Boxes ----------------------------------------------------------------------------------

void OvSgEntityNode::FillBoxes(const OvBoundingBox& entityBox)
{
    m_Boxes.clear();
    m_Boxes.push_back(entityBox);
    OvResEntityBase* pFirst = GetFirstResource();
    // Box indices are stored in the shared resource, not in the instance. That works because the
    // layout depends only on the chain: entity first, then the levels, then the sections. With two
    // levels of 3 and 1 sections, record 0 is the entity, 1 and 2 are the levels, 3 to 5 the first
    // level's sections and 6 the second's.
    for (OvResEntityBase* pLevel = pFirst; pLevel; pLevel = pLevel->GetNextLod())
    {
        pLevel->m_uiBoxIndex = uint16_t(m_Boxes.size());
        m_Boxes.push_back(LocalBox(pLevel->m_Bounds.m_LocalMin, pLevel->m_Bounds.m_LocalMax));
    }
    // A second pass over the chain, so that every level record comes before the first section
    // record.
    for (OvResEntityBase* pLevel = pFirst; pLevel; pLevel = pLevel->GetNextLod())
    {
        for (uint32_t i = 0; i < pLevel->GetSectionCount(); ++i)
        {
            OvEntitySection* pSection = pLevel->GetSection(i);
            pSection->m_uiBoxIndex = uint16_t(m_Boxes.size());
            m_Boxes.push_back(LocalBox(pSection->m_LocalMin, pSection->m_LocalMax));
        }
    }
}

OvBoundingBox OvSgEntityNode::GetBox() const
{
    return m_Boxes.empty() ? OvBoundingBox() : m_Boxes[0];
}

int OvSgEntityNode::GetBoundingBox(OvBoundingBox& box)
{
    if (m_Boxes.empty())
        return OvSgTransformNode::GetBoundingBox(box);
    // The world box in both pairs: callers read either pair as the world box,
    // and the local pair is the mesh's, wherever the entity stands.
    box = OvBoundingBox(m_Boxes[0].vMin2, m_Boxes[0].vMax2);
    return 1;
}

void OvSgEntityNode::UpdateSectionBounds()
{
    const OvMatrix44& world = WorldMatrix();
    // Computes the axis-aligned box around the transformed box without visiting its eight corners:
    // for each world axis, each matrix row adds its smaller product to the low end and its larger
    // one to the high end. With translation 10, scale -2 and a local range of 1 to 3, the products
    // are -2 and -6, giving 4 to 8.
    auto transform = [&world](OvBoundingBox& rBox) {
        const float afMin[3] = {rBox.vMin.x, rBox.vMin.y, rBox.vMin.z};
        const float afMax[3] = {rBox.vMax.x, rBox.vMax.y, rBox.vMax.z};
        float afLo[3];
        float afHi[3];
        for (int iAxis = 0; iAxis < 3; ++iAxis)
        {
            // Row 3 of the matrix holds the translation, which shifts both ends equally.
            afLo[iAxis] = afHi[iAxis] = world.m[3][iAxis];
            for (int iRow = 0; iRow < 3; ++iRow)
            {
                const float a = world.m[iRow][iAxis] * afMin[iRow];
                const float b = world.m[iRow][iAxis] * afMax[iRow];
                afLo[iAxis] += std::min(a, b);
                afHi[iAxis] += std::max(a, b);
            }
        }
        rBox.vMin2 = OvVector3(afLo[0], afLo[1], afLo[2]);
        rBox.vMax2 = OvVector3(afHi[0], afHi[1], afHi[2]);
    };
    // The world pair is derived from the untouched local pair each time, so repeated calls do not
    // make the boxes grow.
    for (OvBoundingBox& rBox : m_Boxes)
        transform(rBox);
    // An animated mesh's entity box follows its animator once the animator has a box.
    OvResEntityBase* pFirst = GetFirstResource();
    // Only record 0 is replaced. Level and section boxes keep following the node's own matrix,
    // which is why Render does not test the sections of an animated mesh one by one.
    if (pFirst && pFirst->IsAnimated() && !m_Boxes.empty())
    {
        if (!m_pAnimator)
            FindAnimatorNode();
        OvBoundingBox animatorBox;
        // An animator box whose minimum lies above its maximum on x is taken as empty, and the box
        // computed from the matrix stays.
        if (m_pAnimator && m_pAnimator->GetBoundingBox(animatorBox) && animatorBox.vMin2.x <= animatorBox.vMax2.x)
        {
            m_Boxes[0].vMin2 = animatorBox.vMin2;
            m_Boxes[0].vMax2 = animatorBox.vMax2;
        }
    }
}

// --- Material overrides -------------------------------------------------------------------------

uint32_t OvSgEntityNode::BuildMaterialOverrides()
{
    // The old references go first, so that after each build exactly one set exists, even when the
    // chain has no packets.
    ReleaseOverrideSets();
    OvMaterialOverrideSet set;
    for (OvResEntityBase* pLevel = GetFirstResource(); pLevel; pLevel = pLevel->GetNextLod())
    {
        for (uint32_t i = 0; i < pLevel->GetSectionCount(); ++i)
        {
            for (OvEntityPacket* p = pLevel->GetSection(i)->m_pFirstPacket; p; p = p->m_pNext)
            {
                // Slots are given in order of first appearance over the whole chain: packets using
                // materials A, B, A get slots 0, 1, 0. A null material is matched like any other
                // and takes one entry of its own.
                auto found = std::find_if(set.begin(), set.end(), [p](const OvMaterialOverrideEntry& rEntry) {
                    return rEntry.m_pMaterial == p->m_pMaterial;
                });
                if (found == set.end())
                {
                    OvMaterialOverrideEntry entry;
                    entry.m_pMaterial = p->m_pMaterial;
                    if (entry.m_pMaterial)
                        entry.m_pMaterial->AddRef();
                    entry.m_pDefaultState = g_auiDefaultOverrideState;
                    set.push_back(entry);
                    // push_back may have moved the storage, so the iterator is taken again from
                    // the new end.
                    found = set.end() - 1;
                }
                // The slot is written to the resource's packet and indexes the set. Instances
                // sharing the resource number their materials alike, since the order comes from
                // the chain alone.
                p->m_uiMaterialSlot = uint16_t(found - set.begin());
            }
        }
    }
    const uint32_t uiCount = uint32_t(set.size());
    m_OverrideSets.push_back(std::move(set));
    // The byte array only grows. Going from 5 materials to 3 keeps 5 bytes and zeroes the first 3,
    // so only the first uiCount bytes are meaningful.
    if (m_OverrideFlagBytes.size() < uiCount)
        m_OverrideFlagBytes.resize(uiCount);
    std::fill(m_OverrideFlagBytes.begin(), m_OverrideFlagBytes.begin() + uiCount, uint8_t(0));
    return uiCount;
}

void OvSgEntityNode::FlagOverrideMaterials()
{
    for (OvMaterialOverrideSet& rSet : m_OverrideSets)
    {
        for (OvMaterialOverrideEntry& rEntry : rSet)
            OvMarkMaterialFeatureBits(rEntry.m_pMaterial);
    }
}

// Tests the world pair only. A box that is inverted on some axis holds no point.
bool OvBoundsHoldPoint(const OvBoundingBox& box, const OvVector3& point)
{
    return box.vMin2.x <= point.x && point.x <= box.vMax2.x && box.vMin2.y <= point.y && point.y <= box.vMax2.y &&
           box.vMin2.z <= point.z && point.z <= box.vMax2.z;
}

OvBoundingBox* OvSgEntityNode::GetBounds()
{
    // Once this record exists, GetBoundingBox answers from it and no longer falls back to the
    // transform node. The returned pointer lasts only until m_Boxes grows or is cleared.
    if (m_Boxes.empty())
        m_Boxes.push_back(OvBoundingBox(OvVector3(), OvVector3()));
    return &m_Boxes[0];
}

int OvSgEntityNode::ContainsPoint(const OvVector3& point)
{
    OvBoundingBox box;
    if (!GetBoundingBox(box))
        return 0;
    return OvBoundsHoldPoint(box, point) ? 1 : 0;
}

int OvSgEntityNode::SetSHLightingProxy(OvNodeBase* pNode)
{
    // A refused node leaves the previous proxy in place; clearing it is up to the caller, as
    // OnAttributesChanged does.
    if (pNode && !OV_RTTI::IsKindOfByName(pNode->GetRtti(), "OvSgTransformNode"))
    {
        std::printf("SHLightingProxy: %s is not an OvSgTransformNode (%s)\n", pNode->GetNameOrDefault(),
                    GetNameOrDefault());
        return 0;
    }
    OvSetCountedLink(SHLightingProxy, pNode);
    return 1;
}

void OvSgEntityNode::OnAttributesChanged(int iReason)
{
    OvSgRenderNode::OnAttributesChanged(iReason);
    // The stored value is passed through the setter again merely to have its class checked. A
    // refusal would leave that same value in the field, so it is cleared here.
    if (SHLightingProxy && !SetSHLightingProxy(SHLightingProxy))
        OvSetCountedLink(SHLightingProxy, static_cast<OvNodeBase*>(nullptr));
}

void OvSgEntityNode::ApplyAttributePlayers()
{
    if (m_iSecondChannelIndex < 0)
        return;
    // The animator is looked up on every call, so a cached link is not relied on, unlike in
    // UpdateSectionBounds, which searches only while it has none.
    FindAnimatorNode();
    if (auto* pAnimator = dynamic_cast<OvSgAnimatorNodeInterface*>(GetAnimator()))
        pAnimator->ApplyAttributePlayers(uint32_t(m_iSecondChannelIndex), this);
}

// --- Update and traversal -----------------------------------------------------------------------

void OvSgEntityNode::Update()
{
    OvDefEntityNode* pDef = GetEntityDefinition();
    if (!pDef)
        return;
    if (OvEntityShadowServices* pShadows = OvGetEntityShadowServices())
    {
        if (pDef->m_uiRenderFlags & OV_DEF_SHADOW_FOCUS)
            pShadows->SetProjectorSource(WorldMatrix());
        // The manager keeps the reference and checks its own registration switch.
        if (pDef->m_uiRenderFlags & OV_DEF_PROJECTED_SHADOW_CAST)
            pShadows->AddShadowCaster(this);
    }
    // Update is switched off once nothing needs it each frame: no attribute chunks, neither shadow
    // flag, and no animator channel. Nothing here clears the bit again, so whoever gives the
    // entity such work later must do so.
    if (!pDef->m_pAttributeChunks && !(pDef->m_uiRenderFlags & (OV_DEF_SHADOW_FOCUS | OV_DEF_PROJECTED_SHADOW_CAST)) &&
        m_iSecondChannelIndex == -1)
        m_uiExtFlags |= Bnf_DisableUpdate;
    ApplyAttributePlayers();
}

void OvSgEntityNode::VisitRender(uint32_t uiMask)
{
    OvDefEntityNode* pDef = GetEntityDefinition();
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
    if (pDef && (pDef->m_uiRenderFlags & OV_DEF_EXCLUDE_CUBE_ENV) && pWindow &&
        (pWindow->GetFlags() & OV_WINDOW_CUBE_ENV))
    {
        // Left out with its subtree; the sibling walk goes on.
        if (!m_pPrevSibling)
        {
            // The first node of a sibling list carries the walk over the rest. A later sibling
            // must not do it as well, or the nodes after it would be visited again.
            for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->GetNextSibling())
                VisitSceneNode(pSibling, uiMask);
        }
        return;
    }
    // The render node's walk also leaves out a node whose image is still loading.
    OvSgRenderNode::VisitRender(uiMask);
}

int OvSgEntityNode::HasAnimatedMesh()
{
    // Accepts any node: one that is not an entity, or has no resource, counts as not animated.
    auto animated = [](OvSgNode* pNode) {
        auto* pEntity = dynamic_cast<OvSgEntityNode*>(pNode);
        OvResEntityBase* pFirst = pEntity ? pEntity->GetFirstResource() : nullptr;
        return pFirst && pFirst->IsAnimated();
    };
    if (animated(this))
        return 1;
    OvSgNode* pParent = GetParent();
    if (!pParent)
        return 0;
    if (animated(pParent))
        return 1;
    // An explicit stack replaces recursion. The sibling is pushed before the child, so each
    // subtree is finished before the walk moves on to the next sibling.
    std::vector<OvSgNode*> stack;
    if (pParent->GetFirstChild())
        stack.push_back(pParent->GetFirstChild());
    while (!stack.empty())
    {
        OvSgNode* pNode = stack.back();
        stack.pop_back();
        // This entity was tested at the start and is skipped here, but its children are still
        // searched.
        if (pNode != this && animated(pNode))
            return 1;
        // A sibling link that leads back to the parent ends the list; following it would restart
        // the walk.
        if (pNode->GetNextSibling() && pNode->GetNextSibling() != pNode->GetParent())
            stack.push_back(pNode->GetNextSibling());
        if (pNode->GetFirstChild())
            stack.push_back(pNode->GetFirstChild());
    }
    return 0;
}

OvString OvSgEntityNode::GetDebugText()
{
    OvString text("OvSgEntityNode:\n");
    OvSgTransformNode* pLevel = GetCurrentLod();
    // With a current level of detail, the definition flags come from that level, while the lit
    // flags and the light count below are still those of this node.
    OvDefEntityNode* pDef = pLevel ? dynamic_cast<OvDefEntityNode*>(pLevel->GetDefinition()) : GetEntityDefinition();
    if (!pDef)
    {
        text.AppendCString("Missing Def!:");
        return text;
    }
    if (!pDef->GetResource())
    {
        text.AppendCString("Missing Res!:");
        return text;
    }
    if (pLevel)
    {
        text.AppendCString("CurrentLOD: ");
        text.AppendCString(pLevel->GetNameOrDefault());
    }
    const uint32_t uiFlags = pDef->m_uiRenderFlags;
    // The definition bit means off, so the word is printed when it is clear.
    if (!(uiFlags & OV_DEF_RAYCAST_LIGHT_OFF))
        text.AppendCString("RayCastLight");
    if (m_uiBaseFlags & Bnf_RuntimeLit)
        text.AppendCString(",RunTimeLight");
    if (m_uiBaseFlags & Bnf_PreLit)
        text.AppendCString(",PreLit");
    if (uiFlags & OV_DEF_PROJECTED_SHADOW_CAST)
        text.AppendCString(",ProjectedShadowCast");
    if (uiFlags & OV_DEF_PROJECTED_SHADOW_RECEIVE)
        text.AppendCString(",ProjectedShadowReceive");
    if (uiFlags & OV_DEF_PROJECTOR_RECEIVE)
        text.AppendCString(",ProjectorReceive");
    if (uiFlags & OV_DEF_REFLECTION_RENDER)
        text.AppendCString(",ReflectionRender");
    if (uiFlags & OV_DRNF_ALLOW_RENDER_TARGET)
        text.AppendCString(",RenderTargetRender");
    // The count is shown only for a runtime-lit entity, because BuildFrameConstants runs the light
    // selection for no other.
    if (m_uiBaseFlags & Bnf_RuntimeLit)
    {
        OvString count;
        count.Format("\nInfluencing Lights Total:%u", OvGetChosenLightCount(m_State.m_uiLighting));
        text.AppendCString(count.GetCString());
    }
    return text;
}
