#pragma once
// OvAllocator: the interface of the engine's allocators (the C heap, the first-fit
// pool of the message manager, the two-level segregated-fit pool). The memory
// manager owns one and forwards its statistics and reports to it.
//
// Ownership: an allocator never owns the memory it manages; the region or pool
// belongs to whoever handed it over and must outlive the allocator's use.
// Thread: the pool allocators guard their state with their own spin lock; the C
// heap allocator relies on the C heap's own thread safety.
// Errors: a failed allocation answers null and prints nothing; a bad pointer
// handed to Free is reported on stderr and ignored.
#include <cstddef>
#include <cstdint>

class OvFile;

// Allocator statistics: eight 32-bit words in this order.
struct OvAllocatorStats
{
    uint32_t m_uiAllocations;     // live allocations
    uint32_t m_uiFreeBlocks;      // free blocks
    uint32_t m_uiBytesInUse;      // payload bytes of the live allocations, slack included
    uint32_t m_uiRegionSize;      // region or pool size in bytes
    uint32_t m_uiRecordBytes;     // bytes of allocation records in use (first-fit pool only)
    uint32_t m_uiRecordPoolSize;  // record pool size, or the size of a second buffer
    uint32_t m_uiAllocCalls;      // allocation calls
    uint32_t m_uiFreeCalls;       // free calls

    void Clear() { *this = OvAllocatorStats{}; }
};
static_assert(sizeof(OvAllocatorStats) == 32, "eight 32-bit words");

// Optional description of an allocation: a name that is kept in its record and
// a context value that nothing reads.
struct OvAllocInfo
{
    const char* m_pcName;
    uintptr_t m_Context;
};

class OvAllocator
{
public:
    virtual ~OvAllocator() = default;

    // uiTag: one byte (higher bits are cut). uiAlignExp: the alignment as its base-2
    // exponent. pInfo: null, or the allocation's name and context.
    virtual void* Alloc(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) = 0;
    // As Alloc, but taken from the high end of the region.
    virtual void* AllocTop(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) = 0;
    virtual void* Realloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) = 0;
    virtual void Free(uint32_t uiTag, void* p) = 0;

    // Copies the statistics; 1 when it did, 0 when this allocator keeps none.
    virtual int GetStats(OvAllocatorStats& rStats) { return 0; }
    // The serial number the next allocation will get (0: not numbered).
    virtual uint32_t GetNextSerial() { return 0; }
    // 0 (one free block holds all free memory) to 1 (free memory is all in pieces).
    virtual float GetFragmentation() { return 0.0f; }
    // Walks the allocator's bookkeeping without changing an allocation; false (with
    // a message on stderr) when something is broken.
    virtual bool Validate() { return true; }
    // The live allocations of at least that payload size and serial number.
    virtual uint32_t CountAllocations(uint32_t uiMinSize, uint32_t uiMinSerial) { return 0; }
    // Lists the live allocations of at least that size and serial through the file.
    virtual void Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial) {}
    // Lists every block through the file.
    virtual void Dump(OvFile* pFile) {}
    // Reserved; answers 0.
    virtual int ReservedQuery() { return 0; }
};
