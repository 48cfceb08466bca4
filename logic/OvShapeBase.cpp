/*
 * Answers geometric queries for a sphere, a cylinder, a disk, a plane and a bounded quad:
 * distance, normal, ray hit and whether a movement crosses the shape. Each shape is placed by a
 * frame matrix whose rows 0 to 2 are its axes and row 3 its origin; without a frame, queries
 * return false, 0 or a default vector and nothing is drawn. The three flat shapes share the plane
 * helpers and add their own bounds, while the cylinder first moves its input into local space. The
 * sphere measures in world units.
 */
#include "logic/OvShapeBase.h"

#include <algorithm>
#include <cmath>

#include "core/OvMatrix44.h"
#include "core/OvRGBA.h"
#include "logic/OvDebugShapeSink.h"
#include "logic/OvLogicMaths.h"

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
// This is kEpsilon squared, so a squared length can be compared without taking a root.
constexpr float kZeroSquare = 1.4210855e-14f;
constexpr float kPi = 3.14159265f;

const uint32_t kMarkerGrey = OvRGBA(128, 128, 128, 128).GetWord();
const uint32_t kCylinderGreen = OvRGBA(32, 128, 0, 128).GetWord();
const uint32_t kNormalTipGreen = OvRGBA(0, 128, 0, 128).GetWord();
const uint32_t kQuadWhite = OvRGBA(255, 255, 255, 255).GetWord();
const uint32_t kQuadTipGreen = OvRGBA(0, 255, 0, 255).GetWord();
// The one-character marker (character code 238) drawn at a shape's origin.
const char kMarker[] = "\xEE";
constexpr int32_t kMarkerStyle = 4;


OvVector4 Direction(const OvVector3& v)
{
    // A w of 0 marks a direction, which a matrix's translation does not move.
    return OvVector4(v.x, v.y, v.z, 0.0f);
}

OvVector3 Row(const OvMatrix44& m, int i)
{
    return m.GetRow(i);
}

void DrawMarker(const OvVector3& origin)
{
    OvLogicDrawText3D(kMarkerGrey, origin, kMarkerStyle, kMarker, 1.0f);
}

// The plane part of the three flat shapes: does the movement cross the plane in
// the allowed direction, and where.
bool CrossesPlane(const OvMatrix44& frame, const OvVector3& a, const OvVector3& b, bool bBothWays,
                  OvVector3& rPoint)
{
    const OvVector3 origin = Row(frame, 3);
    const OvVector3 n = Row(frame, 2);
    // fA and fB are heights above the plane scaled by the length of row 2. That scale does not
    // matter here: only their signs and their ratio are used.
    const float fA = (a - origin).Dot(n);
    const float fB = (b - origin).Dot(n);
    // Rejects movement parallel to the plane, NaN input and two ends on the same side. A height of
    // +0 counts as the front, so a move from 2 to 0 does not cross, and the next one from 0 to -2
    // does.
    if (fA == fB || std::isnan(fA) || std::isnan(fB) || std::signbit(fA) == std::signbit(fB))
        return false;
    // Front to back always counts; back to front only both ways.
    if (std::signbit(fA) && !bBothWays)
        return false;
    // Splits the movement in proportion to the two heights: with fA = 3 and fB = -1 the point lies
    // 3/4 of the way from a to b.
    rPoint = a + (b - a) * (std::fabs(fA) / (std::fabs(fA) + std::fabs(fB)));
    return true;
}

// The ray part of the flat shapes: only rays heading into the front face count.
bool RayToPlane(const OvMatrix44& frame, const OvVector3& o, const OvVector3& d, float& rT, OvVector3& rHit)
{
    const OvVector3 n = Row(frame, 2);
    // k is the speed of approach towards the front face. Writing the test as a negated >= also
    // turns away NaN, and the lower bound keeps the division below from blowing up.
    const float k = -d.Dot(n);
    if (!(k >= kEpsilon))
        return false;
    // rT counts in lengths of d, which need not be a unit vector: a height of 6 and k = 2 give 3.
    // It is negative when o is already behind the plane.
    rT = (o - Row(frame, 3)).Dot(n) / k;
    rHit = o + d * rT;
    return true;
}

