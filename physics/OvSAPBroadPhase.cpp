/*
 * Finds overlapping boxes by sweep and prune: each box has a min and a max edge in one sorted
 * array per axis, and its handle holds their indices. Moving a box swaps its edges past their
 * neighbours, and a min passing another box's max, or the reverse, may start or end an overlap,
 * which is told to m_pInterface. New boxes start behind all others and are moved into place;
 * removed ones are moved to the end and dropped. AddHandle, UpdateHandle, RemoveHandle and
 * QueryBox take m_Lock, so the pair reports run while it is held.
 */
#include "physics/OvSAPBroadPhase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "physics/OvCollisionCache.h"

namespace
{
constexpr uint32_t kReservedHandles = 1024;
constexpr uint32_t kReservedPairs = 1024;
constexpr uint32_t kReservedFreeIds = 256;
constexpr uint32_t kReservedEdges = 2048;
// Ids stay below the query id: the pair caches keep ids in 16 bits.
constexpr uint32_t kIdLimit = OV_SAP_QUERY_ID;

// Callers index the result by axis 0 to 2, so x, y and z must be consecutive floats.
const float* MinOf(const OvCollisionBounds& b) { return &b.vMin2.x; }
const float* MaxOf(const OvCollisionBounds& b) { return &b.vMax2.x; }
}  // namespace

void OvCollisionSAPPairAddInterface::AddPair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pOwnerA, OvSAPObject* pOwnerB)
{
    if (m_pTarget)
        m_pTarget->AddPair(uiIdA, uiIdB, pOwnerA, pOwnerB, 0);
}

void OvCollisionSAPPairAddInterface::RemovePair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject*, OvSAPObject*)
{
    if (m_pTarget)
        m_pTarget->RemovePair(uiIdA, uiIdB, 0);
}

OvSAPBroadPhase::OvSAPBroadPhase(OvCollisionSAPPairAddInterface* pInterface)
{
    m_PairCache.Reserve(kReservedPairs);
    m_pHandles = static_cast<OvSAPHandle*>(std::malloc(sizeof(OvSAPHandle) * kReservedHandles));
    m_uiHandleCapacity = kReservedHandles;
    m_usHandleGrowStep = uint16_t(kReservedHandles);
    m_piFreeIds = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kReservedFreeIds));
    m_uiFreeCapacity = kReservedFreeIds;
    for (EdgeArray& rArray : m_aEdges)
    {
        rArray.m_pEdges = static_cast<OvSAPEdge*>(std::malloc(sizeof(OvSAPEdge) * kReservedEdges));
        rArray.m_uiCapacity = kReservedEdges;
    }
    // A caller's interface is pointed at this object's cache and is not freed by the destructor;
    // one shared by two broad phases would report to the later one's cache.
    m_pInterface = pInterface ? pInterface : &m_DefaultInterface;
    m_pInterface->m_pTarget = &m_PairCache;
}

OvSAPBroadPhase::~OvSAPBroadPhase()
{
    for (EdgeArray& rArray : m_aEdges)
        std::free(rArray.m_pEdges);
    std::free(m_piFreeIds);
    // While flag 0x2 is set the handle block is not freed here; AddHandleLocked clears the flag
    // once the handles have moved to a block it allocated.
    if (!(m_usHandleFlags & 0x2))
        std::free(m_pHandles);
    m_PairCache.Free();
}

// The edge passed in must not lie in rArray itself, since growing frees the old block before the
// edge is copied.
void OvSAPBroadPhase::PushEdge(EdgeArray& rArray, const OvSAPEdge& edge)
{
    if (rArray.m_uiCount == rArray.m_uiCapacity)
    {
        const uint32_t uiCapacity = rArray.m_uiCapacity ? rArray.m_uiCapacity * 2 : 128;
        auto* pEdges = static_cast<OvSAPEdge*>(std::malloc(sizeof(OvSAPEdge) * uiCapacity));
        if (rArray.m_uiCount)
            std::memcpy(pEdges, rArray.m_pEdges, sizeof(OvSAPEdge) * rArray.m_uiCount);
        std::free(rArray.m_pEdges);
        rArray.m_pEdges = pEdges;
        rArray.m_uiCapacity = uiCapacity;
    }
    rArray.m_pEdges[rArray.m_uiCount++] = edge;
}

