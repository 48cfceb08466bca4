#pragma once
// OvOverlappingPairCache: a hashed set of unordered 16-bit id pairs, each with a
// 32-bit key and a small payload (the two objects as first passed, a manifold
// index). Pairs are kept dense at indices 0 .. count - 1 so owners walk them in
// index order; removing a pair moves the last pair into its index, so a walk
// that removes pair i must look at index i again.
//
// Owners: the broad phase (object pairs), the collision world's query cache, each
// ray, and the contact pair cache. The cache owns its three arrays.
// Lifetime: Clear is the construction, Free the destruction (the owner calls
// them); a pair reference is valid until the next AddPair (the array may move)
// or RemovePair (a pair may move into the hole).
// Thread: no lock of its own; owners guard it (the broad phase's lock for its own
// cache and for every cache written from pair callbacks).
// Errors: none. A pair of an id with itself is never stored (AddPair answers
// null), removing a pair not held answers 0; callers rely on both.
#include <cstdint>

class OvSAPObject;

struct OvOverlappingPair
{
    uint16_t m_usLowerId = 0;   // the smaller of the two ids, as unsigned 16-bit
    uint16_t m_usHigherId = 0;  // the larger
    int32_t m_iKey = 0;
    OvSAPObject* m_pFirst = nullptr;   // as passed when created; not sorted with the ids
    OvSAPObject* m_pSecond = nullptr;
    int32_t m_iManifoldIndex = -1;     // the contact pair cache's manifold; -1 when created
};

class OvOverlappingPairCache
{
public:
    // Every cache starts cleared: no storage.
    OvOverlappingPairCache() { Clear(); }
    ~OvOverlappingPairCache() { Free(); }
    OvOverlappingPairCache(const OvOverlappingPairCache&) = delete;
    OvOverlappingPairCache& operator=(const OvOverlappingPairCache&) = delete;

    // All fields zero, no storage (storage held before is forgotten, not freed).
    void Clear();
    // Frees the arrays and clears the fields.
    void Free();
    // Grows to n pair slots and n buckets (n a power of two); nothing when the
    // capacity is already n or more. Pairs keep their indices.
    void Reserve(uint32_t uiCount);
    // Empties the cache and keeps its storage.
    void Reset();
    // The pair (idA, idB, key), added with the two objects when not yet held;
    // null when the two ids are equal as 16-bit values.
    OvOverlappingPair* AddPair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pFirst, OvSAPObject* pSecond, int32_t iKey);
    // 1 when the pair was held and is removed, else 0.
    int RemovePair(uint32_t uiIdA, uint32_t uiIdB, int32_t iKey);
    // The pair held for (idA, idB, key), or null; the cache is not changed.
    OvOverlappingPair* FindPair(uint32_t uiIdA, uint32_t uiIdB, int32_t iKey) const;

    uint32_t GetCount() const { return m_uiCount; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    uint32_t GetMask() const { return m_uiMask; }
    OvOverlappingPair* GetPairs() { return m_pPairs; }
    const OvOverlappingPair* GetPairs() const { return m_pPairs; }
    OvOverlappingPair& GetPair(uint32_t uiIndex) { return m_pPairs[uiIndex]; }
    const OvOverlappingPair& GetPair(uint32_t uiIndex) const { return m_pPairs[uiIndex]; }

    // The 32-bit integer mixing hash of (higher << 16 | lower); the bucket is it AND mask.
    static uint32_t HashPair(uint16_t usLower, uint16_t usHigher);

private:
    int32_t FindIndex(uint16_t usLower, uint16_t usHigher, int32_t iKey, uint32_t uiBucket) const;

    int32_t* m_piTable = nullptr;  // bucket heads, -1 for an empty bucket
    int32_t* m_piNext = nullptr;   // per pair slot: next pair of the bucket, -1 at the end
    uint32_t m_uiMask = 0;         // capacity - 1
    uint32_t m_uiCapacity = 0;     // pair slots and buckets
    uint32_t m_uiCount = 0;        // pairs in use
    OvOverlappingPair* m_pPairs = nullptr;
};
