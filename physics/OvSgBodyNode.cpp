/*
 * Simulates one rigid body: mass and inertia, velocity and position integration, sleeping, and
 * recording with playback. The placement holds the centre and rotation the solver works on, while
 * the world matrix is derived from it by subtracting the rotated shape offset. A step gathers
 * forces, integrates velocities, then integrates the position; code that changes the rotation must
 * refresh the world inertia afterwards, and the world matrix follows only when SyncWorldTransform
 * runs. Shape services and simulation settings are static pointers shared by all bodies, and both
 * may be null.
 */
#include "physics/OvSgBodyNode.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/OvMatrix44.h"
#include "core/OvQuaternion.h"
#include "physics/OvSgBodyRecFrame.h"
#include "core/OvSgTransformNode.h"

namespace
{
const OvBodyShapeServices* s_pShapeServices = nullptr;
const OvBodySimulationSettings* s_pSettings = nullptr;
const OvBodySimulationSettings s_DefaultSettings;

// Below these a vector is treated as zero: the normalisation limit and the
// squared length under which a length is taken as 0.
constexpr float NORMALISE_EPSILON = 1.1920929e-7f;
constexpr float SAFE_LENGTH_SQUARED = 1.4210855e-14f;
// Speed lost per step below the damping coefficient, so slow motion comes to rest.
constexpr float DAMPING_DECAY = 0.005f;

// The inverse of a 3x3 block by its adjugate. A block that cannot be inverted
// gives the identity: a zero or not-a-number determinant, and one so small that
// its reciprocal overflows, which would carry infinities into the body.
OvMatrix33 InvertBlock(const float (*m)[4])
{
    // These cofactors of row 0 give the determinant and also become column 0 of the inverse. For a
    // diagonal of 2, 4, 5, c00 is 20 and the determinant 40, so the first entry is 0.5.
    const float c00 = m[1][1] * m[2][2] - m[2][1] * m[1][2];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float fDet = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    OvMatrix33 inverse;
    if (fDet == 0.0f || std::isnan(fDet))
        return inverse;
    const float fInvDet = 1.0f / fDet;
    if (!std::isfinite(fInvDet))
        return inverse;
    inverse.SetRow(0, OvVector3(c00, m[2][1] * m[0][2] - m[0][1] * m[2][2], m[0][1] * m[1][2] - m[1][1] * m[0][2]) *
                          fInvDet);
    inverse.SetRow(1, OvVector3(c01, m[2][2] * m[0][0] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[1][2] * m[0][0]) *
                          fInvDet);
    inverse.SetRow(2, OvVector3(c02, m[2][0] * m[0][1] - m[2][1] * m[0][0], m[1][1] * m[0][0] - m[1][0] * m[0][1]) *
                          fInvDet);
    return inverse;
}

// The damping scale, the slow-speed decay and the locks shared by both velocity
// integrations. uiLockShift picks the three lock bits of the velocity.
void DampAndLock(OvVector3& v, float fStep, float fDamping, uint32_t uiFlags, uint32_t uiLockShift)
{
    // A step of 0.02 with damping 0.5 gives k = 0.01 and keeps 99 percent of the speed. Above k =
    // 1 the scale stops at 0, so damping cannot reverse the motion; a negative k leaves the speed
    // unchanged.
    const float k = fStep * fDamping;
    float fScale = 1.0f;
    if (k > 1.0f)
        fScale = 0.0f;
    else if (k >= 0.0f)
        fScale = 1.0f - k;
    v *= fScale;

    const float fLengthSquared = v.LengthSquared();
    const float fSpeed = fLengthSquared < SAFE_LENGTH_SQUARED ? 0.0f : std::sqrt(fLengthSquared);
    // A second, constant brake for slow motion. With damping 0.5, a speed of 0.1 drops to 0.095,
    // and a speed of 0.005 or less becomes exactly zero. The loss is per call and does not scale
    // with fStep; with zero damping this block is not entered.
    if (fSpeed < fDamping)
    {
        if (fSpeed > DAMPING_DECAY)
        {
            const float fLength = v.Length();
            if (fLength > NORMALISE_EPSILON)
                v -= v * (DAMPING_DECAY / fLength);
        }
        else
        {
            v = OvVector3();
        }
    }

    // Locks come last so that neither force nor damping leaves anything on a locked axis. Linear
    // locks are flag bits 0 to 2 and angular locks bits 3 to 5: flags 0x10 shifted by 3 give 2,
    // which locks spin about y.
    const uint32_t uiLocks = uiFlags >> uiLockShift;
    if (uiLocks & 1u)
        v.x = 0.0f;
    if (uiLocks & 2u)
        v.y = 0.0f;
    if (uiLocks & 4u)
        v.z = 0.0f;
    v.w = 0.0f;
}

// fT is not clamped, so values outside 0 to 1 extrapolate.
OvVector3 Lerp(const float* pfA, const float* pfB, float fT)
{
    const float fS = 1.0f - fT;
    return OvVector3(fS * pfA[0] + fT * pfB[0], fS * pfA[1] + fT * pfB[1], fS * pfA[2] + fT * pfB[2]);
}

void Store(float* pfOut, const OvVector3& v)
{
    pfOut[0] = v.x;
    pfOut[1] = v.y;
    pfOut[2] = v.z;
}

// The cast is unchecked, so the frame must come from CreateRecordFrames.
const OvSgBodyRecFrame* AsBodyFrame(const OvRecordedFrame* pFrame)
{
    return static_cast<const OvSgBodyRecFrame*>(pFrame);
}
}  // namespace