float PlaneDistance(const OvMatrix44* pFrame, const OvVector3& p)
{
    // Positive in front and negative behind. Row 2 is not normalised here, so the result is a true
    // distance only when that row has unit length.
    return pFrame ? (p - Row(*pFrame, 3)).Dot(Row(*pFrame, 2)) : 0.0f;
}

OvVector4 PlaneNormal(const OvMatrix44* pFrame)
{
    return pFrame ? Direction(OvNormalisedOrSame(Row(*pFrame, 2))) : OvVector4();
}

void DrawNormalLine(const OvMatrix44& frame, uint32_t uiBase, uint32_t uiTip)
{
    if (OvDebugShapeSink* pSink = GetDebugShapeSink())
        pSink->DrawLineTwoColour(uiBase, uiTip, Row(frame, 3), Row(frame, 3) + Row(frame, 2));
}

void DrawRectangle(const OvMatrix44& frame, float u, float v)
{
    if (OvDebugShapeSink* pSink = GetDebugShapeSink())
    {
        const OvVector3 o = Row(frame, 3);
        const OvVector3 x = Row(frame, 0) * u;
        const OvVector3 y = Row(frame, 1) * v;
        // The corners go round the rectangle in order, so its sides do not cross.
        pSink->DrawQuad(o + x + y, o - x + y, o - x - y, o + x - y);
    }
}

}  // namespace

// --- Sphere ----------------------------------------------------------------------------

bool OvShapeSphere::Contains(const OvVector3& p) const
{
    // The strict comparison puts a point exactly on the surface outside; CrossesSegment relies on
    // this same answer for both its ends.
    return m_pFrame && (p - Row(*m_pFrame, 3)).LengthSquared() < m_fRadius * m_fRadius;
}

float OvShapeSphere::SignedDistance(const OvVector3& p) const
{
    if (!m_pFrame)
        return 0.0f;
    const float fSquare = (p - Row(*m_pFrame, 3)).LengthSquared();
    // A point at the centre gives -m_fRadius, the lowest value possible.
    return (fSquare < kZeroSquare ? 0.0f : std::sqrt(fSquare)) - m_fRadius;
}

OvVector4 OvShapeSphere::GetNormal(const OvVector3& p) const
{
    return m_pFrame ? Direction(OvNormalisedOrSame(p - Row(*m_pFrame, 3))) : OvVector4();
}

bool OvShapeSphere::IntersectRay(float& rT, const OvVector3& o, const OvVector3& dIn) const
{
    if (!m_pFrame)
        return false;
    OvVector3 d = dIn;
    float m = d.LengthSquared();
    if (!(m != 0.0f) || std::isnan(m))
        return false;
    if (d.Length() > kEpsilon)
    {
        // Normalising makes rT a world distance whatever the length of dIn, unlike the other
        // shapes, whose rT counts in lengths of the ray vector. A direction too short to normalise
        // is used as it is, which is why m stays in the formulas.
        d = d * (1.0f / d.Length());
        m = d.LengthSquared();
        if (m == 0.0f)
            return false;
    }
    const OvVector3 w = o - Row(*m_pFrame, 3);
    const float b = 2.0f * d.Dot(w);
    const float fD = b * b - 4.0f * m * (w.LengthSquared() - m_fRadius * m_fRadius);
    if (!(fD >= 0.0f))
        return false;
    // Takes the nearer root. From 5 units away, heading at the centre of a ball of radius 2, b =
    // -10 and fD = 100 - 84 = 16, so rT = (10 - 4) / 2 = 3. From inside the ball this root is
    // negative.
    rT = (-b - std::sqrt(fD)) / (2.0f * m);
    return true;
}

