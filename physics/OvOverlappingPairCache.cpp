/*
 * Keeps a set of id pairs in a chained hash table. The pairs lie packed at the front of m_pPairs;
 * m_piTable holds the first index of each bucket, m_piNext links the rest, and -1 ends a chain.
 * Ids are sorted before hashing, so (7, 3) and (3, 7) are one pair; the key is compared but not
 * hashed, so pairs differing only in key share a bucket. Growth and removal move pairs, so a
 * returned pointer holds only until the next change.
 */
#include "physics/OvOverlappingPairCache.h"

#include <cstdlib>
#include <cstring>

uint32_t OvOverlappingPairCache::HashPair(uint16_t usLower, uint16_t usHigher)
{
    // Ids 3 and 7 pack to 0x00070003; the steps below mix both halves into the low bits that the
    // mask selects.
    uint32_t k = (uint32_t(usHigher) << 16) | uint32_t(usLower);
    k = k + ~(k << 15);
    k = k ^ (k >> 10);
    k = k + (k << 3);
    k = k ^ (k >> 6);
    k = k + ~(k << 11);
    k = k ^ (k >> 16);
    return k;
}

// Forgets the arrays without releasing them; Free releases them first.
void OvOverlappingPairCache::Clear()
{
    m_piTable = nullptr;
    m_piNext = nullptr;
    m_uiMask = 0;
    m_uiCapacity = 0;
    m_uiCount = 0;
    m_pPairs = nullptr;
}

void OvOverlappingPairCache::Free()
{
    std::free(m_piTable);
    std::free(m_piNext);
    std::free(m_pPairs);
    Clear();
}

// The size must be a power of two, since size minus 1 serves as the bucket mask: 8 gives 7.
// AddPair keeps to this by doubling from 2.
void OvOverlappingPairCache::Reserve(uint32_t uiCount)
{
    if (m_uiCapacity >= uiCount)
        return;
    auto* piNext = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * uiCount));
    auto* pPairs = static_cast<OvOverlappingPair*>(std::malloc(sizeof(OvOverlappingPair) * uiCount));
    auto* piTable = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * uiCount));
    if (m_uiCount)
        std::memcpy(pPairs, m_pPairs, sizeof(OvOverlappingPair) * m_uiCount);
    std::free(m_piNext);
    std::free(m_pPairs);
    std::free(m_piTable);
    m_piNext = piNext;
    m_pPairs = pPairs;
    m_piTable = piTable;
    m_uiCapacity = uiCount;
    m_uiMask = uiCount - 1;
    for (uint32_t i = 0; i < uiCount; ++i)
        m_piTable[i] = -1;
    // The chains are rebuilt, not copied, because the wider mask moves pairs: hash 6 falls in
    // bucket 2 of 4 but in bucket 6 of 8.
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        const uint32_t uiBucket = HashPair(m_pPairs[i].m_usLowerId, m_pPairs[i].m_usHigherId) & m_uiMask;
        m_piNext[i] = m_piTable[uiBucket];
        m_piTable[uiBucket] = int32_t(i);
    }
}

// Keeps the arrays for reuse. Old links in m_piNext do no harm, as AddPair writes an entry's link
// before any chain reaches it.
void OvOverlappingPairCache::Reset()
{
    m_uiCount = 0;
    for (uint32_t i = 0; i < m_uiCapacity; ++i)
        m_piTable[i] = -1;
}

// Needs allocated arrays, sorted ids and a bucket computed with the current mask.
int32_t OvOverlappingPairCache::FindIndex(uint16_t usLower, uint16_t usHigher, int32_t iKey, uint32_t uiBucket) const
{
    for (int32_t i = m_piTable[uiBucket]; i != -1; i = m_piNext[i])
    {
        const OvOverlappingPair& rPair = m_pPairs[i];
        if (rPair.m_usLowerId == usLower && rPair.m_usHigherId == usHigher && rPair.m_iKey == iKey)
            return i;
    }
    return -1;
}

