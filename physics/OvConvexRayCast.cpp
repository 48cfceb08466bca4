/*
 * Moves a point x along the ray until it meets the shape or is shown to miss it. Each round asks
 * the shape for its support point along v, advances the fraction if the plane through that point
 * still separates x from the shape, and lets the simplex solver give the next v. All of this runs
 * relative to the shape's origin with only the rotation applied; the fraction carries over to
 * world space unchanged.
 */
#include "physics/OvConvexRayCast.h"

#include <cmath>

#include "core/OvMatrix44.h"
#include "physics/OvCollShapeConvex.h"
#include "physics/OvRayResult.h"
#include "physics/OvSimplexSolver.h"

namespace
{
constexpr float NORMALISE_EPSILON = 1.1920929e-7f;

// Support point of the shape along v, in world axes relative to the shape's origin.
OvVector3 SupportRelative(const OvCollShapeConvex& shape, const OvMatrix44& rotation, const OvVector3& v)
{
    OvVector3 local;
    shape.LocalSupport(RotateVectorInverse(v, rotation), local);
    return TransformPoint(local, rotation);
}
}  // namespace

void CastRayAgainstConvex(OvRayResult& rResult, const OvCollShapeConvex& shape, const OvVector3& start,
                          const OvVector3& delta, const OvMatrix44& matrix)
{
    OvMatrix44 rotation = matrix;
    rotation.SetTranslation(OvVector3());
    const OvVector3 x0 = start - matrix.GetTranslation();
    const OvVector3 r = delta;

    float fLambda = 0.0f;
    OvVector3 x = x0;
    OvVector3 n;
    OvSimplexSolver solver;
    solver.Reset();
    OvVector3 v = x - SupportRelative(shape, rotation, r);

    if (v.Dot(v) > NORMALISE_EPSILON)
    {
        for (int i = 0; i < OV_CONVEX_CAST_MAX_ITERATIONS; ++i)
        {
            const OvVector3 p = SupportRelative(shape, rotation, v);
            OvVector3 w = x - p;
            const float fVW = v.Dot(w);
            if (fVW > 0.0f)
            {
                const float fVR = v.Dot(r);
                // The plane separates x from the shape and the ray does not move against v, so it
                // can never cross: a miss.
                if (fVR >= -1.4210855e-14f)
                    return;
                // Advances to the plane: with fVW = 2 and fVR = -4 the fraction grows by 0.5.
                fLambda = fLambda - fVW / fVR;
                x = x0 + r * fLambda;
                // The stored vertices were measured from the old x, so they are dropped and w is
                // taken again.
                solver.Reset();
                w = x - p;
                n = v;
            }
            solver.AddVertex(w, x, p);
            if (!solver.ComputeClosest())
                break;
            v = solver.m_vCachedV;
            const float fLenSq = v.Dot(v);
            if (fLenSq == 0.0f)
                break;
            // A v too short to normalise would leave the hit without a normal; the last
            // direction that can be normalised is kept instead.
            if (std::sqrt(fLenSq) > NORMALISE_EPSILON)
                n = v;
            if (fLenSq <= NORMALISE_EPSILON)
                break;
        }
    }

    // No advance and no normal: the ray began in contact, so the normal faces back along delta, or
    // is zero for a delta too short to normalise.
    if (fLambda == 0.0f && n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
    {
        const float fLen = delta.Length();
        n = fLen > NORMALISE_EPSILON ? -delta * (1.0f / fLen) : OvVector3(-0.0f, -0.0f, -0.0f);
    }

    rResult.m_fFraction = fLambda;
    const float fNormalLen = n.Length();
    rResult.m_vHitNormal = fNormalLen > NORMALISE_EPSILON ? n * (1.0f / fNormalLen) : OvVector3();
    rResult.m_pHitTriangle = nullptr;
    rResult.m_vHitPoint = start + delta * fLambda;
}
