#pragma once
// MacSystemAllocator: the allocator of the memory manager in this program; every
// operation forwards to the C heap, which ignores tag and alignment.
//
// Ownership: the memory manager keeps one in static storage for the life of the
// process; the blocks it hands out belong to the caller until freed.
// Thread: any; the C heap is thread safe.
// Errors: a failed allocation answers null. It keeps no statistics (GetStats 0).
#include "runtime/OvAllocator.h"

class MacSystemAllocator : public OvAllocator
{
public:
    // uiFlags is kept and never read.
    explicit MacSystemAllocator(uint32_t uiFlags) : m_uiFlags(uiFlags) {}

    // malloc(size).
    void* Alloc(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override;
    // Alloc with the tag cut to its low byte: the C heap has no top.
    void* AllocTop(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override;
    // realloc(p, size).
    void* Realloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo) override;
    // free(p).
    void Free(uint32_t uiTag, void* p) override;
    uint32_t GetNextSerial() override { return 0; }
    // Writes "Memory manager report not available.\n"; nothing without a file.
    void Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial) override;

    uint32_t m_uiFlags;
};