void OvSAPBroadPhase::PushFreeId(int32_t iId)
{
    if (m_uiFreeCount == m_uiFreeCapacity)
    {
        const uint32_t uiCapacity = m_uiFreeCapacity ? m_uiFreeCapacity * 2 : 32;
        auto* piIds = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * uiCapacity));
        if (m_uiFreeCount)
            std::memcpy(piIds, m_piFreeIds, sizeof(int32_t) * m_uiFreeCount);
        std::free(m_piFreeIds);
        m_piFreeIds = piIds;
        m_uiFreeCapacity = uiCapacity;
    }
    m_piFreeIds[m_uiFreeCount++] = iId;
}

// Compares edge indices instead of positions, which works because the arrays are sorted: indices 0
// to 3 overlap 2 to 5, as 3 >= 2 and 5 >= 0. The axis being sorted is left out, since the swap
// itself decides that one; for iAxis 1 the tests are on 2 and 0.
bool OvSAPBroadPhase::OverlapOtherAxes(const OvSAPHandle& a, const OvSAPHandle& b, int iAxis) const
{
    const int iAxis1 = (iAxis + 1) % 3;
    const int iAxis2 = (iAxis + 2) % 3;
    return a.m_auiMax[iAxis1] >= b.m_auiMin[iAxis1] && b.m_auiMax[iAxis1] >= a.m_auiMin[iAxis1] &&
           a.m_auiMax[iAxis2] >= b.m_auiMin[iAxis2] && b.m_auiMax[iAxis2] >= a.m_auiMin[iAxis2];
}

// Moves one edge down until the edge before it lies strictly lower, correcting both handles'
// indices at each swap. A min passing another box's max starts an overlap on this axis; a max
// passing a min ends one. Equal positions are passed too, so a min landing exactly on a max can
// pair the boxes.
void OvSAPBroadPhase::SortEdgeDown(int iAxis, uint32_t uiEdge)
{
    OvSAPEdge* pEdges = m_aEdges[iAxis].m_pEdges;
    uint32_t i = uiEdge;
    while (i > 0 && pEdges[i - 1].m_fPosition >= pEdges[i].m_fPosition)
    {
        const OvSAPEdge& rMoving = pEdges[i];
        const OvSAPEdge& rPrev = pEdges[i - 1];
        const uint32_t uiMovingId = rMoving.GetId();
        const uint32_t uiOtherId = rPrev.GetId();
        OvSAPHandle& rMovingHandle = m_pHandles[uiMovingId];
        OvSAPHandle& rOther = m_pHandles[uiOtherId];
        if (!rMoving.IsMax())
        {
            if (rPrev.IsMax())
            {
                // The ids match when a box passes its own other edge, as a flat box can on equal
                // positions; the indices still change, but no pair is reported.
                if (uiOtherId != uiMovingId && OverlapOtherAxes(rMovingHandle, rOther, iAxis))
                    m_pInterface->AddPair(uiMovingId, uiOtherId, rMovingHandle.m_pOwner, rOther.m_pOwner);
                ++rOther.m_auiMax[iAxis];
            }
            else
            {
                ++rOther.m_auiMin[iAxis];
            }
            --rMovingHandle.m_auiMin[iAxis];
        }
        else
        {
            if (!rPrev.IsMax())
            {
                // The other axes are not tested, so this may report the removal of a pair that was
                // never added.
                if (uiOtherId != uiMovingId)
                    m_pInterface->RemovePair(uiMovingId, uiOtherId, rMovingHandle.m_pOwner, rOther.m_pOwner);
                ++rOther.m_auiMin[iAxis];
            }
            else
            {
                ++rOther.m_auiMax[iAxis];
            }
            --rMovingHandle.m_auiMax[iAxis];
        }
        std::swap(pEdges[i], pEdges[i - 1]);
        --i;
    }
}

