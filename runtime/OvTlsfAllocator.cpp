/*
 * Hands out blocks of 16-byte granules from one caller-supplied pool and keeps free blocks in
 * size-class lists, whose bitmaps lead Alloc straight to a fitting block. SetPool must succeed
 * first; until then requests answer null. Alloc and AllocTop share AllocBlock, which picks a free
 * block and an aligned position in it, and Carve then splits that block. Free merges a block with
 * its free neighbours and lists the result again. The top watermark decides which free blocks are
 * listed, so Carve and Free must update it before they insert. The private helpers expect the lock
 * to be held.
 */
#include "runtime/OvTlsfAllocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/OvFile.h"
#include "core/OvHexDump.h"

// The control structure at the start of the pool, in 32-bit words.
struct OvTlsfControl
{
    // Bit n is set exactly while second-level word n is nonzero. MapSize never yields levels 1 to
    // 4, so those bits stay 0.
    uint32_t m_uiFirstLevelMap;
    uint32_t m_auiSecondLevelMap[32];
    uint32_t m_auiLists[32][32][2];   // {first block, last block}; 0: empty
    uint32_t m_uiBlockAreaOffset;     // bytes from the pool start (kept as an offset so it fits a word)
    uint32_t m_uiSentinel;            // granules in the block area; the sentinel's index
    // Calls since the last periodic check. It lies in the pool, so SetPool resets it, while the
    // interval stays in the allocator object.
    uint32_t m_uiOperationCounter;
    OvAllocatorStats m_Stats;
    uint32_t m_uiNextSerial;
    // Starts at the sentinel, which leaves every free block listed. It names an allocated block or
    // the sentinel, so no free block straddles it.
    uint32_t m_uiTopWatermark;        // lowest block index used by AllocTop
};
// SetPool starts the block area right behind CONTROL_SIZE bytes; a larger structure would be
// overwritten by the first block header.
static_assert(sizeof(OvTlsfControl) == OvTlsfAllocator::CONTROL_SIZE, "control structure layout");

namespace
{
constexpr char kRule143[] =
    "-----------------------------------------------------------------------------------------------------------"
    "------------------------------------";
constexpr char kRule88[] = "----------------------------------------------------------------------------------------";
static_assert(sizeof(kRule143) == 144 && sizeof(kRule88) == 89);

// The value must not be 0, for which the builtin has no defined result. Callers pass a size of at
// least 32 or a nonempty map.
inline uint32_t HighestBit(uint64_t uiValue)
{
    return 63u - static_cast<uint32_t>(__builtin_clzll(uiValue));
}
}  // namespace

void OvTlsfAllocator::MapSize(uint32_t uiGranules, uint32_t& ruiFirst, uint32_t& ruiSecond)
{
    // Below 32 granules each size has its own list in level 0, list 0 being for free blocks with a
    // header and no payload.
    if (uiGranules < 32)
    {
        ruiFirst = 0;
        ruiSecond = uiGranules;
        return;
    }
    // The five bits below the top one cut each power of two into 32 classes. For 100 granules the
    // top bit is 6, 100 >> 1 is 50, and 50 - 32 gives list (6, 18), which holds sizes 100 and 101.
    ruiFirst = HighestBit(uiGranules);
    ruiSecond = (uiGranules >> (ruiFirst - 5)) - 32;
}

bool OvTlsfAllocator::MapSearchSize(uint64_t uiGranules, uint32_t& ruiFirst, uint32_t& ruiSecond)
{
    // For 101 granules the class step is 2, so the search uses 102 and starts at list (6, 19).
    // List (6, 18) is passed over because its first block may have only 100.
    if (uiGranules >= 32)
        uiGranules += (uint64_t(1) << (HighestBit(uiGranules) - 5)) - 1;
    // The sum is made in 64 bits, so a size near the 32-bit limit is caught here instead of
    // wrapping to a small class.
    if (uiGranules > 0xFFFFFFFFu)
        return false;
    MapSize(static_cast<uint32_t>(uiGranules), ruiFirst, ruiSecond);
    return true;
}

uint32_t* OvTlsfAllocator::Block(uint32_t uiIndex) const
{
    // The header fills the block's first granule, so the payload starts at m_pArea + uiIndex *
    // GRANULE; the address conversions below rest on this. Index 0 means no block and must not be
    // passed.
    return reinterpret_cast<uint32_t*>(m_pArea + size_t(uiIndex - 1) * GRANULE);
}

