/*
 * Keeps the links between portals and areas, and renders an area together with the areas its
 * portals lead to. Linking turns target names into counted references on both sides of a portal,
 * rendering follows those references, and detaching drops them. A portal keeps the areas it refers
 * to alive, so an area must be detached, or the portal destroyed, before its last reference can
 * go. Callers reach these operations through one slot that falls back to a built-in instance.
 */
#include "render/OvAreaPortalStandIn.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"
#include "render/OvAreaManager.h"
#include "render/OvDefAreaNode.h"
#include "render/OvPortalManager.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvSgAreaNode.h"
#include "render/OvWindowDisplayLists.h"

namespace
{
OvAreaPortalSystem g_BuiltInPortalSystem;
OvAreaPortalSystem* g_pPortalSystem = nullptr;

// Compares without regard to case, first with the instance's own name and then with its
// definition's, so a portal may name either. An empty name matches nothing, which leaves an
// unnamed portal unlinked.
bool NamesArea(const OvString& name, const OvSgNode* pArea)
{
    if (name.IsEmpty() || !pArea)
        return false;
    if (pArea->GetName() && strcasecmp(pArea->GetName(), name.GetCString()) == 0)
        return true;
    const OvDefNode* pDef = pArea->GetDefinition();
    return pDef && pDef->GetName() && strcasecmp(pDef->GetName(), name.GetCString()) == 0;
}

// Gives null both for a null area and for a definition of another class, so callers need only one
// test.
OvDefAreaNode* AreaDefinition(const OvSgNode* pArea)
{
    return pArea ? dynamic_cast<OvDefAreaNode*>(pArea->GetDefinition()) : nullptr;
}
}  // namespace

OvAreaPortal::~OvAreaPortal()
{
    SetTargetArea(nullptr);
    SetOwnerArea(nullptr);
}

void OvAreaPortal::SetTargetArea(OvSgNode* pArea)
{
    // The new reference is taken before the old one is released; otherwise setting the area
    // already held could drop its count to zero in between.
    if (pArea)
        pArea->AddRef();
    OvSgNode* pOld = m_pTargetArea;
    m_pTargetArea = pArea;
    OvNodeBase::Release(pOld);
}

void OvAreaPortal::SetOwnerArea(OvSgNode* pArea)
{
    if (pArea)
        pArea->AddRef();
    OvSgNode* pOld = m_pOwnerArea;
    m_pOwnerArea = pArea;
    OvNodeBase::Release(pOld);
}

// For corners (0,0,3), (2,0,3), (2,2,3), (0,2,3) the centre is (1,1,3), the radius about 1.414,
// the cross product (0,0,4), the normal (0,0,1) and the plane (0,0,1,-3). Reversing the corner
// order flips the normal.
void OvAreaPortal::BuildFromCorners()
{
    OvVector3 sum;
    for (const OvVector3& corner : m_aCorners)
        sum = sum + corner;
    m_Centre = sum * 0.25f;
    m_fRadius = 0.0f;
    for (const OvVector3& corner : m_aCorners)
        m_fRadius = std::max(m_fRadius, (corner - m_Centre).Length());
    OvVector3 normal = (m_aCorners[1] - m_aCorners[0]).Cross(m_aCorners[2] - m_aCorners[0]);
    const float fLength = normal.Length();
    // Corners 0, 1 and 2 on one line give no direction; the test avoids a division by zero and
    // leaves the plane all zero.
    if (fLength > 1e-12f)
        normal = normal * (1.0f / fLength);
    else
        normal = OvVector3();
    m_Plane = OvVector4(normal.x, normal.y, normal.z, -normal.Dot(m_Centre));
}

// --- The built-in portal system ---------------------------------------------------------

int OvAreaPortalSystem::IsEnabled() const
{
    const OvPortalManager* pManager = OvPortalManager::Get();
    return pManager && (pManager->m_uiBaseFlags & Bnf_Enabled) ? 1 : 0;
}

