// The motions of OvSgPropNode: the move tween and its variants, teleports,
// spins, bounce, water bobs, fade and PlayAnim, with their per-frame steps.
#include <cmath>

#include "anim/OvSgAnimStreamNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvRandom.h"
#include "core/OvSgTransformNode.h"
#include "game/OvSgPropNode.h"
#include "logic/OvLogicMaths.h"
#include "render/OvSgRenderNode.h"

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kBobRate2 = 1.7278761f;
constexpr float kEpsilon = 1.1920929e-7f;
// Compared with squared lengths, so it stands for a length of about 1.19e-7. Vectors and
// quaternions shorter than that are treated as having no direction.
constexpr float kZeroSquared = 1.4210855e-14f;
constexpr float kBounceStopSpeed = 0.01f;

const OvMatrix44& CurrentWorld(OvSgTransformNode* pNode)
{
    return pNode->GetWorldMatrix(FrameBufferIndex.load());
}

// Reads the world matrix of the other frame buffer. Teleport and Bounce sample their node through
// this, while the moves and spins that sample a node go through CurrentWorld.
const OvMatrix44& PreviousWorld(OvSgTransformNode* pNode)
{
    return pNode->GetWorldMatrix(OtherFrameBufferIndex.load());
}

// Rotation (normalised when not near zero), axis lengths and translation of a frame.
void Decompose(const OvMatrix44& m, OvQuaternion& rq, OvVector3& rScale, OvVector3& rTrans)
{
    rq.SetFromMatrix(m);
    const float fLenSq = rq.Dot(rq);
    if (fLenSq >= kZeroSquared)
    {
        const float fInv = 1.0f / std::sqrt(fLenSq);
        rq = OvQuaternion(rq.x * fInv, rq.y * fInv, rq.z * fInv, rq.w * fInv);
    }
    // The scale of an axis is the length of its row, so it is never negative and a mirrored frame
    // comes back with positive scales.
    rScale = OvVector3(m.GetRow(0).Length(), m.GetRow(1).Length(), m.GetRow(2).Length());
    rTrans = m.GetTranslation();
}

float WrapPhase(float fPhase)
{
    // Takes off one turn at most, which is enough while a step adds less than a full turn: 3.2
    // becomes about -3.083. Only the upper end is checked because the bob rates are positive.
    return fPhase > kPi ? fPhase - kTwoPi : fPhase;
}
}  // namespace

// --- Move tween ----------------------------------------------------------------------------

void OvSgPropNode::MoveTo(const OvMatrix44& target, float fTime, const char* pcInterpolation, const OvMatrix44* pPivot)
{
    // Written as a negation so that NaN is refused as well. A refused call returns before any
    // field is written, so a tween that is already running goes on.
    if (!(fTime > 0.0f))
    {
        OvPropReport("OvSgPropNode fTime is negative or zero: %f (%s)\n", double(fTime), GetPropName());
        return;
    }
    if (pPivot)
    {
        // With C = pivot * inverse(rest), C * rest is the pivot frame itself and C * target is
        // where the pivot ends up when carried rigidly with the prop. The tween runs between those
        // two frames, and StepMove takes C off again, so the prop swings with the pivot and still
        // ends on the target.
        m_PivotFrame = *pPivot * OvInverseAffine(m_BaseMatrix);
        m_PivotFrameInverse = OvInverseAffine(m_PivotFrame);
    }
    else
    {
        m_PivotFrame = OvMatrix44::Identity;
        m_PivotFrameInverse = OvMatrix44::Identity;
    }
    m_MoveInterp.Setup(pcInterpolation, fTime, GetPropName());
    OvVector3 vScaleTo;
    OvVector3 vTransTo;
    // The start is m_BaseMatrix, which StepMove rewrites on each step, so a move ordered during
    // another one continues from the pose reached so far. Scale and translation are kept as
    // differences, the rotation as its end value for Nlerp.
    Decompose(m_PivotFrame * m_BaseMatrix, m_qMoveFrom, m_vMoveScaleFrom, m_vMoveTransFrom);
    Decompose(m_PivotFrame * target, m_qMoveTo, vScaleTo, vTransTo);
    m_vMoveScaleDelta = vScaleTo - m_vMoveScaleFrom;
    m_vMoveTransDelta = vTransTo - m_vMoveTransFrom;
    m_iState = PROP_STATE_MOVING;
}

