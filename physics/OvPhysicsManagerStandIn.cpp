/*
 * Reaches the collision world through the application's cached physics manager, or gives null when
 * that manager is of another class.
 */
#include "physics/OvPhysicsManagerStandIn.h"

#include "runtime/OvApp.h"

OvCollisionWorld* OvGetPhysicsWorld()
{
    OvApp* pApp = OvGetApp();
    if (!pApp)
        return nullptr;
    auto* pManager = dynamic_cast<OvPhysicsManagerStandIn*>(pApp->GetCachedManager(OvCached_Physics));
    return pManager ? &pManager->m_World : nullptr;
}