// Mirror of SortEdgeDown: here a max passing a min starts an overlap and a min passing a max ends
// one.
void OvSAPBroadPhase::SortEdgeUp(int iAxis, uint32_t uiEdge)
{
    OvSAPEdge* pEdges = m_aEdges[iAxis].m_pEdges;
    const uint32_t uiCount = m_aEdges[iAxis].m_uiCount;
    uint32_t i = uiEdge;
    while (i + 1 < uiCount && pEdges[i + 1].m_fPosition <= pEdges[i].m_fPosition)
    {
        const OvSAPEdge& rMoving = pEdges[i];
        const OvSAPEdge& rNext = pEdges[i + 1];
        const uint32_t uiMovingId = rMoving.GetId();
        const uint32_t uiOtherId = rNext.GetId();
        OvSAPHandle& rMovingHandle = m_pHandles[uiMovingId];
        OvSAPHandle& rOther = m_pHandles[uiOtherId];
        if (rMoving.IsMax())
        {
            if (!rNext.IsMax())
            {
                if (uiOtherId != uiMovingId && OverlapOtherAxes(rMovingHandle, rOther, iAxis))
                    m_pInterface->AddPair(uiMovingId, uiOtherId, rMovingHandle.m_pOwner, rOther.m_pOwner);
                --rOther.m_auiMin[iAxis];
            }
            else
            {
                --rOther.m_auiMax[iAxis];
            }
            ++rMovingHandle.m_auiMax[iAxis];
        }
        else
        {
            if (rNext.IsMax())
            {
                if (uiOtherId != uiMovingId)
                    m_pInterface->RemovePair(uiMovingId, uiOtherId, rMovingHandle.m_pOwner, rOther.m_pOwner);
                --rOther.m_auiMax[iAxis];
            }
            else
            {
                --rOther.m_auiMin[iAxis];
            }
            ++rMovingHandle.m_auiMin[iAxis];
        }
        std::swap(pEdges[i], pEdges[i + 1]);
        ++i;
    }
}

void OvSAPBroadPhase::UpdateHandleLocked(const float* pfMin, const float* pfMax, uint32_t uiId)
{
    OvSAPHandle& rHandle = m_pHandles[uiId];
    for (int iAxis = 0; iAxis < 3; ++iAxis)
    {
        OvSAPEdge* pEdges = m_aEdges[iAxis].m_pEdges;
        OvSAPEdge& rMin = pEdges[rHandle.m_auiMin[iAxis]];
        OvSAPEdge& rMax = pEdges[rHandle.m_auiMax[iAxis]];
        const float fMinDelta = pfMin[iAxis] - rMin.m_fPosition;
        const float fMaxDelta = pfMax[iAxis] - rMax.m_fPosition;
        // Both positions are stored before any sort, because afterwards rMin and rMax may name
        // another box's edges.
        rMin.m_fPosition = pfMin[iAxis];
        rMax.m_fPosition = pfMax[iAxis];
        // Grow before shrinking: min down, then max, then min up. A sort may move
        // the handle's other edge, so indices are read afresh each time.
        if (!(fMinDelta >= 0.0f))
            SortEdgeDown(iAxis, rHandle.m_auiMin[iAxis]);
        if (fMaxDelta < 0.0f)
            SortEdgeDown(iAxis, rHandle.m_auiMax[iAxis]);
        else if (fMaxDelta > 0.0f)
            SortEdgeUp(iAxis, rHandle.m_auiMax[iAxis]);
        if (fMinDelta > 0.0f)
            SortEdgeUp(iAxis, rHandle.m_auiMin[iAxis]);
    }
}

int32_t OvSAPBroadPhase::AddHandle(const OvCollisionBounds* pBounds, OvSAPObject* pOwner)
{
    OvSpinLockGuard guard(m_Lock);
    return AddHandleLocked(pBounds, pOwner);
}

