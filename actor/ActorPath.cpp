/*
 * Turns a list of points into a smoothed spline and keeps a cursor on it for steering. Generate,
 * SetFromPoints and SetFromSpline choose the spline and the parameter m_fT, and Sample turns the
 * two into the cursor frame that steering and drawing read. m_pSpline points at the member spline
 * or at an outside node, and a curve of fewer than 4 points counts as no path. SetParameter,
 * Advance and GetSteeringTarget use the spline unchecked, so a valid path has to be set first.
 */
#include "actor/ActorPath.h"

#include <cmath>

#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionObject.h"

namespace
{
constexpr float kZeroSquare = 1.42109e-14f;
constexpr float kEpsilon = 1.1920929e-7f;
constexpr uint32_t kMagenta = 0xFFFF00FFu;

// Unit length when long enough to normalise safely; otherwise unchanged.
OvVector3 SafeNormalised(OvVector3 v)
{
    if (v.LengthSquared() >= kZeroSquare)
        Vector3NormaliseGetLength(v);
    return v;
}

bool SameXZ(const OvVector3& a, const OvVector3& b)
{
    return a.x == b.x && a.z == b.z;
}
}  // namespace

// The neighbour distance times a factor that grows as the clearance falls below 0.4. A clearance
// of 0.4 or more gives 1, 0.2 gives e = 2 and a factor of 5, and 0 gives e = 4 and a factor of 17;
// a flagged surface adds 2 on top. Arguments out of range cost 0.
float ActorPathCost(OvResNavMesh* pMesh, int32_t iPolygon, int32_t iSlot, uint32_t uiMask)
{
    const NavPolygon* pPolygons = pMesh ? pMesh->GetPolygons() : nullptr;
    if (!pPolygons || iPolygon < 0 || uint32_t(iPolygon) >= pMesh->GetPolygonCount() || iSlot < 0 || iSlot > 2)
        return 0.0f;
    const float c = pMesh->GetPolygonClearance(uint32_t(iPolygon), uiMask);
    float fFactor = 1.0f;
    if (!(c > 0.4f))
    {
        const float e = 10.0f * (0.4f - c);
        fFactor = 1.0f + e * e;
    }
    // A triangle without a material has no surface flags here (the mask test
    // lets it pass every mask, which must not make it dearer).
    if (pMesh->GetMaterial(uint32_t(iPolygon)) && (pMesh->GetSurfaceFlags(uint32_t(iPolygon)) & 0xE00u))
        fFactor += 2.0f;
    return fFactor * pPolygons[iPolygon].m_afNeighbourDistance[iSlot];
}

void ActorPath::Clear()
{
    m_Route.m_Points.clear();
    m_Route.m_fLength = 0.0f;
    m_pSpline = nullptr;
}

bool ActorPath::IsValid() const
{
    if (!m_pSpline || m_pSpline->SplineType > OV_SPLINE_TIME_STEPPED)
        return false;
    return const_cast<OvSgSplineNode*>(m_pSpline)->GetCurve(0, m_pSpline->SplineType).GetCount() >= 4;
}

float ActorPath::GetLength() const
{
    return IsValid() ? m_pSpline->GetLength() : 0.0f;
}

float ActorPath::GetTravelledLength() const
{
    return IsValid() ? m_pSpline->ParamToDistance(m_fT) : 0.0f;
}

float ActorPath::GetRemainingLength() const
{
    return IsValid() ? GetLength() - GetTravelledLength() : 0.0f;
}

