/*
 * Carries a laser bolt from the muzzle to the end of its flight. Setup binds the nodes, Launch
 * starts a flight, and Update first holds the bolt at the muzzle, then moves it with StepHoming or
 * StepStraight, depending on whether a target is held. Orient rewrites the laser's local matrix
 * and GrowIn then scales its length, so they must run in that order. An arrival is finished by
 * StepHoming itself; the other flights end in EndFlight, which picks the victim and the effects.
 * Both ways finish with Reset, which leaves the record ready for another Launch.
 */
#include "game/foes/LaserBolt.h"

#include <cmath>

#include "actor/OvSgActorNode.h"
#include "core/OvApplicationInterface.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/foes/FoeEffects.h"
#include "game/foes/FoeNodeSearch.h"
#include "physics/OvCollShape.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyNode.h"
#include "render/OvDefRenderNode.h"
#include "render/OvSgRenderNode.h"

namespace
{
constexpr float kMinSquared = 1.4210855e-14f;
constexpr float kMinLength = 1.1920929e-7f;
constexpr float kFullLengthAge = 0.25f;   // s: the bolt has grown to full length
constexpr float kLeaveMuzzleAge = 0.125f; // s: the bolt starts to move
constexpr uint32_t kShapeMask = 3;
constexpr uint32_t kSurfaceMask = 0x10000u;
constexpr uint32_t kActorBodyGroup = 2;
// The instance's copy of the shadow-cast switch.
constexpr uint32_t kRenderShadowCast = 0x4000u;
const OvVector3 kUp(0.0f, 1.0f, 0.0f);

// v normalised when long enough for it, else the zero vector.
OvVector3 UnitOrZero(const OvVector3& v)
{
    OvVector3 unit = v;
    // The squared length is tested first so that a vector too short to give a direction is never
    // normalised.
    if (unit.LengthSquared() >= kMinSquared && Vector3NormaliseGetLength(unit) > 0.0f)
        return unit;
    return OvVector3();
}

void TriggerNode(OvSgNode* pNode)
{
    if (pNode)
        pNode->Trigger(nullptr);
}

// The ray attached to the physics world, so that it can skip the owner's body.
void AttachRay(OvCollisionRay& rRay)
{
    // The ray stays attached after the first cast. Without a current physics manager it stays
    // unattached, and the next step tries again.
    if (rRay.IsAttached())
        return;
    if (OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent())
        OvSAPObject::AttachToWorld(&rRay, &pPhysics->GetWorld(), 1);
}
}  // namespace

void RefreshWorldMatrices(OvSgNode* pNode)
{
    if (pNode)
        pNode->UpdateWorldMatricesTree(pNode->GetPrevSibling() == nullptr);
}

LaserBolt::~LaserBolt()
{
    FoeHold<OvSgNode>(m_pLaser, nullptr);
    FoeHold<OvSgNode>(m_pMuzzle, nullptr);
    FoeHold<OvSgActorNode>(m_pTarget, nullptr);
    FoeHold<OvSgNode>(m_pRicochetSound, nullptr);
    FoeHold<OvSgNode>(m_pHitSound, nullptr);
    FoeHold<OvSgNode>(m_pPassBySound, nullptr);
    FoeHold<OvSgNode>(m_pExplosion, nullptr);
}

OvSgTransformNode* LaserBolt::GetLaser() const
{
    return m_pLaser ? m_pLaser->GetTransformNode() : nullptr;
}

