// The actor's displacement: from speed or root motion, handed to the collision
// body or applied at once, with ground following, falling and riding moving floors.
#include <algorithm>
#include <cmath>

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "actor/OvSgActorRigidBodyNode.h"
#include "anim/OvCutSceneSupport.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvQuaternion.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvSgBodyNode.h"

namespace
{
constexpr float kSafeLengthSquared = 1.4210855e-14f;
constexpr float kSafeLength = 1.1920929e-7f;
constexpr float kGravity = 9.98f;
// About 9.144 m squared: a fall this far from the last ground puts the actor back.
constexpr float kFallResetDistanceSquared = 83.613f;
constexpr uint32_t kFallResetMinHistory = 50;

float SafeLength(const OvVector3& v)
{
    return v.LengthSquared() < kSafeLengthSquared ? 0.0f : v.Length();
}

OvVector3 Flat(OvVector3 v)
{
    v.w = 0.0f;
    return v;
}
}  // namespace

void OvSgActorNode::ComputeDisplacement()
{
    const float dt = GetClockDeltaTime();
    OvSgTransformNode* pTransform = GetTransformNode();
    const OvMatrix44 world = GetModelWorldMatrix();
    OvSgAnimatorNode* pAnimator = nullptr;
    if (AnimMotion && pTransform)
    {
        pTransform->FindAnimatorNode();
        pAnimator = dynamic_cast<OvSgAnimatorNode*>(pTransform->GetAnimator());
    }
    // Root motion needs an animator: a model without one (a plain body mesh)
    // moves by its speed instead of never moving at all.
    if (!AnimMotion || (pTransform && !pAnimator))
    {
        m_vFrameDisplacement = Flat(world.GetRow(2) * (dt * CurrentSpeedMps));
        return;
    }
    if (!pAnimator)
        return;
    const OvVector3 r = Flat(RotateVector(pAnimator->m_RootDelta[1], world));
    m_vFrameDisplacement += r;

    OvQuaternion q = pAnimator->m_RootRotation;
    const float fQ2 = q.Dot(q);
    if (fQ2 >= kSafeLengthSquared)
    {
        const float fInv = 1.0f / std::sqrt(fQ2);
        q = OvQuaternion(q.x * fInv, q.y * fInv, q.z * fInv, q.w * fInv);
    }
    if (q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || q.w != 1.0f)
    {
        OvMatrix44* pLocal = pTransform->GetLocalMatrixForWrite();
        const OvMatrix44 turn = q.ToMatrix44();
        const OvMatrix44 old = *pLocal;
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
                pLocal->m[row][col] =
                    old.m[row][0] * turn.m[0][col] + old.m[row][1] * turn.m[1][col] + old.m[row][2] * turn.m[2][col];
            pLocal->m[row][3] = 0.0f;
        }
        m_vDesiredFacing = pLocal->GetRow(2);
    }

    const OvDefActorNode* pDef = GetActorDefinition();
    if (pDef && pDef->AnimMotionAllowSliding)
    {
        const float fShortfall = dt * CurrentSpeedMps - SafeLength(m_vFrameDisplacement);
        if (fShortfall > 0.0f)
            m_vFrameDisplacement += r * fShortfall;
    }
}

