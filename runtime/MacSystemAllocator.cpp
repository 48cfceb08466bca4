/*
 * Hands each request straight to malloc, realloc or free, so the tag given to Free need not match
 * the one given to Alloc; nothing is counted, which leaves Report one fixed line to print.
 */
#include "runtime/MacSystemAllocator.h"

#include <cstdlib>

#include "core/OvFile.h"

void* MacSystemAllocator::Alloc(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo)
{
    return std::malloc(size);
}

void* MacSystemAllocator::AllocTop(uint32_t uiTag, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo)
{
    // Only the low byte of the tag goes on: 0x1234 becomes 0x34.
    return Alloc(uiTag & 0xFFu, size, uiAlignExp, pInfo);
}

void* MacSystemAllocator::Realloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlignExp, const OvAllocInfo* pInfo)
{
    return std::realloc(p, size);
}

void MacSystemAllocator::Free(uint32_t uiTag, void* p)
{
    std::free(p);
}

void MacSystemAllocator::Report(OvFile* pFile, uint32_t uiMinSize, uint32_t uiMinSerial)
{
    if (pFile)
        pFile->Printf("Memory manager report not available.\n");
}
