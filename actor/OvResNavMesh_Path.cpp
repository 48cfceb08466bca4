// The path queries of OvResNavMesh: locating the start and goal polygons with
// short rays, the A* search (NavSearch) and turning polygon paths into points.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actor/OvNavSearch.h"
#include "actor/OvResNavMesh.h"
#include "physics/OvCollShape.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvRayResult.h"

namespace
{
// As a squared distance this makes two points touch when they are less than about 0.0003 apart.
// The segment solver also uses it as the size below which a denominator or numerator counts as
// zero.
constexpr float kTouchSquared = 1e-7f;
// Run puts the growth step back to this value at the start of a search, while the pool's capacity
// carries over from earlier ones.
constexpr uint32_t kFirstGrowStep = 512;

// kCellNone marks a polygon whose node was popped or replaced and so is in neither list; PopOpen
// drops heap entries whose cell is not kCellOpen.
enum : uint8_t
{
    kCellOpen,
    kCellClosed,
    kCellNone,
};

// Where a polygon's node stands in the current search; a stale stamp means the
// search has not reached it yet, so the array is never cleared between searches.
struct CellState
{
    // Zero never matches a search, because Run keeps the current stamp at 1 or more.
    uint32_t m_uiStamp = 0;
    int32_t m_iNode = -1;
    uint8_t m_uiList = kCellNone;
};

// A single instance serves all searches, so storage is reused from one to the next and two
// searches must not overlap.
struct SearchState
{
    // Nodes name their parents by index, not by pointer, because growing the pool moves its
    // storage.
    std::vector<NavSearchNode> m_Pool;
    uint32_t m_uiGrowStep = kFirstGrowStep;
    // Node indices, a binary heap on (total, node index): node indices grow in
    // insertion order, so equal totals leave in the order they came. Replaced
    // nodes stay behind and are dropped when they surface.
    std::vector<int32_t> m_Heap;
    std::vector<CellState> m_Cells;   // one a polygon
    uint32_t m_uiStamp = 0;
    OvResNavMesh* m_pMesh = nullptr;
    bool m_bRunning = false;

    // Gives the polygon's entry if the current search has stamped it, else null. The polygon must
    // lie within the cells Run has sized for the mesh.
    CellState* Cell(int32_t iPolygon)
    {
        CellState& c = m_Cells[size_t(iPolygon)];
        return c.m_uiStamp == m_uiStamp ? &c : nullptr;
    }
    void SetCell(int32_t iPolygon, int32_t iNode, uint8_t uiList)
    {
        m_Cells[size_t(iPolygon)] = CellState{m_uiStamp, iNode, uiList};
    }
};

SearchState& State()
{
    static SearchState s_State;
    return s_State;
}

// True when node a leaves the open set after node b.
bool LeavesLater(const std::vector<NavSearchNode>& pool, int32_t a, int32_t b)
{
    // The standard heap keeps its greatest element in front, so treating the node that leaves
    // later as the smaller one brings the lowest total forward. With totals 5, 3, 3 on nodes 0, 1,
    // 2 the order out is 1, 2, 0.
    const float fA = pool[size_t(a)].m_fTotal;
    const float fB = pool[size_t(b)].m_fTotal;
    return fA > fB || (fA == fB && a > b);
}

// The engine's assertion: debug builds only.
void CheckNotRunning([[maybe_unused]] bool bRunning)
{
#ifndef NDEBUG
    // The cost callback runs in the middle of a search; if it started another, both would write
    // the same pool, heap and stamps.
    if (bRunning)
    {
        std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", __FILE__, unsigned(__LINE__),
                     "NavSearch::Run is not re-entered");
        std::abort();
    }
#endif
}

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}
}  // namespace

// --- Geometry ------------------------------------------------------------------------------

