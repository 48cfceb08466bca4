/*
 * Defines the class record through which the script manager is created and found, and gives that
 * record its editor icons and category.
 */
#include "script/OvScriptManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvScriptManager::s_pInstance = nullptr;

OV_RTTI OvScriptManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvScriptManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OSPM"), 0, 192, &OvScriptManager::s_pInstance,
                                &OvNewObject<OvScriptManager>);

OvScriptManager* OvScriptManager::Get()
{
    // The slot is typed as OvNodeBase*, so the cast yields null both when it is empty and when it
    // holds another class.
    return dynamic_cast<OvScriptManager*>(s_pInstance);
}

OvScriptManager::OvScriptManager() = default;

OvScriptManager::~OvScriptManager() = default;

void OvScriptManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvScriptNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvScriptNode.bmp";
    s_Rtti.m_pcCategory = "AI";
}

OvNodeBase* OvScriptManager::CreateNew()
{
    return new OvScriptManager;
}
