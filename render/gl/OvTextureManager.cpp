/*
 * Registers the texture manager singleton with the class system and gives each instance its name
 * and priority.
 */
#include "render/gl/OvTextureManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvTextureManager::s_pInstance = nullptr;
OV_RTTI OvTextureManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvTextureManager", &OvTextureManagerBase::s_Rtti,
                                 OvMakeClassId("OTXM"), 0, 192, &OvTextureManager::s_pInstance,
                                 &OvNewObject<OvTextureManager>);

OvTextureManager* OvTextureManager::Get()
{
    // Null while no singleton exists or when it is of another class.
    return dynamic_cast<OvTextureManager*>(s_pInstance);
}

OvTextureManager::OvTextureManager()
{
    m_iPriority = -950;
    SetName("OvTextureManager");
}