void NavClosestPointsOfSegments(const OvVector3& p1, const OvVector3& d1, const OvVector3& p2, const OvVector3& d2,
                                OvVector3& rOn1, OvVector3& rOn2)
{
    // Finds s and t that minimise the distance between p1 + d1 * s and p2 + d2 * t, both within 0
    // to 1. d1 and d2 are whole segment vectors, not unit directions. For p1 (0,0,0), d1 (2,0,0),
    // p2 (1,-1,0), d2 (0,2,0): a = e = 4, b = 0, c = -2, f = 2, so s = 8 / 16 = 0.5 and t = 2 / 4
    // = 0.5, and both points are (1,0,0).
    const OvVector3 r = p1 - p2;
    const float a = d1.Dot(d1);
    const float e = d2.Dot(d2);
    const float b = d1.Dot(d2);
    const float c = d1.Dot(r);
    const float f = d2.Dot(r);
    const float denom = a * e - b * b;
    float s = 0.0f;
    float t = 0.0f;
    // The denominator also vanishes when either segment has no length, so the divisions by a and e
    // are guarded separately.
    if (std::fabs(denom) < kTouchSquared)
    {
        // Parallel: t = 0, s by clamped projection.
        s = std::fabs(-c) < kTouchSquared || a == 0.0f ? 0.0f : Clamp01(-c / a);
    }
    else
    {
        const float sNum = b * f - c * e;
        s = std::fabs(sNum) < kTouchSquared ? 0.0f : Clamp01(sNum / denom);
        const float tNum = b * s + f;
        t = std::fabs(tNum) < kTouchSquared || e == 0.0f ? 0.0f : tNum / e;
        // The best t lies beyond an end of the second segment. Once t is clamped the earlier s no
        // longer fits it, so s is solved again for the fixed t.
        if (t < 0.0f || t > 1.0f)
        {
            t = Clamp01(t);
            const float sNum2 = b * t - c;
            s = std::fabs(sNum2) < kTouchSquared || a == 0.0f ? 0.0f : Clamp01(sNum2 / a);
        }
    }
    rOn1 = p1 + d1 * s;
    rOn2 = p2 + d2 * t;
}

// Tests the segment from a to x against the three edges only. One that ends inside the triangle or
// pierces its face without coming near an edge gives false.
bool SegmentTouchesTriangleEdges(const OvVector3& a, const OvVector3& x, const OvCollMeshTriangle& triangle)
{
    static constexpr int kEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& e : kEdge)
    {
        const OvVector3 v0 = triangle.GetVertex(uint32_t(e[0]));
        const OvVector3 v1 = triangle.GetVertex(uint32_t(e[1]));
        OvVector3 on1, on2;
        NavClosestPointsOfSegments(a, x - a, v0, v1 - v0, on1, on2);
        if ((on1 - on2).LengthSquared() < kTouchSquared)
            return true;
    }
    return false;
}

// Fewer than two points give 0. Steps shorter than the safe length add nothing, so repeated points
// do no harm to the sum.
void NavPathPoints::ComputeLength()
{
    m_fLength = 0.0f;
    for (size_t i = 1; i < m_Points.size(); ++i)
    {
        const float fSquared = (m_Points[i] - m_Points[i - 1]).LengthSquared();
        if (fSquared >= OV_NAV_SAFE_LENGTH_SQUARED)
            m_fLength += std::sqrt(fSquared);
    }
}

// --- Search --------------------------------------------------------------------------------

uint32_t NavSearch::GetPoolGrowStep()
{
    return State().m_uiGrowStep;
}

size_t NavSearch::GetPoolCapacity()
{
    return State().m_Pool.capacity();
}

// Appends a node and returns its index. The append can move the pool, so references to nodes taken
// before the call must not be used after it.
int32_t NavSearch::AllocNode(int32_t iPolygon, int32_t iParent)
{
    SearchState& s = State();
    if (s.m_Pool.size() == s.m_Pool.capacity())
    {
        // The engine's growth rule: grow by the step, then the step becomes half
        // the new capacity plus one (at most 0xFFFF).
        const size_t uiNew = s.m_Pool.capacity() + s.m_uiGrowStep;
        // From an empty pool the first growth asks for 512 nodes and sets the step to 257; the
        // next asks for 769 and sets it to 385.
        s.m_Pool.reserve(uiNew);
        s.m_uiGrowStep = uint32_t(std::min<size_t>(uiNew / 2 + 1, 0xFFFF));
    }
    NavSearchNode node;
    node.m_iPolygon = iPolygon;
    node.m_iParent = iParent;
    s.m_Pool.push_back(node);
    return int32_t(s.m_Pool.size() - 1);
}

// The node's total must be final before this call, since the heap is ordered by it and is not
// sorted again if it changes.
void NavSearch::PushOpen(int32_t iNode)
{
    SearchState& s = State();
    // The cell now names this node, which turns an older heap entry for the same polygon into a
    // stale one.
    s.SetCell(s.m_Pool[size_t(iNode)].m_iPolygon, iNode, kCellOpen);
    s.m_Heap.push_back(iNode);
    std::push_heap(s.m_Heap.begin(), s.m_Heap.end(),
                   [&pool = s.m_Pool](int32_t a, int32_t b) { return LeavesLater(pool, a, b); });
}

