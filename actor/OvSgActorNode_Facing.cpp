// Facing and turning: the smooth turn of the motion step, the facing requests,
// the yaw queries and the script method "Face".
#include <cmath>

#include "actor/OvActorIds.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "core/OvQuaternion.h"
#include "core/OvSgTransformNode.h"
#include "script/OvLuaScriptManager.h"

namespace
{
// Keeps the direction the actor should face and turns the actor towards it a little each frame.
// RequestFacing and SetDesiredFacing store a flattened direction in m_vDesiredFacing, which the
// root motion in ComputeDisplacement also writes, and TurnTowardsDesiredFacing blends the local
// rotation towards it. The yaw queries only measure angles and change nothing. Face does not turn
// the actor itself: it checks the target and switches the behaviour machine to the facing
// behaviour.
constexpr float kMinLengthSquared = 1.4210855e-14f;
constexpr float kLengthEpsilon = 1.1920929e-7f;

// Flattened to the XZ plane, unit length when long enough.
OvVector3 Flat(const OvVector3& direction)
{
    // Dropping y before normalising keeps the result level: (3, 5, 4) becomes (0.6, 0, 0.8).
    OvVector3 flat(direction.x, 0.0f, direction.z);
    Vector3NormaliseGetLength(flat);
    return flat;
}

// A null node yields the zero vector, so GetYawToNode then measures towards the world origin.
OvVector3 LastFramePosition(const OvSgTransformNode* pNode)
{
    return pNode ? pNode->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation() : OvVector3();
}
}  // namespace

void OvSgActorNode::TurnTowardsDesiredFacing()
{
    const OvVector3 desired = m_vDesiredFacing;
    if (desired.LengthSquared() < kMinLengthSquared)
        return;
    OvSgTransformNode* pTransform = GetTransformNode();
    OvVector3 forward = GetModelWorldMatrix().GetRow(2);
    if (forward.LengthSquared() >= kMinLengthSquared)
        Vector3NormaliseGetLength(forward);
    // The comparison is exact, so even a tiny difference still goes on to the blend.
    if (desired.x == forward.x && desired.y == forward.y && desired.z == forward.z)
        return;
    // Other actions (steps, climbs, turn animations) own the actor's rotation.
    if (const OvActorStateBase* pAction = m_ActionMachine.GetTop())
    {
        // An empty action stack also lets the turn go ahead.
        const int32_t iId = pAction->m_iId;
        if (iId != OV_ACTOR_ACTION_MOVING && iId != OV_ACTOR_ACTION_STEALTH && iId != OV_ACTOR_ACTION_CUSTOM_0 &&
            iId != -1)
            return;
    }
    // Stored before the root motion check, so the target is up to date even when an animation does
    // the turning.
    m_vTurnTarget = OvVector3(desired.x, desired.y, desired.z);

    const OvDefActorNode* pDef = GetActorDefinition();
    // A negative override means none is set. Zero is a real override and stops the turn by speed.
    const float fTurnSpeed = m_fTurnSpeedOverride >= 0.0f ? m_fTurnSpeedOverride : (pDef ? pDef->TurnSpeed : 0.0f);
    // A turn animation's root rotation turns the actor instead.
    const bool bRootMotionTurns = m_pMoveStateDef && AnimMotion;
    const bool bOnTheSpot = m_AIManager.m_uiAlertLevel == 0 && pDef && pDef->TurnOnSpotAnimsEnabled &&
                            m_bTurnOnSpotAllowed && CurrentSpeedMps <= m_fTurnOnSpotMaxSpeed;
    if (bRootMotionTurns && (bOnTheSpot || fTurnSpeed <= 0.0f))
        return;
    if (!pTransform)
        return;

    // The turn happens in the parent's space: the local rotation is what changes.
    OvMatrix44 parentInverse;
    // m_vTurnTarget is in world space while the matrix written below is relative to the parent, so
    // without this inverse a turned parent would skew the facing.
    OvSgTransformNode::AffineInverse(pTransform->GetParentSpaceMatrix(), parentInverse);
    const OvVector3 localTarget = RotateVector(m_vTurnTarget, parentInverse);
    const OvVector3 up(0.0f, 1.0f, 0.0f);
    // The rows are right, up and forward. A target of (0, 0, 1) gives right (1, 0, 0), the
    // identity. The result is a pure rotation only for a level target of unit length.
    const OvMatrix44 targetRotation(up.Cross(localTarget), up, localTarget, OvVector3());
    OvQuaternion qTarget;
    OvQuaternion q;
    qTarget.SetFromMatrix(targetRotation);
    OvMatrix44& rLocal = *pTransform->GetLocalMatrixForWrite();
    // The blend starts from the present rotation. Turn speed times frame time is the share of the
    // way covered: 5 at 0.02 s gives 0.1, so the turn slows as it nears the target.
    q.SetFromMatrix(rLocal);
    // t above 1 overshoots and swings back on the next frames.
    q.Nlerp(qTarget, fTurnSpeed * GetClockDeltaTime());
    q.ToRotation(rLocal);
    // The fourth column must stay zero in the rotation rows. Row 3, the translation, is left
    // alone.
    for (int i = 0; i < 3; ++i)
        rLocal.m[i][3] = 0.0f;
}

