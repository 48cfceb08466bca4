#pragma once
// OvSAPBroadPhase: sweep-and-prune over the three world axes. Each member (a
// collision object or an attached ray) has one handle with a min and a max edge
// per axis in three sorted edge arrays. Moving a box re-sorts only the edges that
// moved; whenever a min edge passes another handle's max edge (or the reverse)
// the pair is reported to the active pair-add interface, added when the boxes
// now overlap on all three axes, removed when they stop. Overlap on the other
// axes is decided on stored edge indices. It also answers box queries.
//
// Ownership: owned by its collision world; owns its arrays and its pair cache.
// The handles' owners are not owned. Handle ids are reused, most recently freed
// first.
// Thread: every public operation takes the broad phase's spin lock for its whole
// run; the pair-add interface runs under it.
// Errors: handle ids are kept in 16 bits by the pair caches and 0xFFFF is the box
// query's own id, so an AddHandle that would hand out 0xFFFF is refused: it
// reports a message and answers -1 (not in the broad phase).
#include <cstdint>

#include "core/OvSpinLock.h"
#include "physics/OvOverlappingPairCache.h"

class OvSAPObject;
struct OvCollisionBounds;

// The id a box query files its pairs under.
inline constexpr uint32_t OV_SAP_QUERY_ID = 0xFFFFu;
// Bit 31 of an edge's handle word: a max (upper) end point.
inline constexpr uint32_t OV_SAP_EDGE_MAX = 0x80000000u;

struct OvSAPHandle
{
    uint32_t m_auiMin[3] = {0, 0, 0};  // index of the min edge on X, Y, Z
    uint32_t m_auiMax[3] = {0, 0, 0};  // index of the max edge on X, Y, Z
    OvSAPObject* m_pOwner = nullptr;
};

struct OvSAPEdge
{
    uint32_t m_uiHandle = 0;  // handle id, OV_SAP_EDGE_MAX set for a max edge
    float m_fPosition = 0.0f;

    uint32_t GetId() const { return m_uiHandle & ~OV_SAP_EDGE_MAX; }
    bool IsMax() const { return (m_uiHandle & OV_SAP_EDGE_MAX) != 0; }
};

// Where the broad phase reports pairs that start or stop overlapping. The base
// files them into its target pair cache under key 0.
class OvCollisionSAPPairAddInterface
{
public:
    virtual ~OvCollisionSAPPairAddInterface() = default;
    virtual void AddPair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pOwnerA, OvSAPObject* pOwnerB);
    virtual void RemovePair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pOwnerA, OvSAPObject* pOwnerB);

    OvOverlappingPairCache* m_pTarget = nullptr;  // not owned
};

class OvSAPBroadPhase
{
public:
    // pInterface (not owned) receives the pair reports; null uses the default one.
    // Either way the active interface's target becomes this broad phase's pair cache.
    explicit OvSAPBroadPhase(OvCollisionSAPPairAddInterface* pInterface = nullptr);
    ~OvSAPBroadPhase();
    OvSAPBroadPhase(const OvSAPBroadPhase&) = delete;
    OvSAPBroadPhase& operator=(const OvSAPBroadPhase&) = delete;

    // A new handle for the owner, placed at the box's second pair (null: a zero
    // box at the origin); pairs with the boxes it overlaps are reported. Answers
    // the id, or -1 when no id below 0xFFFF is left.
    int32_t AddHandle(const OvCollisionBounds* pBounds, OvSAPObject* pOwner);
    // Takes the handle out, reporting the removal of its pairs; the id is reused.
    void RemoveHandle(int32_t iId);
    // Moves the handle to the box's second pair.
    void UpdateHandle(const OvCollisionBounds* pBounds, int32_t iId);
    // Files (0xFFFF, id) into rOut for every handle whose edges the box's second
    // pair overlaps (edge index test, so a box just touching is included).
    void QueryBox(OvOverlappingPairCache& rOut, const OvCollisionBounds* pBounds);

    OvOverlappingPairCache& GetPairCache() { return m_PairCache; }
    const OvOverlappingPairCache& GetPairCache() const { return m_PairCache; }
    uint32_t GetHandleCount() const { return m_uiHandleCount; }
    uint32_t GetHandleCapacity() const { return m_uiHandleCapacity; }
    uint16_t GetHandleGrowStep() const { return m_usHandleGrowStep; }
    const OvSAPHandle& GetHandle(uint32_t uiId) const { return m_pHandles[uiId]; }
    uint32_t GetFreeIdCount() const { return m_uiFreeCount; }
    uint32_t GetEdgeCount(int iAxis) const { return m_aEdges[iAxis].m_uiCount; }
    uint32_t GetEdgeCapacity(int iAxis) const { return m_aEdges[iAxis].m_uiCapacity; }
    const OvSAPEdge& GetEdge(int iAxis, uint32_t uiIndex) const { return m_aEdges[iAxis].m_pEdges[uiIndex]; }
    OvCollisionSAPPairAddInterface* GetInterface() const { return m_pInterface; }
    bool IsLocked() const { return m_Lock.IsLocked(); }

private:
    struct EdgeArray
    {
        OvSAPEdge* m_pEdges = nullptr;
        uint32_t m_uiCount = 0;
        uint32_t m_uiCapacity = 0;
    };

    int32_t AddHandleLocked(const OvCollisionBounds* pBounds, OvSAPObject* pOwner);
    void UpdateHandleLocked(const float* pfMin, const float* pfMax, uint32_t uiId);
    void SortEdgeDown(int iAxis, uint32_t uiEdge);
    void SortEdgeUp(int iAxis, uint32_t uiEdge);
    // Overlap of two handles on the two axes other than iAxis, by edge indices.
    bool OverlapOtherAxes(const OvSAPHandle& a, const OvSAPHandle& b, int iAxis) const;
    void PushEdge(EdgeArray& rArray, const OvSAPEdge& edge);
    void PushFreeId(int32_t iId);
    uint32_t LowerBound(int iAxis, float fPosition) const;

    OvOverlappingPairCache m_PairCache;
    // Handles: a growable array.
    uint32_t m_uiHandleCount = 0;
    uint32_t m_uiHandleCapacity = 0;
    uint16_t m_usHandleGrowStep = 0;
    uint16_t m_usHandleFlags = 0;  // bit 1: storage not owned
    OvSAPHandle* m_pHandles = nullptr;
    // Free ids: a stack.
    int32_t* m_piFreeIds = nullptr;
    uint32_t m_uiFreeCount = 0;
    uint32_t m_uiFreeCapacity = 0;
    EdgeArray m_aEdges[3];
    OvCollisionSAPPairAddInterface m_DefaultInterface;
    OvCollisionSAPPairAddInterface* m_pInterface = nullptr;
    OvSpinLock m_Lock;
};