int32_t OvSAPBroadPhase::AddHandleLocked(const OvCollisionBounds* pBounds, OvSAPObject* pOwner)
{
    int32_t iId = -1;
    if (m_uiFreeCount)
        iId = m_piFreeIds[--m_uiFreeCount];
    if (iId < 0)
    {
        if (m_uiHandleCount >= kIdLimit)
        {
            std::fprintf(stderr, "AddHandle: no broad-phase id left (%u handles in use), the object stays out of the broad phase\n",
                         m_uiHandleCount);
            return -1;
        }
        if (m_uiHandleCount == m_uiHandleCapacity)
        {
            const uint32_t uiCapacity = m_uiHandleCapacity + m_usHandleGrowStep;
            auto* pHandles = static_cast<OvSAPHandle*>(std::malloc(sizeof(OvSAPHandle) * uiCapacity));
            if (m_uiHandleCount)
                std::memcpy(pHandles, m_pHandles, sizeof(OvSAPHandle) * m_uiHandleCount);
            if (!(m_usHandleFlags & 0x2))
                std::free(m_pHandles);
            m_usHandleFlags &= uint16_t(~0x2u);
            m_pHandles = pHandles;
            m_uiHandleCapacity = uiCapacity;
            // Half the new capacity plus one: at 2048 the next step is 1025, giving 3073 handles.
            // The step is kept in 16 bits, hence the cap.
            const uint32_t uiStep = uiCapacity / 2 + 1;
            m_usHandleGrowStep = uiStep >= 65536 ? uint16_t(0xFFFF) : uint16_t(uiStep);
        }
        iId = int32_t(m_uiHandleCount++);
    }
    OvSAPHandle& rHandle = m_pHandles[iId];
    rHandle.m_pOwner = pOwner;
    for (int iAxis = 0; iAxis < 3; ++iAxis)
    {
        EdgeArray& rArray = m_aEdges[iAxis];
        // Both edges start behind the last one, at 8 and 9 when that is at 7, so the array stays
        // sorted and the new box overlaps nothing yet.
        float fPosition = rArray.m_uiCount ? rArray.m_pEdges[rArray.m_uiCount - 1].m_fPosition + 1.0f : 0.0f;
        rHandle.m_auiMin[iAxis] = rArray.m_uiCount;
        PushEdge(rArray, OvSAPEdge{uint32_t(iId), fPosition});
        fPosition += 1.0f;
        rHandle.m_auiMax[iAxis] = rArray.m_uiCount;
        PushEdge(rArray, OvSAPEdge{uint32_t(iId) | OV_SAP_EDGE_MAX, fPosition});
    }
    static const float s_afOrigin[3] = {0.0f, 0.0f, 0.0f};
    // The axes are moved in the order 0, 1, 2. Until its turn comes, axis 2 still has the box
    // behind all others, so the box's pairs are first reported by the sorts of that last axis.
    if (pBounds)
        UpdateHandleLocked(MinOf(*pBounds), MaxOf(*pBounds), uint32_t(iId));
    else
        UpdateHandleLocked(s_afOrigin, s_afOrigin, uint32_t(iId));
    return iId;
}

void OvSAPBroadPhase::UpdateHandle(const OvCollisionBounds* pBounds, int32_t iId)
{
    OvSpinLockGuard guard(m_Lock);
    if (!pBounds || iId < 0 || uint32_t(iId) >= m_uiHandleCount)
    {
        std::fprintf(stderr, "UpdateHandle: no handle %d\n", iId);
        return;
    }
    UpdateHandleLocked(MinOf(*pBounds), MaxOf(*pBounds), uint32_t(iId));
}

