/*
 * Binds an embedded foe part to its actor node through creation, reset, update and destruction.
 * The actor reaches the part through m_pWeapon, the same pointer the shared states use, so it is
 * set in the constructor and cleared only after the state machines are gone.
 */
#include "game/foes/FoeKindNode.h"

#include <cmath>

#include "anim/OvSgAnimatorNode.h"
#include "game/foes/FoeKindSupport.h"
#include "render/gl/OvWindowManagerBase.h"

namespace
{
constexpr float kDegToRad = 0.017453292f;

// Row-vector turn about +Y by the angle in degrees.
OvMatrix44 YawMatrix(float fDegrees)
{
    const float a = fDegrees * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    // At 90 degrees c is 0 and s is 1, so the third row becomes (1, 0, 0) and +Z turns to +X.
    return OvMatrix44(OvVector3(c, 0.0f, -s), OvVector3(0.0f, 1.0f, 0.0f), OvVector3(s, 0.0f, c), OvVector3());
}
}  // namespace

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
    // Members are destroyed before the base class destructor runs, so the base must no longer find
    // the part here.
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

void FoeKindNode::TurnHeadAndNeckJoints()
{
    OvSgAnimatorNode* pAnimator = GetTransformAnimator();
    if (!pAnimator)
        return;
    const struct
    {
        int32_t iJoint;
        float fDegrees;
    } joints[] = {{m_iHeadChannel, m_Part.GetFocusYaw().GetCurrent()}, {m_iNeckChannel, m_Part.GetAimYaw().GetCurrent()}};
    for (const auto& j : joints)
    {
        // The sign is tested before the cast, since -1 as a size_t would be a huge index.
        if (j.iJoint >= 0 && size_t(j.iJoint) < pAnimator->m_OffsetMatrices.size())
            pAnimator->m_OffsetMatrices[size_t(j.iJoint)] = YawMatrix(j.fDegrees);
    }
}

void FoeActorAction_PlayMove::Enter(OvActorStateBase* pPrevious)
{
    m_iMode = OV_ACTOR_STATE_ACTIVE;
    FoePlayAnim(GetActor(), "_Move");
}
