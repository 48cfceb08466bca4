#pragma once
// OvStdAllocator: a first-fit allocator over one caller-supplied region. The
// region is a sequence of blocks in address order, each opening with a 12-byte
// header of three 32-bit words:
//   word 0: the info word when bit 0 is set (bit 1 free, bits 16-23 the tag,
//           bits 24-31 the alignment exponent); for a free block the offset of
//           the next free block | 3 (3 ends the list); otherwise the reference of
//           the block's first 64-byte allocation record, which holds the info word;
//   word 1, word 2: the previous and next block as offsets from the region start
//           (0xFFFFFFFF: none; without a next block the block runs to the region end).
// Free blocks are listed in address order and never lie side by side. Optional
// extras, by the constructor's flags: fill patterns (0xDD freed, 0xCD allocated),
// guard words 0xEAEAEAEA around each payload, allocation records with a name and
// a serial number (when a record pool is given), and the marking of orphaned
// records by Validate.
//
// Ownership: the region and the record pool belong to the caller and must outlive
// the allocator's use of them; the allocator is embedded by value in its owner
// (the message manager keeps one over its 10,240-byte pool).
// Lifetime: construct, then Init once (again to start over); payload addresses
// stay put until freed.
// Thread: any; every operation holds the allocator's spin lock.
// Errors: a request that does not fit answers null, Realloc always answers null.
// A pointer that is not a live allocation of this region is reported on stderr and
// ignored; Validate reports broken bookkeeping on stderr and answers false.
#include <cstdint>

#include "core/OvSpinLock.h"
#include "runtime/OvAllocator.h"

class OvStdAllocator : public OvAllocator
{
public:
    // Constructor flags.
    static constexpr uint32_t FLAG_FILL = 0x1u;          // fill patterns
    static constexpr uint32_t FLAG_GUARDS = 0x4u;        // guard words around each payload
    static constexpr uint32_t FLAG_MARK_RECORDS = 0x8u;  // Validate marks orphaned records

    static constexpr uint32_t HEADER_SIZE = 12;          // bytes of a block header
    static constexpr uint32_t RECORD_SIZE = 64;          // bytes of an allocation record
    static constexpr uint32_t GUARD_WORD = 0xEAEAEAEAu;
    static constexpr uint8_t FILL_FREE = 0xDD;
    static constexpr uint8_t FILL_ALLOCATED = 0xCD;
    static constexpr uint8_t FILL_GUARD = 0xEA;

    explicit OvStdAllocator(uint32_t uiFlags = 0);

    // Makes the whole region one free block. The region start is moved up to the
    // next 4-byte boundary when it is not on one. The record pool (optional) is cut
    // into uiRecordPoolSize / 64 records. Regions must stay below 4 GB.
    void Init(void* pRegion, uint32_t uiSize, void* pRecordPool = nullptr, uint32_t uiRecordPoolSize = 0);

    // First fit in address order. Alignments below 4 bytes (exponent 0 or 1) give 4.
    void* Alloc(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override;
    // The highest fitting place, searching from the last block backwards.
    void* AllocTop(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override;
    // Not supported: null.
    void* Realloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override
    {
        return nullptr;
    }
    // Frees a payload address that Alloc or AllocTop returned and merges it with
    // free neighbours.
    void Free(uint32_t uiTag, void* p) override;

    int GetStats(OvAllocatorStats& rStats) override;
    uint32_t GetNextSerial() override;
    // 1 - (largest free payload) / (region size - bytes in use).
    float GetFragmentation() override;
    bool Validate() override;
    // The allocation report: every live block of at least the size whose record (if
    // any) has at least the serial, with a hex dump of its first 64 bytes.
    void Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial) override;
    // One line per block: "F 0x%p %u" or "U%d 0x%p %u" (tag, payload, size).
    void Dump(OvFile* pFile) override;

    // Every this many Alloc/Free calls Validate runs (0: never).
    void SetCheckInterval(uint32_t uiInterval) { m_uiCheckInterval = uiInterval; }
    // Sets the serial of the next allocation (0 becomes 1), for tools that carry a
    // numbering over.
    void SetNextSerial(uint32_t uiSerial);
    uint32_t GetFlags() const { return m_uiFlags; }

private:
    static constexpr uint32_t NONE = 0xFFFFFFFFu;

    // Header and record access; offsets are from the region start, references are
    // (record index + 1) * 64.
    uint32_t Word(uint32_t uiOffset, uint32_t uiIndex) const;
    void SetWord(uint32_t uiOffset, uint32_t uiIndex, uint32_t uiValue);
    uint8_t* RecordAt(uint32_t uiRef) const;
    uint32_t RecordWord(uint32_t uiRef, uint32_t uiIndex) const;
    void SetRecordWord(uint32_t uiRef, uint32_t uiIndex, uint32_t uiValue);
    bool IsRecordRef(uint32_t uiRef) const;

    bool IsFree(uint32_t uiBlock) const { return (Word(uiBlock, 0) & 3u) == 3u; }
    uint32_t BlockEnd(uint32_t uiBlock) const;
    uint32_t InfoWord(uint32_t uiBlock) const;
    uint32_t PayloadStart(uint32_t uiBlock) const;
    uint32_t PayloadSize(uint32_t uiBlock) const;
    uint32_t SerialOf(uint32_t uiBlock) const;
    // The block of an allocated payload address, or NONE (with a message).
    uint32_t BlockOfPayload(const void* p, const char* pcOperation) const;
    // The last free block below the offset, or NONE.
    uint32_t FreeBlockBelow(uint32_t uiOffset) const;

    void* AllocBlock(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo, bool bTop);
    uint32_t Carve(uint32_t uiFree, uint32_t uiPrevFree, uint32_t uiPayload, uint32_t uiNeeded);
    void ReleaseRecords(uint32_t uiBlock);
    void Fill(uint32_t uiFrom, uint32_t uiTo, uint8_t uiByte);
    bool ValidateLocked();

    uint32_t m_uiCheckInterval = 0;
    uint32_t m_uiFlags;
    OvSpinLock m_Lock;
    uint8_t* m_pRegion = nullptr;
    uint32_t m_uiRegionSize = 0;        // bytes from m_pRegion to the region end
    uint32_t m_uiFirstBlock = NONE;
    uint32_t m_uiLastBlock = NONE;
    uint32_t m_uiFirstFree = NONE;
    uint32_t m_uiNextSerial = 1;
    uint32_t m_uiOperationCounter = 0;
    uint32_t m_uiFreeHint = NONE;       // a free block passed over by the latest search
    uint8_t* m_pRecordPool = nullptr;
    uint32_t m_uiRecordFree = 0;        // reference of the first free record, 0: none
    uint32_t m_uiRecordCount = 0;
    OvAllocatorStats m_Stats{};
};
