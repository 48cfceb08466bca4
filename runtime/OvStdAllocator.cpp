/*
 * Manages a caller-supplied memory region as a chain of blocks that lie end to end, each behind a
 * header of three words: state, previous block and next block. Free blocks are also linked in
 * ascending address order through their state word. AllocBlock finds a free block and Carve splits
 * it; Free merges a block with free neighbours, so two free blocks do not lie side by side. Links
 * are region offsets, not pointers. A separate pool holds optional per-allocation records. Public
 * operations take the lock, and the private helpers rely on it being held.
 */
#include "runtime/OvStdAllocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/OvFile.h"
#include "core/OvHexDump.h"

namespace
{
// Record layout: link, saved info word, serial, stack-word count, then the name.
constexpr uint32_t kRecordLink = 0;
constexpr uint32_t kRecordInfo = 1;
constexpr uint32_t kRecordSerial = 2;
constexpr uint32_t kRecordStackCount = 3;
// The 16 bytes of words and the 48 bytes of name together fill one 64-byte record.
constexpr uint32_t kRecordNameOffset = 16;
constexpr uint32_t kRecordNameSize = 48;
// Record references are (index + 1) * 64 and must fit a 32-bit word.
constexpr uint32_t kMaxRecords = 0xFFFFFFFFu / OvStdAllocator::RECORD_SIZE - 1;

// Block offsets are multiples of 4 and record references multiples of 64, so the two low bits of a
// state word are spare. Both set marks a free block whose other bits name the next free one, bit 0
// alone marks an allocation with its info in place, and both clear means a record reference.
constexpr uint32_t kInfoUsed = 0x1u;
constexpr uint32_t kInfoFree = 0x2u;

constexpr char kRule143[] =
    "-----------------------------------------------------------------------------------------------------------"
    "------------------------------------";
constexpr char kRule88[] = "----------------------------------------------------------------------------------------";
// The sizes include the terminator, so the rules are 143 and 88 dashes long.
static_assert(sizeof(kRule143) == 144 && sizeof(kRule88) == 89);

// The next free block named by a free block's link word.
inline uint32_t NextFreeOf(uint32_t uiLink, uint32_t uiNone)
{
    // A zero link can mean "end" because the list ascends: offset 0 can be its head but not the
    // successor of another block.
    const uint32_t uiNext = uiLink & ~3u;
    return uiNext == 0 ? uiNone : uiNext;
}

}  // namespace

OvStdAllocator::OvStdAllocator(uint32_t uiFlags) : m_uiFlags(uiFlags) {}

uint32_t OvStdAllocator::Word(uint32_t uiOffset, uint32_t uiIndex) const
{
    uint32_t uiValue;
    // memcpy reads the word without aliasing trouble; uiIndex counts words, not bytes.
    std::memcpy(&uiValue, m_pRegion + uiOffset + 4u * uiIndex, 4);
    return uiValue;
}

void OvStdAllocator::SetWord(uint32_t uiOffset, uint32_t uiIndex, uint32_t uiValue)
{
    std::memcpy(m_pRegion + uiOffset + 4u * uiIndex, &uiValue, 4);
}

uint8_t* OvStdAllocator::RecordAt(uint32_t uiRef) const
{
    // Reference 64 is the first record of the pool, which leaves 0 to mean "no record". The
    // reference must have passed IsRecordRef or come from the free list.
    return m_pRecordPool + (uiRef - RECORD_SIZE);
}

uint32_t OvStdAllocator::RecordWord(uint32_t uiRef, uint32_t uiIndex) const
{
    uint32_t uiValue;
    std::memcpy(&uiValue, RecordAt(uiRef) + 4u * uiIndex, 4);
    return uiValue;
}

void OvStdAllocator::SetRecordWord(uint32_t uiRef, uint32_t uiIndex, uint32_t uiValue)
{
    std::memcpy(RecordAt(uiRef) + 4u * uiIndex, &uiValue, 4);
}

bool OvStdAllocator::IsRecordRef(uint32_t uiRef) const
{
    // With three records the valid references are 64, 128 and 192.
    return uiRef != 0 && uiRef % RECORD_SIZE == 0 && uiRef / RECORD_SIZE <= m_uiRecordCount;
}

uint32_t OvStdAllocator::BlockEnd(uint32_t uiBlock) const
{
    // Blocks leave no space between them, so the next header marks this block's end, and the last
    // block runs to the end of the region.
    const uint32_t uiNext = Word(uiBlock, 2);
    return uiNext == NONE ? m_uiRegionSize : uiNext;
}

uint32_t OvStdAllocator::InfoWord(uint32_t uiBlock) const
{
    // When the header holds a record reference, the info word was moved into that record. A
    // reference that is not valid gives 0.
    const uint32_t uiWord = Word(uiBlock, 0);
    if (uiWord & kInfoUsed)
        return uiWord;
    return IsRecordRef(uiWord) ? RecordWord(uiWord, kRecordInfo) : 0;
}

uint32_t OvStdAllocator::PayloadStart(uint32_t uiBlock) const
{
    // Free blocks have no guard words, so the result depends on the state word. Callers must write
    // that word before asking for the payload, and ask before changing it.
    const bool bGuarded = (m_uiFlags & FLAG_GUARDS) && !IsFree(uiBlock);
    return uiBlock + HEADER_SIZE + (bGuarded ? 4u : 0u);
}