// Gram-Schmidt over the columns, in place: the first column keeps its direction and the other two
// are bent to fit it. A matrix with a zero row is left untouched.
void OrthonormaliseRotation(OvMatrix33& rotation)
{
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        if (rotation.GetRow(iRow).LengthSquared() == 0.0f)
            return;
    }
    float(*m)[4] = rotation.m;
    OvVector3 c0(m[0][0], m[1][0], m[2][0]);
    OvVector3 c1(m[0][1], m[1][1], m[2][1]);
    const OvVector3 c2Before(m[0][2], m[1][2], m[2][2]);

    const float fLength0 = c0.Length();
    if (fLength0 > NORMALISE_EPSILON)
        c0 *= 1.0f / fLength0;
    // About 1 after normalising, but smaller if the column was too short for that; dividing by it
    // keeps the projection correct in both cases.
    const float q0 = c0.LengthSquared();

    // A zero column has nothing to project on; skipping its term keeps 0 / 0
    // out of the rotation.
    if (q0 != 0.0f)
        c1 -= c0 * (c0.Dot(c1) / q0);
    const float fLength1 = c1.Length();
    if (fLength1 > NORMALISE_EPSILON)
        c1 *= 1.0f / fLength1;
    const float q1 = c1.LengthSquared();

    OvVector3 c2 = c2Before;
    if (q0 != 0.0f)
        c2 -= c0 * (c0.Dot(c2Before) / q0);
    if (q1 != 0.0f)
        c2 -= c1 * (c1.Dot(c2Before) / q1);
    const float fLength2 = c2.Length();
    if (fLength2 > NORMALISE_EPSILON)
        c2 *= 1.0f / fLength2;

    const OvVector3 columns[3] = {c0, c1, c2};
    for (int iCol = 0; iCol < 3; ++iCol)
    {
        m[0][iCol] = columns[iCol].x;
        m[1][iCol] = columns[iCol].y;
        m[2][iCol] = columns[iCol].z;
    }
}

// Returns the previous services so a caller can put them back. Existing bodies keep the inertia
// they have until SetMass or OnShapeChanged runs.
const OvBodyShapeServices* OvSgBodyNode::SetShapeServices(const OvBodyShapeServices* pServices)
{
    const OvBodyShapeServices* pOld = s_pShapeServices;
    s_pShapeServices = pServices;
    return pOld;
}

const OvBodyShapeServices* OvSgBodyNode::GetShapeServices()
{
    return s_pShapeServices;
}

