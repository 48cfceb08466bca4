/*
 * Turns the positions of two transform nodes into new rows of the constrained node's local matrix.
 * Attach stores the references and measures the resting geometry, and Apply later works from those
 * values, so Attach comes first. The three Apply methods form a chain from the most derived to the
 * base: offset point, rest distance, then position copy and aim. Each step is gated by its own bit
 * in m_uiFlags, and where several write the translation, the last one stands. Reads go through
 * ReadWorld and position writes through WriteTranslation.
 */
#include "logic/OvConstraint.h"

#include <cmath>

#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "logic/OvLogicMaths.h"

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
// The square of kEpsilon, so squared lengths can be tested without taking a root.
constexpr float kZeroSquare = 1.4210855e-14f;

OvSgTransformNode* AsTransform(OvNodeBase* pNode)
{
    return dynamic_cast<OvSgTransformNode*>(pNode);
}

// The node's world matrix of the current frame buffer; reading it marks the world
// matrix for recomputation.
const OvMatrix44* ReadWorld(OvNodeBase* pNode)
{
    OvSgTransformNode* pTransform = AsTransform(pNode);
    if (!pTransform)
        return nullptr;
    pTransform->m_uiExtFlags |= Bnf_WorldChanged;
    return &pTransform->GetWorldMatrix(FrameBufferIndex.load());
}

float SafeLength(const OvVector3& v)
{
    const float fSquare = v.LengthSquared();
    return fSquare < kZeroSquare ? 0.0f : std::sqrt(fSquare);
}


// The position goes in as given, with no conversion into a parent's space. A node that is not a
// transform is skipped.
void WriteTranslation(OvNodeBase* pNode, const OvVector3& position)
{
    if (OvSgTransformNode* pTransform = AsTransform(pNode))
    {
        OvMatrix44* pLocal = pTransform->GetLocalMatrixForWrite();
        pLocal->SetTranslation(position);
        pLocal->m[3][3] = 1.0f;
    }
}

// An unlisted kind still yields a plain constraint, never null. The caller owns the new object.
OvCameraConstraint* CreateConstraint(int32_t iKind, uint32_t uiFlags)
{
    switch (iKind)
    {
    case OV_CONSTRAINT_TRANSFORM:
        return new OvTransConstraint(uiFlags);
    case OV_CONSTRAINT_DISTANCE:
        return new OvDistConstraint(uiFlags);
    default:
        return new OvConstraint(uiFlags);
    }
}

// Cameras in world/ create their constraints through this slot.
const OvCameraConstraintFactory g_pfnPrevious = OvSetCameraConstraintFactory(&CreateConstraint);
}  // namespace

// --- Base ------------------------------------------------------------------------------------

OvConstraint::~OvConstraint()
{
    SetConstrained(nullptr);
    OvNodeBase::Release(m_pTarget);
    m_pTarget = nullptr;
}

// The holder is left uncounted because it deletes this object: counting it would keep both alive
// forever. The new node gains its reference before the old one is released, so setting the same
// node again cannot destroy it in between.
void OvConstraint::SetConstrained(OvNodeBase* pNode)
{
    if (pNode && pNode != m_pHolder)
        pNode->AddRef();
    OvNodeBase* pOld = m_pConstrained;
    m_pConstrained = pNode;
    if (pOld && pOld != m_pHolder)
        OvNodeBase::Release(pOld);
}

void OvConstraint::SetTarget(OvNodeBase* pNode)
{
    m_uiState |= 1u;
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = m_pTarget;
    m_pTarget = pNode;
    OvNodeBase::Release(pOld);
}

int OvConstraint::Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained)
{
    if (!pTarget || !pConstrained)
    {
        // A refused call clears only the state; nodes from an earlier Attach stay referenced.
        m_uiState = 0;
        return 0;
    }
    SetTarget(pTarget);
    SetConstrained(pConstrained);
    m_uiState = 1;
    return 1;
}

void OvConstraint::Copy(const OvConstraint& other)
{
    m_uiState = other.m_uiState;
    m_uiFlags = other.m_uiFlags;
    // SetTarget turns on bit 0, so the copied state is put back afterwards; otherwise copying a
    // disabled constraint would enable it.
    const uint32_t uiState = m_uiState;
    SetTarget(other.m_pTarget);
    m_uiState = uiState;
    SetConstrained(other.m_pConstrained);
}

void OvConstraint::Apply()
{
    if (!HasNodes())
        return;
    const OvMatrix44* pTargetWorld = ReadWorld(m_pTarget);
    const OvMatrix44* pOwnWorld = ReadWorld(m_pConstrained);
    OvSgTransformNode* pConstrained = AsTransform(m_pConstrained);
    if (!pTargetWorld || !pOwnWorld || !pConstrained)
        return;
    // The aim reads the world positions from before the copy's write.
    const OvVector3 target = pTargetWorld->GetTranslation();
    const OvVector3 own = pOwnWorld->GetTranslation();
    if (m_uiFlags & 1u)
        WriteTranslation(m_pConstrained, target);
    if (!(m_uiFlags & 2u))
        return;
    OvVector3 d = target - own;
    d = OvNormalisedOrZero(d);
    // With d = (0,0,1), r is (-1,0,0) and s is (0,1,0), so the rows -r, s, d form the identity:
    // the node's Z axis points at the target.
    OvVector3 r = d.Cross(OvVector3(0.0f, 1.0f, 0.0f));
    OvMatrix44* pLocal = pConstrained->GetLocalMatrixForWrite();
    if (r.Dot(r) >= kZeroSquare)
    {
        r = OvNormalisedOrSame(r);
        OvVector3 s = r.Cross(d);
        if (s.Dot(s) >= kZeroSquare)
        {
            s = OvNormalisedOrSame(s);
            pLocal->SetRow(0, -r);
            pLocal->SetRow(1, s);
            pLocal->SetRow(2, d);
            return;
        }
    }
    // Reached when the target is straight above or below, or at the same position: the cross
    // product vanishes and the rotation resets to identity.
    pLocal->SetRow(0, OvVector3(1.0f, 0.0f, 0.0f));
    pLocal->SetRow(1, OvVector3(0.0f, 1.0f, 0.0f));
    pLocal->SetRow(2, OvVector3(0.0f, 0.0f, 1.0f));
}