uint32_t OvStdAllocator::PayloadSize(uint32_t uiBlock) const
{
    const bool bGuarded = (m_uiFlags & FLAG_GUARDS) && !IsFree(uiBlock);
    return BlockEnd(uiBlock) - PayloadStart(uiBlock) - (bGuarded ? 4u : 0u);
}

uint32_t OvStdAllocator::SerialOf(uint32_t uiBlock) const
{
    const uint32_t uiWord = Word(uiBlock, 0);
    // 0 stands for "no record", which is why serial numbers skip 0.
    if ((uiWord & kInfoUsed) || !IsRecordRef(uiWord))
        return 0;
    return RecordWord(uiWord, kRecordSerial);
}

void OvStdAllocator::Fill(uint32_t uiFrom, uint32_t uiTo, uint8_t uiByte)
{
    // An empty or reversed range is ignored; without the test the unsigned difference would wrap
    // to a huge length.
    if (uiTo > uiFrom)
        std::memset(m_pRegion + uiFrom, uiByte, uiTo - uiFrom);
}

void OvStdAllocator::Init(void* pRegion, uint32_t uiSize, void* pRecordPool, uint32_t uiRecordPoolSize)
{
    OvSpinLockGuard lock(m_Lock);

    uint8_t* pStart = static_cast<uint8_t*>(pRegion);
    // Moves the start up to a multiple of 4: an address ending in binary 10 is raised by 2, an
    // aligned one by 0.
    const uint32_t uiAdjust = pStart ? static_cast<uint32_t>((4u - (reinterpret_cast<uintptr_t>(pStart) & 3u)) & 3u) : 0u;
    uiSize = (pStart && uiSize > uiAdjust) ? uiSize - uiAdjust : 0u;
    m_pRegion = pStart ? pStart + uiAdjust : nullptr;
    m_uiRegionSize = uiSize;
    // The serial counter is not among the values reset here, so numbering carries on across a new
    // Init.
    m_uiOperationCounter = 0;
    m_uiFreeHint = NONE;
    m_Stats.Clear();

    if (uiSize >= HEADER_SIZE)
    {
        // Fill first: the header is written over the pattern.
        if (m_uiFlags & FLAG_FILL)
            Fill(0, uiSize, FILL_FREE);
        // The whole region becomes one free block at offset 0; 3 is both flag bits with no next
        // free block.
        SetWord(0, 0, 3u);
        SetWord(0, 1, NONE);
        SetWord(0, 2, NONE);
        m_uiFirstBlock = m_uiLastBlock = m_uiFirstFree = 0;
        m_Stats.m_uiFreeBlocks = 1;
    }
    else
    {
        // With no first block, AllocBlock refuses each request.
        m_uiFirstBlock = m_uiLastBlock = m_uiFirstFree = NONE;
    }

    m_pRecordPool = static_cast<uint8_t*>(pRecordPool);
    // A remainder too small for a record is left unused: a 200-byte pool gives 3 records.
    m_uiRecordCount = m_pRecordPool ? std::min(uiRecordPoolSize / RECORD_SIZE, kMaxRecords) : 0u;
    for (uint32_t i = 0; i < m_uiRecordCount; ++i)
    {
        const uint32_t uiRef = (i + 1) * RECORD_SIZE;
        std::memset(RecordAt(uiRef), 0, RECORD_SIZE);
        // Each record links to the one above it, and the last gets 0, which ends the list.
        SetRecordWord(uiRef, kRecordLink, i + 1 < m_uiRecordCount ? uiRef + RECORD_SIZE : 0u);
    }
    m_uiRecordFree = m_uiRecordCount ? RECORD_SIZE : 0u;

    m_Stats.m_uiRegionSize = uiSize;
    m_Stats.m_uiRecordPoolSize = m_pRecordPool ? uiRecordPoolSize : 0u;
}

void OvStdAllocator::SetNextSerial(uint32_t uiSerial)
{
    OvSpinLockGuard lock(m_Lock);
    // 0 is replaced by 1, since SerialOf answers 0 for a block without a record.
    m_uiNextSerial = uiSerial ? uiSerial : 1u;
}

void* OvStdAllocator::Alloc(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo)
{
    // Searches from the bottom of the region; AllocTop differs just in searching from the top,
    // which keeps the two kinds of allocation apart.
    return AllocBlock(uiTag, size, uiAlignExp, pInfo, false);
}

void* OvStdAllocator::AllocTop(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo)
{
    return AllocBlock(uiTag, size, uiAlignExp, pInfo, true);
}