void OvSgPropNode::StepMove(float fDelta)
{
    const float t = m_MoveInterp.Evaluate(fDelta);
    OvQuaternion q = m_qMoveFrom;
    q.Nlerp(m_qMoveTo, t);
    // The tween's frame in the pivot's space; the entity receives the rest
    // matrix in the same update, so nothing above the prop is written here.
    OvMatrix44 m;
    q.ToRotation(m);
    const OvVector3 vScale = m_vMoveScaleFrom + m_vMoveScaleDelta * t;
    const float afScale[3] = {vScale.x, vScale.y, vScale.z};
    // The rows of a rotation have unit length, so multiplying each by its interpolated scale gives
    // the axis that length. This has to follow ToRotation, which writes the rows.
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        for (int iColumn = 0; iColumn < 4; ++iColumn)
            m.m[iRow][iColumn] *= afScale[iRow];
    }
    m.SetTranslation(m_vMoveTransFrom + m_vMoveTransDelta * t);
    m.m[3][3] = 1.0f;
    m_BaseMatrix = m_PivotFrameInverse * m;
    // The exact comparison relies on Evaluate returning exactly 1 at the end. The state goes idle
    // before the callback because the script may start another move from there, and its moving
    // state must not be overwritten.
    if (t == 1.0f)
    {
        m_iState = PROP_STATE_IDLE;
        FireCallback();
    }
}

void OvSgPropNode::Move(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation)
{
    if (!m_pEntity || !pTarget)
        return;
    // Copied because WorldToLocalMatrix converts the matrix in place into the space of the rest
    // matrix. The target is sampled once here, so moving that node later does not bend the tween.
    OvMatrix44 target = CurrentWorld(pTarget);
    m_pEntity->WorldToLocalMatrix(target);
    MoveTo(target, fTime, pcInterpolation, nullptr);
}

void OvSgPropNode::MoveOnPivot(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation,
                               OvSgTransformNode* pPivot)
{
    if (!m_pEntity || !pTarget || !pPivot)
        return;
    OvMatrix44 target = CurrentWorld(pTarget);
    m_pEntity->WorldToLocalMatrix(target);
    OvMatrix44 pivot = CurrentWorld(pPivot);
    m_pEntity->WorldToLocalMatrix(pivot);
    MoveTo(target, fTime, pcInterpolation, &pivot);
}

// The goal is the matrix ComposeLocalMatrix builds for the entity. m_BaseMatrix cannot serve,
// since earlier moves and teleports have overwritten it.
void OvSgPropNode::MoveToOrigin(float fTime, const char* pcInterpolation)
{
    if (!m_pEntity)
        return;
    OvMatrix44 target;
    m_pEntity->ComposeLocalMatrix(target);
    MoveTo(target, fTime, pcInterpolation, nullptr);
}

void OvSgPropNode::MoveToOriginOnPivot(float fTime, const char* pcInterpolation, OvSgTransformNode* pPivot)
{
    if (!m_pEntity || !pPivot)
        return;
    OvMatrix44 pivot = CurrentWorld(pPivot);
    m_pEntity->WorldToLocalMatrix(pivot);
    OvMatrix44 target;
    m_pEntity->ComposeLocalMatrix(target);
    MoveTo(target, fTime, pcInterpolation, &pivot);
}

void OvSgPropNode::Face(OvSgTransformNode* pTarget, float fTime, const char* pcInterpolation)
{
    if (!m_pEntity || !pTarget)
        return;
    m_pEntity->m_uiExtFlags |= Bnf_WorldChanged;
    pTarget->m_uiExtFlags |= Bnf_WorldChanged;
    const OvMatrix44& rFrom = CurrentWorld(m_pEntity);
    OvVector3 d = CurrentWorld(pTarget).GetTranslation() - rFrom.GetTranslation();
    if (d.LengthSquared() < kZeroSquared)
        return;
    Vector3NormaliseGetLength(d);
    OvMatrix44 frame;
    // Builds the axes from the direction d and world up. For d = (0,0,1), s is (-1,0,0) and u is
    // (0,1,0), so the rows -s, u, d form the identity. With d straight up or down s vanishes, and
    // the rows keep what the constructor gave them.
    OvVector3 s = d.Cross(OvVector3(0.0f, 1.0f, 0.0f));
    if (!(s.LengthSquared() < kZeroSquared))
    {
        Vector3NormaliseGetLength(s);
        OvVector3 u = s.Cross(d);
        Vector3NormaliseGetLength(u);
        if (u.LengthSquared() >= kZeroSquared)
        {
            frame.SetRow(0, -s);
            frame.SetRow(1, u);
            frame.SetRow(2, d);
        }
    }
    for (int i = 0; i < 4; ++i)
        frame.m[3][i] = rFrom.m[3][i];
    MoveTo(frame, fTime, pcInterpolation, nullptr);
}