void OvSAPBroadPhase::RemoveHandle(int32_t iId)
{
    OvSpinLockGuard guard(m_Lock);
    if (iId < 0 || uint32_t(iId) >= m_uiHandleCount)
    {
        std::fprintf(stderr, "RemoveHandle: no handle %d\n", iId);
        return;
    }
    OvSAPHandle& rHandle = m_pHandles[iId];
    for (int iAxis = 0; iAxis < 3; ++iAxis)
    {
        EdgeArray& rArray = m_aEdges[iAxis];
        if (!rArray.m_uiCount)
            continue;
        // The max edge first, then the min edge, each moved past the last edge
        // and dropped: their passes report the removal of every pair.
        rArray.m_pEdges[rHandle.m_auiMax[iAxis]].m_fPosition = rArray.m_pEdges[rArray.m_uiCount - 1].m_fPosition + 1.0f;
        // Going up, the max can first add pairs, which the min's pass then removes. The handle's
        // indices on a finished axis stay beyond the remaining edges, so the sorts of later axes
        // find no overlap and add nothing.
        SortEdgeUp(iAxis, rHandle.m_auiMax[iAxis]);
        --rArray.m_uiCount;
        if (!rArray.m_uiCount)
            continue;
        rArray.m_pEdges[rHandle.m_auiMin[iAxis]].m_fPosition = rArray.m_pEdges[rArray.m_uiCount - 1].m_fPosition + 1.0f;
        SortEdgeUp(iAxis, rHandle.m_auiMin[iAxis]);
        --rArray.m_uiCount;
    }
    rHandle.m_pOwner = nullptr;
    PushFreeId(iId);
}

// Gives the first index whose position is at or above fPosition, or the edge count when there is
// none: with positions 1, 3, 3 and 8, a search for 3 gives 1 and for 9 gives 4.
uint32_t OvSAPBroadPhase::LowerBound(int iAxis, float fPosition) const
{
    const OvSAPEdge* pEdges = m_aEdges[iAxis].m_pEdges;
    uint32_t uiLo = 0;
    uint32_t uiHi = m_aEdges[iAxis].m_uiCount;
    while (uiLo < uiHi)
    {
        const uint32_t uiMid = uiLo + (uiHi - uiLo) / 2;
        if (pEdges[uiMid].m_fPosition >= fPosition)
            uiHi = uiMid;
        else
            uiLo = uiMid + 1;
    }
    return uiLo;
}

// Collects the boxes that overlap a box not held in the arrays, as pairs of OV_SAP_QUERY_ID with a
// null owner. Pairs already in rOut are not cleared first.
void OvSAPBroadPhase::QueryBox(OvOverlappingPairCache& rOut, const OvCollisionBounds* pBounds)
{
    OvSpinLockGuard guard(m_Lock);
    if (!pBounds)
        return;
    uint32_t auiLo[3];
    uint32_t auiHi[3];
    for (int iAxis = 0; iAxis < 3; ++iAxis)
    {
        auiLo[iAxis] = LowerBound(iAxis, MinOf(*pBounds)[iAxis]);
        auiHi[iAxis] = LowerBound(iAxis, MaxOf(*pBounds)[iAxis]);
    }
    auto OverlapsYZ = [&](const OvSAPHandle& h) {
        return h.m_auiMax[1] >= auiLo[1] && auiHi[1] >= h.m_auiMin[1] && h.m_auiMax[2] >= auiLo[2] &&
               auiHi[2] >= h.m_auiMin[2];
    };
    const OvSAPEdge* pEdges = m_aEdges[0].m_pEdges;
    // Below the query's x range a min adds its box and a max takes it out again, leaving the boxes
    // that are still open where the query begins. With A's edges at indices 0 and 1, B's min at 2
    // and auiLo[0] at 3, only B can remain.
    for (uint32_t i = 0; i < auiLo[0]; ++i)
    {
        const uint32_t uiId = pEdges[i].GetId();
        if (pEdges[i].IsMax())
            rOut.RemovePair(OV_SAP_QUERY_ID, uiId, 0);
        else if (OverlapsYZ(m_pHandles[uiId]))
            rOut.AddPair(OV_SAP_QUERY_ID, uiId, nullptr, m_pHandles[uiId].m_pOwner, 0);
    }
    // An edge inside the query's x range is enough for an overlap on x, so min and max edges both
    // add; a box with both inside is passed to AddPair twice.
    for (uint32_t i = auiLo[0]; i < auiHi[0]; ++i)
    {
        const uint32_t uiId = pEdges[i].GetId();
        if (OverlapsYZ(m_pHandles[uiId]))
            rOut.AddPair(OV_SAP_QUERY_ID, uiId, nullptr, m_pHandles[uiId].m_pOwner, 0);
    }
}