bool OvShapeSphere::CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const
{
    if (!m_pFrame)
        return false;
    const bool bInA = Contains(a);
    const bool bInB = Contains(b);
    // One way means entering only, so a movement that starts inside never counts.
    if (!bBothWays && bInA)
        return false;
    if (bInA != bInB)
        return true;
    if (bInA)
        return false;
    // Both ends outside: does the movement pass through the ball?
    const OvVector3 l = b - a;
    const float fLength = l.Length();
    if (l.LengthSquared() <= 1e-7f || fLength <= kEpsilon)
        return false;
    const OvVector3 u = l * (1.0f / fLength);
    const OvVector3 w = a - Row(*m_pFrame, 3);
    // m is the distance along u to the point nearest the centre, and k is the squared half-length
    // of the chord there. With m = 5, radius 2 and the line passing 1 from the centre, k = 3 and
    // the entry j is about 3.27.
    const float m = -w.Dot(u);
    const float k = m_fRadius * m_fRadius - (w + u * m).LengthSquared();
    if (k <= 0.0f)
        return false;
    const float j = m - std::sqrt(k);
    // Both ends are outside, so an entry point within the movement is enough to show that it
    // passes through.
    return j >= 0.0f && j <= fLength;
}

void OvShapeSphere::DebugDraw() const
{
    if (!m_pFrame)
        return;
    if (OvDebugShapeSink* pSink = GetDebugShapeSink())
        pSink->DrawWireSphere(Row(*m_pFrame, 3), m_fRadius, 16);
    DrawMarker(Row(*m_pFrame, 3));
}

// --- Cylinder --------------------------------------------------------------------------

bool OvShapeCylinder::ToLocal(const OvVector3& p, OvVector3& rLocal, bool bDirection) const
{
    float inv[3][3];
    if (!m_pFrame || !OvInvertBlock(*m_pFrame, inv))
        return false;
    // A direction skips the subtraction of the origin. Using the inverse of the 3x3 block means a
    // scaled frame scales the cylinder with it, and a block that cannot be inverted makes every
    // query fail like a missing frame.
    rLocal = OvTimesBlock(bDirection ? p : p - Row(*m_pFrame, 3), inv);
    return true;
}

bool OvShapeCylinder::Contains(const OvVector3& p) const
{
    OvVector3 q;
    return ToLocal(p, q, false) && std::fabs(q.z) < m_fHalfHeight &&
           q.x * q.x + q.y * q.y < m_fRadius * m_fRadius;
}

bool OvShapeCylinder::CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const
{
    OvVector3 la;
    OvVector3 lb;
    if (!ToLocal(a, la, false) || !ToLocal(b, lb, false))
        return false;
    const bool bInA = Contains(a);
    const bool bInB = Contains(b);
    if (!bBothWays && bInA)
        return false;
    if (bInA != bInB)
        return true;
    if (bInA)
        return false;
    // Both ends outside: clip the local segment to the slab |z| <= h, then look for
    // a point of what is left inside the infinite cylinder.
    const OvVector3 l = lb - la;
    float s0 = 0.0f;
    float s1 = 1.0f;
    // A movement level with the caps would divide by zero below; it is inside the slab for its
    // whole length or not at all.
    if (l.z == 0.0f)
    {
        if (std::fabs(la.z) > m_fHalfHeight)
            return false;
    }
    else
    {
        const float fEnter = (-m_fHalfHeight - la.z) / l.z;
        const float fExit = (m_fHalfHeight - la.z) / l.z;
        // The min and max put the two cap crossings in order whichever way the segment runs. With
        // half-height 1 and z going from 3 to -1, fEnter is 1 and fExit is 0.5, which leaves the
        // range 0.5 to 1.
        s0 = std::max(s0, std::min(fEnter, fExit));
        s1 = std::min(s1, std::max(fEnter, fExit));
        if (!(s0 <= s1))
            return false;
    }
    const float fA = l.x * l.x + l.y * l.y;
    const float fB = 2.0f * (la.x * l.x + la.y * l.y);
    const float fC = la.x * la.x + la.y * la.y - m_fRadius * m_fRadius;
    // The squared distance from the axis, less the squared radius, is a parabola in s, so its
    // lowest point clamped to the range is the best candidate. When fA is 0 the segment runs along
    // the axis, the distance is constant and s0 serves as well as any other value.
    const float s = fA > 0.0f ? std::clamp(-fB / (2.0f * fA), s0, s1) : s0;
    // Going from x = -3 to x = 3 through the axis with radius 2 gives fA = 36, fB = -36, fC = 5
    // and s = 0.5, hence 9 - 18 + 5 = -4: inside.
    return fA * s * s + fB * s + fC < 0.0f;
}