// --- Teleports -----------------------------------------------------------------------------

void OvSgPropNode::Teleport(OvSgTransformNode* pTarget)
{
    if (!pTarget)
        return;
    if (!m_pEntity)
    {
        OvPropReport("OvSgPropNode Teleport to %s needs an entity (%s)\n", pTarget->GetNameOrDefault(),
                     GetPropName());
        return;
    }
    // Going idle abandons a running tween without calling the script back; the stored callback
    // stays for the next event that fires it. Spins and bobs are not touched.
    OvMatrix44 m = PreviousWorld(pTarget);
    m_pEntity->WorldToLocalMatrix(m);
    m_iState = PROP_STATE_IDLE;
    SetBaseMatrix(m);
}

void OvSgPropNode::TeleportToOrigin()
{
    OvSgTransformNode* pEntity = GetEntity();
    if (!pEntity)
    {
        OvPropReport("Prop TeleportToOrigin no entity (%s)\n", GetPropName());
        return;
    }
    m_iState = PROP_STATE_IDLE;
    // The composed matrix goes to both the rest matrix and the entity. Writing only the entity
    // would be undone by the next update, which copies the rest matrix over it.
    pEntity->ComposeLocalMatrix(m_BaseMatrix);
    *pEntity->GetLocalMatrixForWrite() = m_BaseMatrix;
}

// --- Spins ----------------------------------------------------------------------------------

void OvSgPropNode::SetupSpin(PropSpin& rSpin, OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime,
                             const char* pcInterpolation)
{
    // The arguments are checked before rSpin is touched, so a refused call leaves a running spin
    // alone. A negative count is accepted and turns the other way.
    if (iRevolutions == 0)
    {
        OvPropReport("OvSgPropNode, Spin requires non zero revolutions (%s)\n", GetPropName());
        return;
    }
    if (!(fTime > 0.0f))
    {
        OvPropReport("OvSgPropNode, Spin requires positive time (%s)\n", GetPropName());
        return;
    }
    if (!m_pEntity || !pAxis)
        return;
    OvMatrix44 w = CurrentWorld(pAxis);
    m_pEntity->WorldToLocalMatrix(w);
    rSpin.m_Timing.Setup(pcInterpolation, fTime, GetPropName());
    // The axis is the Y row of the axis node and the pivot is an offset from the entity's present
    // local translation. Both are sampled once. The row is stored at its own length, and the
    // formula in StepSpin expects a unit axis.
    rSpin.m_vAxis = w.GetRow(1);
    rSpin.m_vPivot = w.GetTranslation() - m_pEntity->GetLocalMatrix()->GetTranslation();
    rSpin.m_iRevolutions = iRevolutions;
}

void OvSgPropNode::Spin1(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation)
{
    SetupSpin(m_Spin1, pAxis, iRevolutions, fTime, pcInterpolation);
}

void OvSgPropNode::Spin2(OvSgTransformNode* pAxis, int32_t iRevolutions, float fTime, const char* pcInterpolation)
{
    SetupSpin(m_Spin2, pAxis, iRevolutions, fTime, pcInterpolation);
}