uint32_t OvTlsfAllocator::PayloadGranules(uint32_t uiIndex) const
{
    // One granule of the span is the header: block 13 with next block 21 has 21 - 13 - 1 = 7. The
    // answer may be 0.
    return NextOf(Block(uiIndex)) - uiIndex - 1;
}

uint32_t OvTlsfAllocator::GetSentinelIndex() const
{
    OvSpinLockGuard lock(m_Lock);
    return m_pControl ? m_pControl->m_uiSentinel : 0;
}

uint32_t OvTlsfAllocator::GetTopWatermark() const
{
    OvSpinLockGuard lock(m_Lock);
    return m_pControl ? m_pControl->m_uiTopWatermark : 0;
}

// A free block is listed when it has a predecessor in a list or heads one; free
// blocks that are not listed keep words 2 and 3 at 0.
bool OvTlsfAllocator::IsListed(uint32_t uiIndex) const
{
    const uint32_t* pBlock = Block(uiIndex);
    if (pBlock[3] != 0)
        return true;
    // The first block of a list also has 0 in word 3, so it can only be told from an unlisted
    // block by looking at the head of the list its size maps to.
    uint32_t uiFirst, uiSecond;
    MapSize(PayloadGranules(uiIndex), uiFirst, uiSecond);
    return m_pControl->m_auiLists[uiFirst][uiSecond][0] == uiIndex;
}

// Puts the block at the front, so the one listed last is taken first. Word 1 must already hold the
// final next index, because the size class is worked out from it.
void OvTlsfAllocator::Insert(uint32_t uiIndex)
{
    uint32_t uiFirst, uiSecond;
    MapSize(PayloadGranules(uiIndex), uiFirst, uiSecond);
    uint32_t* pList = m_pControl->m_auiLists[uiFirst][uiSecond];
    uint32_t* pBlock = Block(uiIndex);
    pBlock[2] = pList[0];
    pBlock[3] = 0;
    if (pList[0])
        Block(pList[0])[3] = uiIndex;
    else
        pList[1] = uiIndex;
    pList[0] = uiIndex;
    m_pControl->m_auiSecondLevelMap[uiFirst] |= 1u << uiSecond;
    m_pControl->m_uiFirstLevelMap |= 1u << uiFirst;
}

// Must run while word 1 still gives the size the block was listed under; after a split or merge
// MapSize would name another list, and the wrong head, end and bits would change. Callers test
// IsListed first.
void OvTlsfAllocator::Remove(uint32_t uiIndex)
{
    uint32_t uiFirst, uiSecond;
    MapSize(PayloadGranules(uiIndex), uiFirst, uiSecond);
    uint32_t* pList = m_pControl->m_auiLists[uiFirst][uiSecond];
    uint32_t* pBlock = Block(uiIndex);
    const uint32_t uiNext = pBlock[2];
    const uint32_t uiPrev = pBlock[3];
    if (uiPrev)
        Block(uiPrev)[2] = uiNext;
    else
        pList[0] = uiNext;
    if (uiNext)
        Block(uiNext)[3] = uiPrev;
    else
        pList[1] = uiPrev;
    // The first-level bit goes only when the last of its lists is empty, since AllocBlock expects
    // a set bit to lead to a nonzero second-level word.
    if (!pList[0])
    {
        m_pControl->m_auiSecondLevelMap[uiFirst] &= ~(1u << uiSecond);
        if (!m_pControl->m_auiSecondLevelMap[uiFirst])
            m_pControl->m_uiFirstLevelMap &= ~(1u << uiFirst);
    }
    pBlock[2] = 0;
    pBlock[3] = 0;
}

