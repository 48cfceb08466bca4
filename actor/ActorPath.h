#pragma once
// ActorPath: the route an actor (or a moving prop) follows - a list of points
// from the start to the goal, turned into a smoothed spline, and a cursor that
// runs along that spline. Made on the nav mesh under the actor (Generate), from
// points (SetFromPoints) or by riding an existing spline node (SetFromSpline).
// Users steer towards GetSteeringTarget's look-ahead or move the cursor
// themselves (Advance, SetParameter).
//
// ActorPathCost is the cost the mesh search is given: narrow polygons and those
// whose triangle has one of the 0xE00 surface flags are dearer.
//
// Ownership: a value embedded in its user; it owns its point array, its own
// spline node (a member, never reference-counted away) and its ray. An external
// spline given to SetFromSpline is not referenced; its owner keeps it alive.
// Thread: main thread. Errors: Generate answers false without a nav mesh under
// the actor or when the final curve has fewer than 4 points; a failed search
// falls back to the straight line. Queries on an invalid path answer 0 or the
// unchanged cursor frame. Advance on a zero-length spline is the caller's to avoid.
#include <cstdint>

#include "actor/OvResNavMesh.h"
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "logic/OvSplineBase.h"
#include "logic/OvSplineNode.h"
#include "physics/OvCollisionRay.h"

class OvSgActorNode;
class OvSgNode;

float ActorPathCost(OvResNavMesh* pMesh, int32_t iPolygon, int32_t iSlot, uint32_t uiMask);

class ActorPath
{
public:
    ActorPath() = default;
    ActorPath(const ActorPath&) = delete;
    ActorPath& operator=(const ActorPath&) = delete;

    void Clear();
    bool IsValid() const;
    bool UsesSpline(const OvSgSplineNode* pNode) const { return m_pSpline == pNode; }
    float GetParameter() const { return m_fT; }
    bool IsAtEnd() const { return m_fT == 1.0f; }
    const OvMatrix44& GetCursorFrame() const { return m_Cursor.m_Matrix; }
    const OvSplineSample& GetCursor() const { return m_Cursor; }
    float GetLength() const;
    float GetTravelledLength() const;
    float GetRemainingLength() const;
    const OvMatrix44& EvaluateCursor();
    // The caller guarantees a spline.
    void SetParameter(float t);
    void Advance(float fDistance);
    void SetFromSpline(OvSgSplineNode* pNode, float t);
    void SetFromPoints(const OvVector3* pPoints, uint32_t uiCount);
    // Routes from the actor to the goal on the nav mesh it stands on.
    bool Generate(OvSgActorNode* pActor, const OvVector3& goal);
    bool GenerateToNode(OvSgActorNode* pActor, OvSgNode* pNode);
    // Appends start, the quarter points and goal.
    void BuildStraight(const OvVector3& start, const OvVector3& goal);
    // Two rays at 0.4 m height, width apart, from one point to the other.
    bool IsDirectPathClear(const OvVector3& from, const OvVector3& to, float fWidth);
    bool IsCursorReachable(const OvVector3& from, float fWidth) { return IsDirectPathClear(from, CursorPosition(), fWidth); }
    // Moves the cursor forward to a look-ahead point; returns the cursor frame.
    const OvMatrix44& GetSteeringTarget(const OvVector3& position, float fMinDot, float fMinDistance,
                                        float fMaxDistance);
    void DrawDebug();
    // Inserts evenly spaced points into every segment longer than the maximum.
    static void Subdivide(std::vector<OvVector3>& rPoints, float fMaxSegmentLength);

    OvVector3 CursorPosition() const { return Xyz(m_Cursor.m_Position); }
    OvVector3 CursorTangent() const { return Xyz(m_Cursor.m_Direction); }

    NavPathPoints m_Route;
    OvSgSplineNode* m_pSpline = nullptr;   // not counted
    float m_fT = 0.0f;
    float m_fMaxSegmentLength = 0.0f;      // m; 0 or less: no subdivision
    uint32_t m_uiDirect = 0;
    OvSplineSample m_Cursor;
    OvSgSplineNode m_OwnSpline;
    OvCollisionRay m_Ray;

private:
    static OvVector3 Xyz(const OvVector4& v) { return OvVector3(v.x, v.y, v.z); }
    void Sample();
    void RebuildOwnSpline();
};

// The rotation axes of a frame as three lines of the given length (red x, green
// y, blue z) through the debug-line sink.
void OvActorDrawAxisFrame(const OvMatrix44& frame, float fSize);