void LaserBolt::Setup(OvSgNode* pLaser, OvSgNode* pMuzzle, float fSpeed, uint32_t bTrackMuzzle)
{
    FoeHold(m_pLaser, pLaser);
    FoeHold(m_pMuzzle, pMuzzle);
    m_fSpeed = fSpeed;
    m_bTrackMuzzle = bTrackMuzzle;
    if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pLaser))
    {
        pRender->m_uiRenderFlags &= ~kRenderShadowCast;
        if (auto* pDefinition = dynamic_cast<OvDefRenderNode*>(pRender->GetDefinition()))
            pDefinition->m_uiRenderFlags &= ~(OV_DRNF_ALLOW_SHADOW_CAST | OV_DRNF_ALLOW_SHADOW_RECEIVE);
    }
    m_fRange = 50.0f;
    OvSgNode* pBelow = pLaser ? pLaser->GetFirstChild() : nullptr;
    FoeHold(m_pRicochetSound, FindDescendantByPartialName(pBelow, "_Audio_Ricochet"));
    FoeHold(m_pHitSound, FindDescendantByPartialName(pBelow, "_Audio_Hit"));
    FoeHold(m_pPassBySound, FindDescendantByPartialName(pBelow, "_Audio_Miss"));
    OvSgNode* pExplosion = FindDescendantByTag(pLaser, "LaserExplosionEntity");
    FoeHold(m_pExplosion, pExplosion);
    // The field takes its own reference before the one that came with the tag search is given
    // back. The name searches above have none to give back.
    OvNodeBase::Release(pExplosion);
    Reset();
}

void LaserBolt::Reset()
{
    // Target and victim are left as they are, because the victim is read after the flight has
    // ended. Launch replaces both.
    m_bInFlight = 0;
    m_bActive = 0;
    if (m_pLaser)
        m_pLaser->m_uiExtFlags |= Bnf_DisableRender | Bnf_DisableUpdate;
}

bool LaserBolt::MuzzleFrame(OvVector3& rPosition, OvVector3& rAxis) const
{
    const OvSgTransformNode* pMuzzle = m_pMuzzle ? m_pMuzzle->GetTransformNode() : nullptr;
    if (!pMuzzle)
        return false;
    const OvMatrix44& world = pMuzzle->GetWorldMatrix(OtherFrameBufferIndex.load());
    rPosition = world.GetTranslation();
    rAxis = world.GetRow(2);
    return true;
}

void LaserBolt::Launch(OvSgActorNode* pTarget)
{
    OvVector3 position, axis;
    // GetLaser also answers null when no laser is bound, so m_pLaser needs no further check below.
    if (!GetLaser() || m_bInFlight || !MuzzleFrame(position, axis))
        return;
    m_vLaunchPosition = position;
    m_vDirection = axis;
    if (m_vDirection.LengthSquared() >= kMinSquared)
        Vector3NormaliseGetLength(m_vDirection);
    m_pLaser->m_uiExtFlags &= ~(Bnf_DisableRender | Bnf_DisableUpdate);
    m_bInFlight = 1;
    m_bActive = 1;
    m_fAge = 0.0f;
    FoeHold(m_pTarget, pTarget);
    m_pVictim = nullptr;
    m_bHitActorBody = 0;
    m_bPassByPlayed = 0;
    // Orient writes the bolt at full length and GrowIn cuts it down at once, so the first frame
    // does not show a full bolt.
    Orient(m_vLaunchPosition);
    GrowIn();
}

uint32_t LaserBolt::Update(OvCollisionObject* pSkip)
{
    if (!m_bInFlight)
        return 0;
    // The age is the one left by the previous GrowIn, and it stops advancing once it reaches 0.25
    // s, so from then on this branch is taken for the rest of the flight.
    if (m_fAge > kLeaveMuzzleAge)
    {
        if (m_pTarget)
            StepHoming();
        else
            StepStraight(pSkip);
    }
    else
    {
        OvVector3 position, axis;
        if (m_bTrackMuzzle && MuzzleFrame(position, axis))
        {
            // The launch position follows the muzzle too, so the range counts from where the bolt
            // leaves it.
            m_vLaunchPosition = position;
            m_vDirection = axis;
        }
        Orient(m_vLaunchPosition);
    }
    if (m_fAge < kFullLengthAge)
        GrowIn();
    return m_bInFlight;
}