void ActorPath::Sample()
{
    m_Cursor = m_pSpline->Sample(m_fT, 0);
    // The frame faces along the tangent with the world up, so users can steer by it.
    const OvVector3 forward = CursorTangent();
    // World up crossed with the tangent points sideways: a tangent of (0, 0, 1) gives (1, 0, 0),
    // and forward.Cross(side) then gives (0, 1, 0) as the up row. On a vertical tangent the
    // product is near zero, so the rotation rows stay as the spline sample left them.
    OvVector3 side = SafeNormalised(OvVector3(0.0f, 1.0f, 0.0f).Cross(forward));
    if (side.LengthSquared() >= kZeroSquare)
    {
        m_Cursor.m_Matrix.SetRow(0, side);
        m_Cursor.m_Matrix.SetRow(1, forward.Cross(side));
        m_Cursor.m_Matrix.SetRow(2, forward);
    }
    m_Cursor.m_Matrix.SetRow(3, CursorPosition());
    m_Cursor.m_Matrix.m[3][3] = 1.0f;
}

const OvMatrix44& ActorPath::EvaluateCursor()
{
    if (IsValid())
        Sample();
    return m_Cursor.m_Matrix;
}

void ActorPath::SetParameter(float t)
{
    m_fT = t;
    Sample();
}

// Turns the distance into a share of the whole length, so 0.01 on a 20 m spline adds 0.0005 to
// m_fT. At the end an open spline stops at exactly 1, the value IsAtEnd and GetSteeringTarget
// compare with; a closed one starts again at 0 and drops the overshoot.
void ActorPath::Advance(float fDistance)
{
    m_fT += fDistance / m_pSpline->GetLength();
    if (m_fT >= 1.0f)
        m_fT = m_pSpline->IsClosed() ? 0.0f : 1.0f;
    Sample();
}

void ActorPath::SetFromSpline(OvSgSplineNode* pNode, float t)
{
    m_Route.m_Points.clear();
    m_uiDirect = 0;
    m_fT = t;
    m_pSpline = pNode;
    if (IsValid())
        Sample();
}

void ActorPath::SetFromPoints(const OvVector3* pPoints, uint32_t uiCount)
{
    m_Route.m_Points.clear();
    m_uiDirect = 0;
    m_fT = 0.0f;
    // The old list has just been cleared, so pPoints must not point into m_Route.
    m_Route.m_Points.assign(pPoints, pPoints + uiCount);
    RebuildOwnSpline();
    m_pSpline = &m_OwnSpline;
    if (IsValid())
        Sample();
}

// Gives five points rather than two because a curve needs at least 4 to be valid. From 0 to 8 they
// lie at 0, 2, 4, 6 and 8; the goal is added as given, so no rounding shifts it.
void ActorPath::BuildStraight(const OvVector3& start, const OvVector3& goal)
{
    const OvVector3 d = goal - start;
    for (float f : {0.0f, 0.25f, 0.5f, 0.75f})
        m_Route.m_Points.push_back(start + d * f);
    m_Route.m_Points.push_back(goal);
}

// A segment of 10 with a maximum of 4 gets floor(2.5) = 2 new points, at 3.33 and 6.67, which
// leaves three equal parts. The maximum must be above 0, since it is a divisor; Generate checks
// that before the call.
void ActorPath::Subdivide(std::vector<OvVector3>& rPoints, float fMaxSegmentLength)
{
    for (size_t i = 0; i + 1 < rPoints.size(); ++i)
    {
        const OvVector3 seg = rPoints[i + 1] - rPoints[i];
        if (seg.LengthSquared() < kZeroSquare)
            continue;
        float fLen = seg.Length();
        if (fLen <= kEpsilon)
            fLen = 0.0f;
        if (!(fLen > fMaxSegmentLength))
            continue;
        const int32_t n = int32_t(std::floor(fLen / fMaxSegmentLength));
        if (n <= 0)
            continue;
        const OvVector3 base = rPoints[i];
        const OvVector3 unit = seg * (1.0f / fLen);
        std::vector<OvVector3> inserted;
        for (int32_t k = 1; k <= n; ++k)
            inserted.push_back(base + unit * (float(k) * fLen / float(n + 1)));
        rPoints.insert(rPoints.begin() + std::ptrdiff_t(i + 1), inserted.begin(), inserted.end());
        // Steps over the new points, so the loop's own increment lands on the old segment end:
        // with i = 0 and n = 2 the next segment starts at index 3.
        i += size_t(n);
    }
}