void OvSgActorNode::ApplyDisplacement()
{
    // Where the actor stands now, from its local matrix: the world copy read
    // here may still hold the place before the last frame's move (this
    // frame's world pass has not run yet), while the physics step starts the
    // body from the refreshed one. The correction after the step measures
    // from this place, so a stale one would hand the last frame's move back
    // as a correction, every frame the body touches a wall, and the actor
    // would slide along it faster and faster.
    OvSgTransformNode* pTransform = GetTransformNode();
    m_vPrevPosition = Flat(pTransform ? TransformPoint(pTransform->GetLocalMatrix()->GetTranslation(),
                                                       pTransform->GetParentSpaceMatrix())
                                      : GetModelWorldMatrix().GetTranslation());
    if (m_Physics.IsCollisionActive())
    {
        // The physics step moves the actor through MoveBy.
        if (m_Physics.m_pBody)
            m_Physics.m_pBody->SetBroadPhaseEnabled(true);
        return;
    }
    m_vMoveInput = OvVector3();
    const OvVector3 position = GetModelWorldMatrix().GetTranslation();
    m_Physics.CastGroundRay(position);
    FollowGround(position);
    CarryWithGround();
    m_fLastAccel = SafeLength(m_vFrameDisplacement) - SafeLength(m_vLastDelta);
    m_vLastDelta = Flat(m_vFrameDisplacement);
    if (pTransform)
    {
        OvMatrix44* pLocal = pTransform->GetLocalMatrixForWrite();
        pLocal->SetTranslation(pLocal->GetTranslation() + m_vFrameDisplacement);
        pLocal->m[3][3] = 1.0f;
    }
}

void OvSgActorNode::MoveBy(const OvVector3& correction)
{
    OvSgTransformNode* pTransform = GetTransformNode();
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pTransform || !(pTransform->m_uiBaseFlags & Bnf_Enabled))
        return;
    m_vMoveInput = Flat(correction);
    m_vFrameDisplacement += m_vMoveInput;
    CarryWithGround();
    // The world copy read here may still hold the place before the last move
    // (this frame's world pass has not run yet): made from the local matrix
    // again, the ground ray starts where the actor stands, not a frame's drop
    // above it, which at long frames let a fall pass the floor.
    pTransform->RefreshWorldMatricesTree(1, 0);
    const OvVector3 position = pTransform->WorldMatrix().GetTranslation() + m_vFrameDisplacement;
    m_Physics.CastGroundRay(position);
    FollowGround(position);
    m_fLastAccel = SafeLength(m_vFrameDisplacement) - SafeLength(m_vLastDelta);
    m_vLastDelta = Flat(m_vFrameDisplacement);
    OvMatrix44* pLocal = pTransform->GetLocalMatrixForWrite();
    pLocal->SetTranslation(pLocal->GetTranslation() + m_vFrameDisplacement);
    pLocal->m[3][3] = 1.0f;
    pTransform->RefreshWorldMatricesTree(1, 0);
}

