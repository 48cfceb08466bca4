/*
 * Null-tolerant accessors through which game code reads an actor's sensors, behaviour and body and
 * lets go of its targets. The non-player mark is the only state kept here, as a set of actor
 * addresses that AgSetNonPlayer changes and AgIsNonPlayer tests. AgForgetActor has to run when an
 * actor goes away, or a later actor at the same address would inherit the mark.
 */
#include "game/OvAdventureGameActorHooks.h"

#include <unordered_set>

#include "actor/OvSgActorNode.h"
#include "actor/OvSgActorRigidBodyNode.h"

namespace
{
// The actors marked as non-players (not counted, only compared).
std::unordered_set<const OvSgActorNode*>& NonPlayers()
{
    // Built on first use, so callers do not depend on static initialisation order.
    static std::unordered_set<const OvSgActorNode*> s_Set;
    return s_Set;
}
}  // namespace

bool AgIsWarningSensorRaised(OvSgActorNode* pActor)
{
    return pActor && pActor->IsWarningSensorRaised();
}

bool AgIsWarningSensorFull(OvSgActorNode* pActor)
{
    return pActor && pActor->IsWarningSensorFull();
}

OvSgActorNode* AgGetWarningDetectedActor(OvSgActorNode* pActor)
{
    return pActor ? pActor->GetWarningDetectedActor() : nullptr;
}

uint32_t AgGetAlertLevel(OvSgActorNode* pActor)
{
    return pActor ? pActor->m_AIManager.m_uiAlertLevel : 0;
}

int32_t AgGetBehaviourId(OvSgActorNode* pActor)
{
    return pActor ? pActor->Current_Behaviour : -1;
}

void AgSetNonPlayer(OvSgActorNode* pActor, bool bNonPlayer)
{
    if (!pActor)
        return;
    if (bNonPlayer)
        NonPlayers().insert(pActor);
    else
        NonPlayers().erase(pActor);
}

bool AgIsNonPlayer(OvSgActorNode* pActor)
{
    return pActor && NonPlayers().count(pActor) != 0;
}

void AgForgetActor(OvSgActorNode* pActor)
{
    // Erasing an actor that was never marked, or null, does nothing.
    NonPlayers().erase(pActor);
}

OvSgBodyNode* AgGetPhysicsBody(OvSgActorNode* pActor)
{
    return pActor ? pActor->m_Physics.m_pBody : nullptr;
}

void AgReleaseActorHooks(OvSgActorNode* pActor)
{
    if (!pActor)
        return;
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pAimTarget, nullptr);
    OvActorAIManager::SetNode(pActor->m_AIManager.m_pFocusTarget, nullptr);
    OvActorAIManager::SetNode(pActor->m_AIManager.SaveTargetNode, nullptr);
    pActor->ClearCallback();
}
