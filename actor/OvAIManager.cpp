/*
 * Defines the class record through which the AI category's manager is created, and fills in that
 * record's icon and category when its attributes are declared.
 */
#include "actor/OvAIManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvAIManager::s_pInstance = nullptr;
OV_RTTI OvAIManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvAIManager", &OvManagerBase::s_Rtti, OvMakeClassId("OAIM"), 0,
                            192, &OvAIManager::s_pInstance, &OvNewObject<OvAIManager>);

OvAIManager::OvAIManager()
{
    SetName("OvAIManager");
}

void OvAIManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvAi.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAi.bmp";
    s_Rtti.m_pcCategory = "AI";
}
