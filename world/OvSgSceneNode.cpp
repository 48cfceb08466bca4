/*
 * Takes a scene through a frame in two steps. The update empties the frame lists, lets the tree
 * fill them again, then updates the clients and runs a pending post-reset step. The draw pushes
 * fog, scattering, lights and projectors onto the shared light stacks, visits the tree and pops
 * them again. The counts to return to are kept in the scene itself, so each push needs its pop
 * before the same scene pushes again, and nested scenes must close innermost first.
 */
#include "world/OvSgSceneNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "world/OvWorldRecords.h"
#include "world/OvScatterRecord.h"
#include "world/OvSceneGraphManager.h"

// Stored size of a scene instance in the engine's images.
static constexpr uint32_t OV_SG_SCENE_NODE_STORED_SIZE = 464;

OV_RTTI OvSgSceneNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSceneNode", &OvSgNode::s_Rtti, OvMakeClassId("OSCN"), 0,
                              OV_SG_SCENE_NODE_STORED_SIZE, &OvSceneGraphManager::s_pInstance,
                              &OvNewObject<OvSgSceneNode>);

namespace
{
// Every bit of uiMask must be set: flags 5 pass mask 4 but fail mask 6. A mask of 0 passes
// whatever the flags are, so UpdateTree tests for zero flags separately.
bool HasMask(uint32_t uiFlags, uint32_t uiMask) { return (uiFlags & uiMask) == uiMask; }
}  // namespace

void ActivateSceneLight(OvNodeBase* pNode, OvLightStacks& rLights)
{
    // A null node, or one that is no OvSceneLight, casts to null and the tests stop there, so the
    // flags are read only from a real node.
    const auto* pLight = dynamic_cast<const OvSceneLight*>(pNode);
    if (!pLight || !pLight->HasLightDefinition() || !(pNode->m_uiBaseFlags & Bnf_Enabled))
        return;
    if (pLight->GetCurrentStrength() < OV_MIN_ACTIVE_LIGHT_STRENGTH)
        return;
    if (pLight->GetDefinitionLightFlags() & OV_LIGHT_GLOBAL_BITS)
    {
        // The capacity test sits inside the branch so that a global light finding its array full
        // is dropped instead of spilling into the local array.
        if (rLights.m_uiGlobalCount < OV_MAX_ACTIVE_LIGHTS)
            rLights.m_apGlobal[rLights.m_uiGlobalCount++] = pNode;
    }
    else if (rLights.m_uiLocalCount < OV_MAX_ACTIVE_LIGHTS)
    {
        rLights.m_apLocal[rLights.m_uiLocalCount++] = pNode;
    }
}

uint32_t ActivateSceneProjectors(const OvPtrArray& projectors, OvLightStacks& rLights)
{
    const uint32_t uiSaved = rLights.m_uiProjectorCount;
    // With 126 projectors active and four enabled ones listed, two fill slots 126 and 127, the
    // loop ends at 128 and the answer is 126.
    for (uint32_t i = 0; i < projectors.m_uiCount && rLights.m_uiProjectorCount < OV_MAX_ACTIVE_PROJECTORS; ++i)
    {
        OvNodeBase* pNode = static_cast<OvNodeBase*>(projectors.Get(i));
        if (pNode && (pNode->m_uiBaseFlags & Bnf_Enabled))
            rLights.m_apProjectors[rLights.m_uiProjectorCount++] = pNode;
    }
    return uiSaved;
}

OvScatterBlock ReadStoredScatter(const OvScatterRecord& r)
{
    OvScatterBlock scatter;
    scatter.RaylieghHeight = r.m_fRaylieghHeight;
    scatter.MieHeight = r.m_fMieHeight;
    scatter.SunIntensity = r.m_fSunIntensity;
    scatter.DepthMultiplier = r.m_fDepthMultiplier;
    scatter.RaylieghScatter = OvVector3(r.m_afRaylieghScatter[0], r.m_afRaylieghScatter[1], r.m_afRaylieghScatter[2]);
    scatter.MieScatter = OvVector3(r.m_afMieScatter[0], r.m_afMieScatter[1], r.m_afMieScatter[2]);
    scatter.MieScatterParams = OvVector4(r.m_afMieScatterParams[0], r.m_afMieScatterParams[1],
                                         r.m_afMieScatterParams[2], r.m_afMieScatterParams[3]);
    return scatter;
}

void DeclareSceneSettings(OvAttribute* pRoot, OvFogBlock& fog, OvScatterBlock& scatter)
{
    if (!pRoot)
        return;
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField) {
        pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, uiKind == ATTR_KIND_GROUP_HEADER ? -1 : 1, -1,
                            0xFFFFFFFFu, nullptr);
    };
    declare("Fog Settings", ATTR_KIND_GROUP_HEADER, nullptr);
    declare("FogNear", 0x7u, &fog.FogNear);
    declare("FogFar", 0x7u, &fog.FogFar);
    declare("FogMin", 0x7u, &fog.FogMin);
    declare("FogMax", 0x7u, &fog.FogMax);
    declare("FogColour", 0x511u, &fog.FogColour);
    declare("FogColourA", 0x10007u, &fog.FogColour.a);
    declare("Atmos Scatter Settings", ATTR_KIND_GROUP_HEADER, nullptr);
    declare("RaylieghHeight", 0x7u, &scatter.RaylieghHeight);
    declare("RaylieghScatter", 0xFu, &scatter.RaylieghScatter);
    declare("MieHeight", 0x7u, &scatter.MieHeight);
    declare("MieScatter", 0xFu, &scatter.MieScatter);
    declare("MieScatterParams", 0x10u, &scatter.MieScatterParams);
    declare("SunIntensity", 0x7u, &scatter.SunIntensity);
    declare("DepthMultiplier", 0x7u, &scatter.DepthMultiplier);
}

