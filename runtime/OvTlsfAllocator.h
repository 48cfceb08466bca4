#pragma once
// OvTlsfAllocator: a two-level segregated-fit allocator with 16-byte granules over
// one caller-supplied pool. The control structure (bitmaps, 32 x 32 free lists,
// statistics) lies at the start of the pool; the block area begins at the first
// 16-byte boundary at least CONTROL_SIZE bytes in. Blocks are named by 1-based
// granule indices and open with a 16-byte header of four 32-bit words:
//   word 0: the previous block's index;
//   word 1: the next block's index * 2, plus 1 when the block is free;
//   word 2: free: the next index in its list; allocated: (tag << 24) + 1, plus
//           INFO_TOP for an AllocTop allocation;
//   word 3: free: the previous index in its list; allocated: the serial number.
// The last granule is a sentinel block, marked allocated with info SENTINEL_INFO.
// AllocTop takes blocks from the high end; free blocks at or above the lowest of
// those (the top watermark) are left out of the lists and found by AllocTop alone.
//
// Ownership: the pool belongs to the caller and must outlive the allocator's use;
// the second buffer is only recorded. Lifetime: construct, then SetPool (again to
// start over); payload addresses stay put until freed.
// Thread: any; every operation except GetStats holds the allocator's spin lock.
// Errors: a request that does not fit answers null; a pointer that is not a live
// allocation is reported on stderr and ignored; SetPool refuses (false) a pool too
// small for the control structure and two blocks.
#include <cstdint>

#include "core/OvSpinLock.h"
#include "runtime/OvAllocator.h"

struct OvTlsfControl;

class OvTlsfAllocator : public OvAllocator
{
public:
    static constexpr uint32_t GRANULE = 16;
    static constexpr uint32_t CONTROL_SIZE = 8376;   // bytes of the control structure
    static constexpr uint32_t INFO_TOP = 0x8u;       // info-word bit of an AllocTop allocation
    static constexpr uint32_t SENTINEL_INFO = 5;

    // uiFlags is kept and never read.
    explicit OvTlsfAllocator(uint32_t uiFlags = 0) : m_uiFlags(uiFlags) {}

    // Lays the control structure and one free block over the pool (the pool start is
    // moved up to a 4-byte boundary when it is not on one), fills the block area with
    // 0xDD and validates. The second buffer is recorded in the statistics only.
    bool SetPool(void* pPool, uint32_t uiSize, void* pSecond, uint32_t uiSecondSize);

    // Alignment exponents below 5 give the granule alignment.
    void* Alloc(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override;
    // Places the allocation at the end of the highest free block that can hold it.
    void* AllocTop(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override;
    // A new block holding the smaller of the new size and the old payload; the old
    // block is freed. Null when the new block cannot be had (the old one stays).
    void* Realloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override;
    // Null is ignored.
    void Free(uint32_t uiTag, void* p) override;

    // Copies the statistics without the lock; 0 without a pool.
    int GetStats(OvAllocatorStats& rStats) override;
    uint32_t GetNextSerial() override;
    // 1.0 without a listed free block, else 1 - (largest payload of the highest
    // non-empty list) / (pool size - bytes in use).
    float GetFragmentation() override;
    bool Validate() override;
    uint32_t CountAllocations(uint32_t uiMinSize, uint32_t uiMinSerial) override;
    void Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial) override;

    // Every this many Alloc/AllocTop/Free calls Validate runs (0: never).
    void SetCheckInterval(uint32_t uiInterval) { m_uiCheckInterval = uiInterval; }
    // Sets the serial of the next allocation (0 becomes 1).
    void SetNextSerial(uint32_t uiSerial);

    // The start of the block area (null without a pool), the sentinel's index and
    // the top watermark.
    void* GetBlockArea() const { return m_pArea; }
    uint32_t GetSentinelIndex() const;
    uint32_t GetTopWatermark() const;

    // The list (first level, second level) that holds free blocks of that many
    // granules of payload.
    static void MapSize(uint32_t uiGranules, uint32_t& ruiFirst, uint32_t& ruiSecond);
    // The list a search for that many granules starts at: rounded up so that every
    // block of the list is large enough. False when no list can hold it.
    static bool MapSearchSize(uint64_t uiGranules, uint32_t& ruiFirst, uint32_t& ruiSecond);

private:
    uint32_t* Block(uint32_t uiIndex) const;
    static bool IsFreeBlock(const uint32_t* pBlock) { return (pBlock[1] & 1u) != 0; }
    static uint32_t NextOf(const uint32_t* pBlock) { return pBlock[1] >> 1; }
    uint32_t PayloadGranules(uint32_t uiIndex) const;
    bool IsListed(uint32_t uiIndex) const;
    void Insert(uint32_t uiIndex);
    void Remove(uint32_t uiIndex);
    // The block of a live payload address, or 0 (with a message).
    uint32_t IndexOfPayload(const void* p, const char* pcOperation) const;
    // Counts the call toward the check interval; true when Validate is due.
    bool CountCall();
    void* AllocBlock(uint32_t uiTag, size_t size, uint32_t uiAlignExp, bool bTop);
    void* Carve(uint32_t uiBlock, uint32_t uiAt, uint32_t uiGranules, uint32_t uiTag, bool bTop);
    bool ValidateLocked() const;

    uint32_t m_uiCheckInterval = 0;
    uint32_t m_uiFlags;
    mutable OvSpinLock m_Lock;
    OvTlsfControl* m_pControl = nullptr;
    uint8_t* m_pArea = nullptr;
};
