#include "physics/OvPhysicsHandler.h"

#include <algorithm>
#include <cmath>

#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvSgBodyNode.h"
#include "physics/OvPersistentManifold.h"

namespace
{
constexpr float NORMALISE_EPSILON = 1.1920929e-7f;
constexpr float SAFE_LENGTH_SQUARED = 1.4210855e-14f;
// Above this |n.z| the fallback tangents are built in the y-z plane.
constexpr float TANGENT_SWITCH = 0.70710677f;

struct Bodies
{
    OvSgBodyNode* pA = nullptr;
    OvSgBodyNode* pB = nullptr;
};

// Both objects' bodies, or nulls when either object is not a body.
Bodies GetBodies(const OvContactManifold& manifold)
{
    Bodies bodies;
    if (!manifold.m_pFirst || !manifold.m_pSecond)
        return bodies;
    OvSgBodyNode* pA = manifold.m_pFirst->GetBodyNode();
    OvSgBodyNode* pB = manifold.m_pSecond->GetBodyNode();
    if (pA && pB)
    {
        bodies.pA = pA;
        bodies.pB = pB;
    }
    return bodies;
}

uint32_t ImpulseMode(const OvContactPoint& point)
{
    return (point.m_uiFlags & OV_CONTACT_IMPULSE_MODE_MASK) >> OV_CONTACT_IMPULSE_MODE_SHIFT;
}

bool IsSolved(const OvContactPoint& point)
{
    return (point.m_uiFlags & OV_CONTACT_SOLVE) != 0 && point.m_fDistance >= 0.0f &&
           (point.m_uiFlags & OV_CONTACT_FLAGGED_MASK) == 0;
}

// The velocity of the point on A relative to the point on B; in impulse mode 2
// only the turning parts count, as only they will be changed.
OvVector3 RelativeVelocity(const OvSgBodyNode& a, const OvSgBodyNode& b, const OvContactPoint& point)
{
    const OvVector3 turnA = a.GetAngularVelocity().Cross(point.m_vRA);
    const OvVector3 turnB = b.GetAngularVelocity().Cross(point.m_vRB);
    if (ImpulseMode(point) == 2)
        return turnA - turnB;
    return (a.GetLinearVelocity() + turnA) - (b.GetLinearVelocity() + turnB);
}

// The body's share of 1 / effective mass along d at offset r: m + d . ((r x d) Iw x r).
float EffectiveMassTerm(const OvSgBodyNode& body, const OvVector3& r, const OvVector3& d)
{
    const OvVector3 turn = RotateVector(r.Cross(d), body.m_InvInertiaWorld);
    return body.GetInverseMass() + d.Dot(turn.Cross(r));
}

float RowEffectiveMassSum(const OvSgBodyNode& a, const OvSgBodyNode& b, const OvContactPoint& point,
                          const OvVector3& d)
{
    float k = 0.0f;
    if (point.m_uiFlags & OV_CONTACT_RESPONSE_A)
        k += EffectiveMassTerm(a, point.m_vRA, d);
    if (point.m_uiFlags & OV_CONTACT_RESPONSE_B)
        k += EffectiveMassTerm(b, point.m_vRB, d);
    return k;
}

void ApplyPair(OvSgBodyNode& a, OvSgBodyNode& b, const OvContactPoint& point, const OvVector3& impulse)
{
    const uint32_t uiMode = ImpulseMode(point);
    if (point.m_uiFlags & OV_CONTACT_RESPONSE_A)
        a.ApplyImpulse(impulse, point.m_vRA, uiMode);
    if (point.m_uiFlags & OV_CONTACT_RESPONSE_B)
        b.ApplyImpulse(-impulse, point.m_vRB, uiMode);
}

// Two tangents from the normal alone, for a point without tangential motion.
void TangentsFromNormal(const OvVector3& n, OvVector3& t1, OvVector3& t2)
{
    if (std::fabs(n.z) > TANGENT_SWITCH)
    {
        const float a = n.y * n.y + n.z * n.z;
        const float k = a > 0.0f ? 1.0f / std::sqrt(a) : 0.0f;
        t1 = OvVector3(0.0f, -n.z * k, n.y * k);
        t2 = OvVector3(a * k, -n.x * t1.z, n.x * t1.y);
    }
    else
    {
        const float a = n.x * n.x + n.y * n.y;
        // A zero normal has no tangents; zero rows then give no friction.
        const float k = a > 0.0f ? 1.0f / std::sqrt(a) : 0.0f;
        t1 = OvVector3(-n.y * k, n.x * k, 0.0f);
        t2 = OvVector3(-n.z * t1.y, n.z * t1.x, a * k);
    }
}

void FrictionDirections(const OvVector3& u, const OvVector3& n, OvVector3& t1, OvVector3& t2)
{
    const OvVector3 ut = u - n * u.Dot(n);
    const float fLengthSquared = ut.LengthSquared();
    if (fLengthSquared >= SAFE_LENGTH_SQUARED)
    {
        const float fLength = std::sqrt(fLengthSquared);
        if (fLength > NORMALISE_EPSILON)
        {
            t1 = ut * (1.0f / fLength);
            t2 = t1.Cross(n);
            const float fLength2 = t2.Length();
            if (fLength2 > NORMALISE_EPSILON)
                t2 = t2 * (1.0f / fLength2);
            if (t2.LengthSquared() != 0.0f)
                return;
        }
    }
    TangentsFromNormal(n, t1, t2);
}

void SolveFrictionRow(OvSgBodyNode& a, OvSgBodyNode& b, OvContactPoint& point, const OvVector3& t, float fInvMass,
                      float& rfImpulse, float fBound)
{
    const OvVector3 u = RelativeVelocity(a, b, point);
    const float fOld = rfImpulse;
    const float fNew = std::clamp(fOld - fInvMass * u.Dot(t), -fBound, fBound);
    rfImpulse = fNew;
    const float fDelta = fNew - fOld;
    if (fDelta != 0.0f)
        ApplyPair(a, b, point, t * fDelta);
}
// Calls f (a, b, point) for each point of the manifold the passes solve;
// nothing for a manifold without its two bodies.
template <class F>
void ForEachSolvedPoint(OvContactManifold* pManifold, F&& f)
{
    if (!pManifold)
        return;
    const Bodies bodies = GetBodies(*pManifold);
    if (!bodies.pA)
        return;
    for (uint32_t i = 0; i < pManifold->m_uiPointCount; ++i)
    {
        OvContactPoint& point = pManifold->m_aPoints[i];
        if (IsSolved(point))
            f(*bodies.pA, *bodies.pB, point);
    }
}
}  // namespace