void* OvStdAllocator::AllocBlock(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo,
                                  bool bTop)
{
    OvSpinLockGuard lock(m_Lock);

    ++m_Stats.m_uiAllocCalls;
    bool bCheck = false;
    // Alloc and Free share the counter: an interval of 3 checks the heap on every third call of
    // either kind. An interval of 0 turns the checks off.
    if (m_uiCheckInterval && ++m_uiOperationCounter >= m_uiCheckInterval)
    {
        m_uiOperationCounter = 0;
        bCheck = true;
        // The heap is checked before and after the operation, which tells earlier damage from
        // damage done by this call. The lock is already held, hence the Locked form.
        ValidateLocked();
    }

    // These refusals, like a failed search, leave the blocks and the serial counter as they were.
    if (uiAlignExp > 31 || m_uiFirstBlock == NONE || size > 0xFFFFFFF0u)
        return nullptr;

    const bool bGuards = (m_uiFlags & FLAG_GUARDS) != 0;
    const uint64_t uiGuard = bGuards ? 4u : 0u;
    // Exponents 0 and 1 are raised to 4-byte alignment, because headers must sit on multiples of
    // 4. Exponent 4 gives 16.
    const uint64_t uiAlign = uiAlignExp < 2 ? 4u : (uint64_t(1) << uiAlignExp);
    // A request for 10 bytes rounds to 12, and guards before and behind it make 20. The sums are
    // done in 64 bits so that large sizes do not wrap.
    const uint64_t uiNeeded = ((uint64_t(size) + 3u) & ~uint64_t(3)) + 2u * uiGuard;
    // Alignment is worked out on real addresses, because the region itself is only known to be
    // 4-byte aligned.
    const uint64_t uiBase = reinterpret_cast<uintptr_t>(m_pRegion);

    uint32_t uiChosen = NONE;
    uint32_t uiPrevFree = NONE;
    uint64_t uiCarveAt = 0;   // absolute address just behind the new header

    if (!bTop)
    {
        // First fit: the lowest free block that can hold the aligned request wins.
        for (uint32_t uiFree = m_uiFirstFree; uiFree != NONE; uiFree = NextFreeOf(Word(uiFree, 0), NONE))
        {
            const uint64_t uiStart = uiBase + uiFree + HEADER_SIZE;
            uint64_t uiCandidate = (uiStart + uiAlign - 1) & ~(uiAlign - 1);
            if (bGuards)
            {
                // The user payload behind the leading guard is what must be aligned.
                uiCandidate -= 4;
                // Stepping back for the guard can land inside the header. With a start of 0x1010
                // and alignment 16, the candidate 0x100C moves on to 0x101C, and the user address
                // is 0x1020.
                while (uiCandidate < uiStart)
                    uiCandidate += uiAlign;
            }
            if (uiBase + BlockEnd(uiFree) >= uiCandidate + uiNeeded)
            {
                uiChosen = uiFree;
                uiCarveAt = uiCandidate;
                break;
            }
            // Remembers a free block that was passed over, so FreeBlockBelow need not start from
            // the head of the list.
            m_uiFreeHint = uiFree;
            uiPrevFree = uiFree;
        }
    }
    else
    {
        m_uiFreeHint = NONE;
        // The free list links upwards only, so this walk goes down through all blocks by their
        // previous links.
        for (uint32_t uiBlock = m_uiLastBlock; uiBlock != NONE; uiBlock = Word(uiBlock, 1))
        {
            if (!IsFree(uiBlock))
                continue;
            const uint64_t uiStart = uiBase + uiBlock + HEADER_SIZE;
            const uint64_t uiEnd = uiBase + BlockEnd(uiBlock);
            // This test comes first so that the subtraction below cannot go under the block's
            // start.
            if (uiEnd < uiStart + uiNeeded)
                continue;
            // Rounds the user address down to sit as high as possible. With an end of 0x2000, 20
            // bytes needed including guards, and alignment 16, it is 0x1FF0 and the carve point is
            // 0x1FEC.
            const uint64_t uiUser = (uiEnd - uiNeeded + uiGuard) & ~(uiAlign - 1);
            // Rounding down may have moved the payload into the header, in which case a lower
            // block is tried.
            if (uiUser < uiGuard || uiUser - uiGuard < uiStart)
                continue;
            uiChosen = uiBlock;
            uiCarveAt = uiUser - uiGuard;
            // Carve needs the predecessor in the free list, which this walk over all blocks does
            // not track.
            uiPrevFree = FreeBlockBelow(uiBlock);
            break;
        }
    }

    if (uiChosen == NONE)
        return nullptr;

    const uint32_t uiBlock = Carve(uiChosen, uiPrevFree, static_cast<uint32_t>(uiCarveAt - uiBase),
                                   static_cast<uint32_t>(uiNeeded));

    // Exponent 4 with tag 7 gives 0x04070001. Only the low 8 bits of the tag are kept.
    const uint32_t uiInfo = (uiAlignExp << 24) | ((uiTag & 0xFFu) << 16) | kInfoUsed;
    SetWord(uiBlock, 0, uiInfo);
    // When the record pool is used up, the allocation still succeeds and simply keeps its info
    // word in the header.
    if (pInfo && m_uiRecordFree)
    {
        const uint32_t uiRef = m_uiRecordFree;
        m_uiRecordFree = RecordWord(uiRef, kRecordLink);
        // Clearing the record ends its chain and also terminates the name, of which at most 47
        // characters are copied.
        std::memset(RecordAt(uiRef), 0, RECORD_SIZE);
        SetRecordWord(uiRef, kRecordInfo, uiInfo);
        SetRecordWord(uiRef, kRecordSerial, m_uiNextSerial);
        SetRecordWord(uiRef, kRecordStackCount, 0);
        if (pInfo->m_pcName)
        {
            char* pcName = reinterpret_cast<char*>(RecordAt(uiRef) + kRecordNameOffset);
            std::memcpy(pcName, pInfo->m_pcName, strnlen(pInfo->m_pcName, kRecordNameSize - 1));
        }
        // The reference replaces the info word, whose copy in the record is what InfoWord and
        // ReleaseRecords read.
        SetWord(uiBlock, 0, uiRef);
        m_Stats.m_uiRecordBytes += RECORD_SIZE;
    }

    // The number advances with each successful allocation, recorded or not, and wraps from the
    // maximum to 1.
    m_uiNextSerial = m_uiNextSerial == 0xFFFFFFFFu ? 1u : m_uiNextSerial + 1u;

    // The state word must be written by now: while it still said "free", the guards would be left
    // out of both results.
    const uint32_t uiPayload = PayloadStart(uiBlock);
    const uint32_t uiPayloadSize = PayloadSize(uiBlock);
    // Counts the payload the block really has, which can exceed the request when Carve leaves a
    // small tail in it. Free subtracts the same measure.
    m_Stats.m_uiBytesInUse += uiPayloadSize;
    if (m_uiFlags & FLAG_FILL)
        Fill(uiPayload, uiPayload + uiPayloadSize, FILL_ALLOCATED);
    if (bGuards)
    {
        // The trailing guard goes at the very end of the block, behind any such tail, because that
        // is where Free and the validation look for it.
        SetWord(uiBlock + HEADER_SIZE, 0, GUARD_WORD);
        SetWord(BlockEnd(uiBlock) - 4, 0, GUARD_WORD);
    }

    if (bCheck)
        ValidateLocked();
    return m_pRegion + uiPayload;
}

