#include "game/foes/FoeKindNode.h"

#include "game/foes/FoeKindSupport.h"
#include "render/gl/OvWindowManagerBase.h"

FoeKindNode::FoeKindNode() : m_Part(120.0f, 100.0f)
{
    m_Part.SetOwner(this);
    m_pWeapon = &m_Part;
}

FoeKindNode::~FoeKindNode()
{
    // The machines outlive the part in the actor base: their states must not reach it.
    m_BehaviourMachine.Teardown();
    m_ActionMachine.Teardown();
    m_pWeapon = nullptr;
}

int FoeKindNode::Init()
{
    BuildStateMachines();
    RegisterKindStates();
    OvSgActorNode::Init();
    return 1;
}

int FoeKindNode::Reset(OvMessage* pMessage)
{
    OvSgActorNode::Reset(pMessage);
    m_Part.Reset();
    return 1;
}

void FoeKindNode::UpdateFoeAndActor()
{
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        pWindows->AppendLateUpdate(this);
    m_Part.Update();
    OvSgActorNode::Update();
}

void FoeActorAction_PlayMove::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    FoePlayAnim(GetActor(), "_Move");
}