OvSgSceneNode::OvSgSceneNode()
{
    m_uiExtFlags |= OV_SCENE_EXT_FLAGS;
}

OvSgSceneNode::~OvSgSceneNode() = default;

void OvSgSceneNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // An object whose class has its own record gets no settings declared here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    DeclareSceneSettings(pRoot, m_Fog, m_Scatter);
}

void OvSgSceneNode::DeleteRuntimeData()
{
    m_Clients.Clear();
    OvSgNode::DeleteRuntimeData();
}

int OvSgSceneNode::RemoveFromTree(int bRecursive, int bNotify)
{
    OvGetWorldWindow().RemoveSceneFromWindows(this);
    return OvSgNode::RemoveFromTree(bRecursive, bNotify);
}

void OvSgSceneNode::Update()
{
    for (uint32_t i = 0; i < m_Clients.GetCount(); ++i)
        if (OvNodeBase* pClient = m_Clients.Get(i))
            pClient->OnSceneUpdate();
}

void OvSgSceneNode::UpdateTree(uint32_t uiMask)
{
    if ((m_uiExtFlags & Bnf_AsyncOutOfService) || m_uiBaseFlags == 0 || !HasMask(m_uiBaseFlags, uiMask))
    {
        // A scene drawn without this update must not hand out last frame's
        // lights and projectors, which may be gone by now.
        EmptyLists();
        return;
    }
    // Emptied before the children run, because their update fills the lists again.
    EmptyLists();
    OvSceneGraphManager* pManager = OvSceneGraphManager::Get();
    if (pManager)
        pManager->m_pUpdatingScene = this;
    // The test above found every bit of uiMask in the flags, so this AND hands the children the
    // mask unchanged.
    if (m_pFirstChild)
        m_pFirstChild->UpdateTree(uiMask & m_uiBaseFlags);
    Update();
    if (m_uiBaseFlags & Bnf_ResetPending)
    {
        PostResetUpdate();
        // Cleared so that the step runs once for a pending reset, after the children and clients
        // have updated.
        m_uiBaseFlags &= ~Bnf_ResetPending;
    }
    if (pManager)
        pManager->m_pUpdatingScene = nullptr;
}

void OvSgSceneNode::VisitRender(uint32_t uiMask)
{
    if ((m_uiExtFlags & Bnf_AsyncOutOfService) || !HasMask(m_uiBaseFlags, uiMask))
        return;
    Render();
    PushRenderState();
    PushProjectors();
    if (m_pFirstChild)
        VisitSceneNode(m_pFirstChild, uiMask);
    PopProjectors();
    PopRenderState();
}

void OvSgSceneNode::PushRenderState()
{
    OvLightStacks& lights = OvGetLightStacks();
    // The stack gets the member's address, not a copy, so the scene must stay alive until the pop.
    if (m_Fog.FogFar > 0.0f)
        lights.m_FogStack.push_back(&m_Fog);
    if (m_Scatter.RaylieghHeight > 0.0f)
        lights.m_ScatterStack.push_back(&m_Scatter);
    m_uiSavedGlobalLightCount = lights.m_uiGlobalCount;
    m_uiSavedLocalLightTop = lights.m_uiLocalCount;
    for (uint32_t i = 0; i < m_Lights.m_uiCount; ++i)
        ActivateSceneLight(static_cast<OvNodeBase*>(m_Lights.Get(i)), lights);
}

void OvSgSceneNode::PopRenderState()
{
    OvLightStacks& lights = OvGetLightStacks();
    // The pop repeats the push's test rather than remembering its outcome. FogFar, and
    // RaylieghHeight below, must therefore not cross 0 while the tree is drawn, or the stack ends
    // up one entry off.
    if (m_Fog.FogFar > 0.0f && !lights.m_FogStack.empty())
        lights.m_FogStack.pop_back();
    if (m_Scatter.RaylieghHeight > 0.0f && !lights.m_ScatterStack.empty())
        lights.m_ScatterStack.pop_back();
    // Only the counts go back: after 5 local lights grew to 8, slots 5 to 7 keep their pointers
    // but no longer count as active.
    lights.m_uiLocalCount = m_uiSavedLocalLightTop;
    lights.m_uiGlobalCount = m_uiSavedGlobalLightCount;
}

void OvSgSceneNode::PushProjectors()
{
    m_uiSavedProjectorTop = ActivateSceneProjectors(m_Projectors, OvGetLightStacks());
}

void OvSgSceneNode::PopProjectors()
{
    OvGetLightStacks().m_uiProjectorCount = m_uiSavedProjectorTop;
}