// Clearing AnimMotion makes ComputeDisplacement move the actor by speed instead of root motion.
// The direction is not checked for length, unlike in SetDesiredFacing.
void OvSgActorNode::RequestFacing(float fSpeedMps, const OvVector3& direction)
{
    AnimMotion = 0;
    TargetSpeedMps = fSpeedMps;
    m_vDesiredFacing = m_vMoveDirection = Flat(direction);
}

void OvSgActorNode::SetDesiredFacing(const OvVector3& direction)
{
    // A direction with almost no horizontal part, such as straight up, keeps the old facing.
    if (direction.x * direction.x + direction.z * direction.z >= kMinLengthSquared)
        m_vDesiredFacing = Flat(direction);
}

float OvSgActorNode::GetYawTo(const OvVector3& point)
{
    OvSgTransformNode* pTransform = GetTransformNode();
    const OvMatrix44 world =
        pTransform ? pTransform->GetWorldMatrix(OtherFrameBufferIndex.load()) : OvMatrix44::Identity;
    const OvVector3 position = world.GetTranslation();
    OvVector3 d(point.x - position.x, 0.0f, point.z - position.z);
    if (d.LengthSquared() >= kMinLengthSquared)
        Vector3NormaliseGetLength(d);
    OvMatrix44 inverse;
    OvSgTransformNode::AffineInverse(world, inverse);
    const OvVector3 local = RotateVector(d, inverse);
    // Signed degrees: 0 is straight ahead and positive lies towards the actor's local +x. A local
    // direction of (1, 0, 1) gives 45.
    return float(std::atan2(local.x, local.z) * 57.295780181884766);
}

float OvSgActorNode::GetYawToNode(OvSgTransformNode* pNode)
{
    return GetYawTo(LastFramePosition(pNode));
}

void OvSgActorNode::Face(float fDuration)
{
    // The saved target wins over the current one.
    OvNodeBase* pTarget = m_AIManager.SaveTargetNode ? m_AIManager.SaveTargetNode : m_AIManager.TargetNode;
    OvLuaScriptManager* pScripts = OvLuaScriptManager::Get();
    if (!pTarget)
    {
        if (pScripts)
            pScripts->PrintMessage("Actor Error, there's no target to face (%s)\n", GetNameOrDefault());
        return;
    }
    auto* pTargetTransform = dynamic_cast<OvSgTransformNode*>(pTarget);
    const OvVector3 target = pTargetTransform ? pTargetTransform->WorldMatrix().GetTranslation() : OvVector3();
    const OvVector3 position = GetModelWorldMatrix().GetTranslation();
    const float dx = target.x - position.x;
    const float dz = target.z - position.z;
    // Only x and z count, so a target straight above or below is refused too: it gives no
    // direction to turn to.
    if (dx * dx + dz * dz < kMinLengthSquared)
    {
        if (pScripts)
            pScripts->PrintMessage("Actor Error, cannot face a node at same XZ coords %s (%s)\n",
                                   pTarget->GetNameOrDefault(), GetNameOrDefault());
        return;
    }
    // Set before the state change, so the duration is already in place when the behaviour starts.
    m_fFaceDuration = fDuration;
    m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_FACE, 1);
    SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_FACE;
}
