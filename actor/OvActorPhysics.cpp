#include "actor/OvActorPhysics.h"

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"

bool OvActorPhysics::IsCollisionActive() const
{
    if (!PhysicsCollision || !m_pOwner || m_pOwner->InCutscene)
        return false;
    const OvDefActorNode* pDef = m_pOwner->GetActorDefinition();
    return pDef && pDef->m_Physics.MasterPhysicsCollisionEnabled;
}
