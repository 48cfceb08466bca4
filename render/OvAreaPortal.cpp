/*
 * Keeps a portal's links to its areas, works out its geometry from four corners, and routes area
 * requests to a replaceable portal system. Two portals form a pair through the linked area and an
 * index into its definition, so either side can find and unlink the other. The built-in system
 * forwards to OvPortalManager and is used until another is set.
 */
#include "render/OvAreaPortal.h"

#include <cmath>

#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"
#include "render/OvDefAreaNode.h"
#include "render/OvPortalManager.h"
#include "render/OvSgAreaNode.h"

namespace
{
OvAreaPortalSystem g_BuiltInPortalSystem;
OvAreaPortalSystem* g_pPortalSystem = nullptr;

constexpr float kEdgeEpsilon = 1.1920929e-7f;
constexpr float kNormalEpsilonSquared = 1.4210855e-14f;

// A unit vector along v, or v itself when it is too short to normalise.
OvVector3 UnitOrAsIs(const OvVector3& v)
{
    const float fLength = v.Length();
    return fLength > kEdgeEpsilon ? v * (1.0f / fLength) : v;
}
}  // namespace

OvAreaPortal::~OvAreaPortal()
{
    if (m_pLinkedArea)
    {
        // The partner is cleared first because GetPartner needs m_pLinkedArea, which the next step
        // empties. A portal that is its own partner is left to that step.
        if (OvAreaPortal* pPartner = GetPartner(); pPartner && pPartner != this)
            pPartner->SetLinkedArea(nullptr);
        SetLinkedArea(nullptr);
    }
    SetOwnerArea(nullptr);
}

void OvAreaPortal::SetLinkedArea(OvSgNode* pArea)
{
    // The new area is referenced before the old one is released, so setting the same area again
    // cannot drop its last reference in between. SetOwnerArea keeps the same order.
    if (pArea)
        pArea->AddRef();
    OvSgNode* pOld = m_pLinkedArea;
    m_pLinkedArea = pArea;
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

OvAreaPortal* OvAreaPortal::GetPartner() const
{
    const OvDefAreaNode* pDef =
        m_pLinkedArea ? dynamic_cast<const OvDefAreaNode*>(m_pLinkedArea->GetDefinition()) : nullptr;
    // A negative index means no partner; it is tested before the cast to unsigned, which would
    // make it a huge index.
    if (!pDef || m_iPartnerIndex < 0)
        return nullptr;
    return pDef->GetPortal(uint32_t(m_iPartnerIndex));
}

void OvAreaPortal::BuildFromCorners()
{
    m_uiVertexCount = 4;
    OvVector3 sum;
    for (const OvVector3& corner : m_aCorners)
        sum = sum + corner;
    m_Centre = sum * 0.25f;

    // Each corner further out than the radius so far sets it to three quarters of
    // its distance: the radius is a tight inner measure, not the bounding one.
    m_fRadius = 0.0f;
    for (const OvVector3& corner : m_aCorners)
    {
        const float fDistance = (corner - m_Centre).Length();
        // For a square whose corners lie 4 from the centre, the first sets 3, and each later one
        // exceeds 3 and sets 3 again.
        if (fDistance > m_fRadius)
            m_fRadius = 0.75f * fDistance;
    }

    // Corner order decides which way the portal faces: (0,0,0), (2,0,0), (2,2,0), (0,2,0) give the
    // normal (0,0,1), and the reverse order turns it round.
    OvVector3 normal = (m_aCorners[1] - m_aCorners[0]).Cross(m_aCorners[2] - m_aCorners[1]);
    const float fLengthSquared = normal.LengthSquared();
    if (fLengthSquared >= kNormalEpsilonSquared)
        normal = normal * (1.0f / std::sqrt(fLengthSquared));
    // Puts corner 0 on the plane, so that normal · p + fD is 0 there and its sign tells the two
    // sides apart.
    const float fD = -normal.Dot(m_aCorners[0]);
    normal.Normalise();
    m_Plane = OvVector4(normal.x, normal.y, normal.z, fD);

    // Rows are the first edge, the second edge reversed, the normal and the centre. The square
    // above gives (1,0,0), (0,-1,0), (0,0,1) and (1,1,0).
    m_Frame = OvMatrix44(UnitOrAsIs(m_aCorners[1] - m_aCorners[0]), UnitOrAsIs(m_aCorners[1] - m_aCorners[2]),
                         normal, m_Centre);
}

// --- The built-in portal system: the portal manager's operations ------------------------

int OvAreaPortalSystem::IsEnabled() const
{
    const OvPortalManager* pManager = OvPortalManager::Get();
    return pManager && (pManager->m_uiBaseFlags & Bnf_Enabled) ? 1 : 0;
}

void OvAreaPortalSystem::LinkAreaPortals(OvSgAreaNode* pArea)
{
    OvPortalManager::LinkAreaPortals(pArea);
}

void OvAreaPortalSystem::DetachArea(OvSgAreaNode* pArea)
{
    OvPortalManager::DetachArea(pArea);
}

void OvAreaPortalSystem::ClipAreaThroughPortals(OvSgAreaNode*, OvNodeBase*, uint32_t uiMask)
{
    // Only the mask is passed on; the built-in system uses neither the area nor the node. Without
    // a manager nothing is clipped.
    if (OvPortalManager* pManager = OvPortalManager::Get())
        pManager->ClipAreaThroughPortals(uiMask);
}

OvAreaPortalSystem* OvGetAreaPortalSystem()
{
    // Never null, so callers use the result without a test.
    return g_pPortalSystem ? g_pPortalSystem : &g_BuiltInPortalSystem;
}

void OvSetAreaPortalSystem(OvAreaPortalSystem* pSystem)
{
    // Null brings back the built-in system. Only the pointer is kept, so the system must outlive
    // its use here.
    g_pPortalSystem = pSystem;
}