void OvAreaPortalSystem::LinkAreaPortals(OvSgAreaNode* pArea)
{
    OvDefAreaNode* pDef = AreaDefinition(pArea);
    OvAreaManager* pManager = OvAreaManager::Get();
    if (!pDef || !pManager)
        return;
    for (uint32_t i = 0; i < pDef->GetPortalCount(); ++i)
    {
        OvAreaPortal* pPortal = pDef->GetPortal(i);
        for (OvSgNode* pOther = pManager->GetFirstSgNode(); pOther; pOther = pOther->m_pNextInstance)
        {
            // The area itself is passed over, so a portal never links to its own area. The first
            // other instance that matches ends the search.
            if (pOther == pArea || !NamesArea(pPortal->m_TargetName, pOther))
                continue;
            pPortal->SetTargetArea(pOther);
            pPortal->SetOwnerArea(pArea);
            pPortal->m_bLinked = 1;
            // Stays -1 when the target has no portal leading back; the link is then one-way.
            pPortal->m_iTargetPortal = -1;
            // The portal of the target that leads back here, linked the same way.
            if (OvDefAreaNode* pOtherDef = AreaDefinition(pOther))
            {
                for (uint32_t j = 0; j < pOtherDef->GetPortalCount(); ++j)
                {
                    OvAreaPortal* pBack = pOtherDef->GetPortal(j);
                    if (!NamesArea(pBack->m_TargetName, pArea))
                        continue;
                    // The two records store each other's index: if portal 2 here meets portal 0
                    // there, this one holds 0 and that one holds 2.
                    pPortal->m_iTargetPortal = int32_t(j);
                    pBack->SetTargetArea(pArea);
                    pBack->SetOwnerArea(pOther);
                    pBack->m_iTargetPortal = int32_t(i);
                    pBack->m_bLinked = 1;
                    break;
                }
            }
            break;
        }
    }
}

void OvAreaPortalSystem::DetachArea(OvSgAreaNode* pArea)
{
    OvAreaManager* pManager = OvAreaManager::Get();
    if (!pArea || !pManager)
        return;
    // Goes through the definitions of all areas, not just pArea's, because portals elsewhere may
    // hold pArea as their target.
    for (OvDefNode* pNode = pManager->GetFirstDefNode(); pNode; pNode = pNode->m_pNextDef)
    {
        auto* pDef = dynamic_cast<OvDefAreaNode*>(pNode);
        for (uint32_t i = 0; pDef && i < pDef->GetPortalCount(); ++i)
        {
            OvAreaPortal* pPortal = pDef->GetPortal(i);
            // A match on either side clears both references, so no portal is left half linked.
            // LinkAreaPortals can fill it again.
            if (pPortal->m_pTargetArea == pArea || pPortal->m_pOwnerArea == pArea)
            {
                pPortal->SetTargetArea(nullptr);
                pPortal->SetOwnerArea(nullptr);
                pPortal->m_bLinked = 0;
                pPortal->m_iTargetPortal = -1;
            }
        }
    }
}

void OvAreaPortalSystem::ClipAreaThroughPortals(OvSgAreaNode* pArea, OvNodeBase* pCamera, uint32_t uiMask)
{
    if (!pArea || !IsEnabled())
        return;
    // pArea renders first. The search below keeps an area reached through two portals from
    // rendering twice, and only directly linked areas are added, not those behind them.
    std::vector<OvSgAreaNode*> visible{pArea};
    if (OvDefAreaNode* pDef = AreaDefinition(pArea))
    {
        for (uint32_t i = 0; i < pDef->GetPortalCount(); ++i)
        {
            auto* pTarget = dynamic_cast<OvSgAreaNode*>(pDef->GetPortal(i)->m_pTargetArea);
            if (pTarget && std::find(visible.begin(), visible.end(), pTarget) == visible.end())
                visible.push_back(pTarget);
        }
    }
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
    for (OvSgAreaNode* pVisible : visible)
    {
        // This reference keeps the node alive for the flag write that follows its render.
        pVisible->AddRef();
        if (pWindow)
            pWindow->BeginRenderPass(0, 0, 1.0f, 0, 0);
        pVisible->m_uiBaseFlags |= OV_AREA_VISIBLE;
        pVisible->RenderThroughPortal(uiMask);
        pVisible->m_uiBaseFlags |= OV_AREA_SEEN_THROUGH_PORTAL;
        OvNodeBase::Release(pVisible);
    }
}

OvAreaPortalSystem* OvGetAreaPortalSystem()
{
    return g_pPortalSystem ? g_pPortalSystem : &g_BuiltInPortalSystem;
}

void OvSetAreaPortalSystem(OvAreaPortalSystem* pSystem)
{
    // Null brings the built-in system back.
    g_pPortalSystem = pSystem;
}