const OvBodySimulationSettings* OvSgBodyNode::SetSimulationSettings(const OvBodySimulationSettings* pSettings)
{
    const OvBodySimulationSettings* pOld = s_pSettings;
    s_pSettings = pSettings;
    return pOld;
}

// Looked up on each call, so new settings apply to existing bodies at once.
const OvBodySimulationSettings& OvSgBodyNode::GetSimulationSettings()
{
    return s_pSettings ? *s_pSettings : s_DefaultSettings;
}

OvSgBodyNode::OvSgBodyNode()
{
    // Mass goes first because ResetBody derives the world inertia from the local inverse inertia
    // set here.
    SetMass(1.0f);
    ResetBody();
}

OvSgBodyNode::~OvSgBodyNode() = default;

void OvSgBodyNode::OnShapeChanged()
{
    // Same mass, but the inertia is asked of the new shape.
    SetMass(m_fMass);
}

float OvSgBodyNode::GetSleepTimer() const
{
    // The timer is a float kept as raw bits in an integer word. Reading or writing
    // m_uiDeactivation as a number would give a wrong time, so use this pair of methods.
    return std::bit_cast<float>(m_uiDeactivation);
}

void OvSgBodyNode::SetSleepTimer(float fSeconds)
{
    m_uiDeactivation = std::bit_cast<uint32_t>(fSeconds);
}

void OvSgBodyNode::RecomputeWorldInertia()
{
    if (IsStatic())
        return;
    // Rows are the body's axes, so the world inverse is transpose(R) x local x R. A quarter turn
    // about z swaps the x and y entries of a diagonal inertia.
    OvMatrix33 transposed = m_Placement.m_Rotation;
    OvMatrix44::TransposeRotation(transposed);
    OvMatrix33 product;
    OvMatrix44::MultiplyRotation(product, transposed, m_InvInertiaLocal);
    OvMatrix44::MultiplyRotation(m_InvInertiaWorld, product, m_Placement.m_Rotation);
}

void OvSgBodyNode::SavePlacement()
{
    m_SavedPlacement = m_Placement;
}

void OvSgBodyNode::RestorePlacement()
{
    // Restores position and rotation only. Velocities stay as they are, and the world matrix is
    // not rebuilt here.
    m_Placement = m_SavedPlacement;
    m_Placement.m_vPosition.w = 0.0f;
    RecomputeWorldInertia();
}

void OvSgBodyNode::ResetBody()
{
    m_Placement = OvBodyPlacement();
    m_Velocity = OvBodyVelocity();
    m_PendingVelocity = OvBodyVelocity();
    m_SavedPlacement = OvBodyPlacement();
    m_vForce = OvVector3();
    m_vTorque = OvVector3();

    // The offset through the inverse of the identity rotation is the offset itself.
    const OvVector3 offset = (GetShape() && s_pShapeServices) ? s_pShapeServices->GetShapeLocalOffset(*this) : OvVector3();
    // The centre sits at the shape offset so that SyncWorldTransform, which subtracts it again,
    // puts the world matrix origin at zero.
    m_Placement.m_vPosition = OvVector3(offset.x, offset.y, offset.z);
    SyncWorldTransform();
    RecomputeWorldInertia();
    SyncWorldTransform();

    // Zero velocity lies below any positive sleep threshold, so with such thresholds a reset does
    // not wake a sleeping body.
    SetLinearVelocity(OvVector3());
    SetAngularVelocity(OvVector3());
    RecomputeWorldInertia();
}

