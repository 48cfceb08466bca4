/*
 * Hands out the singleton and, at Open, joins the update list; Open succeeds even without an
 * application.
 */
#include "fx/imported/OvMdlParticleManager.h"

#include "core/OvApplicationInterface.h"

OvMdlParticleManager* OvMdlParticleManager::Get()
{
    return static_cast<OvMdlParticleManager*>(s_pInstance);
}

int OvMdlParticleManager::Open()
{
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->JoinUpdateList(this);
    return 1;
}
