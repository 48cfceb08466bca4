/*
 * Registers the OpenGL material manager as a singleton and adds its few steps to the base manager.
 * The class record is given the instance pointer and the factory, and Get reads the instance
 * through that same pointer.
 */
#include "render/gl/OvMaterialManager.h"

#include "core/OV_RTTI.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderSource.h"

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
    m_fVersion = 0.874f;
    SetName("OvMaterialManager");
}

int OvMaterialManager::Open()
{
    OvMaterialManagerBase::Open();
    ShaderModelLevel = 2.0f;
    return 1;
}

// The leading :: selects the global function; without it the method would call itself endlessly.
// LoadShaderCache does the same.
void OvMaterialManager::ResetGLStateCache()
{
    ::ResetGLStateCache();
}

void OvMaterialManager::LoadShaderCache()
{
    ::LoadShaderCache();
}