float OvShapeCylinder::SignedDistance(const OvVector3& p) const
{
    OvVector3 q;
    if (!ToLocal(p, q, false))
        return 0.0f;
    const float fRho = std::sqrt(q.x * q.x + q.y * q.y);
    const float fLength = q.Length();
    const float fCos = OvNormalisedOrSame(q).z;
    // The cosine of the angle between the axis and the line from the centre to the rim. Points at
    // a wider angle are measured against the side, the rest against a cap; GetNormal splits the
    // same way so that the two agree.
    const float fRim = m_fHalfHeight / std::sqrt(m_fHalfHeight * m_fHalfHeight + m_fRadius * m_fRadius);
    // The distance to the side is measured along the line through the centre, not straight out
    // from the wall. With radius 3, half-height 3 and q = (8, 0, 6) it is 10 * (8 - 3) / 8 = 6.25.
    // The conditions guard the division by fRho.
    if (std::fabs(fCos) < fRim)
        return fLength * fLength >= kZeroSquare && fRho != 0.0f ? fLength * (fRho - m_fRadius) / fRho : 0.0f;
    if (fCos == 0.0f)
        return 0.0f;
    const float s = fCos > 0.0f ? 1.0f : -1.0f;
    // The sign s folds both caps into one case: with half-height 3, z = 7 and z = -7 both give 4.
    // Between the caps the result is negative.
    return (q.z - m_fHalfHeight * s) * s;
}

OvVector4 OvShapeCylinder::GetNormal(const OvVector3& p) const
{
    OvVector3 q;
    if (!ToLocal(p, q, false))
        return OvVector4();
    const float fCos = OvNormalisedOrSame(q).z;
    const float fRim = m_fHalfHeight / std::sqrt(m_fHalfHeight * m_fHalfHeight + m_fRadius * m_fRadius);
    if (std::fabs(fCos) < fRim)
        return Direction(RotateVector(OvNormalisedOrSame(OvVector3(q.x, q.y, 0.0f)), *m_pFrame));
    if (fCos == 0.0f)
        return OvVector4();
    // The length of row 2 is passed on, so a cap normal has unit length only when that row does.
    return Direction(Row(*m_pFrame, 2) * (fCos > 0.0f ? 1.0f : -1.0f));
}

bool OvShapeCylinder::IntersectRay(float& rT, const OvVector3& oWorld, const OvVector3& dWorld) const
{
    OvVector3 o;
    OvVector3 d;
    // Both go through the same linear block and d is not normalised afterwards, so the local t is
    // also valid along the world ray.
    if (!ToLocal(oWorld, o, false) || !ToLocal(dWorld, d, true))
        return false;
    const float h = m_fHalfHeight;
    const float r2 = m_fRadius * m_fRadius;
    if (std::fabs(o.z) > h)
    {
        // Beyond a cap: the ray must approach the cap plane.
        const float s = o.z > 0.0f ? 1.0f : -1.0f;
        if (d.z * s >= 0.0f)
            return false;
        if (-d.z * s >= kEpsilon)
        {
            // From z = 5 above a cap at 2 with d.z = -1, t is 3. A cap point outside the radius
            // falls through to the side test.
            const float t = (o.z - h * s) * s / (-d.z * s);
            const float x = o.x + t * d.x;
            const float y = o.y + t * d.y;
            if (x * x + y * y < r2)
            {
                rT = t;
                return true;
            }
        }
    }
    const float a = d.x * d.x + d.y * d.y;
    const float b = 2.0f * (d.x * o.x + d.y * o.y);
    const float fD = b * b - 4.0f * a * (o.x * o.x + o.y * o.y - r2);
    // A ray parallel to the axis has a = b = 0 and so fD = 0; the strict test returns before the
    // division by 2a. It also makes a ray that just touches the side a miss, while the sphere
    // counts such a ray as a hit.
    if (!(fD > 0.0f))
        return false;
    rT = (-b - std::sqrt(fD)) / (2.0f * a);
    return true;
}