void OvSgBodyNode::SyncWorldTransform()
{
    if (!IsStatic())
    {
        const OvMatrix33& rotation = m_Placement.m_Rotation;
        OvVector3 offset;
        if (GetShape() && s_pShapeServices)
            offset = s_pShapeServices->GetShapeLocalOffset(*this);
        // The centre minus the rotated offset is the matrix origin. With the centre at (5, 0, 0),
        // an offset of (1, 0, 0) and a quarter turn about z, the offset becomes (0, 1, 0) and the
        // origin (5, -1, 0).
        const OvVector3 origin = m_Placement.m_vPosition - RotateVector(offset, rotation);
        const OvMatrix44 matrix(rotation.GetRow(0), rotation.GetRow(1), rotation.GetRow(2), origin);
        if (s_pShapeServices)
            s_pShapeServices->SetTransform(*this, matrix);
        else
            m_WorldMatrix = matrix;  // shapeless: nothing else to place
    }
    // Runs for static bodies too: their world matrix is not rebuilt from the placement, but it
    // still reaches the linked node.
    if (m_pLinkedNode)
    {
        OvMatrix44* pLocal = m_pLinkedNode->GetLocalMatrixForWrite();
        if (pLocal)
            *pLocal = m_WorldMatrix;
    }
}

void OvSgBodyNode::ApplyGravity(float fStep)
{
    if (IsStatic() || !(m_uiBodyFlags & OV_BODY_GRAVITY))
        return;
    // Scaled by mass because the integration multiplies by the inverse mass, so heavy and light
    // bodies fall alike. It adds to the accumulated force, so calling it twice without ClearForces
    // doubles gravity.
    m_vForce.y += m_fGravityFactor * m_fMass * -OV_BODY_GRAVITY_ACCELERATION * GetSimulationSettings().m_fGravityScale;
}

void OvSgBodyNode::IntegrateLinearVelocity(OvBodyVelocity& rVelocity, float fStep, const OvVector3& force)
{
    OvVector3& v = rVelocity.m_vLinear;
    // A force of 10 on a mass of 2 over 0.02 s adds 0.1 before damping.
    v += force * (fStep * m_fInvMass);
    DampAndLock(v, fStep, m_fLinearDamping, m_uiBodyFlags, 0);
}

void OvSgBodyNode::IntegrateAngularVelocity(OvBodyVelocity& rVelocity, float fStep, const OvVector3& torque)
{
    OvVector3& w = rVelocity.m_vAngular;
    // Uses the world inverse inertia, which must match the current rotation.
    w += RotateVector(torque * fStep, m_InvInertiaWorld);
    DampAndLock(w, fStep, m_fAngularDamping, m_uiBodyFlags, 3);
}

void OvSgBodyNode::IntegrateVelocitiesInto(OvBodyVelocity& rVelocity, float fStep)
{
    // Starts from the body's own velocity without the pending part. rVelocity may be m_Velocity
    // itself, as in IntegrateVelocities, or a separate result that leaves the body unchanged. The
    // forces are read but not cleared.
    rVelocity = m_Velocity;
    IntegrateLinearVelocity(rVelocity, fStep, m_vForce);
    IntegrateAngularVelocity(rVelocity, fStep, m_vTorque);
}

void OvSgBodyNode::IntegrateTransformInto(OvBodyPlacement& rOut, const OvBodyVelocity& velocity, float fStep)
{
    // Results are built in locals and written at the end, because rOut may be m_Placement itself,
    // as it is in IntegratePosition.
    const OvVector3 position = m_Placement.m_vPosition + velocity.m_vLinear * fStep;
    OvMatrix33 rotation = m_Placement.m_Rotation;
    const OvVector3 a = velocity.m_vAngular * fStep;
    // Without spin the rotation is copied exactly, so a body that does not turn gathers no
    // rounding drift.
    if (a.LengthSquared() > 0.0f)
    {
        // Each row r turns into r + a x r: the rotation plus the rotation times
        // the skew matrix of the small angle, brought back to a rotation.
        for (int iRow = 0; iRow < 3; ++iRow)
        {
            const OvVector3 r = rotation.GetRow(iRow);
            rotation.SetRow(iRow, r + a.Cross(r));
        }
        // Adding the cross product lengthens the rows: a z angle of 0.1 turns (1, 0, 0) into (1,
        // 0.1, 0). This restores unit length, leaving a turn of about 0.0997.
        OrthonormaliseRotation(rotation);
    }
    rOut.m_vPosition = position;
    rOut.m_Rotation = rotation;
}