// Returns the open node with the lowest total, or -1 once the heap holds none. The node returned
// is in neither list until Expand closes it.
int32_t NavSearch::PopOpen()
{
    SearchState& s = State();
    while (!s.m_Heap.empty())
    {
        std::pop_heap(s.m_Heap.begin(), s.m_Heap.end(),
                      [&pool = s.m_Pool](int32_t a, int32_t b) { return LeavesLater(pool, a, b); });
        const int32_t iNode = s.m_Heap.back();
        s.m_Heap.pop_back();
        const int32_t iPolygon = s.m_Pool[size_t(iNode)].m_iPolygon;
        const CellState* pCell = s.Cell(iPolygon);
        if (!pCell || pCell->m_iNode != iNode || pCell->m_uiList != kCellOpen)
            continue;   // replaced since it was pushed
        s.SetCell(iPolygon, iNode, kCellNone);
        return iNode;
    }
    return -1;
}

// Gives the neighbours of the node's polygon new nodes where they are unreached or reached at no
// less cost, then closes the polygon. The pool is indexed afresh at each use because AllocNode may
// move it.
void NavSearch::Expand(int32_t iNode, int32_t iGoal, uint32_t uiMask, NavCostCallback pfnCost)
{
    SearchState& s = State();
    OvResNavMesh* pMesh = s.m_pMesh;
    const int32_t p = s.m_Pool[size_t(iNode)].m_iPolygon;
    const int32_t iParent = s.m_Pool[size_t(iNode)].m_iParent;
    // The polygon the path just came from is skipped, as stepping straight back cannot shorten it.
    const int32_t iBack = iParent == -1 ? -1 : s.m_Pool[size_t(iParent)].m_iPolygon;
    for (int32_t k = 0; k < 3; ++k)
    {
        const int32_t q = pMesh->GetPolygons()[p].m_aiNeighbour[k];
        if (q == -1 || q == iBack)
            continue;
        float fStep = pfnCost(pMesh, p, k, uiMask);
        // Zero (or NaN) steps would let equal-cost replacement cycle for ever.
        if (!(fStep >= OV_NAV_MIN_STEP_COST))
            fStep = OV_NAV_MIN_STEP_COST;
        const float fCost = fStep + s.m_Pool[size_t(iNode)].m_fCost;

        // A node of q, open or closed, gives way to an equal or cheaper one.
        if (CellState* pCell = s.Cell(q); pCell && pCell->m_uiList != kCellNone)
        {
            if (fCost > s.m_Pool[size_t(pCell->m_iNode)].m_fCost)
                continue;
            // A closed polygon is opened again in the same way as an open one is replaced, since
            // the callback's costs may reveal a cheaper route after it was closed. The old node
            // stays in the pool, where other nodes may still have it as parent.
            pCell->m_uiList = kCellNone;
        }
        // The start gets its node in Run without this test, but a different goal polygon must pass
        // the mask or it is never reached.
        if (uiMask != OV_NAV_ANY_MASK && !pMesh->TrianglePasses(q, uiMask))
            continue;
        const float fEstimate = pMesh->GetCentreDistance(q, iGoal);
        const int32_t iNew = AllocNode(q, iNode);
        // Taken only after AllocNode, which may have moved the pool, and filled before PushOpen,
        // which orders by the total.
        NavSearchNode& n = s.m_Pool[size_t(iNew)];
        n.m_fCost = fCost;
        n.m_fEstimate = fEstimate;
        n.m_fTotal = fEstimate + fCost;
        PushOpen(iNew);
    }
    s.SetCell(p, iNode, kCellClosed);
}