void OvPhysicsHandler::PrepareContacts(OvContactManifold* pManifold, float fStep)
{
    if (!pManifold)
        return;
    const Bodies bodies = GetBodies(*pManifold);
    if (!bodies.pA)
        return;
    OvSgBodyNode& a = *bodies.pA;
    OvSgBodyNode& b = *bodies.pB;
    a.OnPrepareContacts(pManifold);
    b.OnPrepareContacts(pManifold);

    for (uint32_t i = 0; i < pManifold->m_uiPointCount; ++i)
    {
        OvContactPoint& point = pManifold->m_aPoints[i];
        point.m_fAge += fStep;
        if (point.m_fDistance < 0.0f)
            continue;
        const OvVector3 u = RelativeVelocity(a, b, point);
        // Static bodies never take impulses.
        if (a.IsStatic())
            point.m_uiFlags &= ~OV_CONTACT_RESPONSE_A;
        if (b.IsStatic())
            point.m_uiFlags &= ~OV_CONTACT_RESPONSE_B;

        const OvVector3& n = point.m_vSolverNormal;
        const float kNormal = RowEffectiveMassSum(a, b, point, n);
        point.m_fNormalInvMass = kNormal != 0.0f ? 1.0f / kNormal : 0.0f;

        point.m_fRestitutionVelocity = std::max(0.0f, -u.Dot(n) * point.m_fRestitution);
        float fCorrection = 0.0f;
        // A point that bounces apart faster than it is deep needs no push.
        if (fStep > 0.0f && !(point.m_uiFlags & OV_CONTACT_NO_POSITION_CORRECTION) &&
            !(point.m_fDistance / fStep < point.m_fRestitutionVelocity))
        {
            fCorrection = OV_CONTACT_POSITION_CORRECTION / fStep * point.m_fDistance;
        }
        point.m_fPositionVelocity = fCorrection;

        OvVector3 t1;
        OvVector3 t2;
        FrictionDirections(u, OvVector3(n.x, n.y, n.z), t1, t2);
        point.m_vFriction1Dir = t1;
        point.m_vFriction2Dir = t2;
        const float k1 = RowEffectiveMassSum(a, b, point, t1);
        const float k2 = RowEffectiveMassSum(a, b, point, t2);
        point.m_fFriction1InvMass = k1 > 0.0f ? 1.0f / k1 : 0.0f;
        point.m_fFriction2InvMass = k2 > 0.0f ? 1.0f / k2 : 0.0f;
        point.m_fFriction1Impulse = 0.0f;
        point.m_fFriction2Impulse = 0.0f;
    }

    // The normal impulse a living point kept from the step before is delivered
    // again before the iterations, so that the accumulated value is the impulse
    // the bodies really receive in this step. Kept but not delivered, it would
    // grow by every step's share for as long as the point lives: the friction
    // bound would grow with it (a box could never slide) and the normal pass
    // could pull the bodies together by up to the stale value. Done after every
    // point's rows are set, so all of them saw the velocities before any impulse.
    for (uint32_t i = 0; i < pManifold->m_uiPointCount; ++i)
    {
        const OvContactPoint& point = pManifold->m_aPoints[i];
        if (IsSolved(point) && point.m_fNormalImpulse > 0.0f)
            ApplyPair(a, b, point, OvVector3(point.m_vSolverNormal.x, point.m_vSolverNormal.y, point.m_vSolverNormal.z) *
                                       point.m_fNormalImpulse);
    }
}

