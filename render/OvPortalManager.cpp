#include "render/OvPortalManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvPortalManager::s_pInstance = nullptr;
OV_RTTI OvPortalManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvPortalManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OPOM"), 0, 192, &OvPortalManager::s_pInstance,
                                &OvNewObject<OvPortalManager>);

OvPortalManager* OvPortalManager::Get()
{
    return dynamic_cast<OvPortalManager*>(s_pInstance);
}

OvPortalManager::OvPortalManager()
{
    SetName("OvPortalManager");
    m_iPriority = OV_MANAGER_DEFAULT_PRIORITY;
}

void OvPortalManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvPortalNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvPortalNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
}