void OvSgActorNode::FollowGround(const OvVector3& position)
{
    const float dt = GetClockDeltaTime();
    const OvDefActorNode* pDef = GetActorDefinition();
    const float fOffset = pDef ? pDef->StickToGroundOffset : 0.0f;
    const float fLerp = pDef ? pDef->StickToGroundLerp : 0.0f;
    const float fStickHeight = pDef ? pDef->StickToGroundHeight : 0.0f;
    const float h = m_Physics.m_Results.m_fGroundHeight - fOffset;
    const OvActorProbeRay* pGround = m_Physics.GetRay(OV_PROBE_GROUND);
    // The ground point of the cast just made (zero when it found nothing).
    OvVector3 ground;
    const bool bGroundPoint = pGround && pGround->IsSet() && pGround->m_pRay && pGround->m_pRay->GetResult().HasHit();
    if (bGroundPoint)
        ground = Flat(pGround->m_pRay->GetResult().m_vHitPoint);
    OvVector3 d(ground.x - position.x, ground.y + fOffset - position.y, ground.z - position.z);
    // A loose body's top found above the feet (a box walked into or fallen
    // against the actor) is stepped onto only as far as the actor's step: a
    // higher top is reached by the climb, never by the ground following.
    const OvCollisionObject* pGroundObject = bGroundPoint ? pGround->m_pRay->GetResult().m_pHitObject : nullptr;
    const bool bBeyondStep =
        pGroundObject && !pGroundObject->IsStatic() && pGroundObject->GetBodyNode() && d.y >= fStickHeight;
    auto pull = [&](OvVector3 v) {
        if (fLerp != 0.0f)
            v *= dt / fLerp;
        m_vFrameDisplacement += v;
    };
    m_bFalling = 0;
    const bool bGroundHit = pGround && pGround->m_bHit;
    if (h <= -0.001f)
    {
        if (m_fFallTime > 0.0f)
            m_fFallTime = 0.0f;
        if (StickToFloor && bGroundHit && !bBeyondStep)
            pull(d);
    }
    else if (h <= 0.001f)
    {
        if (m_fFallTime > 0.0f)
            m_fFallTime = 0.0f;
    }
    else if (!bGroundHit)
    {
        m_bFalling = 1;
    }
    else if (d.LengthSquared() >= kSafeLengthSquared)
    {
        const float fLength = d.Length() > kSafeLength ? d.Length() : 0.0f;
        if (fLength >= fStickHeight)
            m_bFalling = 1;
        else if (StickToFloor)
            pull(d);
    }

    if (!Gravity)
    {
        m_bFalling = 0;
        m_fFallTime = 0.0f;
        return;
    }
    const OvMatrix44 world = GetModelWorldMatrix();
    if (!m_bFalling)
    {
        if (m_fFallTime > 0.0f)
            m_fFallTime = 0.0f;
        m_GroundedHistory[m_uiGroundedHistoryHead] = world;
        m_uiGroundedHistoryHead = (m_uiGroundedHistoryHead + 1) % OV_ACTOR_GROUNDED_HISTORY;
        if (m_uiGroundedHistoryCount < OV_ACTOR_GROUNDED_HISTORY)
            ++m_uiGroundedHistoryCount;
        m_LastGroundedMatrix = world;
        m_vFallOffset = OvVector3();
        return;
    }
    float fDrop = dt * m_fFallTime * -kGravity;
    // Never below the ground: h was found before the last move, so the ground
    // just cast for limits the drop too.
    fDrop = std::max(fDrop, -h);
    if (bGroundPoint)
        fDrop = std::max(fDrop, std::min(d.y, 0.0f));
    m_fFallTime += dt;
    m_vFrameDisplacement += OvVector3(0.0f, fDrop, 0.0f);
    m_vFallOffset = Flat(m_LastGroundedMatrix.GetTranslation() - world.GetTranslation());
    if (m_vFallOffset.LengthSquared() > kFallResetDistanceSquared && m_uiGroundedHistoryCount > kFallResetMinHistory)
    {
        const uint32_t n = std::min(m_uiGroundedHistoryCount - 1, OV_ACTOR_GROUNDED_HISTORY);
        int32_t i = int32_t(m_uiGroundedHistoryHead) - int32_t(n);
        while (i < 0)
            i += int32_t(OV_ACTOR_GROUNDED_HISTORY);
        TeleportToMatrix(m_GroundedHistory[i], 1);
        m_vFrameDisplacement = OvVector3();
    }
}

void OvSgActorNode::CarryWithGround()
{
    OvCutSceneGameState* pGame = OvCutSceneGameState::Get();
    OvCollisionObject* pFloor = m_Physics.m_Results.m_pFloorObject;
    if ((pGame && pGame->IsActEnding()) || !StickToFloor || !pFloor)
        return;
    const OvSgBodyNode* pBody = pFloor->GetBodyNode();
    if (!pBody)
        return;
    const OvVector3 v = pBody->GetLinearVelocity();
    const OvVector3 w = pBody->GetAngularVelocity();
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && w.x == 0.0f && w.y == 0.0f && w.z == 0.0f)
        return;
    // A body moving with the actor's own parent carries it already.
    const OvSgNode* pOwner = pBody->GetLinkedNode();
    if (OvSgTransformNode* pTransform = GetTransformNode(); pOwner && pTransform)
    {
        const OvSgNode* pParent = pTransform->GetParent();
        if (pOwner == pParent || pOwner->GetParent() == pParent)
            return;
    }
    const float dt = GetClockDeltaTime();
    const OvVector3 r = Flat(GetModelWorldMatrix().GetTranslation() - pBody->GetPosition());
    m_vFrameDisplacement += Flat((v + w.Cross(r)) * dt);
}