void OvPhysicsHandler::SolveNormalImpulses(OvContactManifold* pManifold, float fStep)
{
    ForEachSolvedPoint(pManifold, [](OvSgBodyNode& a, OvSgBodyNode& b, OvContactPoint& point) {
        const OvVector3& n = point.m_vSolverNormal;
        const OvVector3 u = RelativeVelocity(a, b, point);
        const float fOld = point.m_fNormalImpulse;
        const float m = point.m_fNormalInvMass;
        const float fNew =
            std::max(0.0f, fOld + m * point.m_fPositionVelocity + m * (point.m_fRestitutionVelocity - u.Dot(n)));
        point.m_fNormalImpulse = fNew;
        const float fDelta = fNew - fOld;
        if (fDelta != 0.0f)
            ApplyPair(a, b, point, OvVector3(n.x, n.y, n.z) * fDelta);
    });
}

void OvPhysicsHandler::SolveFrictionImpulses(OvContactManifold* pManifold, float fStep)
{
    ForEachSolvedPoint(pManifold, [](OvSgBodyNode& a, OvSgBodyNode& b, OvContactPoint& point) {
        if (point.m_fFriction == 0.0f && point.m_fSecondFriction == 0.0f)
            return;
        // The cone's bound from the normal impulse this iteration's normal pass left.
        const float fNormal = point.m_fNormalImpulse;
        if (!(fNormal > 0.0f))
            return;
        // A negative coefficient from bad data still gives a sound interval.
        const float fBound = std::fabs(point.m_fFriction * fNormal);
        SolveFrictionRow(a, b, point, point.m_vFriction1Dir, point.m_fFriction1InvMass, point.m_fFriction1Impulse,
                         fBound);
        SolveFrictionRow(a, b, point, point.m_vFriction2Dir, point.m_fFriction2InvMass, point.m_fFriction2Impulse,
                         fBound);
    });
}

void OvPhysicsHandler::SolveContactPairs(OvContactPairCache& rCache, float fStep, uint32_t uiIterations)
{
    OvOverlappingPairCache& rPairs = rCache.GetPairCache();
    auto forEachManifold = [&](auto&& visit) {
        for (uint32_t i = 0; i < rPairs.GetCount(); ++i)
        {
            const int32_t iIndex = rPairs.GetPair(i).m_iManifoldIndex;
            if (iIndex != -1)
                visit(rCache.GetManifoldAt(iIndex));
        }
    };
    auto tellFlagged = [&](bool bBefore) {
        forEachManifold([&](OvContactManifold* pManifold) {
            const Bodies bodies = GetBodies(*pManifold);
            if (!bodies.pA)
                return;
            for (uint32_t i = 0; i < pManifold->m_uiPointCount; ++i)
            {
                OvContactPoint* pPoint = &pManifold->m_aPoints[i];
                if (!(pPoint->m_uiFlags & OV_CONTACT_FLAGGED_MASK))
                    continue;
                if (bBefore)
                {
                    bodies.pA->OnFlaggedContactBeforeSolve(pPoint, bodies.pA, bodies.pB, fStep);
                    bodies.pB->OnFlaggedContactBeforeSolve(pPoint, bodies.pA, bodies.pB, fStep);
                }
                else
                {
                    bodies.pA->OnFlaggedContactAfterSolve(pPoint, bodies.pA, bodies.pB, fStep);
                    bodies.pB->OnFlaggedContactAfterSolve(pPoint, bodies.pA, bodies.pB, fStep);
                }
            }
        });
    };

    forEachManifold([&](OvContactManifold* pManifold) {
        if (pManifold->m_uiPointCount)
            PrepareContacts(pManifold, fStep);
    });
    tellFlagged(true);
    for (uint32_t uiIteration = 0; uiIteration < uiIterations; ++uiIteration)
    {
        forEachManifold([&](OvContactManifold* pManifold) {
            if (pManifold->m_uiPointCount)
                SolveNormalImpulses(pManifold, fStep);
        });
        forEachManifold([&](OvContactManifold* pManifold) {
            if (pManifold->m_uiPointCount)
                SolveFrictionImpulses(pManifold, fStep);
        });
    }
    tellFlagged(false);
}
