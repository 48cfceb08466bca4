#pragma once
// NavSearch: the A* search over a navigation mesh's polygon graph. Its working set
// (the node pool, the open heap, the per-polygon states and the mesh being
// searched) is process-wide and kept between searches: a search ends by emptying
// the pool and the heap, and the per-polygon states are invalidated by a
// generation stamp, so once it has grown no further memory is taken and a
// search costs O(n log n) in the nodes it makes. The open set is taken by total
// (estimate + cost) ascending, equal totals in insertion order; a neighbour
// reached again at an equal or lower cost replaces the earlier node (open or
// closed).
//
// Step costs come from the caller's callback; a cost below 0.001, or not a
// number, counts as 0.001 so that coincident centres cannot re-open nodes for
// ever.
//
// Ownership: process-wide statics. Thread: main thread only; not re-entrant
// (debug builds catch a search started inside another).
// Errors: none; no path leaves the polygon path empty.
#include <cstdint>
#include <vector>

#include "actor/OvResNavMesh.h"

struct NavSearchNode
{
    float m_fTotal = 0.0f;      // estimate + cost: the open list's key
    float m_fCost = 0.0f;       // summed step costs from the start
    float m_fEstimate = 0.0f;   // centre distance to the goal
    int32_t m_iPolygon = -1;
    int32_t m_iParent = -1;     // -1 for the start node
};

// The smallest step cost a callback may give.
inline constexpr float OV_NAV_MIN_STEP_COST = 0.001f;

class NavSearch
{
public:
    // Writes the polygon path (start first) into rPath, or leaves it empty.
    static void Run(int32_t iStart, int32_t iGoal, OvResNavMesh* pMesh, std::vector<int32_t>& rPath,
                    uint32_t uiMask, NavCostCallback pfnCost);

    // The pool's state, for tests and benchmarks.
    static uint32_t GetPoolGrowStep();
    static size_t GetPoolCapacity();

private:
    static void Expand(int32_t iNode, int32_t iGoal, uint32_t uiMask, NavCostCallback pfnCost);
    static int32_t AllocNode(int32_t iPolygon, int32_t iParent);
    static void PushOpen(int32_t iNode);
    static int32_t PopOpen();
};
