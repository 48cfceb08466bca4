/*
 * Swings two swooshes in mirror image across a field of view, fades one shared colour between them
 * and cuts each at the first obstacle a ray meets. Update advances the phase and colour once, then
 * UpdateSwoosh handles each swoosh present, turning it through OrientSwoosh before casting along
 * the result. Nothing moves until SetNodes has supplied nodes, and Reset lets them go, so the
 * sweep stays idle after a reset until the next SetNodes.
 */
#include "game/foes/FoeLookSweep.h"

#include <algorithm>
#include <cmath>

#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "core/OvRandom.h"
#include "core/OvSgTransformNode.h"
#include "game/foes/FoeEffects.h"
#include "game/foes/FoeNodeSearch.h"
#include "physics/OvPhysicsManager.h"

namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kMinSquared = 1.4210855e-14f;
constexpr float kFadeRate = 2.0f;   // colour units per second

// Clamps at the target from either side, so a value lands on it exactly: 0.9 towards 1 with a step
// of 0.2 gives 1, not 1.1.
float Approach(float fValue, float fTarget, float fStep)
{
    return fValue < fTarget ? std::min(fValue + fStep, fTarget) : std::max(fValue - fStep, fTarget);
}
}  // namespace

FoeLookSweep::~FoeLookSweep()
{
    FoeHold<OvSgNode>(m_pSwooshA, nullptr);
    FoeHold<OvSgNode>(m_pSwooshB, nullptr);
    FoeHold<OvSgNode>(m_pLook, nullptr);
    FoeHold<OvSgNode>(m_pBase, nullptr);
}

void FoeLookSweep::Reset()
{
    m_fPhase = RandomFloatRange(-kHalfPi, kHalfPi);
    m_bRising = 1;
    FoeHold<OvSgNode>(m_pSwooshA, nullptr);
    FoeHold<OvSgNode>(m_pSwooshB, nullptr);
    FoeHold<OvSgNode>(m_pLook, nullptr);
    FoeHold<OvSgNode>(m_pBase, nullptr);
    m_vColour = OvVector4(0.0f, 1.0f, 0.0f, 0.0f);
    // With target and colour equal no fade starts by itself, and alpha 0 keeps the swooshes
    // disabled until a target alpha is set.
    m_vTargetColour = m_vColour;
}

void FoeLookSweep::SetNodes(OvSgNode* pSwooshA, OvSgNode* pSwooshB, OvSgNode* pLook, OvSgNode* pBase, float fFovX,
                            float fDistance)
{
    FoeHold(m_pSwooshA, pSwooshA);
    FoeHold(m_pSwooshB, pSwooshB);
    FoeHold(m_pLook, pLook);
    FoeHold(m_pBase, pBase);
    m_fFovX = fFovX;
    m_fDistance = fDistance;
    // OrientSwoosh needs both nodes to place anything. Dropping the swooshes makes HasSwoosh
    // false, so Update returns early.
    if (!m_pLook || !m_pBase)
    {
        FoeHold<OvSgNode>(m_pSwooshA, nullptr);
        FoeHold<OvSgNode>(m_pSwooshB, nullptr);
    }
}

void FoeLookSweep::Update(OvCollisionObject* pSkip, const OvVector3& up)
{
    if (!HasSwoosh())
        return;
    const float fFrameTime = OvSgNode::GetClockDeltaTime();
    // About 2 radians per second, varied by up to 0.1 each frame, so one swing from end to end
    // takes roughly 1.6 s. At frame time 0 the phase holds still, but the swooshes are still
    // placed below.
    const float fSpeed = (2.0f + RandomFloatRange(-0.1f, 0.1f)) * fFrameTime;
    if (m_bRising)
    {
        m_fPhase += fSpeed;
        if (m_fPhase > kHalfPi)
        {
            // The overshoot is dropped, which keeps the phase within a quarter turn of zero, where
            // its sine runs once from -1 to 1.
            m_fPhase = kHalfPi;
            m_bRising = 0;
        }
    }
    else
    {
        m_fPhase -= fSpeed;
        if (m_fPhase < -kHalfPi)
        {
            m_fPhase = -kHalfPi;
            m_bRising = 1;
        }
    }
    // At 2 units per second a full change of alpha from 0 to 1 takes half a second.
    const float fFade = kFadeRate * fFrameTime;
    m_vColour = OvVector4(Approach(m_vColour.x, m_vTargetColour.x, fFade), Approach(m_vColour.y, m_vTargetColour.y, fFade),
                          Approach(m_vColour.z, m_vTargetColour.z, fFade), Approach(m_vColour.w, m_vTargetColour.w, fFade));
    if (m_pSwooshA)
        UpdateSwoosh(m_pSwooshA, 1.0f, pSkip, up);
    if (m_pSwooshB)
        UpdateSwoosh(m_pSwooshB, -1.0f, pSkip, up);
}