// Cuts an allocation out of a free block: first the gap in front, then the rest behind, then the
// free list. uiPayload is the offset just behind the new header. The returned block's state word
// is left for AllocBlock to set.
uint32_t OvStdAllocator::Carve(uint32_t uiFree, uint32_t uiPrevFree, uint32_t uiPayload, uint32_t uiNeeded)
{
    ++m_Stats.m_uiAllocations;

    // The old header is read in full before anything is written, since a header moved up by a few
    // bytes overlaps it.
    const uint32_t uiFreeEnd = BlockEnd(uiFree);
    const uint32_t uiFreePrev = Word(uiFree, 1);
    const uint32_t uiFreeNext = Word(uiFree, 2);
    const uint32_t uiFreeLink = Word(uiFree, 0);
    const uint32_t uiGap = uiPayload - (uiFree + HEADER_SIZE);

    bool bFreeStays = false;
    uint32_t uiBlock = uiFree;
    if (uiGap > HEADER_SIZE)
    {
        // Room for a free block in front: the free block keeps its place and list link.
        bFreeStays = true;
        // The gap must be larger than a header, so the free block left in front keeps at least a
        // few payload bytes.
        uiBlock = uiPayload - HEADER_SIZE;
        SetWord(uiBlock, 1, uiFree);
        SetWord(uiBlock, 2, uiFreeNext);
        SetWord(uiFree, 2, uiBlock);
        if (uiFreeNext != NONE)
            SetWord(uiFreeNext, 1, uiBlock);
        else
            m_uiLastBlock = uiBlock;
        if (m_uiFlags & FLAG_FILL)
            Fill(uiFree + HEADER_SIZE, uiBlock, FILL_FREE);
    }
    else if (uiGap > 0)
    {
        // Too small for a block: move the header up and leave the gap to the previous
        // block as slack.
        uiBlock = uiPayload - HEADER_SIZE;
        SetWord(uiBlock, 1, uiFreePrev);
        SetWord(uiBlock, 2, uiFreeNext);
        if (uiFreePrev != NONE)
        {
            SetWord(uiFreePrev, 2, uiBlock);
            // The block in front is allocated, because free neighbours are merged, so its payload
            // grows by the gap and the statistics must follow.
            m_Stats.m_uiBytesInUse += uiGap;
        }
        else
        {
            // The bytes in front of the first block go back to it when it is freed.
            m_uiFirstBlock = uiBlock;
        }
        if (uiFreeNext != NONE)
            SetWord(uiFreeNext, 1, uiBlock);
        else
            m_uiLastBlock = uiBlock;
        // The previous block's trailing guard now sits at the end of the gap.
        if (m_uiFlags & FLAG_GUARDS)
            Fill(uiFree, uiBlock, FILL_GUARD);
    }
    // The header at uiFree no longer describes a free block, so a hint to it would start a search
    // at the wrong place.
    if (!bFreeStays && m_uiFreeHint == uiFree)
        m_uiFreeHint = NONE;

    const uint32_t uiTail = uiPayload + uiNeeded;
    // A leftover no larger than a header cannot form a useful block and stays in the allocation as
    // extra payload.
    const bool bRest = uiFreeEnd - uiTail > HEADER_SIZE;
    uint32_t uiRest = NONE;
    if (bRest)
    {
        uiRest = uiTail;
        // Linking the rest behind the new block also fixes that block's size, since BlockEnd reads
        // the next link.
        SetWord(uiRest, 1, uiBlock);
        SetWord(uiRest, 2, uiFreeNext);
        SetWord(uiBlock, 2, uiRest);
        if (uiFreeNext != NONE)
            SetWord(uiFreeNext, 1, uiRest);
        else
            m_uiLastBlock = uiRest;
    }

    if (bFreeStays)
    {
        if (bRest)
        {
            // The order becomes front block, rest, then the old successor, and one free block has
            // turned into two. Without a rest the front block's link is still right and nothing
            // changes.
            SetWord(uiRest, 0, uiFreeLink);
            SetWord(uiFree, 0, uiRest | 3u);
            ++m_Stats.m_uiFreeBlocks;
        }
    }
    else
    {
        if (bRest)
            SetWord(uiRest, 0, uiFreeLink);
        // The rest takes over the old block's place in the list, so the count stays. With no rest
        // the list closes over the gap and the count drops by one.
        const uint32_t uiReplacement = bRest ? uiRest : NextFreeOf(uiFreeLink, NONE);
        if (uiPrevFree == NONE)
            m_uiFirstFree = uiReplacement;
        else
            SetWord(uiPrevFree, 0, uiReplacement == NONE ? 3u : (uiReplacement | 3u));
        if (!bRest)
            --m_Stats.m_uiFreeBlocks;
    }
    return uiBlock;
}