// --- Distance --------------------------------------------------------------------------------

int OvDistConstraint::Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained)
{
    if (!OvConstraint::Attach(pTarget, pConstrained))
        return 0;
    const OvMatrix44* pTargetWorld = ReadWorld(m_pTarget);
    const OvMatrix44* pOwnWorld = ReadWorld(m_pConstrained);
    // A node that is not a transform gives a rest distance of 0, yet the attach still succeeds.
    m_fRestDistance = pTargetWorld && pOwnWorld
                          ? SafeLength(pOwnWorld->GetTranslation() - pTargetWorld->GetTranslation())
                          : 0.0f;
    return 1;
}

void OvDistConstraint::ApplyDistance()
{
    OvSgTransformNode* pConstrained = AsTransform(m_pConstrained);
    const OvMatrix44* pTargetWorld = ReadWorld(m_pTarget);
    if (!pConstrained || !pTargetWorld)
        return;
    const OvVector3 a = pTargetWorld->GetTranslation();
    // Taken from the local matrix, where the offset step of the transform kind writes its result.
    const OvVector3 d = pConstrained->GetLocalMatrix()->GetTranslation() - a;
    const float fLength = d.Length();
    // With the target at the origin, the node at (0,0,10) and a rest distance of 4, the factor is
    // 0.4 and the node moves to (0,0,4). Without a usable direction it lands on the target.
    WriteTranslation(m_pConstrained, fLength > kEpsilon ? a + d * (m_fRestDistance / fLength) : a);
}

void OvDistConstraint::Apply()
{
    if (!HasNodes())
        return;
    if (m_uiFlags & 4u)
        ApplyDistance();
    // Runs last, so a position copy (flag 1) replaces what the distance step wrote.
    OvConstraint::Apply();
}

// Not virtual: called through an OvConstraint, only the base part is copied.
void OvDistConstraint::Copy(const OvDistConstraint& other)
{
    OvConstraint::Copy(other);
    m_fRestDistance = other.m_fRestDistance;
}

// --- Transform -------------------------------------------------------------------------------

int OvTransConstraint::Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained)
{
    // Checked before any member but the state changes, so a refusal keeps the earlier nodes and
    // offset. Null arguments fail here too, since the cast of null gives null.
    const OvMatrix44* pTargetWorld = ReadWorld(pTarget);
    const OvMatrix44* pOwnWorld = ReadWorld(pConstrained);
    float inv[3][3];
    if (!pTargetWorld || !pOwnWorld || !OvInvertBlock(*pTargetWorld, inv))
    {
        // A singular target matrix has no offset to keep: refused like a missing node.
        m_uiState = 0;
        return 0;
    }
    if (!OvConstraint::Attach(pTarget, pConstrained))
        return 0;
    // The constrained position in the target's space: (p - translation) x inverse block.
    m_Offset = OvTimesBlock(pOwnWorld->GetTranslation() - pTargetWorld->GetTranslation(), inv);
    // Measured in the target's space: a target scaled by 2 with the node 4 world units away stores
    // 2.
    m_fRestDistance = SafeLength(m_Offset);
    m_fBlend = 0.0f;
    return 1;
}

void OvTransConstraint::Apply()
{
    if (!HasNodes())
        return;
    const OvMatrix44* pTargetWorld = ReadWorld(m_pTarget);
    const OvMatrix44* pOwnWorld = ReadWorld(m_pConstrained);
    if ((m_uiFlags & 8u) && pTargetWorld && pOwnWorld)
    {
        const OvVector3 b = pOwnWorld->GetTranslation();
        const OvVector3 goal = pTargetWorld->GetTranslation() + RotateVector(m_Offset, *pTargetWorld);
        // With b at 0, the goal at 10 and a blend of 0.25, c is 2.5. That is 7.5 short, so a leash
        // of 3 pulls it to 7. A leash of 0 puts the node on the goal whatever the blend.
        OvVector3 c = b + (goal - b) * m_fBlend;
        if (SafeLength(c - goal) > m_fLeashLength)
        {
            const OvVector3 back = goal - c;
            c = back.Length() > kEpsilon ? goal - OvNormalisedOrSame(back) * m_fLeashLength : goal;
        }
        WriteTranslation(m_pConstrained, c);
    }
    OvDistConstraint::Apply();
}

void OvTransConstraint::Copy(const OvTransConstraint& other)
{
    OvDistConstraint::Copy(other);
    m_Offset = other.m_Offset;
}
