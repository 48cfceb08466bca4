/*
 * Finds the area at a point by walking the base class's instance list, and detaches the areas from
 * the portals when the manager closes. Both public lookups share FindArea and differ only in its
 * filter. Close goes through OvGetAreaPortalSystem, so a replaced portal system is the one told.
 */
#include "render/OvAreaManager.h"

#include "core/OV_RTTI.h"
#include "core/OvVector3.h"
#include "render/OvAreaPortal.h"
#include "render/OvSgAreaNode.h"

OvNodeBase* OvAreaManager::s_pInstance = nullptr;
OV_RTTI OvAreaManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvAreaManager", &OvManagerBase::s_Rtti, OvMakeClassId("OARM"), 0,
                              192, &OvAreaManager::s_pInstance, &OvNewObject<OvAreaManager>);

namespace
{
void SetIcons()
{
    OvAreaManager::s_Rtti.m_pcIcon = "Icons/OvAreaNode.bmp";
    OvAreaManager::s_Rtti.m_pcIcon2 = "Icons/OvAreaNode.bmp";
}
}  // namespace

OvAreaManager* OvAreaManager::Get()
{
    // Null while no singleton exists, since a dynamic_cast of a null pointer gives null.
    return dynamic_cast<OvAreaManager*>(s_pInstance);
}

OvAreaManager::OvAreaManager()
{
    SetName("OvAreaManager");
    m_iPriority = OV_AREA_MANAGER_PRIORITY;
    m_uiManagerFlags |= OV_AREA_MANAGER_FLAG;
}

OvAreaManager::~OvAreaManager() = default;

void OvAreaManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class is turned away here, so it does not overwrite this class record's category
    // and flag.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    SetIcons();
    s_Rtti.m_pcCategory = "Gfx";
    s_Rtti.m_iClassFlagB = 1;
}

int OvAreaManager::Open()
{
    SetIcons();
    return 1;
}

void OvAreaManager::Close()
{
    OvManagerBase::Close();
    OvAreaPortalSystem* pPortals = OvGetAreaPortalSystem();
    for (OvSgNode* pNode = m_pSgNodes; pNode;)
    {
        // The next node is read before the area is touched, because the release below may destroy
        // it and its link with it.
        OvSgNode* pNext = pNode->m_pNextInstance;
        if (auto* pArea = dynamic_cast<OvSgAreaNode*>(pNode))
        {
            // The extra reference keeps the area alive through DetachArea, which may drop
            // references to it held by portals.
            pArea->AddRef();
            pPortals->DetachArea(pArea);
            OvNodeBase::Release(pArea);
        }
        pNode = pNext;
    }
    OvManagerBase::Close();
}

// List order decides between overlapping areas: the first that holds the point wins. Nodes of
// other classes in the list are passed over.
OvSgAreaNode* OvAreaManager::FindArea(const OvVector3& point, bool bLiveOnly)
{
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pArea = dynamic_cast<OvSgAreaNode*>(pNode);
        if (!pArea)
            continue;
        if (bLiveOnly && (!pArea->GetParent() || !(pArea->m_uiBaseFlags & Bnf_Enabled)))
            continue;
        if (pArea->ContainsPoint(point))
        {
            // The caller owns this reference and has to release it.
            pArea->AddRef();
            return pArea;
        }
    }
    return nullptr;
}

OvSgAreaNode* OvAreaManager::FindAreaAtPoint(const OvVector3& point)
{
    return FindArea(point, true);
}

OvSgAreaNode* OvAreaManager::FindAnyAreaAtPoint(const OvVector3& point)
{
    return FindArea(point, false);
}