// Fills rPath with polygon indices from start to goal. When an index is out of range or no route
// exists rPath is left alone, so the caller must empty it beforehand. pMesh must not be null.
void NavSearch::Run(int32_t iStart, int32_t iGoal, OvResNavMesh* pMesh, std::vector<int32_t>& rPath,
                    uint32_t uiMask, NavCostCallback pfnCost)
{
    SearchState& s = State();
    CheckNotRunning(s.m_bRunning);
    const uint32_t uiPolygons = pMesh->GetPolygonCount();
    if (iStart < 0 || iGoal < 0 || uint32_t(iStart) >= uiPolygons || uint32_t(iGoal) >= uiPolygons)
        return;
    s.m_bRunning = true;
    s.m_uiGrowStep = kFirstGrowStep;
    s.m_pMesh = pMesh;
    // The array only grows, so it fits the largest mesh searched so far. New cells carry stamp 0
    // and count as unreached.
    if (s.m_Cells.size() < uiPolygons)
        s.m_Cells.resize(uiPolygons);
    // After 2^32 searches the stamp wraps to 0, which would match untouched cells, and old stamps
    // would come round again; so the cells are cleared and counting restarts at 1.
    if (++s.m_uiStamp == 0)
    {
        std::fill(s.m_Cells.begin(), s.m_Cells.end(), CellState{});
        s.m_uiStamp = 1;
    }

    const int32_t iFirst = AllocNode(iStart, -1);
    {
        NavSearchNode& n = s.m_Pool[size_t(iFirst)];
        n.m_fEstimate = pMesh->GetCentreDistance(iStart, iGoal);
        n.m_fTotal = n.m_fEstimate;
    }
    PushOpen(iFirst);
    for (int32_t d = PopOpen(); d != -1; d = PopOpen())
    {
        // The goal is tested when popped, not when pushed, so a cheaper route to it can still
        // replace its node while it waits in the heap.
        if (s.m_Pool[size_t(d)].m_iPolygon == iGoal)
        {
            // The parent links run from goal to start, so the length is counted first and the path
            // is then filled from its end. A chain 7, 4, 2 gives a count of 3 and the path 2, 4,
            // 7.
            size_t uiCount = 0;
            for (int32_t i = d; i != -1; i = s.m_Pool[size_t(i)].m_iParent)
                ++uiCount;
            rPath.resize(uiCount);
            size_t uiAt = uiCount;
            for (int32_t i = d; i != -1; i = s.m_Pool[size_t(i)].m_iParent)
                rPath[--uiAt] = s.m_Pool[size_t(i)].m_iPolygon;
            break;
        }
        Expand(d, iGoal, uiMask, pfnCost);
    }
    // Clearing keeps the storage for the next search. The cells are left as they are, since the
    // next stamp makes them stale.
    s.m_Heap.clear();
    s.m_Pool.clear();
    s.m_pMesh = nullptr;
    s.m_bRunning = false;
}

// --- Queries -------------------------------------------------------------------------------

int32_t OvResNavMesh::LocatePolygon(const OvVector3& point, const OvVector3& ray, uint32_t uiObjectMask,
                                    uint32_t uiMask)
{
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    if (!pPhysics)
        return -1;
    // Starts half a ray before the point, so a surface slightly in front of it is found too: a
    // point at y = 2 with the ray (0,-1,0) starts at y = 2.5.
    const OvVector3 start = point - ray * 0.5f;
    OvRayResult result;
    result.Reset(0);
    pPhysics->GetWorld().RayCast(&result, &start, &ray, uiObjectMask, OV_NAV_ANY_MASK, 0);
    if (!result.HasHit() || !result.m_pHitObject || !result.m_pHitTriangle)
        return -1;
    OvCollShape* pShape = result.m_pHitObject->GetShape();
    // The hit counts only if its mesh is this one; another object hit instead ends the lookup,
    // with no second ray.
    auto* pMeshShape = dynamic_cast<OvCollShapeMesh*>(pShape);
    if (!pMeshShape || pMeshShape->GetMesh() != this)
        return -1;
    const uint32_t uiIndex = result.m_pHitTriangle->m_uiOwnIndex;
    if (uiIndex >= m_Polygons.size())
        return -1;
    // Refused unless some neighbour is there and passes the mask.
    for (int32_t q : m_Polygons[uiIndex].m_aiNeighbour)
        if (q != -1 && (uiMask == OV_NAV_ANY_MASK || TrianglePasses(q, uiMask)))
            return int32_t(uiIndex);
    return -1;
}

// Both ends must be located, or the method returns with rOut as it was.
void OvResNavMesh::FindPath(const OvVector3& start, const OvVector3& goal, NavPathPoints& rOut, uint32_t uiFlags,
                            const OvVector3* pRay, uint32_t uiObjectMask, uint32_t uiMask, NavCostCallback pfnCost)
{
    const OvVector3 ray = pRay ? *pRay : OvVector3(0.0f, -1.0f, 0.0f);
    const int32_t iStart = LocatePolygon(start, ray, uiObjectMask, uiMask);
    if (iStart == -1)
        return;
    const int32_t iGoal = LocatePolygon(goal, ray, uiObjectMask, uiMask);
    if (iGoal == -1)
        return;
    FindPolygonPath(iStart, iGoal, rOut, uiFlags, uiMask, pfnCost);
}