void OvShapeCylinder::DebugDraw() const
{
    if (!m_pFrame)
        return;
    if (OvDebugShapeSink* pSink = GetDebugShapeSink())
    {
        const float r = m_fRadius;
        const float h = m_fHalfHeight;
        // From here until PopTransform the points are in the cylinder's own space. The marker
        // further down uses the world origin, so it must stay after the pop.
        pSink->PushTransform(*m_pFrame);
        const OvVector3 aFeet[4] = {OvVector3(r, 0.0f, 0.0f), OvVector3(-r, 0.0f, 0.0f), OvVector3(0.0f, r, 0.0f),
                                    OvVector3(0.0f, -r, 0.0f)};
        for (const OvVector3& foot : aFeet)
            OvLogicDrawLine(kCylinderGreen, foot + OvVector3(0.0f, 0.0f, -h), foot + OvVector3(0.0f, 0.0f, h));
        pSink->DrawCircle(OvVector3(0.0f, 0.0f, h), kCylinderGreen, r, 16, 1, 3);
        pSink->DrawCircle(OvVector3(0.0f, 0.0f, -h), kCylinderGreen, r, 16, 1, 3);
        pSink->PopTransform();
    }
    DrawMarker(Row(*m_pFrame, 3));
}

// --- Disk --------------------------------------------------------------------------------

bool OvShapeDisk::IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const
{
    OvVector3 hit;
    if (!m_pFrame || !RayToPlane(*m_pFrame, o, d, rT, hit))
        return false;
    // rT has already been written when this test fails, so it means something only together with a
    // true result.
    return (hit - Row(*m_pFrame, 3)).LengthSquared() < m_fRadius * m_fRadius;
}

bool OvShapeDisk::CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const
{
    OvVector3 p;
    if (!m_pFrame || !CrossesPlane(*m_pFrame, a, b, bBothWays, p))
        return false;
    return (p - Row(*m_pFrame, 3)).LengthSquared() < m_fRadius * m_fRadius;
}

float OvShapeDisk::SignedDistance(const OvVector3& p) const
{
    return PlaneDistance(m_pFrame, p);
}

OvVector4 OvShapeDisk::GetNormal(const OvVector3& p) const
{
    return PlaneNormal(m_pFrame);
}

void OvShapeDisk::DebugDraw() const
{
    if (!m_pFrame)
        return;
    if (OvDebugShapeSink* pSink = GetDebugShapeSink())
    {
        pSink->PushTransform(*m_pFrame);
        const OvVector3 centre(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 16; ++k)
        {
            // Sixteen slices of pi/8 each close the full circle; each slice starts at the angle
            // where the one before ended.
            const float f0 = float(k) * kPi / 8.0f;
            const float f1 = float(k + 1) * kPi / 8.0f;
            pSink->DrawTriangle(centre, OvVector3(std::cos(f0) * m_fRadius, std::sin(f0) * m_fRadius, 0.0f),
                                OvVector3(std::cos(f1) * m_fRadius, std::sin(f1) * m_fRadius, 0.0f));
        }
        pSink->PopTransform();
    }
    DrawNormalLine(*m_pFrame, kMarkerGrey, kNormalTipGreen);
}