void LaserBolt::GrowIn()
{
    m_fAge += OvSgNode::GetClockDeltaTime();
    OvSgTransformNode* pLaser = GetLaser();
    if (!pLaser || !(m_fAge < kFullLengthAge))
        return;
    OvMatrix44& rLocal = *pLaser->GetLocalMatrixForWrite();
    // Row 2 is the bolt's length axis. At an age of 0.1 s it is scaled to 0.4 of full length. The
    // scaling is done in place, so without a fresh Orient before each call the factors would
    // multiply up from frame to frame.
    for (float& rf : rLocal.m[2])
        rf *= 4.0f * m_fAge;
}

void LaserBolt::Orient(const OvVector3& position)
{
    OvSgTransformNode* pLaser = GetLaser();
    if (!pLaser)
        return;
    // With d = (0, 0, 1) this gives X = (-1, 0, 0) and Y = (0, -1, 0), a right-handed frame. The
    // whole matrix is replaced, which also removes the growth scale of the frame before.
    const OvVector3 x = m_vDirection.Cross(kUp);
    const OvVector3 y = m_vDirection.Cross(x);
    *pLaser->GetLocalMatrixForWrite() = OvMatrix44(x, y, m_vDirection, position);
}

OvVector3 LaserBolt::GetPosition() const
{
    const OvSgTransformNode* pLaser = GetLaser();
    return pLaser ? pLaser->m_LocalToWorld.GetTranslation() : OvVector3();
}

void LaserBolt::StepHoming()
{
    // A target that has left the game (only this bolt still holds it) or lost
    // its transform node ends the flight as a miss.
    OvSgTransformNode* pNode = m_pTarget->GetRefCount() > 1 && !m_pTarget->IsDeletePending()
                                   ? m_pTarget->GetTransformNode()
                                   : nullptr;
    if (!pNode)
    {
        // The target is dropped before EndFlight, which would otherwise take it as the victim.
        FoeHold<OvSgActorNode>(m_pTarget, nullptr);
        EndFlight();
        return;
    }
    const float fStep = m_fSpeed * OvSgNode::GetClockDeltaTime();
    const OvVector3 position = GetPosition();
    // The aim point lies one unit above the target's origin.
    const OvVector3 toTarget = pNode->WorldMatrix().GetTranslation() + kUp - position;
    // Arrival means that this step would reach past the aim point: at 20 m/s and 0.05 s a step is
    // 1 m, so anything nearer than that is hit. Without the test the bolt would overshoot and turn
    // back.
    if (fStep * fStep > toTarget.LengthSquared())
    {
        m_pVictim = m_pTarget;
        TriggerNode(m_pHitSound);
        if (m_pPassBySound && !m_bPassByPlayed)
            TriggerNode(m_pPassBySound);
        Reset();
        return;
    }
    m_vDirection = UnitOrZero(toTarget);
    Orient(position + m_vDirection * fStep);
    CheckPassBy();
}

void LaserBolt::StepStraight(OvCollisionObject* pSkip)
{
    const OvVector3 position = GetPosition();
    const OvVector3 step = m_vDirection * (m_fSpeed * OvSgNode::GetClockDeltaTime());
    // The step is tested before it is taken, so the ray covers the whole stretch and a thin body
    // between two positions is still hit.
    if (!TestStep(position, step, pSkip))
    {
        Orient(position + step);
        CheckPassBy();
        return;
    }
    EndFlight();
}