// Finds the last free block strictly below an offset, or NONE. With free blocks at 0, 400 and 900,
// offset 600 gives 400. Free uses it to keep the list in address order.
uint32_t OvStdAllocator::FreeBlockBelow(uint32_t uiOffset) const
{
    uint32_t uiCurrent = m_uiFirstFree;
    // The hint is taken just when it lies below the offset and is still free; otherwise the walk
    // starts at the head.
    if (m_uiFreeHint != NONE && m_uiFreeHint < uiOffset && IsFree(m_uiFreeHint))
        uiCurrent = m_uiFreeHint;
    if (uiCurrent == NONE || uiCurrent >= uiOffset)
        return NONE;
    for (;;)
    {
        const uint32_t uiNext = NextFreeOf(Word(uiCurrent, 0), NONE);
        if (uiNext == NONE || uiNext >= uiOffset)
            return uiCurrent;
        uiCurrent = uiNext;
    }
}

uint32_t OvStdAllocator::BlockOfPayload(const void* p, const char* pcOperation) const
{
    const uint32_t uiGuard = (m_uiFlags & FLAG_GUARDS) ? 4u : 0u;
    const uintptr_t uiAddress = reinterpret_cast<uintptr_t>(p);
    const uintptr_t uiBase = reinterpret_cast<uintptr_t>(m_pRegion);
    // Null is reported and refused here too, so freeing null prints a message and changes nothing.
    if (!p || !m_pRegion || uiAddress < uiBase + HEADER_SIZE + uiGuard || uiAddress > uiBase + m_uiRegionSize)
    {
        std::fprintf(stderr, "OvStdAllocator::%s: 0x%p is not in the region\n", pcOperation, p);
        return NONE;
    }
    // The reverse of what AllocBlock returned: step back over the guard, if there is one, and the
    // header.
    const uint32_t uiBlock = static_cast<uint32_t>(uiAddress - uiBase) - HEADER_SIZE - uiGuard;
    const uint32_t uiPrev = Word(uiBlock, 1);
    // A real header is confirmed by its neighbour: the previous block must name this one as its
    // next. Testing uiPrev < uiBlock first keeps the second read inside the region.
    const bool bLinked = uiBlock % 4 == 0 &&
                         (uiPrev == NONE ? m_uiFirstBlock == uiBlock
                                         : (uiPrev < uiBlock && Word(uiPrev, 2) == uiBlock));
    // A block that was freed but not merged still has valid links, so its state decides.
    if (!bLinked || IsFree(uiBlock))
    {
        std::fprintf(stderr, "OvStdAllocator::%s: 0x%p is not a live allocation\n", pcOperation, p);
        return NONE;
    }
    return uiBlock;
}

void OvStdAllocator::ReleaseRecords(uint32_t uiBlock)
{
    const uint32_t uiWord = Word(uiBlock, 0);
    // The info word is already in the header, so there is no record to give back.
    if (uiWord & kInfoUsed)
        return;
    uint32_t uiInfo = kInfoUsed;
    uint32_t uiRef = uiWord;
    if (IsRecordRef(uiRef))
        uiInfo = RecordWord(uiRef, kRecordInfo);
    // The count bounds the walk, so a chain damaged into a loop still ends.
    for (uint32_t uiGuard = 0; IsRecordRef(uiRef) && uiGuard < m_uiRecordCount; ++uiGuard)
    {
        // The link is read before it is overwritten, because the same word threads the record into
        // the free list.
        const uint32_t uiNext = RecordWord(uiRef, kRecordLink);
        SetRecordWord(uiRef, kRecordLink, m_uiRecordFree);
        m_uiRecordFree = uiRef;
        m_Stats.m_uiRecordBytes -= RECORD_SIZE;
        uiRef = uiNext;
    }
    // Puts the info word back into the header, so the block reads as a plain allocation again.
    SetWord(uiBlock, 0, uiInfo);
}