void FoeLookSweep::UpdateSwoosh(OvSgNode* pSwoosh, float fSide, OvCollisionObject* pSkip, const OvVector3& up)
{
    // Must come first: the ray below follows the world matrix this call updates.
    OrientSwoosh(pSwoosh, fSide, up);
    FoeSwooshDriver* pDriver = FoeGetSwooshDriver();
    // The exact comparison works because Approach clamps: alpha 0.01 with a step of 0.03 becomes
    // 0, not -0.02.
    if (m_vColour.w != 0.0f)
    {
        if (pDriver)
        {
            pDriver->SetPulseStartColour(pSwoosh, OvVector4(m_vColour.x, m_vColour.y, m_vColour.z, m_vColour.w * 0.25f));
            pDriver->SetStartColour(pSwoosh, OvVector4(m_vColour.x, m_vColour.y, m_vColour.z, 0.0f));
            pDriver->SetEndColour(pSwoosh, OvVector4(m_vColour.x, m_vColour.y, m_vColour.z, 0.0f));
        }
        pSwoosh->m_uiBaseFlags |= Bnf_Enabled;
    }
    else
    {
        pSwoosh->m_uiBaseFlags &= ~Bnf_Enabled;
    }

    const OvSgTransformNode* pTransform = pSwoosh->GetTransformNode();
    if (!pTransform)
        return;
    const OvMatrix44& world = pTransform->WorldMatrix();
    const OvVector3 forward = world.GetRow(2);
    const OvVector3 origin = world.GetTranslation();
    // The ray begins half a metre ahead of the swoosh and is shortened by as much, so it still
    // ends at the full distance: for 10 m it covers 0.5 to 10.
    const OvVector3 start = origin + forward * 0.5f;
    const OvVector3 delta = forward * (m_fDistance - 0.5f);
    // Attached once, in the first update that finds a physics manager; later frames skip this.
    if (!m_Ray.IsAttached())
        if (OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent())
            OvSAPObject::AttachToWorld(&m_Ray, &pPhysics->GetWorld(), 1);
    float fLength = m_fDistance;
    if (m_Ray.Cast(&start, &delta, 3u, pSkip, 0, 0x10000u))
    {
        // Measured from the swoosh's origin, not the ray's start, so a hit 3 m along the ray gives
        // a length of 3.5 m.
        const float fSquared = (m_Ray.GetResult().m_vHitPoint - origin).LengthSquared();
        fLength = fSquared < kMinSquared ? 0.0f : std::sqrt(fSquared);
    }
    if (pDriver)
        pDriver->SetLength(pSwoosh, fLength);
}

void FoeLookSweep::OrientSwoosh(OvSgNode* pSwoosh, float fSide, const OvVector3& up)
{
    OvSgTransformNode* pTransform = pSwoosh->GetTransformNode();
    const OvSgTransformNode* pLook = m_pLook ? m_pLook->GetTransformNode() : nullptr;
    const OvSgTransformNode* pBase = m_pBase ? m_pBase->GetTransformNode() : nullptr;
    if (!pTransform || !pLook || !pBase)
        return;
    // The sine slows the swing towards its ends. With a field of view of 90 degrees, a phase of
    // pi/2 gives 45 degrees for one swoosh and -45 for the other; phase 0 brings them together.
    const float fAngle = std::sin(m_fPhase) * m_fFovX * 0.5f * fSide;
    OvMatrix44 rotation;
    rotation.SetRotationEulerDegrees(OvVector3(0.0f, fAngle, 0.0f));
    const OvVector3 look = pLook->WorldMatrix().GetRow(2);
    // The two cross products flatten the look direction onto the plane across up, dropping its
    // pitch: up (0, 1, 0) and look (0, -0.6, 0.8) give side (1, 0, 0) and front (0, 0, 1).
    OvVector3 side = up.Cross(look);
    side.Normalise();
    OvVector3 front = side.Cross(up);
    front.Normalise();
    const OvMatrix44 basis(side, up, front, OvVector3());
    // The yaw is applied inside the basis, so the swing turns about up even when up is tilted.
    OvMatrix44 world = rotation * basis;
    const OvMatrix44& base = pBase->WorldMatrix();
    for (int i = 0; i < 4; ++i)
        world.m[3][i] = base.m[3][i];
    // The sweep is worked out in the world: a swoosh that inherits from a
    // parent takes it in its parent's space.
    pTransform->WorldToLocalMatrix(world);
    *pTransform->GetLocalMatrixForWrite() = world;
    pTransform->UpdateWorldMatrix();
}