void OvSgBodyNode::IntegrateVelocities(float fStep)
{
    if (IsStatic())
        return;
    IntegrateVelocitiesInto(m_Velocity, fStep);
}

void OvSgBodyNode::IntegratePosition(float fStep)
{
    if (IsStatic())
        return;
    // The pending velocity moves the body for this one step and is then cleared; it does not enter
    // m_Velocity, so it adds no lasting speed.
    OvBodyVelocity velocity;
    velocity.m_vLinear = m_Velocity.m_vLinear + m_PendingVelocity.m_vLinear;
    velocity.m_vAngular = m_Velocity.m_vAngular + m_PendingVelocity.m_vAngular;
    IntegrateTransformInto(m_Placement, velocity, fStep);
    m_PendingVelocity = OvBodyVelocity();
    RecomputeWorldInertia();
}

void OvSgBodyNode::SetMass(float fMass)
{
    m_fMass = fMass;
    // A mass of zero or less gives inverse mass 0, so forces and impulses cause no linear motion.
    m_fInvMass = fMass > 0.0f ? 1.0f / fMass : 0.0f;

    OvVector3 inertia(1.0f, 1.0f, 1.0f);
    if (m_uiBodyFlags & OV_BODY_EXPLICIT_INERTIA)
    {
        // The explicit inertia is per unit of mass: a value of 2 with mass 3 gives 6, whose
        // inverse is 1/6. It takes precedence over the shape's inertia.
        inertia = m_vExplicitInertia * fMass;
    }
    else if (GetShape() && s_pShapeServices)
    {
        OvVector3 shapeInertia;
        // When the services answer false, the unit inertia set above stays.
        if (s_pShapeServices->GetShapeLocalInertia(*this, fMass, shapeInertia))
            inertia = OvVector3(shapeInertia.x, shapeInertia.y, shapeInertia.z);
    }
    const float diagonal[3][4] = {{inertia.x, 0.0f, 0.0f, 0.0f}, {0.0f, inertia.y, 0.0f, 0.0f}, {0.0f, 0.0f, inertia.z, 0.0f}};
    m_InvInertiaLocal = InvertBlock(diagonal);
    RecomputeWorldInertia();
}

void OvSgBodyNode::SetLinkedNode(OvSgTransformNode* pNode)
{
    // Nothing is written to the node until the next SyncWorldTransform.
    m_pLinkedNode = pNode;
}

void OvSgBodyNode::SetWorldTransform(const OvMatrix44& matrix)
{
    // The centre is where the collision object puts the shape's offset: mapped
    // by the block itself, so that SyncWorldTransform gives back this matrix.
    OvVector3 offset;
    if (GetShape() && s_pShapeServices)
        offset = s_pShapeServices->GetShapeLocalOffset(*this);
    // The reverse of the step in SyncWorldTransform: origin (5, -1, 0) plus the turned offset (0,
    // 1, 0) gives the centre (5, 0, 0).
    m_Placement.m_vPosition = matrix.GetRow(3) + RotateVector(offset, matrix);
    // Rows are copied without orthonormalising, so scale in the matrix stays in the placement
    // until a step with spin removes it.
    for (int iRow = 0; iRow < 3; ++iRow)
        m_Placement.m_Rotation.SetRow(iRow, matrix.GetRow(iRow));
    RecomputeWorldInertia();
    SyncWorldTransform();
}

void OvSgBodyNode::ApplyImpulse(const OvVector3& impulse, const OvVector3& offset, uint32_t uiMode)
{
    if (IsStatic())
        return;
    // Mode 1 changes only the linear velocity, mode 2 only the angular, and other values change
    // both. The offset runs from the centre in world axes: an impulse of (0, 4, 0) at (1, 0, 0) on
    // a mass of 2 adds 2 to the y speed and an angular impulse of 4 about z. Unlike the velocity
    // setters, this does not change the activation state.
    if (uiMode != 2)
        m_Velocity.m_vLinear += impulse * m_fInvMass;
    if (uiMode != 1)
        m_Velocity.m_vAngular += RotateVector(offset.Cross(impulse), m_InvInertiaWorld);
}