bool OvTlsfAllocator::SetPool(void* pPool, uint32_t uiSize, void* pSecond, uint32_t uiSecondSize)
{
    OvSpinLockGuard lock(m_Lock);
    // The old pool is dropped first, so a refused new one leaves the allocator with no pool at
    // all.
    m_pControl = nullptr;
    m_pArea = nullptr;

    uint8_t* pStart = static_cast<uint8_t*>(pPool);
    const uintptr_t uiAdjust = pStart ? ((4u - (reinterpret_cast<uintptr_t>(pStart) & 3u)) & 3u) : 0u;
    const uint64_t uiUsable = (pStart && uiSize > uiAdjust) ? uiSize - uiAdjust : 0u;
    pStart += uiAdjust;
    const uintptr_t uiPoolAddress = reinterpret_cast<uintptr_t>(pStart);
    // The address is rounded, not the offset, so payloads are 16-byte aligned wherever the pool
    // starts. For a pool on a 16-byte boundary the area begins at 8384, the next multiple of 16
    // after 8376.
    const uint64_t uiAreaOffset = ((uiPoolAddress + CONTROL_SIZE + GRANULE - 1) & ~uintptr_t(GRANULE - 1)) - uiPoolAddress;
    if (!pStart || uiUsable < uiAreaOffset + 2 * GRANULE)
    {
        std::fprintf(stderr, "OvTlsfAllocator::SetPool: a pool of %u bytes is too small\n", uiSize);
        return false;
    }

    m_pControl = new (pStart) OvTlsfControl{};
    m_pArea = pStart + uiAreaOffset;
    // With such a pool of 16,384 bytes, 8,000 are left, which is 500 granules: block 1 gets 498
    // granules of payload and block 500 is the sentinel. A remainder smaller than a granule is not
    // used.
    const uint32_t uiSentinel = static_cast<uint32_t>((uiUsable - uiAreaOffset) / GRANULE);
    m_pControl->m_uiBlockAreaOffset = static_cast<uint32_t>(uiAreaOffset);
    m_pControl->m_uiSentinel = uiSentinel;
    m_pControl->m_uiTopWatermark = uiSentinel;
    // The fill must come before the headers are written, as they lie in the same area.
    std::memset(m_pArea, 0xDD, size_t(uiSentinel) * GRANULE);

    uint32_t* pFirst = Block(1);
    pFirst[0] = 0;
    pFirst[1] = uiSentinel * 2 + 1;
    pFirst[2] = 0;
    pFirst[3] = 0;
    uint32_t* pSentinel = Block(uiSentinel);
    pSentinel[0] = 1;
    // A word of 0 reads as allocated, so Free never merges past the end of the area and needs no
    // bounds test.
    pSentinel[1] = 0;
    pSentinel[2] = SENTINEL_INFO;
    pSentinel[3] = 0;
    Insert(1);

    m_pControl->m_Stats.m_uiFreeBlocks = 1;
    m_pControl->m_Stats.m_uiRegionSize = uiSize;
    m_pControl->m_Stats.m_uiRecordPoolSize = pSecond ? uiSecondSize : 0u;
    m_pControl->m_uiNextSerial = 1;
    return ValidateLocked();
}

void OvTlsfAllocator::SetNextSerial(uint32_t uiSerial)
{
    OvSpinLockGuard lock(m_Lock);
    if (m_pControl)
        m_pControl->m_uiNextSerial = uiSerial ? uiSerial : 1u;
}

bool OvTlsfAllocator::CountCall()
{
    // With an interval of 3, calls 3, 6 and 9 answer true. A pool must be set, because the counter
    // lies in it.
    if (!m_uiCheckInterval || ++m_pControl->m_uiOperationCounter < m_uiCheckInterval)
        return false;
    m_pControl->m_uiOperationCounter = 0;
    return true;
}

void* OvTlsfAllocator::Alloc(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo)
{
    return AllocBlock(uiTag, size, uiAlignExp, false);
}

void* OvTlsfAllocator::AllocTop(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo)
{
    return AllocBlock(uiTag, size, uiAlignExp, true);
}