// --- Plane -------------------------------------------------------------------------------

bool OvShapePlane::IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const
{
    OvVector3 hit;
    return m_pFrame && RayToPlane(*m_pFrame, o, d, rT, hit);
}

bool OvShapePlane::CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const
{
    OvVector3 p;
    return m_pFrame && CrossesPlane(*m_pFrame, a, b, bBothWays, p);
}

float OvShapePlane::SignedDistance(const OvVector3& p) const
{
    return PlaneDistance(m_pFrame, p);
}

OvVector4 OvShapePlane::GetNormal(const OvVector3& p) const
{
    return PlaneNormal(m_pFrame);
}

void OvShapePlane::DebugDraw() const
{
    if (!m_pFrame)
        return;
    DrawMarker(Row(*m_pFrame, 3));
    // The plane has no bounds, so a large rectangle around its origin stands for it in the
    // drawing.
    DrawRectangle(*m_pFrame, 10000.0f, 10000.0f);
    DrawNormalLine(*m_pFrame, kMarkerGrey, kNormalTipGreen);
}

// --- Plane quad --------------------------------------------------------------------------

bool OvShapePlaneQuad::IntersectRay(float& rT, const OvVector3& o, const OvVector3& d) const
{
    if (!m_pFrame)
        return false;
    rT = 0.0f;
    OvVector3 h;
    if (!RayToPlane(*m_pFrame, o, d, rT, h))
        return false;
    const OvVector3 origin = Row(*m_pFrame, 3);
    const OvVector3 x = Row(*m_pFrame, 0);
    const OvVector3 y = Row(*m_pFrame, 1);
    const OvVector3 ux = x * m_fHalfWidth;
    const OvVector3 vy = y * m_fHalfHeight;
    // One test for each side, measured from a corner on that side. The corners are built from the
    // same rows as the test directions, so the quad grows with a scaled frame. A hit exactly on an
    // edge is outside.
    return (h - (origin + ux + vy)).Dot(x) < 0.0f && (h - (origin - ux + vy)).Dot(y) < 0.0f &&
           (h - (origin - ux - vy)).Dot(x) > 0.0f && (h - (origin + ux - vy)).Dot(y) > 0.0f;
}

bool OvShapePlaneQuad::CrossesSegment(const OvVector3& a, const OvVector3& b, bool bBothWays) const
{
    OvVector3 p;
    if (!m_pFrame || !CrossesPlane(*m_pFrame, a, b, bBothWays, p))
        return false;
    const OvVector3 x = Row(*m_pFrame, 0);
    const OvVector3 y = Row(*m_pFrame, 1);
    // q runs from the crossing point to the corner at the positive end of both axes, so each
    // coordinate must lie between 0 and the full size. With half-width 2, a point at x = 1 gives 1
    // and passes, while x = -2.5 gives 4.5 and fails. The limits assume rows 0 and 1 of unit
    // length, and here the edges count as inside.
    const OvVector3 q = Row(*m_pFrame, 3) + x * m_fHalfWidth + y * m_fHalfHeight - p;
    const float fX = x.Dot(q);
    const float fY = y.Dot(q);
    return fX >= 0.0f && fX <= 2.0f * m_fHalfWidth && fY >= 0.0f && fY <= 2.0f * m_fHalfHeight;
}

float OvShapePlaneQuad::SignedDistance(const OvVector3& p) const
{
    return PlaneDistance(m_pFrame, p);
}

OvVector4 OvShapePlaneQuad::GetNormal(const OvVector3& p) const
{
    return PlaneNormal(m_pFrame);
}

void OvShapePlaneQuad::DebugDraw() const
{
    if (!m_pFrame)
        return;
    DrawRectangle(*m_pFrame, m_fHalfWidth, m_fHalfHeight);
    DrawNormalLine(*m_pFrame, kQuadWhite, kQuadTipGreen);
}
