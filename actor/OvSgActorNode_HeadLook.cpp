// Head look: the head channel's override towards a sprung look point, limited
// about the torso's forward axis, and the head as the sensors' eye.
#include <algorithm>
#include <cmath>

#include "actor/OvActorGameServices.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvBoundingBox.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "core/OvQuaternion.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"

namespace
{
// The square of kLengthEpsilon, so squared lengths can be tested without taking a root first.
constexpr float kMinLengthSquared = 1.4210855e-14f;
constexpr float kLengthEpsilon = 1.1920929e-7f;

// The Hamilton product a b.
OvQuaternion Multiply(const OvQuaternion& a, const OvQuaternion& b)
{
    return OvQuaternion(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
                        a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                        a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}

// v rotated by q: q v q^-1, with q^-1 the conjugate over |q|^2 (the identity
// for a zero quaternion).
OvVector3 Rotate(const OvQuaternion& q, const OvVector3& v)
{
    const float fLengthSq = q.Dot(q);
    const OvQuaternion inverse =
        fLengthSq != 0.0f ? OvQuaternion(-q.x / fLengthSq, -q.y / fLengthSq, -q.z / fLengthSq, q.w / fLengthSq)
                          : OvQuaternion();
    // v enters as a quaternion with w = 0. Because the inverse divides by |q|^2, a q that is not
    // of unit length still rotates without scaling.
    const OvQuaternion r = Multiply(Multiply(q, OvQuaternion(v.x, v.y, v.z, 0.0f)), inverse);
    return OvVector3(r.x, r.y, r.z);
}

void NormaliseIfLong(OvVector3& v)
{
    // A shorter vector is left as it is, since dividing by a length near zero would blow it up.
    if (v.LengthSquared() >= kMinLengthSquared)
        Vector3NormaliseGetLength(v);
}
}  // namespace

OvMatrix44 OvSgActorNode::GetChannelWorldMatrix(int32_t iChannel)
{
    OvSgAnimatorNode* pAnimator = GetTransformAnimator();
    // The value -1 stands for a missing channel and ends here with the identity, so UpdateHeadLook
    // can pass the torso channel unchecked.
    if (!pAnimator || iChannel < 0 || uint32_t(iChannel) >= pAnimator->GetChannelCount())
        return OvMatrix44::Identity;
    const OvMatrix44* pMatrices = pAnimator->GetChannelMatrices(FrameBufferIndex.load());
    if (!pMatrices)
        return OvMatrix44::Identity;
    const OvSgNode* pParent = pAnimator->GetParent();
    // The flag guards the static_cast below. Under any other parent the channel matrix is returned
    // without a parent transform.
    if (!pParent || !(pParent->m_uiExtFlags & Bnf_TransformNode))
        return pMatrices[iChannel];
    const auto* pParentTransform = static_cast<const OvSgTransformNode*>(pParent);
    // Row-vector order: the channel's matrix first, then the parent's world. The two come from
    // different frame buffers, the channels through FrameBufferIndex and the parent through
    // OtherFrameBufferIndex.
    return pMatrices[iChannel] * pParentTransform->GetWorldMatrix(OtherFrameBufferIndex.load());
}

OvMatrix44 OvSgActorNode::GetLookBoneMatrix()
{
    return m_iHeadChannel == -1 ? GetModelWorldMatrix() : GetChannelWorldMatrix(m_iHeadChannel);
}

// Builds the turn that takes the reference's forward row to the direction of m_vLookAtTarget, cuts
// its angle to fMaxAngle (radians) and applies it to the forward row. That row must have unit
// length, because its dot product with d is used as a cosine.
OvVector3 OvSgActorNode::ClampLookDirection(const OvMatrix44& bone, const OvMatrix44& reference, float fMaxAngle) const
{
    OvVector3 d = m_vLookAtTarget - bone.GetTranslation();
    Vector3NormaliseGetLength(d);
    const OvVector3 z = reference.GetRow(2);
    const float c = z.Dot(d);
    OvQuaternion q(0.0f, 1.0f, 0.0f, 0.0f);   // half a turn about Y for a target straight behind
    if (c >= -0.9999999f)
    {
        const OvVector3 v = z.Cross(d) * 0.5f;
        // With z and d at an angle a, the vector part has length sin(a)/2 and w is cos^2(a/2), so
        // normalising leaves the sine and cosine of a/2. At 90 degrees both are 0.5 and become
        // 0.7071.
        q = OvQuaternion(v.x, v.y, v.z, (1.0f + c) * 0.5f);
        const float fLengthSq = q.Dot(q);
        if (fLengthSq >= kMinLengthSquared)
        {
            const float fLength = std::sqrt(fLengthSq);
            q = OvQuaternion(q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength);
        }
    }
    // Looking down narrows the cone.
    if (d.y < 0.0f)
        fMaxAngle *= std::max(d.y + 1.0f, 0.0f);
    // Twice the arc cosine of w is the whole angle of the turn; the clamp keeps rounding from
    // leaving acos's domain. With a 60 degree limit and d.y = -0.5 the cone is 30 degrees, and
    // straight down it closes to 0.
    if (fMaxAngle < 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f)))
    {
        OvVector3 axis(q.x, q.y, q.z);
        Vector3NormaliseGetLength(axis);
        // The axis is kept and only the angle shrinks, so the look stops at the cone's edge on the
        // target's side.
        q.SetFromAxisAngle(axis, fMaxAngle);
    }
    return Rotate(q, z);
}

