#pragma once
// OvActorState_Behaviour_HUMANCONTROL (behaviour 0): the player drives the
// actor. Each frame it turns the actor's input snapshot into, in order: the
// screen buttons (inventory, collections, pause), the routing of input to a
// screen that is up (the actor then stands), the interaction with the focus
// object, the climb (with its prompt) and the drop, the narrative skip, the
// stealth posture changes, and the move request.
//
// Ownership: the behaviour machine owns it. Thread: main thread. Errors: none;
// every game service is optional (OvActorGameServices answers "closed").
#include "actor/OvActorIds.h"
#include "actor/OvActorStateBase.h"

class OvActorState_Behaviour_HUMANCONTROL : public OvActorStateBase
{
    OV_ACTOR_STATE_CLASS(OvActorState_Behaviour_HUMANCONTROL, "OvActorBehaviour::HUMANCONTROL")
public:
    OvActorState_Behaviour_HUMANCONTROL() { m_iId = OV_ACTOR_BEHAVIOUR_HUMANCONTROL; }
    void Enter(OvActorStateBase* pPrevious) override;
    void Exit(OvActorStateBase* pNext) override;
    void Update() override;
};