void OvStdAllocator::Free(uint32_t uiTag, void* p)
{
    OvSpinLockGuard lock(m_Lock);

    ++m_Stats.m_uiFreeCalls;
    bool bCheck = false;
    if (m_uiCheckInterval && ++m_uiOperationCounter >= m_uiCheckInterval)
    {
        m_uiOperationCounter = 0;
        bCheck = true;
        ValidateLocked();
    }

    const uint32_t uiBlock = BlockOfPayload(p, "Free");
    if (uiBlock == NONE)
        return;

    // Damage to a guard is reported but does not stop the block from being freed.
    if ((m_uiFlags & FLAG_GUARDS) &&
        (Word(uiBlock + HEADER_SIZE, 0) != GUARD_WORD || Word(BlockEnd(uiBlock) - 4, 0) != GUARD_WORD))
        std::fprintf(stderr, "OvStdAllocator::Free: guard word overwritten around 0x%p\n", p);

    // The size is taken while the block still counts as allocated; once marked free, it would
    // include the guards.
    m_Stats.m_uiBytesInUse -= PayloadSize(uiBlock);
    ReleaseRecords(uiBlock);
    --m_Stats.m_uiAllocations;

    const uint32_t uiEnd = BlockEnd(uiBlock);
    const uint32_t uiPrev = Word(uiBlock, 1);
    const uint32_t uiNext = Word(uiBlock, 2);
    const bool bPrevFree = uiPrev != NONE && IsFree(uiPrev);
    const bool bNextFree = uiNext != NONE && IsFree(uiNext);
    const bool bFill = (m_uiFlags & FLAG_FILL) != 0;

    uint32_t uiMerged = uiBlock;
    if (bPrevFree && !bNextFree)
    {
        // The free block below absorbs this one. It is already in the list at the right place, so
        // the list and the free count stay unchanged.
        SetWord(uiPrev, 2, uiNext);
        if (uiNext != NONE)
            SetWord(uiNext, 1, uiPrev);
        else
            m_uiLastBlock = uiPrev;
        uiMerged = uiPrev;
        if (bFill)
            Fill(uiBlock, uiEnd, FILL_FREE);
    }
    else if (!bPrevFree && !bNextFree)
    {
        // No free neighbour: the block enters the list behind the nearest free block below it, or
        // becomes the head.
        const uint32_t uiBelow = FreeBlockBelow(uiBlock);
        if (uiBelow == NONE)
        {
            SetWord(uiBlock, 0, m_uiFirstFree == NONE ? 3u : (m_uiFirstFree | 3u));
            m_uiFirstFree = uiBlock;
        }
        else
        {
            // Copying the link word whole carries the two flag bits along with the successor.
            SetWord(uiBlock, 0, Word(uiBelow, 0));
            SetWord(uiBelow, 0, uiBlock | 3u);
        }
        ++m_Stats.m_uiFreeBlocks;
        if (bFill)
            Fill(uiBlock + HEADER_SIZE, uiEnd, FILL_FREE);
    }
    else if (!bPrevFree && bNextFree)
    {
        // This block takes the list place of the free block above it. Nothing free lies between
        // them, so the block found here is also the predecessor of uiNext.
        const uint32_t uiBelow = FreeBlockBelow(uiBlock);
        const uint32_t uiAfter = Word(uiNext, 2);
        SetWord(uiBlock, 0, Word(uiNext, 0));
        SetWord(uiBlock, 2, uiAfter);
        if (uiAfter != NONE)
            SetWord(uiAfter, 1, uiBlock);
        else
            m_uiLastBlock = uiBlock;
        if (uiBelow == NONE)
            m_uiFirstFree = uiBlock;
        else
            SetWord(uiBelow, 0, uiBlock | 3u);
        // The fill stops behind the absorbed header, because the payload after it already was free
        // space.
        if (bFill)
            Fill(uiBlock + HEADER_SIZE, uiNext + HEADER_SIZE, FILL_FREE);
    }
    else
    {
        const uint32_t uiAfter = Word(uiNext, 2);
        // Joining both neighbours removes the upper one from the list: the lower block inherits
        // its link, and two free blocks become one.
        SetWord(uiPrev, 0, Word(uiNext, 0));
        SetWord(uiPrev, 2, uiAfter);
        if (uiAfter != NONE)
            SetWord(uiAfter, 1, uiPrev);
        else
            m_uiLastBlock = uiPrev;
        --m_Stats.m_uiFreeBlocks;
        uiMerged = uiPrev;
        if (bFill)
            Fill(uiBlock, uiNext + HEADER_SIZE, FILL_FREE);
    }
    // The hinted header may have just been merged away, so the hint is dropped.
    m_uiFreeHint = NONE;

    // A header moved up at the region start left a few bytes in front of the first
    // block; once that block is free they are taken back.
    if (uiMerged != 0 && Word(uiMerged, 1) == NONE)
    {
        // The words needed are read before offset 0 is written, as the old and new headers can
        // overlap.
        const uint32_t uiLink = Word(uiMerged, 0);
        const uint32_t uiAfter = Word(uiMerged, 2);
        SetWord(0, 0, uiLink);
        SetWord(0, 1, NONE);
        SetWord(0, 2, uiAfter);
        if (uiAfter != NONE)
            SetWord(uiAfter, 1, 0);
        else
            m_uiLastBlock = 0;
        m_uiFirstBlock = 0;
        m_uiFirstFree = 0;
        if (bFill)
            Fill(HEADER_SIZE, uiMerged + HEADER_SIZE, FILL_FREE);
    }

    if (bCheck)
        ValidateLocked();
}