void OvSgBodyNode::ClearForces()
{
    m_vForce = OvVector3();
    m_vTorque = OvVector3();
}

void OvSgBodyNode::SetLinearVelocity(const OvVector3& v)
{
    m_Velocity.m_vLinear = OvVector3(v.x, v.y, v.z);
    // Tested after the assignment so that the new velocity decides. A disabled body stays
    // disabled, and a speed too small to matter does not wake a sleeping one.
    if (IsInactive() && GetActivationState() != OV_BODY_DISABLED && !IsBelowSleepThreshold())
        SetActivationState(OV_BODY_ACTIVE);
}

void OvSgBodyNode::SetAngularVelocity(const OvVector3& w)
{
    m_Velocity.m_vAngular = OvVector3(w.x, w.y, w.z);
    if (IsInactive() && GetActivationState() != OV_BODY_DISABLED && !IsBelowSleepThreshold())
        SetActivationState(OV_BODY_ACTIVE);
}

bool OvSgBodyNode::IsBelowSleepThreshold() const
{
    const OvVector3 v = m_Velocity.m_vLinear + m_PendingVelocity.m_vLinear;
    const OvVector3 w = m_Velocity.m_vAngular + m_PendingVelocity.m_vAngular;
    // Thresholds are compared with squared speeds, so 0.64 means 0.8 units per second. Both
    // motions must be below their limits, and a threshold of 0 keeps the body from ever counting
    // as slow.
    return v.LengthSquared() < m_fLinearSleepThreshold && w.LengthSquared() < m_fAngularSleepThreshold;
}

void OvSgBodyNode::UpdateSleepTimer(float fStep)
{
    const uint32_t uiState = GetActivationState();
    if (uiState == OV_BODY_ASLEEP || uiState == OV_BODY_ALWAYS_ACTIVE || uiState == OV_BODY_DISABLED)
        return;
    // The rest must be unbroken: a single step at or above a threshold sets the timer back to 0.
    SetSleepTimer(IsBelowSleepThreshold() ? GetSleepTimer() + fStep : 0.0f);
}

bool OvSgBodyNode::IsReadyToSleep() const
{
    const uint32_t uiState = GetActivationState();
    if (uiState == OV_BODY_ALWAYS_ACTIVE)
        return false;
    // Order matters here. A sleep time of 0 switches sleeping off and is tested before the state,
    // so even a body already asleep answers false; otherwise asleep and disabled bodies answer
    // true whatever their timer says.
    const float fSleepTime = GetSimulationSettings().m_fSleepTime;
    if (fSleepTime == 0.0f)
        return false;
    if (uiState == OV_BODY_ASLEEP || uiState == OV_BODY_DISABLED)
        return true;
    return GetSleepTimer() > fSleepTime;
}

OvRecordedFrame* OvSgBodyNode::CreateRecordFrames(uint32_t uiCount)
{
    // The block is a 4-byte frame count followed by the frames, and the caller gets the address
    // just past the count. Only DestroyRecordFrames can release it, since that address is not the
    // one malloc returned.
    const size_t uiBytes = sizeof(uint32_t) + size_t(uiCount) * OvSgBodyRecFrame::SIZE;
    unsigned char* pBlock = static_cast<unsigned char*>(std::malloc(uiBytes));
    if (!pBlock)
    {
        std::fprintf(stderr, "CreateRecordFrames: cannot allocate %u frames\n", uiCount);
        return nullptr;
    }
    std::memcpy(pBlock, &uiCount, sizeof(uiCount));
    unsigned char* pFrames = pBlock + sizeof(uint32_t);
    for (uint32_t i = 0; i < uiCount; ++i)
        new (pFrames + size_t(i) * OvSgBodyRecFrame::SIZE) OvSgBodyRecFrame();
    return reinterpret_cast<OvRecordedFrame*>(pFrames);
}