OvOverlappingPair* OvOverlappingPairCache::AddPair(uint32_t uiIdA, uint32_t uiIdB, OvSAPObject* pFirst,
                                                   OvSAPObject* pSecond, int32_t iKey)
{
    const uint16_t usA = uint16_t(uiIdA);
    const uint16_t usB = uint16_t(uiIdB);
    // Compared after the cut to 16 bits, so ids 1 and 65537 count as equal and make no pair.
    if (usA == usB)
        return nullptr;
    const uint16_t usLower = usA < usB ? usA : usB;
    const uint16_t usHigher = usA < usB ? usB : usA;
    const uint32_t uiHash = HashPair(usLower, usHigher);
    if (m_uiCapacity)
    {
        const int32_t iFound = FindIndex(usLower, usHigher, iKey, uiHash & m_uiMask);
        // A known pair is returned as it stands, with its objects and manifold index untouched.
        if (iFound != -1)
            return &m_pPairs[iFound];
    }
    if (m_uiCount >= m_uiCapacity)
        Reserve(m_uiCapacity ? m_uiCapacity * 2 : 2);
    // Taken after Reserve, which may have changed the mask.
    const uint32_t uiBucket = uiHash & m_uiMask;
    const uint32_t uiIndex = m_uiCount;
    OvOverlappingPair& rPair = m_pPairs[uiIndex];
    rPair.m_usLowerId = usLower;
    rPair.m_usHigherId = usHigher;
    rPair.m_iKey = iKey;
    rPair.m_pFirst = pFirst;
    rPair.m_pSecond = pSecond;
    rPair.m_iManifoldIndex = -1;
    m_piNext[uiIndex] = m_piTable[uiBucket];
    m_piTable[uiBucket] = int32_t(uiIndex);
    ++m_uiCount;
    return &rPair;
}

OvOverlappingPair* OvOverlappingPairCache::FindPair(uint32_t uiIdA, uint32_t uiIdB, int32_t iKey) const
{
    const uint16_t usA = uint16_t(uiIdA);
    const uint16_t usB = uint16_t(uiIdB);
    if (usA == usB || !m_uiCapacity)
        return nullptr;
    const uint16_t usLower = usA < usB ? usA : usB;
    const uint16_t usHigher = usA < usB ? usB : usA;
    const int32_t iFound = FindIndex(usLower, usHigher, iKey, HashPair(usLower, usHigher) & m_uiMask);
    return iFound == -1 ? nullptr : &m_pPairs[iFound];
}

namespace
{
// Takes index i out of the chain of its bucket.
void Unlink(int32_t* piTable, int32_t* piNext, uint32_t uiBucket, int32_t i)
{
    // Index i must be in this chain. If iPrev stays -1, i is the head and the table entry itself
    // is changed.
    int32_t iPrev = -1;
    for (int32_t j = piTable[uiBucket]; j != -1 && j != i; j = piNext[j])
        iPrev = j;
    if (iPrev == -1)
        piTable[uiBucket] = piNext[i];
    else
        piNext[iPrev] = piNext[i];
    piNext[i] = -1;
}
}  // namespace

// Keeps the array packed by moving the last pair into the gap: of five pairs, removing index 1
// moves pair 4 there. Returns 1 when a pair was removed, otherwise 0.
int OvOverlappingPairCache::RemovePair(uint32_t uiIdA, uint32_t uiIdB, int32_t iKey)
{
    const uint16_t usA = uint16_t(uiIdA);
    const uint16_t usB = uint16_t(uiIdB);
    if (usA == usB || !m_uiCapacity)
        return 0;
    const uint16_t usLower = usA < usB ? usA : usB;
    const uint16_t usHigher = usA < usB ? usB : usA;
    const uint32_t uiBucket = HashPair(usLower, usHigher) & m_uiMask;
    const int32_t iIndex = FindIndex(usLower, usHigher, iKey, uiBucket);
    if (iIndex == -1)
        return 0;
    Unlink(m_piTable, m_piNext, uiBucket, iIndex);
    const int32_t iLast = int32_t(m_uiCount) - 1;
    if (iIndex == iLast)
    {
        --m_uiCount;
        return 1;
    }
    const OvOverlappingPair& rLast = m_pPairs[iLast];
    const uint32_t uiLastBucket = HashPair(rLast.m_usLowerId, rLast.m_usHigherId) & m_uiMask;
    // The last pair's chain still names its old index, so it is unlinked before the move and
    // linked again under the new one.
    Unlink(m_piTable, m_piNext, uiLastBucket, iLast);
    m_pPairs[iIndex] = rLast;
    m_piNext[iIndex] = m_piTable[uiLastBucket];
    m_piTable[uiLastBucket] = iIndex;
    --m_uiCount;
    return 1;
}