void* OvTlsfAllocator::AllocBlock(uint32_t uiTag, size_t size, uint32_t uiAlignExp, bool bTop)
{
    OvSpinLockGuard lock(m_Lock);
    if (!m_pControl)
        return nullptr;
    ++m_pControl->m_Stats.m_uiAllocCalls;
    const bool bCheck = CountCall();
    // A due check runs both before and after the operation, which separates earlier damage from
    // damage done by this call. A failed check is printed and the call goes on.
    if (bCheck)
        ValidateLocked();

    void* pResult = nullptr;
    // Alignments up to a granule come free; larger ones are whole granule counts.
    const uint64_t uiGranules = (uint64_t(size) + GRANULE - 1) / GRANULE;
    if (uiAlignExp < 36 && uiGranules < 0x80000000u)
    {
        const uint64_t uiAlign = uiAlignExp < 5 ? 1u : (uint64_t(1) << (uiAlignExp - 4));
        const uint64_t uiUnit = uiAlign * GRANULE;
        const uint64_t uiAreaAddress = reinterpret_cast<uintptr_t>(m_pArea);
        const uint32_t uiSize = static_cast<uint32_t>(uiGranules);
        if (!bTop)
        {
            uint32_t uiFirst, uiSecond;
            // Sliding to an aligned payload can cost uiAlign - 1 granules, so the search asks for
            // that many more. 100 bytes at exponent 6 (64 bytes, 4 granules) are 7 granules, and 4
            // + 7 - 1 = 10 is searched.
            if (MapSearchSize(uiAlign + uiGranules - 1, uiFirst, uiSecond))
            {
                // Every block in a list at or above the starting class is large enough, so the
                // first block of the lowest such list is taken without testing its size.
                uint32_t uiBits = m_pControl->m_auiSecondLevelMap[uiFirst] & (~0u << uiSecond);
                if (!uiBits)
                {
                    // Level 31 has no higher level, and shifting a 32-bit word by 32 would be
                    // undefined.
                    const uint32_t uiFirstBits = uiFirst < 31 ? m_pControl->m_uiFirstLevelMap & (~0u << (uiFirst + 1)) : 0u;
                    if (uiFirstBits)
                    {
                        uiFirst = static_cast<uint32_t>(__builtin_ctz(uiFirstBits));
                        uiBits = m_pControl->m_auiSecondLevelMap[uiFirst];
                    }
                }
                if (uiBits)
                {
                    uiSecond = static_cast<uint32_t>(__builtin_ctz(uiBits));
                    const uint32_t uiBlock = m_pControl->m_auiLists[uiFirst][uiSecond][0];
                    // The first index at or behind the block whose payload is aligned.
                    const uint64_t uiPayload = uiAreaAddress + uint64_t(uiBlock) * GRANULE;
                    // At exponent 6, a payload 16 bytes past a 64-byte boundary moves up 48 bytes,
                    // so uiAt becomes uiBlock + 3.
                    const uint64_t uiAligned = (uiPayload + uiUnit - 1) & ~(uiUnit - 1);
                    const uint32_t uiAt = uiBlock + static_cast<uint32_t>((uiAligned - uiPayload) / GRANULE);
                    pResult = Carve(uiBlock, uiAt, uiSize, uiTag, false);
                }
            }
        }
        else
        {
            // Walks down the previous-block links from the sentinel, through allocated blocks too,
            // because free blocks above the watermark are in no list. The time grows with the
            // number of blocks passed.
            for (uint32_t uiBlock = Block(m_pControl->m_uiSentinel)[0]; uiBlock != 0; uiBlock = Block(uiBlock)[0])
            {
                if (!IsFreeBlock(Block(uiBlock)) || PayloadGranules(uiBlock) < uiGranules)
                    continue;
                // The highest index whose aligned payload still ends at the block's end.
                const uint64_t uiLast = NextOf(Block(uiBlock)) - 1 - uiGranules;
                // With next block 500 and 7 granules uiLast is 492, whose payload fills granules
                // 493 to 499. Alignment then moves the address down, leaving any gap behind the
                // allocation.
                const uint64_t uiAligned = (uiAreaAddress + uiLast * GRANULE) & ~(uiUnit - 1);
                // Aligning down can pass the start of this block's payload; the block then cannot
                // serve, and the walk goes on to lower ones.
                if (uiAligned < uiAreaAddress + uint64_t(uiBlock) * GRANULE)
                    continue;
                const uint32_t uiAt = static_cast<uint32_t>((uiAligned - uiAreaAddress) / GRANULE);
                pResult = Carve(uiBlock, uiAt, uiSize, uiTag, true);
                break;
            }
        }
    }

    if (bCheck)
        ValidateLocked();
    return pResult;
}