void OvSgPropNode::StepSpin(PropSpin& rSpin, float fDelta, OvMatrix44& rLocal)
{
    const float t = rSpin.m_Timing.Evaluate(fDelta);
    if (t == 1.0f)
    {
        // A zero duration marks the spin as finished. It is set before the callback so that a spin
        // started by the script is not cancelled. Returning without a rotation causes no jump,
        // because a whole number of turns ends where it began.
        rSpin.m_Timing.m_fDuration = 0.0f;
        FireCallback();
        return;
    }
    // The angle is the total since the start, not a step, so no rounding error builds up: 2
    // revolutions at t = 0.25 give a half turn. About a +Y axis, a positive angle turns X towards
    // -Z.
    const float fTheta = float(rSpin.m_iRevolutions) * kTwoPi * t;
    const float c = std::cos(fTheta);
    const float s = std::sin(fTheta);
    const float x = rSpin.m_vAxis.x;
    const float y = rSpin.m_vAxis.y;
    const float z = rSpin.m_vAxis.z;
    const float k = 1.0f - c;
    OvMatrix44 spin(OvVector3(c + x * x * k, x * y * k + z * s, x * z * k - y * s),
                    OvVector3(x * y * k - z * s, c + y * y * k, y * z * k + x * s),
                    OvVector3(x * z * k + y * s, y * z * k - x * s, c + z * z * k), OvVector3());
    const OvVector3 p = rSpin.m_vPivot;
    // Makes p the fixed point of the matrix: p is rotated to p', then p - p' is added, which gives
    // p again.
    spin.SetTranslation(p - RotateVector(p, spin));
    rLocal = spin * rLocal;
}

// --- Bounce and bobs -------------------------------------------------------------------------

void OvSgPropNode::Bounce(OvSgTransformNode* pTransform, float fSpeed, float fDamping, float fAcceleration)
{
    if (fSpeed <= 0.0f)
    {
        OvPropReport("OvSgPropNode, bounce requires a positive speed: %f (%s)\n", double(fSpeed), GetPropName());
        return;
    }
    if (fDamping < 0.0f || fDamping > 1.0f)
    {
        OvPropReport("OvSgPropNode, damping requires to be between 0 and 1: %f (%s)\n", double(fDamping),
                     GetPropName());
        return;
    }
    if (fAcceleration >= 0.0f)
    {
        OvPropReport("OvSgPropNode, bounce acceleration needs to be negative (e.g. -9.81 is gravity): %f (%s)\n",
                     double(fAcceleration), GetPropName());
        return;
    }
    if (!pTransform)
        return;
    // Nothing is written until all checks have passed. A new bounce replaces the running one and
    // starts from launch, along the node's Y row made unit length so that speeds are not scaled by
    // the node.
    m_fBounceSpeed = fSpeed;
    m_fBounceTime = 0.0f;
    m_fBounceDamping = fDamping;
    m_fBounceAcceleration = fAcceleration;
    m_vBounceDirection = PreviousWorld(pTransform).GetRow(1);
    Vector3NormaliseGetLength(m_vBounceDirection);
}

void OvSgPropNode::StepBounce(float fDelta, OvMatrix44& rLocal)
{
    m_fBounceTime += fDelta;
    const float tau = m_fBounceTime;
    // The height returns to zero after speed / |acceleration| seconds. Speed 4 with acceleration
    // -8 lands at 0.5 s and peaks at 0.5 units after 0.25 s.
    float h = m_fBounceAcceleration * tau * tau + m_fBounceSpeed * tau;
    if (!(h > 0.0f))
    {
        // Each landing multiplies the launch speed by the damping, and a launch speed below 0.01
        // becomes 0, which ends the bounce. With a damping of 1 the speed is kept and the bounce
        // goes on indefinitely.
        m_fBounceSpeed = m_fBounceSpeed >= kBounceStopSpeed ? m_fBounceSpeed * m_fBounceDamping : 0.0f;
        m_fBounceTime = 0.0f;
        h = 0.0f;
    }
    rLocal.SetTranslation(rLocal.GetTranslation() + m_vBounceDirection * h);
}

void OvSgPropNode::WaterBob(float fAmplitude)
{
    // Phases are set only when the bob was off, so changing the amplitude of a running bob keeps
    // its rhythm. Starting at pi, where the sine is zero, avoids a jump.
    if (m_fBobAmplitude == 0.0f)
        m_fBobPhase1 = m_fBobPhase2 = kPi;
    m_fBobAmplitude = fAmplitude;
}