// Runs the search into the record's path buffer and converts the result. With no search record, no
// polygons or no route, rOut keeps what it held.
void OvResNavMesh::FindPolygonPath(int32_t iStart, int32_t iGoal, NavPathPoints& rOut, uint32_t uiFlags,
                                   uint32_t uiMask, NavCostCallback pfnCost)
{
    if (!m_pSearchRecord || m_Polygons.empty())
        return;
    std::vector<int32_t>& rPath = m_pSearchRecord->m_PolygonPath;
    // Run does not write the buffer when it fails, so an older path would otherwise be converted
    // again.
    rPath.clear();
    NavSearch::Run(iStart, iGoal, this, rPath, uiMask, pfnCost);
    PolygonPathToPoints(rOut, rPath, uiFlags);
}

// Walks the polygon path and emits points. With straightening, points are held back as a candidate
// while the direct line from the last emitted point, the anchor, still crosses the polygons in
// between.
void OvResNavMesh::PolygonPathToPoints(NavPathPoints& rOut, const std::vector<int32_t>& path, uint32_t uiFlags) const
{
    const size_t n = path.size();
    if (n == 0)
        return;
    rOut.m_Points.clear();
    rOut.m_Points.reserve(n);
    const NavPolygon* pPolygons = m_Polygons.data();
    if (n == 1)
    {
        rOut.m_Points.push_back(pPolygons[path[0]].m_vCentre);
        return;
    }
    const bool bStraighten = (uiFlags & NAV_PATH_STRAIGHTEN) != 0;
    OvVector3 anchor = pPolygons[path[0]].m_vCentre;
    OvVector3 anchorNormal = pPolygons[path[0]].m_vNormal;
    OvVector3 candidate = anchor;
    OvVector3 candidateNormal = anchorNormal;
    // Path index of the first polygon held back since the anchor, or -1 when none is.
    int64_t iRun = -1;
    rOut.m_Points.push_back(anchor);
    for (size_t i = 1; i < n; ++i)
    {
        const NavPolygon& here = pPolygons[path[i]];
        const OvVector3 x = here.m_vCentre;
        if (bStraighten && iRun != -1)
        {
            for (size_t j = size_t(iRun); j < i; ++j)
            {
                // The line from the anchor to this centre misses a polygon that was held back, so
                // the path has to bend: the candidate is emitted and becomes the new anchor.
                if (!SegmentTouchesTriangleEdges(anchor, x, *GetTriangle(uint32_t(path[j]))))
                {
                    anchor = candidate;
                    anchorNormal = candidateNormal;
                    rOut.m_Points.push_back(candidate);
                    iRun = -1;
                    break;
                }
            }
        }
        OvVector3 y = x;
        if (uiFlags & NAV_PATH_PORTALS)
        {
            const OvCollMeshTriangle* pHere = GetTriangle(uint32_t(path[i]));
            const OvCollMeshTriangle* pBefore = GetTriangle(uint32_t(path[i - 1]));
            // Collects which corners of this triangle also belong to the previous one, by vertex
            // index; two such corners are the edge the path crosses.
            uint32_t auiShared[2] = {0, 0};
            uint32_t uiShared = 0;
            for (uint32_t v = 0; v < 3 && uiShared < 2; ++v)
            {
                const uint32_t uiVertex = pHere->m_auiVertex[v];
                if (uiVertex == pBefore->m_auiVertex[0] || uiVertex == pBefore->m_auiVertex[1] ||
                    uiVertex == pBefore->m_auiVertex[2])
                    auiShared[uiShared++] = v;
            }
            const OvVector3 e0 = pHere->GetVertex(auiShared[0]);
            const OvVector3 e1 = pHere->GetVertex(auiShared[1]);
            OvVector3 on1, on2;
            // Where the line from the anchor to the centre meets the shared edge, that point is
            // used; otherwise the edge's middle, which for ends (0,0,0) and (2,0,0) is (1,0,0).
            NavClosestPointsOfSegments(anchor, x - anchor, e1, e0 - e1, on1, on2);
            if ((on1 - on2).LengthSquared() < kTouchSquared)
                y = (on1 + on2) * 0.5f;
            else
                y = e1 + (e0 - e1) * 0.5f;
        }
        // For unit normals 0.9 allows a bend of about 25 degrees from the anchor's surface. A
        // steeper change emits the point at once, so straightening does not cut across it.
        if (bStraighten && anchorNormal.Dot(here.m_vNormal) >= 0.9f)
        {
            candidate = y;
            candidateNormal = here.m_vNormal;
            if (iRun == -1)
                iRun = int64_t(i);
        }
        else
        {
            anchor = y;
            rOut.m_Points.push_back(y);
            anchorNormal = here.m_vNormal;
            iRun = -1;
            if (i == n - 1)
                candidate = anchor;
        }
    }
    rOut.m_Points.push_back(candidate);
    if (uiFlags & NAV_PATH_LENGTH)
        rOut.ComputeLength();
}
