#pragma once
// OvMemoryManagerBase / OvMemoryManager: the memory manager, a manager singleton
// that is neither registered as a class nor opened with the other managers. It
// owns one allocator, chosen by the memory configuration record (the C heap in
// this program), and forwards statistics and report requests to it. Its
// allocation entry points, and the free functions OvMalloc, OvMallocBlock,
// OvRealloc and OvFree, go straight to the C heap and work before the object
// exists.
//
// Ownership and lifetime: Get makes the manager and its allocator once, in static
// storage, on the first real reallocation; they are never destroyed, so code that
// runs during process exit may still use them. The manager holds one reference on
// itself. It answers with the class record of OvManagerBase.
// Thread: creation is once-only even when threads race to it; the C heap entry
// points may be called from any thread; the forwarding operations are as thread
// safe as the allocator.
// Errors: allocation failure answers null and prints nothing.
#include <cstddef>
#include <cstdint>

#include "core/OvManagerBase.h"

class OvAllocator;
class OvFile;
struct OvAllocatorStats;

class OvMemoryManagerBase : public OvManagerBase
{
public:
    // Open priority -1000; takes one reference on itself.
    OvMemoryManagerBase();
    ~OvMemoryManagerBase() override;

    // Names the manager "OvMemoryManager"; returns 1.
    int Open() override;
    void Close() override;

    virtual void SetContext(void* pContext) { m_pContext = pContext; }
    virtual void* GetContext() { return m_pContext; }
    virtual uint32_t GetNextSerial() = 0;
    virtual uint32_t CountAllocations(uint32_t uiMinSize, uint32_t uiMinSerial) { return 0; }
    virtual void Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial) = 0;
    virtual void Dump(OvFile* pFile) = 0;
    virtual float GetFragmentation() { return 0.0f; }
    // Copies the allocator's statistics; 1 when it did, 0 when there are none to give.
    virtual int GetStats(OvAllocatorStats& rStats) { return 0; }

    // The manager, made on the first call from the memory configuration; null when
    // the configuration asks for no manager.
    static OvMemoryManagerBase* Get();
    // The manager if it was made, else null; never makes it.
    static OvMemoryManagerBase* GetExisting();
    // How many times Get has made a manager (0 or 1).
    static uint32_t GetCreationCount();
    // Reports the allocations of at least that size and serial into a trace file,
    // which discards the text. Does nothing before the manager exists.
    static void WriteReport(uint32_t uiMinSize, uint32_t uiMinSerial);

    void* m_pContext = nullptr;   // set and read by SetContext/GetContext only
};

class OvMemoryManager : public OvMemoryManagerBase
{
public:
    // Keeps the allocator without owning its storage (it lives as long as the manager).
    explicit OvMemoryManager(OvAllocator* pAllocator) : m_pAllocator(pAllocator) {}

    uint32_t GetNextSerial() override;
    uint32_t CountAllocations(uint32_t uiMinSize, uint32_t uiMinSerial) override;
    // The allocator's report; needs a file (nothing is written without one).
    void Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial) override;
    void Dump(OvFile* pFile) override;
    float GetFragmentation() override;
    // The allocator's statistics when the configuration chose the TLSF allocator;
    // otherwise 0.
    int GetStats(OvAllocatorStats& rStats) override;

    // The C heap: tag and alignment are ignored; these never touch the object.
    void* Alloc(uint32_t uiTag, size_t size, uint32_t uiAlign);
    void* Realloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlign);
    // Null is ignored.
    void Free(uint32_t uiTag, void* p);

    OvAllocator* m_pAllocator;
};

// malloc(size); the alignment is ignored.
void* OvMalloc(size_t size, uint32_t uiAlign);
// malloc(size).
void* OvMallocBlock(size_t size);
// Null p: malloc(size). Size 0: frees p and answers null. Otherwise the memory
// manager's Realloc (made on this first need): realloc(p, size).
void* OvRealloc(void* p, size_t size);
// free(p); null is ignored.
void OvFree(void* p);
