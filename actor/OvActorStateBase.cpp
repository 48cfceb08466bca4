/*
 * Lets a state reach its machine, actor and clock; without an owner Finish does nothing and
 * GetActor answers null, and without a clock manager time counts as running.
 */
#include "actor/OvActorStateBase.h"

#include "actor/ActorStateMachine.h"
#include "core/OvSgNode.h"
#include "runtime/OvClockManager.h"

void OvActorStateBase::Finish()
{
    if (m_pOwner)
        m_pOwner->FinishTop();
}

OvSgActorNode* OvActorStateBase::GetActor() const
{
    return m_pOwner ? m_pOwner->GetOwner() : nullptr;
}

bool OvActorStateBase::IsClockFrozen()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock && pClock->IsFrozen();
}

float OvActorStateBase::GetFrameTime()
{
    return OvSgNode::GetClockDeltaTime();
}