int OvStdAllocator::GetStats(OvAllocatorStats& rStats)
{
    OvSpinLockGuard lock(m_Lock);
    // The copy is made under the lock, so the figures belong to one moment.
    rStats = m_Stats;
    return 1;
}

uint32_t OvStdAllocator::GetNextSerial()
{
    OvSpinLockGuard lock(m_Lock);
    return m_uiNextSerial;
}

float OvStdAllocator::GetFragmentation()
{
    OvSpinLockGuard lock(m_Lock);
    uint32_t uiLargest = 0;
    for (uint32_t uiFree = m_uiFirstFree; uiFree != NONE; uiFree = NextFreeOf(Word(uiFree, 0), NONE))
        uiLargest = std::max(uiLargest, PayloadSize(uiFree));
    // Whatever is not payload in use counts as free, headers and guards included. A region of 1000
    // bytes with 600 in use and a largest free block of 300 gives 1 - 300/400 = 0.25. One single
    // free block therefore still gives slightly more than 0.
    const uint32_t uiFreeBytes = m_uiRegionSize - m_Stats.m_uiBytesInUse;
    if (uiFreeBytes == 0)
        return 0.0f;
    return 1.0f - static_cast<float>(uiLargest) / static_cast<float>(uiFreeBytes);
}

bool OvStdAllocator::Validate()
{
    OvSpinLockGuard lock(m_Lock);
    return ValidateLocked();
}

// Checks record list, blocks, free list and statistics against each other. It keeps going after
// most errors so that one run reports several, and leaves a walk only when its links can no longer
// be followed.
bool OvStdAllocator::ValidateLocked()
{
    if (!m_pRegion)
        return true;

    bool bOk = true;
    auto Fail = [&bOk](const char* pcWhat, uint32_t uiOffset) {
        std::fprintf(stderr, "OvStdAllocator::Validate: %s at offset %u\n", pcWhat, uiOffset);
        bOk = false;
    };

    // Record states: 0 unaccounted, 1 free, 2 attached.
    std::vector<uint8_t> recordState(m_uiRecordCount, 0);
    for (uint32_t uiRef = m_uiRecordFree; uiRef != 0; uiRef = RecordWord(uiRef, kRecordLink))
    {
        // A record met a second time means a loop, which would otherwise keep this walk from
        // ending.
        if (!IsRecordRef(uiRef) || recordState[uiRef / RECORD_SIZE - 1] != 0)
        {
            Fail("broken record free list", uiRef);
            break;
        }
        recordState[uiRef / RECORD_SIZE - 1] = 1;
    }

    const bool bGuards = (m_uiFlags & FLAG_GUARDS) != 0;
    uint32_t uiAllocated = 0;
    uint32_t uiFreeBlocks = 0;
    uint64_t uiBytes = 0;
    bool bPrevFree = false;
    uint32_t uiPrev = NONE;
    for (uint32_t uiBlock = m_uiFirstBlock; uiBlock != NONE; uiBlock = Word(uiBlock, 2))
    {
        // Offsets must rise strictly, which also guarantees that the walk ends.
        if (uiBlock % 4 != 0 || uiBlock > m_uiRegionSize - HEADER_SIZE || (uiPrev != NONE && uiBlock <= uiPrev))
        {
            Fail("block outside the region or out of order", uiBlock);
            // Clearing uiPrev makes the last-block test after the loop fail as well.
            uiPrev = NONE;
            break;
        }
        if (Word(uiBlock, 1) != uiPrev)
            Fail("wrong previous-block link", uiBlock);
        const bool bFree = IsFree(uiBlock);
        if (bFree)
        {
            ++uiFreeBlocks;
            if (bPrevFree)
                Fail("two free blocks side by side", uiBlock);
        }
        else
        {
            ++uiAllocated;
            // Tested before PayloadSize is called, whose unsigned subtraction would wrap on such a
            // block.
            if (BlockEnd(uiBlock) < PayloadStart(uiBlock) + (bGuards ? 4u : 0u))
            {
                Fail("allocated block too short", uiBlock);
                uiPrev = NONE;
                break;
            }
            uiBytes += PayloadSize(uiBlock);
            const uint32_t uiWord = Word(uiBlock, 0);
            if (!(uiWord & kInfoUsed))
            {
                uint32_t uiRef = uiWord;
                do
                {
                    // A nonzero state here means the record is also in the free list or is
                    // attached elsewhere.
                    if (!IsRecordRef(uiRef) || recordState[uiRef / RECORD_SIZE - 1] != 0)
                    {
                        Fail("broken allocation record", uiBlock);
                        break;
                    }
                    recordState[uiRef / RECORD_SIZE - 1] = 2;
                    uiRef = RecordWord(uiRef, kRecordLink);
                } while (uiRef != 0);
            }
            if (bGuards &&
                (Word(uiBlock + HEADER_SIZE, 0) != GUARD_WORD || Word(BlockEnd(uiBlock) - 4, 0) != GUARD_WORD))
                Fail("guard word overwritten", uiBlock);
        }
        bPrevFree = bFree;
        uiPrev = uiBlock;
    }
    if (uiPrev != m_uiLastBlock)
        Fail("last block does not end the block list", m_uiLastBlock);

    uint32_t uiListed = 0;
    uint32_t uiPrevFree = NONE;
    for (uint32_t uiFree = m_uiFirstFree; uiFree != NONE; uiFree = NextFreeOf(Word(uiFree, 0), NONE))
    {
        if (uiFree % 4 != 0 || uiFree > m_uiRegionSize - HEADER_SIZE || (uiPrevFree != NONE && uiFree <= uiPrevFree))
        {
            Fail("free list outside the region or out of order", uiFree);
            break;
        }
        if (!IsFree(uiFree))
            Fail("allocated block in the free list", uiFree);
        ++uiListed;
        uiPrevFree = uiFree;
    }
    // Catches a free block that is missing from the list, which neither walk notices alone.
    if (uiListed != uiFreeBlocks)
        Fail("free list and block list disagree", uiListed);
    if (uiFreeBlocks != m_Stats.m_uiFreeBlocks || uiAllocated != m_Stats.m_uiAllocations ||
        uiBytes != m_Stats.m_uiBytesInUse)
        Fail("statistics disagree with the blocks", 0);

    if (m_uiFlags & FLAG_MARK_RECORDS)
    {
        for (uint32_t i = 0; i < m_uiRecordCount; ++i)
        {
            const uint32_t uiRef = (i + 1) * RECORD_SIZE;
            // Marks a record that is neither free nor attached. Links are multiples of 64, so bit
            // 0 is spare, but a marked link no longer passes IsRecordRef.
            if (recordState[i] == 0)
                SetRecordWord(uiRef, kRecordLink, RecordWord(uiRef, kRecordLink) | 1u);
        }
    }
    return bOk;
}

