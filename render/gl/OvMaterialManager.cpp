#include "render/gl/OvMaterialManager.h"

#include "core/OV_RTTI.h"
#include "render/gl/OvMaterialStandIns.h"

OvNodeBase* OvMaterialManager::s_pInstance = nullptr;
OV_RTTI OvMaterialManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvMaterialManager", &OvMaterialManagerBase::s_Rtti,
                                  OvMakeClassId("OVAT"), 0, 192, &OvMaterialManager::s_pInstance,
                                  &OvNewObject<OvMaterialManager>);

OvMaterialManager* OvMaterialManager::Get()
{
    return dynamic_cast<OvMaterialManager*>(s_pInstance);
}

OvMaterialManager::OvMaterialManager()
{
    m_iPriority = -949;
    SetName("OvMaterialManager");
}

void OvMaterialManager::ResetGLStateCache()
{
    OvMaterialStateCacheStandIn& rCache = OvGetMaterialStateCache_StandIn();
    rCache.m_pLastShader = nullptr;
    rCache.m_pLastConstantsMaterial = nullptr;
    rCache.m_uiStateA = 0;
    rCache.m_uiStateB = 0;
}