OvVector3 OvSgActorNode::GetHeadForwardPoint()
{
    const OvMatrix44 head = GetChannelWorldMatrix(m_iHeadChannel);
    OvVector3 f = head.GetRow(2);
    const float fLengthSq = f.LengthSquared();
    if (fLengthSq < kMinLengthSquared)
        f = GetModelWorldMatrix().GetRow(2);
    else
        f = f * (1.0f / std::sqrt(fLengthSq));
    const OvVector3 p = head.GetTranslation();
    // Only the horizontal part of the forward is added, so the point stays at head height. It is
    // one unit ahead for a level head and half a unit for one pitched by 60 degrees.
    return OvVector3(p.x + f.x, p.y, p.z + f.z);
}

// Chooses a wanted point, fades the weight, springs m_vLookAtTarget towards the point and then
// writes the head channel. The spring must run before ClampLookDirection, which reads the target
// it has just moved.
void OvSgActorNode::UpdateHeadLook()
{
    if (OV_RTTI::IsKindOfByName(GetRtti(), "Starwake_SgVorkanActorNode"))
        return;
    const float dt = GetClockDeltaTime();
    const float fOwnTime = GetDeltaTime();
    const bool bHead = m_iHeadChannel != -1;

    OvNodeBase* pSource = m_AIManager.m_pFocusTarget;
    // An actor is looked at through its transform node; if it has none, the source is null and the
    // fallback below applies.
    if (auto* pActor = dynamic_cast<OvSgActorNode*>(pSource))
        pSource = pActor->GetTransformNode();
    const OvMatrix44 head = bHead ? GetChannelWorldMatrix(m_iHeadChannel) : OvMatrix44::Identity;
    const OvMatrix44 torso = GetChannelWorldMatrix(m_iTorsoChannel);
    const OvVector3 headPosition = head.GetTranslation();

    OvVector3 offset;
    // The offset is fetched only in this fallback, so a focus target from the AI manager is looked
    // at without one.
    if (!pSource && InCutscene != 1)
    {
        pSource = m_pFocusRenderable;
        if (m_pFocusObject)
            offset = OvGetActorGameServices().GetLookAtOffset(m_pFocusObject);
    }

    // With neither a source nor a head channel this stays the spring's goal, so the point only
    // coasts to rest.
    OvVector3 wanted = m_vLookAtTarget;
    // A full fade takes HeadIKReactTime: at 0.5 with a time step of 0.1, each call moves the
    // weight by 0.2.
    const float fWeightStep = fOwnTime / HeadIKReactTime;
    if (pSource)
    {
        if (auto* pEntity = dynamic_cast<OvSgEntityNode*>(pSource))
        {
            OvBoundingBox box;
            pEntity->GetBoundingBox(box);
            const OvVector3 centre = (box.vMin2 + box.vMax2) * 0.5f;
            if (!bHead)
            {
                wanted = centre + offset;
            }
            else
            {
                // A head between the box's centre and top looks level.
                float dy = centre.y - headPosition.y;
                // With the centre at 1.0 and the top at 1.8, a head at 1.6 gets dy = 0, while one
                // at 2.0 keeps dy = -1 and looks down.
                if (headPosition.y > centre.y && box.vMax2.y > headPosition.y)
                    dy = 0.0f;
                OvVector3 g(centre.x - headPosition.x + offset.x, dy + offset.y, centre.z - headPosition.z + offset.z);
                Vector3NormaliseGetLength(g);
                // The point lies one unit from the head, so the spring's pull depends on the
                // direction and not on how far away the entity is.
                wanted = headPosition + g;
            }
        }
        else
        {
            auto* pTransform = dynamic_cast<OvSgTransformNode*>(pSource);
            const OvVector3 position =
                pTransform ? pTransform->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation() : OvVector3();
            wanted = position + offset;
        }
        // Beyond the release angle from the torso's forward the look fades out.
        OvVector3 u = wanted - headPosition;
        NormaliseIfLong(u);
        // The lower bound holds the angle just under 90 degrees, so targets beside and behind the
        // torso measure the same.
        const float fAngle = std::acos(std::clamp(u.Dot(torso.GetRow(2)), kLengthEpsilon, 0.9999999f));
        if (bHead && fAngle >= m_fHeadIKReleaseAngle)
            m_fHeadIKWeight = std::max(0.0f, m_fHeadIKWeight - fWeightStep);
        else
            m_fHeadIKWeight = std::min(1.0f, m_fHeadIKWeight + fWeightStep);
    }
    else
    {
        m_fHeadIKWeight = std::max(0.0f, m_fHeadIKWeight - fWeightStep);
        if (bHead)
            wanted = GetHeadForwardPoint() + offset;
    }

    const float k = HeadIKLookAtStrength;
    float fStep = dt;
    bool bSpring = true;
    if (m_bLookAtCriticallyDamped)
    {
        // Critical damping is twice the root of the strength: 25 gives 10 and limits the step to
        // 0.1. A strength of 0, or the NaN from a negative one, fails the next test and skips the
        // spring.
        m_fLookAtDamping = 2.0f * std::sqrt(k);
        bSpring = m_fLookAtDamping >= kLengthEpsilon;
        if (bSpring)
            fStep = std::min(dt, 1.0f / m_fLookAtDamping);
    }
    if (bSpring)
    {
        // The velocity is updated first and the position then moves with the new velocity;
        // swapping the two would change the spring's behaviour.
        m_vLookAtVelocity = ((wanted - m_vLookAtTarget) * k - m_vLookAtVelocity * m_fLookAtDamping) * fStep +
                            m_vLookAtVelocity;
        m_vLookAtTarget += m_vLookAtVelocity * fStep;
    }

    // The spring has already run by now, so the look point keeps moving for actors that lack one
    // of the channels.
    if (!bHead || m_iTorsoChannel == -1)
        return;
    OvSgAnimatorNode* pAnimator = GetTransformAnimator();
    if (!pAnimator)
        return;
    if (m_fHeadIKWeight > 0.0f)
    {
        OvVector3 d = ClampLookDirection(head, torso, m_fHeadIKMaxAngle);
        // The side axis comes from the torso's up and the look direction, and the up axis from
        // those two, so the head stays upright relative to the torso.
        OvVector3 x = torso.GetRow(1).Cross(d);
        OvVector3 y = d.Cross(x);
        x.Normalise();
        y.Normalise();
        d.Normalise();
        pAnimator->SetChannelMatrix(m_iHeadChannel, m_fHeadIKWeight * HeadIKBlendMultiplier, 0.0f, 0.0f,
                                    OvMatrix44(x, y, d, headPosition), true);
    }
    else
    {
        // At zero weight the channel is still written, with the head's own matrix instead of a
        // look matrix.
        pAnimator->SetChannelMatrix(m_iHeadChannel, 0.0f * HeadIKBlendMultiplier, 0.0f, 0.0f, head, true);
    }
}