void OvSgPropNode::StepWaterBob(float fDelta, OvMatrix44& rLocal)
{
    // Two sines of half the amplitude, with periods of 4 s and about 3.64 s, never add up to more
    // than the full amplitude. They start together, cancel out after about 20 s and agree again
    // after about 40 s, so the bob swells and fades.
    m_fBobPhase1 = WrapPhase(m_fBobPhase1 + fDelta * kHalfPi);
    m_fBobPhase2 = WrapPhase(m_fBobPhase2 + fDelta * kBobRate2);
    rLocal.m[3][1] += 0.5f * m_fBobAmplitude * std::sin(m_fBobPhase1);
    rLocal.m[3][1] += 0.5f * m_fBobAmplitude * std::sin(m_fBobPhase2);
}

void OvSgPropNode::WaterBobSide(float fAmplitude)
{
    if (m_fSideAmplitude == 0.0f)
    {
        // Random starting phases keep props that are switched on together from swaying in step.
        m_fSidePhaseX = RandomFloatRange(-kPi, kPi);
        m_fSidePhaseZ = RandomFloatRange(-kPi, kPi);
    }
    m_fSideAmplitude = fAmplitude;
}

void OvSgPropNode::StepWaterBobSide(float fDelta, OvMatrix44& rLocal)
{
    // The rate is drawn anew for each axis on each step, between 0.5 and 0.6 half turns per
    // second, so x and z drift apart and the sway does not repeat.
    const float r1 = RandomFloatRange(0.5f, 0.6f);
    m_fSidePhaseX = WrapPhase(m_fSidePhaseX + r1 * fDelta * kPi);
    const float r2 = RandomFloatRange(0.5f, 0.6f);
    m_fSidePhaseZ = WrapPhase(m_fSidePhaseZ + r2 * fDelta * kPi);
    rLocal.m[3][0] += m_fSideAmplitude * std::sin(m_fSidePhaseX);
    rLocal.m[3][2] += m_fSideAmplitude * std::sin(m_fSidePhaseZ);
}

// --- Fade and animation -------------------------------------------------------------------------

void OvSgPropNode::Fade(float fAlpha, float fTime, const char* pcInterpolation)
{
    if (!m_pEntity)
        return;
    auto* pRender = dynamic_cast<OvSgRenderNode*>(m_pEntity);
    if (!pRender)
    {
        OvPropReport("OvSgPropNode, fade only works on render nodes (%s)\n", GetPropName());
        return;
    }
    // Starts from the alpha the node has now, so a fade ordered during another one continues
    // without a jump. From 1 to 0.25 the difference is -0.75, and t = 0.5 gives 0.625.
    m_fFadeStart = pRender->m_State.m_Colours.ColourMul.w;
    m_fFadeDelta = fAlpha - m_fFadeStart;
    m_FadeInterp.Setup(pcInterpolation, fTime, GetPropName());
}

void OvSgPropNode::StepFade(float fDelta)
{
    const float t = m_FadeInterp.Evaluate(fDelta);
    if (auto* pRender = dynamic_cast<OvSgRenderNode*>(m_pEntity))
        pRender->m_State.m_Colours.ColourMul.w = m_fFadeStart + m_fFadeDelta * t;
    // The last value is written before the fade is switched off, so the target alpha is reached.
    // Unlike a move or a spin, a fade calls no script back.
    if (t == 1.0f)
        m_FadeInterp.m_fDuration = 0.0f;
}

void OvSgPropNode::PlayAnim(OvNodeBase* pStream, float fSpeed, float fBlend)
{
    if (!pStream)
    {
        OvPropReport("OvSgPropNode PlayAnim animation definition is nil (%s)\n", GetPropName());
        return;
    }
    if (fBlend < 0.0f)
    {
        OvPropReport("OvSgPropNode PlayAnim animation blend time is negative (%s)\n", GetPropName());
        return;
    }
    if (!FindAnimator())
    {
        OvPropReport("OvSgPropNode PlayAnim cannot find animator (%s)\n", GetPropName());
        return;
    }
    // The script waiting on the held stream is told before that stream is replaced. A callback
    // meant for the new stream therefore has to be set after PlayAnim, or it is used up here.
    if (m_pAnimHandle)
        FireCallback();
    OvSgAnimStreamNode* pNew = QueueAnimation(pStream, fSpeed, fBlend);
    ReleaseAnimHandle();
    // Takes over the reference QueueAnimation returned, so no further count is added. If queuing
    // failed, the slot is left null.
    m_pAnimHandle = pNew;
}