void LaserBolt::EndFlight()
{
    // A straight bolt has no target, so its victim can only come from the body the ray hit.
    m_pVictim = m_pTarget;
    if (m_bHitActorBody && !m_pVictim)
    {
        OvCollisionObject* pHit = m_Ray.GetResult().m_pHitObject;
        OvSgBodyNode* pBody = pHit ? pHit->GetBodyNode() : nullptr;
        OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
        OvSgActorNode* pActor = pGame && pBody ? pGame->FindActorByBody(pBody) : nullptr;
        // An actor with another relationship value is no victim, and the bolt ends on it with the
        // ricochet and explosion.
        if (pActor && pActor->m_uiRelationshipToHumanPlayer == 0)
            m_pVictim = pActor;
    }
    const OvVector3 position = GetPosition();
    if (m_pVictim)
    {
        TriggerNode(m_pHitSound);
    }
    else
    {
        if (m_pRicochetSound)
        {
            // An enabled ricochet node is neither moved nor triggered again; a copy plays at the
            // bolt's position instead.
            if (m_pRicochetSound->m_uiBaseFlags & Bnf_Enabled)
            {
                FoePlaySoundCopy(m_pRicochetSound, position);
            }
            else
            {
                if (OvMatrix44* pLocal = m_pRicochetSound->GetLocalMatrixForWrite())
                {
                    pLocal->SetTranslation(position);
                    pLocal->m[3][3] = 1.0f;
                }
                TriggerNode(m_pRicochetSound);
            }
        }
        if (m_pExplosion)
        {
            OvSgNode::ResetTree(m_pExplosion);
            OvSgNode::PostResetTree(m_pExplosion);
            const OvSgTransformNode* pLaser = GetLaser();
            OvMatrix44* pLocal = m_pExplosion->GetLocalMatrixForWrite();
            if (pLaser && pLocal)
                for (int i = 0; i < 4; ++i)
                    pLocal->m[3][i] = pLaser->m_LocalToWorld.m[3][i];
            // The new translation has to reach the world matrices before the trigger, so that the
            // explosion starts where the bolt ended.
            RefreshWorldMatrices(m_pExplosion);
            TriggerNode(m_pExplosion);
        }
    }
    if (m_pPassBySound && !m_bPassByPlayed)
        TriggerNode(m_pPassBySound);
    Reset();
}

bool LaserBolt::TestStep(const OvVector3& position, const OvVector3& step, OvCollisionObject* pSkip)
{
    // The distance is taken before the step, so a bolt at 49.9 m still flies one more step and
    // ends on the next test.
    if ((position - m_vLaunchPosition).LengthSquared() > m_fRange * m_fRange)
    {
        // No ray is cast here, so the ray result is an older one; the cleared flag keeps EndFlight
        // from reading a victim out of it.
        m_bHitActorBody = 0;
        return true;
    }
    AttachRay(m_Ray);
    if (!m_Ray.Cast(&position, &step, kShapeMask, pSkip, 0, kSurfaceMask))
        return false;
    const OvRayResult& rHit = m_Ray.GetResult();
    Orient(rHit.m_vHitPoint);
    const OvCollShape* pShape = rHit.m_pHitObject ? rHit.m_pHitObject->GetShape() : nullptr;
    m_bHitActorBody = pShape && pShape->GetCollisionGroup() == kActorBodyGroup ? 1 : 0;
    return true;
}

void LaserBolt::CheckPassBy()
{
    if (!m_pPassBySound || m_bPassByPlayed)
        return;
    const OvSgTransformNode* pLaser = GetLaser();
    OvApplicationInterface* pApp = OvGetApplication();
    const OvSgTransformNode* pCamera = pApp ? pApp->GetActiveCamera() : nullptr;
    if (!pLaser || !pCamera)
        return;
    OvVector3 forward = pLaser->m_LocalToWorld.GetRow(2);
    if (forward.LengthSquared() < kMinSquared)
        return;
    // Row 2 is shortened while the bolt grows, so it must be normalised before the dot product can
    // serve as a cosine.
    Vector3NormaliseGetLength(forward);
    const OvVector3 toCamera = UnitOrZero(pCamera->WorldMatrix().GetTranslation() - GetPosition());
    // 0.259 is about the cosine of 75 degrees: the sound is due once the camera lies more than
    // that off the flight direction. A bolt exactly at the camera gives 0 and also counts.
    if (forward.Dot(toCamera) < 0.259f)
    {
        TriggerNode(m_pPassBySound);
        m_bPassByPlayed = 1;
    }
}
