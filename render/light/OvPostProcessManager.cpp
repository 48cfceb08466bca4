/*
 * Registers the post-process manager with the class system and gives it its accessor, its menu
 * category and its start-up request, while the pool itself works in the base class.
 */
#include "render/light/OvPostProcessManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvPostProcessManager::s_pInstance = nullptr;
OV_RTTI OvPostProcessManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvPostProcessManager", &OvPostProcessManagerBase::s_Rtti,
                                     OvMakeClassId("OPTM"), 0, 1240, &OvPostProcessManager::s_pInstance,
                                     &OvNewObject<OvPostProcessManager>);

OvPostProcessManager* OvPostProcessManager::Get()
{
    // The slot holds a base pointer, so a null slot gives null here.
    return dynamic_cast<OvPostProcessManager*>(s_pInstance);
}

OvPostProcessManager::OvPostProcessManager()
{
    SetName("OvPostProcessManager");
}

void OvPostProcessManager::DeclareAttributes(OvAttribute*, OvMenu*)
{
    s_Rtti.m_pcCategory = "Sfx";
}

void OvPostProcessManager::PostOpen()
{
    GetScreenMultipleRenderTarget(OV_POOL_SCREEN_COPY_CATEGORY, OV_SCREEN_COPY_START_WIDTH, 0, 0);
}