void OvSgBodyNode::DestroyRecordFrames(OvRecordedFrame*& rpFrames)
{
    if (!rpFrames)
        return;
    unsigned char* pFrames = reinterpret_cast<unsigned char*>(rpFrames);
    // Steps back to the count, so rpFrames must be the pointer CreateRecordFrames returned and not
    // one to a later frame. It is set to null at the end, which makes a second call harmless.
    unsigned char* pBlock = pFrames - sizeof(uint32_t);
    uint32_t uiCount = 0;
    std::memcpy(&uiCount, pBlock, sizeof(uiCount));
    for (uint32_t i = uiCount; i > 0; --i)
        std::destroy_at(reinterpret_cast<OvSgBodyRecFrame*>(pFrames + size_t(i - 1) * OvSgBodyRecFrame::SIZE));
    std::free(pBlock);
    rpFrames = nullptr;
}

OvRecordedFrame* OvSgBodyNode::GetRecordFrame(OvRecordedFrame* pFrames, uint32_t uiIndex)
{
    // Steps by the size of the derived frame; indexing the base pointer directly would use the
    // base class size. The index is not checked against the count.
    return reinterpret_cast<OvRecordedFrame*>(reinterpret_cast<unsigned char*>(pFrames) +
                                              size_t(uiIndex) * OvSgBodyRecFrame::SIZE);
}

void OvSgBodyNode::RecordFrame(OvRecordedFrame* pFrame)
{
    OvSgBodyRecFrame* pOut = static_cast<OvSgBodyRecFrame*>(pFrame);
    Store(pOut->m_afPosition, m_Placement.m_vPosition);
    pOut->m_Orientation.SetFromMatrix(m_Placement.m_Rotation);
    // Pending velocity is folded in, so playback shows the speed the body really moved with. Mass,
    // forces and sleep state are not recorded.
    Store(pOut->m_afLinearVelocity, m_Velocity.m_vLinear + m_PendingVelocity.m_vLinear);
    Store(pOut->m_afAngularVelocity, m_Velocity.m_vAngular + m_PendingVelocity.m_vAngular);
}

void OvSgBodyNode::PlaybackFrame(const OvRecordedFrame* pA, const OvRecordedFrame* pB, float fT)
{
    const OvSgBodyRecFrame* pFrameA = AsBodyFrame(pA);
    const OvSgBodyRecFrame* pFrameB = AsBodyFrame(pB);
    m_Placement.m_vPosition = Lerp(pFrameA->m_afPosition, pFrameB->m_afPosition, fT);

    // Along the shorter arc: q and -q are the same rotation.
    const OvQuaternion& a = pFrameA->m_Orientation;
    OvQuaternion b = pFrameB->m_Orientation;
    // With a.w = 1 and b.w = -1 the dot product is -1. Without the flip, the blend at fT = 0.5
    // would be a zero quaternion; with it the rotation stays put.
    if (a.Dot(b) < 0.0f)
        b = -b;
    OvQuaternion q(a.x + fT * (b.x - a.x), a.y + fT * (b.y - a.y), a.z + fT * (b.z - a.z), a.w + fT * (b.w - a.w));
    const float fLengthSquared = q.Dot(q);
    // Blending shortens the quaternion, so it is brought back to unit length; one too short for
    // that is used as it is, which avoids dividing by zero.
    if (fLengthSquared >= SAFE_LENGTH_SQUARED)
    {
        const float fInv = 1.0f / std::sqrt(fLengthSquared);
        q = OvQuaternion(q.x * fInv, q.y * fInv, q.z * fInv, q.w * fInv);
    }
    q.ToRotation(m_Placement.m_Rotation);

    m_Velocity.m_vLinear = Lerp(pFrameA->m_afLinearVelocity, pFrameB->m_afLinearVelocity, fT);
    m_Velocity.m_vAngular = Lerp(pFrameA->m_afAngularVelocity, pFrameB->m_afAngularVelocity, fT);
    // Both follow from the rotation and position written above, so they must come after them.
    RecomputeWorldInertia();
    SyncWorldTransform();
}