void ActorPath::RebuildOwnSpline()
{
    m_OwnSpline.SplineType = OV_SPLINE_SMOOTHED;
    OvSplineBase& rCurve = m_OwnSpline.GetCurve(0, OV_SPLINE_SMOOTHED);
    rCurve.Clear();
    rCurve.ResizePoints(uint32_t(m_Route.m_Points.size()));
    for (const OvVector3& point : m_Route.m_Points)
        rCurve.AddPoint(point, nullptr, 0.0f);
    rCurve.Finalise(false);
    for (int i = 0; i < 3; ++i)
        rCurve.SmoothTangents();
}

bool ActorPath::Generate(OvSgActorNode* pActor, const OvVector3& goalPoint)
{
    m_uiDirect = 0;
    OvCollisionObject* pFloor = pActor ? pActor->m_Physics.m_Results.m_pFloorObject : nullptr;
    auto* pShape = pFloor ? dynamic_cast<OvCollShapeMesh*>(pFloor->GetShape()) : nullptr;
    OvCollObject_Mesh* pResource = pShape ? pShape->GetMesh() : nullptr;
    // Up to here nothing but m_uiDirect has changed, so an actor without a mesh floor keeps its
    // former route and cursor.
    if (!pResource)
        return false;

    m_fT = 0.0f;
    m_Route.m_Points.clear();
    m_Route.m_fLength = 0.0f;
    m_pSpline = nullptr;
    OvSgTransformNode* pNode = pActor->GetTransformNode();
    OvVector3 start = pNode ? pNode->WorldMatrix().GetTranslation() : OvVector3();
    start.w = 0.0f;
    OvVector3 goal = goalPoint;
    goal.w = 0.0f;

    auto* pNavMesh = OV_RTTI::IsExactly(pResource->GetRtti(), &OvResNavMesh::s_Rtti)
                         ? static_cast<OvResNavMesh*>(pResource)
                         : nullptr;
    // A floor mesh that is not a nav mesh gets the straight route as well. The search below uses
    // pNavMesh unchecked and relies on this branch having filled the points whenever it is null.
    if (!pNavMesh || IsDirectPathClear(start, goal, 1.0f))
    {
        BuildStraight(start, goal);
        m_uiDirect = 1;
    }
    if (m_Route.m_Points.empty())
    {
        pNavMesh->AddRef();
        pNavMesh->FindPath(start, goal, m_Route, NAV_PATH_STRAIGHTEN | NAV_PATH_PORTALS, nullptr, 1u,
                           OV_NAV_WALK_MASK, &ActorPathCost);
        OvNodeBase::Release(pNavMesh);
        std::vector<OvVector3>& rPoints = m_Route.m_Points;
        if (!rPoints.empty())
        {
            // The ends of the found route give way to the exact start and goal. A route of one
            // point becomes two, which the size test below then turns into the straight line.
            rPoints.front() = start;
            if (rPoints.size() == 1)
                rPoints.push_back(goal);
            else
                rPoints.back() = goal;
        }
        if (rPoints.size() > 2 && m_fMaxSegmentLength > 0.0f)
            Subdivide(rPoints, m_fMaxSegmentLength);
        // Three points or fewer cannot make a valid curve, and an empty list has nothing to
        // follow. m_uiDirect stays 0 here, unlike on the direct branch above.
        if (rPoints.size() <= 3)
        {
            rPoints.clear();
            BuildStraight(start, goal);
        }
    }
    RebuildOwnSpline();
    if (m_OwnSpline.GetCurve(0, OV_SPLINE_SMOOTHED).GetCount() <= 3)
    {
        m_pSpline = nullptr;
        return false;
    }
    m_pSpline = &m_OwnSpline;
    Sample();
    return true;
}