void OvStdAllocator::Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial)
{
    if (!pFile)
        return;
    OvSpinLockGuard lock(m_Lock);

    pFile->Printf("\n%s\n", kRule143);
    pFile->Printf("Orvane: OvStdAllocator::Report(). Starting Allocation Report.\n");
    pFile->Printf("%s\n", kRule143);

    int32_t iCount = 0;
    uint32_t uiTotal = 0;
    for (uint32_t uiBlock = m_uiFirstBlock; uiBlock != NONE; uiBlock = Word(uiBlock, 2))
    {
        if (IsFree(uiBlock))
            continue;
        const uint32_t uiSize = PayloadSize(uiBlock);
        ++iCount;
        // The totals are taken before the filters, so the closing line also counts allocations
        // that were not printed.
        uiTotal += uiSize;
        const uint32_t uiWord = Word(uiBlock, 0);
        const bool bRecord = !(uiWord & kInfoUsed) && IsRecordRef(uiWord);
        const uint32_t uiSerial = SerialOf(uiBlock);
        // A block without a record has no serial to compare, so the serial filter lets it through
        // and just the size filter applies.
        if (uiSize < uiMinSize || (bRecord && uiSerial < uiMinSerial))
            continue;
        const uint8_t* pPayload = m_pRegion + PayloadStart(uiBlock);
        pFile->Printf("%s\n", kRule88);
        pFile->Printf("%u bytes (%d Kb) @ 0x%p {%u} (type %u)\n", uiSize, static_cast<int>(uiSize / 1024),
                      static_cast<const void*>(pPayload), uiSerial, (InfoWord(uiBlock) >> 16) & 0xFFu);
        HexDump(pFile, pPayload, uiSize, 64);
    }

    pFile->Printf("%s\n", kRule143);
    pFile->Printf("Orvane: OvStdAllocator::Report(). End Of Allocation Report. ( %d ) Allocations still remain, "
                  "totaling (%d Bytes %d Kb %d Mb).\n",
                  iCount, static_cast<int>(uiTotal), static_cast<int>(uiTotal / 1024),
                  static_cast<int>(uiTotal / 1048576));
    pFile->Printf("%s\n", kRule143);
}

void OvStdAllocator::Dump(OvFile* pFile)
{
    if (!pFile)
        return;
    OvSpinLockGuard lock(m_Lock);
    for (uint32_t uiBlock = m_uiFirstBlock; uiBlock != NONE; uiBlock = Word(uiBlock, 2))
    {
        // Free blocks are listed by the address behind their header, and allocated ones by the
        // address the caller was given. The number after U is the 8-bit tag.
        const void* pPayload = m_pRegion + PayloadStart(uiBlock);
        if (IsFree(uiBlock))
            pFile->Printf("F 0x%p %u\n", pPayload, PayloadSize(uiBlock));
        else
            pFile->Printf("U%d 0x%p %u\n", static_cast<int>((InfoWord(uiBlock) >> 16) & 0xFFu), pPayload,
                          PayloadSize(uiBlock));
    }
}