// Splits a free block into a free lead, the allocation at uiAt and a free tail, leaving out empty
// parts. Block 10 with next block 50, uiAt 13 and 7 granules gives a lead with 2 granules, the
// allocation, and a tail at 21 with 28. The caller has made sure that it fits.
void* OvTlsfAllocator::Carve(uint32_t uiBlock, uint32_t uiAt, uint32_t uiGranules, uint32_t uiTag, bool bTop)
{
    OvTlsfControl& rControl = *m_pControl;
    const uint32_t uiNext = NextOf(Block(uiBlock));
    if (IsListed(uiBlock))
        Remove(uiBlock);
    --rControl.m_Stats.m_uiFreeBlocks;
    // The watermark must drop before the lead is considered for a list, so that the space below a
    // new top block stays open to Alloc.
    if (bTop && uiAt < rControl.m_uiTopWatermark)
        rControl.m_uiTopWatermark = uiAt;

    uint32_t* pAt = Block(uiAt);
    if (uiAt > uiBlock)
    {
        // The part in front of the aligned payload stays free.
        uint32_t* pLead = Block(uiBlock);
        pLead[1] = uiAt * 2 + 1;
        pLead[2] = 0;
        pLead[3] = 0;
        // When uiAt equals uiBlock, word 0 already holds the right previous index.
        pAt[0] = uiBlock;
        ++rControl.m_Stats.m_uiFreeBlocks;
        if (uiBlock < rControl.m_uiTopWatermark)
            Insert(uiBlock);
    }

    const uint32_t uiTail = uiAt + 1 + uiGranules;
    uint32_t uiAfter = uiNext;
    // Even one spare granule becomes a free block, a header without payload, so an allocation gets
    // no more than its rounded size. Free can merge it later.
    if (uiTail < uiNext)
    {
        uint32_t* pTail = Block(uiTail);
        pTail[0] = uiAt;
        pTail[1] = uiNext * 2 + 1;
        pTail[2] = 0;
        pTail[3] = 0;
        ++rControl.m_Stats.m_uiFreeBlocks;
        uiAfter = uiTail;
        // The tail of a top allocation lies above uiAt and so above the watermark; it stays
        // unlisted.
        if (!bTop && uiTail < rControl.m_uiTopWatermark)
            Insert(uiTail);
    }
    // The block behind must name its new neighbour, or the merge in Free and the link test in
    // IndexOfPayload would follow a stale index.
    Block(uiNext)[0] = uiAfter == uiNext ? uiAt : uiTail;

    pAt[1] = uiAfter * 2;
    // Tag 3 gives 0x03000001, or 0x03000009 for AllocTop. Only the low 8 bits of the tag are kept.
    pAt[2] = ((uiTag & 0xFFu) << 24) + 1u + (bTop ? INFO_TOP : 0u);
    pAt[3] = rControl.m_uiNextSerial;
    // Serials wrap from 0xFFFFFFFF to 1, so 0 is never given out.
    rControl.m_uiNextSerial = rControl.m_uiNextSerial == 0xFFFFFFFFu ? 1u : rControl.m_uiNextSerial + 1u;
    rControl.m_Stats.m_uiBytesInUse += uiGranules * GRANULE;
    ++rControl.m_Stats.m_uiAllocations;
    return m_pArea + size_t(uiAt) * GRANULE;
}

uint32_t OvTlsfAllocator::IndexOfPayload(const void* p, const char* pcOperation) const
{
    const uintptr_t uiAddress = reinterpret_cast<uintptr_t>(p);
    const uintptr_t uiArea = reinterpret_cast<uintptr_t>(m_pArea);
    uint32_t uiIndex = 0;
    // Range and granule alignment are tested before any header is read.
    if (m_pControl && uiAddress >= uiArea + GRANULE && (uiAddress - uiArea) % GRANULE == 0 &&
        (uiAddress - uiArea) / GRANULE < m_pControl->m_uiSentinel)
    {
        const uint32_t uiCandidate = static_cast<uint32_t>((uiAddress - uiArea) / GRANULE);
        const uint32_t* pBlock = Block(uiCandidate);
        const uint32_t uiNext = NextOf(pBlock);
        const uint32_t uiPrev = pBlock[0];
        // A block merged into the one before it keeps its old header words and can still look
        // allocated, so both neighbours must name it as well. Each index is range-checked before
        // it is followed.
        const bool bLinked = !IsFreeBlock(pBlock) && uiNext > uiCandidate && uiNext <= m_pControl->m_uiSentinel &&
                             Block(uiNext)[0] == uiCandidate &&
                             (uiPrev == 0 ? uiCandidate == 1 : (uiPrev < uiCandidate && NextOf(Block(uiPrev)) == uiCandidate));
        if (bLinked)
            uiIndex = uiCandidate;
    }
    if (!uiIndex)
        std::fprintf(stderr, "OvTlsfAllocator::%s: 0x%p is not a live allocation\n", pcOperation, p);
    return uiIndex;
}

