#pragma once
// FoeKindNode: what every enemy kind's actor node does the same way around its
// embedded foe part (FoeWeapon): the part built with the kinds' yaw speeds and
// made the actor's m_pWeapon; the kind's states registered before the actor's
// own (so they win their ids); the part reset after the actor's reset; and the
// frame's start: the late-update entry, the part's sensing, then the actor.
// It adds no class record: each kind declares its own, under OvSgActorNode's.
//
// FoeActorAction_PlayMove: an action that plays the controller's "_Move" state
// as it becomes current (the kinds' resting actions while behaviours drive the
// controller).
//
// Ownership: the part is embedded; the machines, which may point at it through
// their states, are torn down before it goes. Thread: main thread.
// Errors: none.
#include "actor/OvActorStateBase.h"
#include "actor/OvSgActorNode.h"
#include "game/foes/FoeWeapon.h"

class FoeKindNode : public OvSgActorNode
{
public:
    FoeKindNode();
    ~FoeKindNode() override;

    int CreateRuntimeData() override { return Init(); }
    // Machines sized, the kind's states, then the actor's Init; returns 1.
    int Init();
    // Registers the kind's own action and behaviour prototypes.
    virtual void RegisterKindStates() = 0;
    // The actor's reset, then the part's; returns 1.
    int Reset(OvMessage* pMessage) override;

    FoeWeapon m_Part;

protected:
    // This frame's late update booked, the part's update, the actor's update.
    void UpdateFoeAndActor();
    // The head joint's adjustment matrix becomes a turn about the vertical by
    // the focus yaw, the neck joint's by the aim yaw (the whole matrix, no
    // translation); nothing for a joint of -1, one outside the rig, or without
    // an animator on the transform node.
    void TurnHeadAndNeckJoints();
};

class FoeActorAction_PlayMove : public OvActorStateBase
{
public:
    void Enter(OvActorStateBase* pPrevious) override;
};
