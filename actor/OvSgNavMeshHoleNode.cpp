/*
 * Blocks navigation-mesh polygons around a position and lifts the blocks again. Update, attribute
 * changes and switching on lead to Recollect, which lifts the old blocks, gathers the polygons at
 * the new place and blocks those. The mesh pointer and the index list belong together, and the
 * applied flag tells whether that list is blocked now. Since blocks are counted, each BlockAll
 * needs one UnblockAll with the same list, or polygons would stay blocked.
 */
#include "actor/OvSgNavMeshHoleNode.h"

#include "actor/OvDefNavMeshHoleNode.h"
#include "actor/OvDefNavMeshNode.h"
#include "actor/OvNavMeshManager.h"
#include "actor/OvNavNeighbours.h"
#include "actor/OvResNavMesh.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"

OV_RTTI OvSgNavMeshHoleNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgNavMeshHoleNode", &OvSgTransformNode::s_Rtti,
                                    OvMakeClassId("ONHS"), 0, 0, &OvNavMeshManager::s_pInstance,
                                    &OvNewObject<OvSgNavMeshHoleNode>);

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCircleSegments = 32;
}  // namespace

// --- Instance ------------------------------------------------------------------------------

void OvSgNavMeshHoleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("RadiusMul", MakeAttributeType(ATTR_TYPE_F32), &RadiusMul);
}

float OvSgNavMeshHoleNode::GetRadius() const
{
    // Without a definition of this class the factor is 1. A RadiusMul of 2 and a Radius of 1.5
    // give 3.
    const auto* pDef = dynamic_cast<const OvDefNavMeshHoleNode*>(GetDefinition());
    return RadiusMul * (pDef ? pDef->Radius : 1.0f);
}

OvVector3 OvSgNavMeshHoleNode::GetPosition() const
{
    const OvMatrix44& world = GetWorldMatrix(FrameBufferIndex.load());
    return OvVector3(world.m[3][0], world.m[3][1], world.m[3][2]);
}

bool OvSgNavMeshHoleNode::HasMoved() const
{
    const OvVector3 p = GetPosition();
    return p.x != m_vLastPosition.x || p.y != m_vLastPosition.y || p.z != m_vLastPosition.z;
}

void OvSgNavMeshHoleNode::CollectPolygons()
{
    ++m_uiCollections;
    const float r = GetRadius();
    const OvVector3 position = GetPosition();
    // Stored before the manager is asked for, so HasMoved measures from the last attempt even when
    // no polygon was found.
    m_vLastPosition = position;
    OvNavMeshManager* pManager = OvNavMeshManager::Get();
    if (!pManager)
        return;
    for (OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
        if (!dynamic_cast<OvDefNavMeshNode*>(pDef))
            continue;
        auto* pMesh = dynamic_cast<OvResNavMesh*>(pDef->GetAssociatedNode());
        const NavPolygon* pPolygons = pMesh ? pMesh->GetPolygons() : nullptr;
        if (!pPolygons)
            continue;
        // Squared lengths are compared, which needs no root: with r = 2 a centre exactly 2 away
        // gives 4 <= 4 and counts.
        for (uint32_t i = 0; i < pMesh->GetPolygonCount(); ++i)
            if ((pPolygons[i].m_vCentre - position).LengthSquared() <= r * r)
                m_Polygons.push_back(int32_t(i));
        // The list must be empty on entry, as Recollect leaves it; an old index would make the
        // first mesh look like the one that was hit.
        if (!m_Polygons.empty())
        {
            m_pMesh = pMesh;
            return;
        }
    }
}

void OvSgNavMeshHoleNode::BlockAll()
{
    if (m_pMesh)
        for (int32_t p : m_Polygons)
            m_pMesh->BlockPolygon(p);
    // Set even when no polygon was found; UnblockAll then has nothing to lift.
    m_uiApplied = 1;
}

void OvSgNavMeshHoleNode::UnblockAll()
{
    if (m_pMesh)
        for (int32_t p : m_Polygons)
            m_pMesh->UnblockPolygon(p);
    m_uiApplied = 0;
}

void OvSgNavMeshHoleNode::Recollect()
{
    // An inactive hole keeps its dirty flag, so it collects when it is switched on.
    if (!m_uiActive || !m_uiDirty)
        return;
    // The blocks must be lifted while the old mesh and list are still here; clearing first would
    // leave the counts raised.
    if (m_uiApplied)
        UnblockAll();
    m_uiDirty = 0;
    m_pMesh = nullptr;
    m_Polygons.clear();
    CollectPolygons();
    BlockAll();
}

void OvSgNavMeshHoleNode::ForgetMesh()
{
    m_pMesh = nullptr;
    m_Polygons.clear();
    m_uiApplied = 0;
    m_uiDirty = 1;
}

void OvSgNavMeshHoleNode::Update()
{
    if (OvNavMeshManager* pManager = OvNavMeshManager::Get())
        m_uiFrameStamp = pManager->GetFrameCounter();
    if (!m_uiDirty && HasMoved())
        m_uiDirty = 1;
    Recollect();
}

void OvSgNavMeshHoleNode::OnAttributesChanged(int iReason)
{
    OvSgTransformNode::OnAttributesChanged(iReason);
    if (!m_uiDirty && HasMoved())
        m_uiDirty = 1;
    Recollect();
}

void OvSgNavMeshHoleNode::SetActive(bool bActive)
{
    const uint32_t uiActive = bActive ? 1 : 0;
    if (uiActive == m_uiActive)
        return;
    m_uiActive = uiActive;
    if (!m_uiActive)
    {
        if (m_uiApplied)
            UnblockAll();
        return;
    }
    if (m_uiApplied)
        return;
    // A hole that has not moved since its last collection blocks the kept list again, without
    // another walk over the meshes.
    if (!m_uiDirty && !HasMoved())
    {
        BlockAll();
        return;
    }
    // A moved hole may still be marked clean here, and Recollect does nothing for a clean one.
    m_uiDirty = 1;
    Recollect();
}

int OvSgNavMeshHoleNode::Trigger(OvMessage* pMessage)
{
    if (m_uiActive != 1)
        SetActive(true);
    return OvSgTransformNode::Trigger(pMessage);
}

int OvSgNavMeshHoleNode::StopTrigger(OvMessage* pMessage)
{
    if (m_uiActive)
        SetActive(false);
    return OvSgTransformNode::StopTrigger(pMessage);
}

int OvSgNavMeshHoleNode::Reset(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    m_uiFrameStamp = 0;
    m_uiActive = 1;
    m_uiDirty = 1;
    m_uiApplied = 0;
    m_pMesh = nullptr;
    m_Polygons.clear();
    return 1;
}

void OvSgNavMeshHoleNode::DebugRender()
{
    OvNavDebugDrawSink* pDraw = OvGetNavDebugDraw();
    if (!pDraw)
        return;
    const OvVector3 position = GetPosition();
    const float r = GetRadius();
    for (uint32_t uiAxis = 1; uiAxis <= 3; ++uiAxis)
        pDraw->DrawCircle(position, r, kWhite, kCircleSegments, uiAxis);
}