void OvTlsfAllocator::Free(uint32_t uiTag, void* p)
{
    if (!p)
        return;
    OvSpinLockGuard lock(m_Lock);
    const uint32_t uiBlock = IndexOfPayload(p, "Free");
    if (!uiBlock)
        return;
    OvTlsfControl& rControl = *m_pControl;
    ++rControl.m_Stats.m_uiFreeCalls;
    const bool bCheck = CountCall();
    if (bCheck)
        ValidateLocked();

    // The size comes from the header links, so it is taken before the merge changes them.
    rControl.m_Stats.m_uiBytesInUse -= PayloadGranules(uiBlock) * GRANULE;
    --rControl.m_Stats.m_uiAllocations;
    const bool bWasTop = uiBlock == rControl.m_uiTopWatermark;

    uint32_t uiMerged = uiBlock;
    uint32_t uiAfter = NextOf(Block(uiBlock));
    const uint32_t uiPrev = Block(uiBlock)[0];
    // The neighbour is removed before the merged header is written, while it still has the size it
    // was listed under. Above the watermark it may be in no list, hence the IsListed test.
    if (uiPrev && IsFreeBlock(Block(uiPrev)))
    {
        if (IsListed(uiPrev))
            Remove(uiPrev);
        uiMerged = uiPrev;
        --rControl.m_Stats.m_uiFreeBlocks;
    }
    if (IsFreeBlock(Block(uiAfter)))
    {
        if (IsListed(uiAfter))
            Remove(uiAfter);
        uiAfter = NextOf(Block(uiAfter));
        --rControl.m_Stats.m_uiFreeBlocks;
    }
    uint32_t* pMerged = Block(uiMerged);
    pMerged[1] = uiAfter * 2 + 1;
    pMerged[2] = 0;
    pMerged[3] = 0;
    Block(uiAfter)[0] = uiMerged;
    // Freeing a block between two free ones counts -1, -1 and +1, so the number of free blocks
    // drops by one.
    ++rControl.m_Stats.m_uiFreeBlocks;

    // uiAfter is allocated or the sentinel, since a free block there was merged above. The
    // watermark moves before the test below, so that the space just freed is listed again.
    if (bWasTop)
        rControl.m_uiTopWatermark = uiAfter;
    if (uiMerged < rControl.m_uiTopWatermark)
        Insert(uiMerged);

    if (bCheck)
        ValidateLocked();
}

// Moves the data even when shrinking, so the pool needs room for the old and the new block side by
// side.
void* OvTlsfAllocator::Realloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo)
{
    if (!p)
        return Alloc(uiTag, size, uiAlignExp, pInfo);
    size_t oldSize = 0;
    {
        // The lock is held for this lookup only, as Alloc and Free take it themselves. The caller
        // must keep other threads from freeing p until the copy is done.
        OvSpinLockGuard lock(m_Lock);
        const uint32_t uiBlock = IndexOfPayload(p, "Realloc");
        if (!uiBlock)
            return nullptr;
        // This is the rounded payload: a 100-byte allocation counts as 112, so growing it to 200
        // copies 112 bytes.
        oldSize = size_t(PayloadGranules(uiBlock)) * GRANULE;
    }
    void* pNew = Alloc(uiTag, size, uiAlignExp, pInfo);
    if (pNew)
    {
        std::memcpy(pNew, p, std::min(size, oldSize));
        Free(uiTag, p);
    }
    return pNew;
}

int OvTlsfAllocator::GetStats(OvAllocatorStats& rStats)
{
    if (!m_pControl)
        return 0;
    rStats = m_pControl->m_Stats;
    return 1;
}

uint32_t OvTlsfAllocator::GetNextSerial()
{
    OvSpinLockGuard lock(m_Lock);
    return m_pControl ? m_pControl->m_uiNextSerial : 0;
}

float OvTlsfAllocator::GetFragmentation()
{
    OvSpinLockGuard lock(m_Lock);
    if (!m_pControl || !m_pControl->m_uiFirstLevelMap)
        return 1.0f;
    // The largest listed block is in the highest nonempty list, but from 64 granules up a list
    // spans several sizes, so it is walked to the end.
    const uint32_t uiFirst = HighestBit(m_pControl->m_uiFirstLevelMap);
    const uint32_t uiSecond = HighestBit(m_pControl->m_auiSecondLevelMap[uiFirst]);
    uint32_t uiLargest = 0;
    for (uint32_t uiBlock = m_pControl->m_auiLists[uiFirst][uiSecond][0]; uiBlock; uiBlock = Block(uiBlock)[2])
        uiLargest = std::max(uiLargest, PayloadGranules(uiBlock));
    // The control structure and headers count as free here. A fresh 16,384-byte pool on a 16-byte
    // boundary has 498 * 16 = 7,968 payload bytes, giving 1 - 7968 / 16384, about 0.51.
    const uint32_t uiFreeBytes = m_pControl->m_Stats.m_uiRegionSize - m_pControl->m_Stats.m_uiBytesInUse;
    if (uiFreeBytes == 0)
        return 1.0f;
    return 1.0f - static_cast<float>(uint64_t(uiLargest) * GRANULE) / static_cast<float>(uiFreeBytes);
}

