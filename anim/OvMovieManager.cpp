/*
 * Sets up the movie manager's singleton and class record; opening it does no work on this
 * platform.
 */
#include "anim/OvMovieManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvMovieManager::s_pInstance = nullptr;
OV_RTTI OvMovieManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvMovieManager", &OvManagerBase::s_Rtti,
                               OvMakeClassId("OMOM"), 0, 192, &OvMovieManager::s_pInstance,
                               &OvNewObject<OvMovieManager>);

OvMovieManager* OvMovieManager::Get()
{
    // Answers null while no instance is set, as a dynamic_cast of null gives null.
    return dynamic_cast<OvMovieManager*>(s_pInstance);
}

OvMovieManager::OvMovieManager()
{
    SetName("OvMovieManager");
    m_iPriority = -974;
}

OvMovieManager::~OvMovieManager() = default;

void OvMovieManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived manager does not touch this class's category.
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcCategory = "Cinema";
}

int OvMovieManager::Open()
{
    OpenPlatform();
    return 1;
}