bool ActorPath::GenerateToNode(OvSgActorNode* pActor, OvSgNode* pNode)
{
    auto* pTransform = dynamic_cast<OvSgTransformNode*>(pNode);
    OvVector3 goal = pTransform ? pTransform->WorldMatrix().GetTranslation() : OvVector3();
    goal.w = 0.0f;
    return Generate(pActor, goal);
}

bool ActorPath::IsDirectPathClear(const OvVector3& from, const OvVector3& to, float fWidth)
{
    const OvVector3 lift(0.0f, 0.4f, 0.0f);
    const OvVector3 a = from + lift;
    const OvVector3 d = (to + lift) - a;
    OvVector3 side = d.Cross(OvVector3(0.0f, 1.0f, 0.0f));
    // A path straight up or down, or of no length, has no sideways direction, so it counts as
    // clear without a ray.
    if (side.LengthSquared() < kZeroSquare)
        return true;
    Vector3NormaliseGetLength(side);
    side = side * fWidth;
    const OvVector3 left = a - side * 0.5f;
    if (m_Ray.Cast(&left, &d, 1u, nullptr, 1, 0x100u))
        return false;
    const OvVector3 right = a + side * 0.5f;
    return m_Ray.Cast(&right, &d, 1u, nullptr, 1, 0x100u) == 0;
}

const OvMatrix44& ActorPath::GetSteeringTarget(const OvVector3& position, float fMinDot, float fMinDistance,
                                               float fMaxDistance)
{
    if (SameXZ(CursorPosition(), position))
    {
        if (m_fT == 1.0f)
            return m_Cursor.m_Matrix;
        Advance(0.01f);
    }
    for (;;)
    {
        if (m_fT == 1.0f)
            return m_Cursor.m_Matrix;
        const OvVector3 c = CursorPosition();
        const OvVector3 toCursor = c - position;
        const float fDist2 = toCursor.LengthSquared();
        const OvVector3 h = SafeNormalised(OvVector3(toCursor.x, 0.0f, toCursor.z));
        const OvVector3 tangent = CursorTangent();
        const OvVector3 u = SafeNormalised(OvVector3(tangent.x, 0.0f, tangent.z));
        const float fDot = h.Dot(u);
        // fDot compares the direction to the cursor with the path's own direction, both flattened.
        // With limits of 0.7, 1 and 3, a cursor 2 away is taken at a dot of 0.9, while one 4 away
        // is taken at 0 or more. The cursor stays where it was accepted, so the next call goes on
        // from there.
        if ((fDist2 > fMaxDistance * fMaxDistance && fDot >= 0.0f) ||
            (fDot >= fMinDot && fDist2 >= fMinDistance * fMinDistance))
            return m_Cursor.m_Matrix;
        Advance(0.01f);
        if (m_fT != 1.0f && SameXZ(CursorPosition(), position))
            Advance(0.01f);
    }
}

void OvActorDrawAxisFrame(const OvMatrix44& frame, float fSize)
{
    const OvVector3 origin = frame.GetTranslation();
    const uint32_t auiColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int r = 0; r < 3; ++r)
        OvActorDrawLine(auiColours[r], origin, origin + frame.GetRow(r) * fSize);
}

void ActorPath::DrawDebug()
{
    if (IsValid() && m_Cursor.m_uiValid)
    {
        const OvVector3 forward = CursorTangent();
        // Left at its raw length, so the x axis drawn gets shorter as the path gets steeper.
        const OvVector3 side = OvVector3(0.0f, 1.0f, 0.0f).Cross(forward);
        OvMatrix44 frame(side, forward.Cross(side), forward, CursorPosition());
        OvActorDrawAxisFrame(frame, 2.0f);
        m_pSpline->DebugRender();
    }
    const std::vector<OvVector3>& rPoints = m_Route.m_Points;
    for (size_t i = 0; i + 1 < rPoints.size(); ++i)
        OvActorDrawLine(kMagenta, rPoints[i], rPoints[i + 1]);
}
