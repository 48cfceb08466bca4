#include "render/OvPVSManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvPVSManager::s_pInstance = nullptr;
OV_RTTI OvPVSManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvPVSManager", &OvManagerBase::s_Rtti, OvMakeClassId("OVPV"),
                             0, 192, &OvPVSManager::s_pInstance, &OvNewObject<OvPVSManager>);

OvPVSManager* OvPVSManager::Get()
{
    return dynamic_cast<OvPVSManager*>(s_pInstance);
}

OvPVSManager::OvPVSManager()
{
    SetName("OvPVSManager");
    m_iPriority = -899;
}

void OvPVSManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvLightNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvLightNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
}