uint32_t OvTlsfAllocator::CountAllocations(uint32_t uiMinSize, uint32_t uiMinSerial)
{
    OvSpinLockGuard lock(m_Lock);
    if (!m_pControl)
        return 0;
    uint32_t uiCount = 0;
    for (uint32_t uiBlock = 1; uiBlock < m_pControl->m_uiSentinel; uiBlock = NextOf(Block(uiBlock)))
    {
        const uint32_t* pBlock = Block(uiBlock);
        // The size compared is the payload in whole granules, so a 20-byte request counts as 32.
        if (!IsFreeBlock(pBlock) && PayloadGranules(uiBlock) * GRANULE >= uiMinSize && pBlock[3] >= uiMinSerial)
            ++uiCount;
    }
    return uiCount;
}

bool OvTlsfAllocator::Validate()
{
    OvSpinLockGuard lock(m_Lock);
    return ValidateLocked();
}

// Failures are printed and collected, so one run can show several; only damage that makes a walk
// unreliable ends it early. Without a pool the answer is true.
bool OvTlsfAllocator::ValidateLocked() const
{
    if (!m_pControl)
        return true;
    const OvTlsfControl& rControl = *m_pControl;
    const uint32_t uiSentinel = rControl.m_uiSentinel;
    bool bOk = true;
    auto Fail = [&bOk](const char* pcWhat, uint32_t uiIndex) {
        std::fprintf(stderr, "OvTlsfAllocator::Validate: %s at block %u\n", pcWhat, uiIndex);
        bOk = false;
    };

    uint32_t uiFree = 0;
    uint32_t uiAllocated = 0;
    uint64_t uiBytes = 0;
    uint32_t uiPrev = 0;
    bool bPrevFree = false;
    uint32_t uiBlock = 1;
    while (uiBlock != uiSentinel)
    {
        const uint32_t* pBlock = Block(uiBlock);
        const uint32_t uiNext = NextOf(pBlock);
        if (pBlock[0] != uiPrev)
            Fail("wrong previous-block link", uiBlock);
        // An index that grows and never passes the sentinel guarantees that the walk ends and
        // stays inside the area, so a bad one stops the check.
        if (uiNext <= uiBlock || uiNext > uiSentinel)
        {
            Fail("next block out of order", uiBlock);
            return false;
        }
        if (IsFreeBlock(pBlock))
        {
            ++uiFree;
            // Free merges with both neighbours, so two free blocks in a row mean a missed merge or
            // a damaged header.
            if (bPrevFree)
                Fail("two free blocks side by side", uiBlock);
            if (uiBlock < rControl.m_uiTopWatermark && !IsListed(uiBlock))
                Fail("free block below the watermark is not listed", uiBlock);
        }
        else
        {
            ++uiAllocated;
            uiBytes += uint64_t(uiNext - uiBlock - 1) * GRANULE;
            if ((pBlock[2] & 1u) == 0)
                Fail("allocated block without an info word", uiBlock);
        }
        bPrevFree = IsFreeBlock(pBlock);
        uiPrev = uiBlock;
        uiBlock = uiNext;
    }
    const uint32_t* pSentinel = Block(uiSentinel);
    if (pSentinel[0] != uiPrev || IsFreeBlock(pSentinel) || pSentinel[2] != SENTINEL_INFO)
        Fail("broken sentinel", uiSentinel);

    uint32_t uiListed = 0;
    for (uint32_t uiFirst = 0; uiFirst < 32; ++uiFirst)
    {
        const uint32_t uiMap = rControl.m_auiSecondLevelMap[uiFirst];
        // In the map and list-end messages the number is a level or a list (first * 32 + second),
        // not a block index.
        if (((rControl.m_uiFirstLevelMap >> uiFirst) & 1u) != (uiMap != 0 ? 1u : 0u))
            Fail("first-level bit disagrees with its lists", uiFirst);
        for (uint32_t uiSecond = 0; uiSecond < 32; ++uiSecond)
        {
            const uint32_t* pList = rControl.m_auiLists[uiFirst][uiSecond];
            if (((uiMap >> uiSecond) & 1u) != (pList[0] != 0 ? 1u : 0u))
                Fail("second-level bit disagrees with its list", uiFirst * 32 + uiSecond);
            uint32_t uiListPrev = 0;
            for (uint32_t uiEntry = pList[0]; uiEntry; uiEntry = Block(uiEntry)[2])
            {
                // More entries than the free blocks counted above means a loop or a shared entry,
                // so the count also bounds this walk.
                if (uiEntry >= uiSentinel || ++uiListed > uiFree || !IsFreeBlock(Block(uiEntry)) ||
                    Block(uiEntry)[3] != uiListPrev)
                {
                    Fail("broken free list", uiEntry);
                    return false;
                }
                uint32_t uiMapFirst, uiMapSecond;
                MapSize(PayloadGranules(uiEntry), uiMapFirst, uiMapSecond);
                if (uiMapFirst != uiFirst || uiMapSecond != uiSecond)
                    Fail("free block in the wrong list", uiEntry);
                uiListPrev = uiEntry;
            }
            if (pList[1] != uiListPrev)
                Fail("list end does not match", uiFirst * 32 + uiSecond);
        }
    }

    // Carve and Free keep these counters step by step; the fresh count shows whether they drifted.
    if (uiFree != rControl.m_Stats.m_uiFreeBlocks || uiAllocated != rControl.m_Stats.m_uiAllocations ||
        uiBytes != rControl.m_Stats.m_uiBytesInUse)
        Fail("statistics disagree with the blocks", 0);
    return bOk;
}

void OvTlsfAllocator::Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial)
{
    if (!pFile)
        return;
    // Held until the whole report is written, so the blocks cannot change during the walk and
    // other callers wait.
    OvSpinLockGuard lock(m_Lock);

    pFile->Printf("\n%s\n", kRule143);
    pFile->Printf("\n\n");
    pFile->Printf("Orvane: OvTlsfAllocator::Report(). Starting Allocation Report.\n");
    pFile->Printf("(This program was compiled without the memory debug info facility, so stack traces are not "
                  "available.)\n");
    pFile->Printf("%s\n", kRule143);

    // One pair of totals covers every live allocation, the other those that pass both limits.
    // Sizes are whole granules of payload, without headers.
    int32_t iCount = 0;
    uint32_t uiTotal = 0;
    int32_t iPassed = 0;
    uint32_t uiPassedBytes = 0;
    if (m_pControl)
    {
        for (uint32_t uiBlock = 1; uiBlock < m_pControl->m_uiSentinel; uiBlock = NextOf(Block(uiBlock)))
        {
            const uint32_t* pBlock = Block(uiBlock);
            if (IsFreeBlock(pBlock))
                continue;
            const uint32_t uiSize = PayloadGranules(uiBlock) * GRANULE;
            ++iCount;
            uiTotal += uiSize;
            if (uiSize < uiMinSize || pBlock[3] < uiMinSerial)
                continue;
            ++iPassed;
            uiPassedBytes += uiSize;
            const uint8_t* pPayload = m_pArea + size_t(uiBlock) * GRANULE;
            pFile->Printf("%s\n", kRule88);
            // The number in braces is the serial, which can be passed back as uiMinSerial; the
            // type is the tag from the top 8 bits of the info word.
            pFile->Printf("%u bytes %u k %f Mb @ 0x%p {%u} (type %u)\n", uiSize, uiSize / 1024,
                          static_cast<double>(static_cast<float>(uiSize) * (1.0f / 1048576.0f)),
                          static_cast<const void*>(pPayload), pBlock[3], pBlock[2] >> 24);
            HexDump(pFile, pPayload, uiSize, 256);
        }
    }

    pFile->Printf("%s\n", kRule143);
    pFile->Printf("Orvane: OvStdAllocator::Report(). End Of Allocation Report. ( %d ) Allocations still remain, "
                  "totaling (%d Bytes %d Kb %d Mb).\n",
                  iCount, static_cast<int>(uiTotal), static_cast<int>(uiTotal / 1024),
                  static_cast<int>(uiTotal / 1048576));
    pFile->Printf("Orvane: OvStdAllocator::Report(). End Of Allocation Report. ( %d ) After Alloc[%d] Allocations "
                  "still remain, totaling (%d Bytes %d Kb %d Mb).\n",
                  iPassed, static_cast<int>(uiMinSerial), static_cast<int>(uiPassedBytes),
                  static_cast<int>(uiPassedBytes / 1024), static_cast<int>(uiPassedBytes / 1048576));
    pFile->Printf("%s\n", kRule143);
}
