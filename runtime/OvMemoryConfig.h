#pragma once
// OvMemoryConfig: the constant memory configuration record, six 32-bit words. It
// chooses the memory manager's allocator and carries the sizes its users read.
// Ownership: a constant of the program. Thread: any (read only). Errors: none.
#include <cstdint>

// Allocator kinds (word 5).
inline constexpr uint32_t OV_MEMORY_KIND_TLSF = 0;
inline constexpr uint32_t OV_MEMORY_KIND_SYSTEM = 1;
inline constexpr uint32_t OV_MEMORY_KIND_NONE = 2;   // no memory manager at all

struct OvMemoryConfig
{
    uint32_t m_uiCheckInterval;      // given to a TLSF allocator
    uint32_t m_uiAllocatorFlags;     // passed to the allocator's constructor
    uint32_t m_uiPoolSize;           // bytes of the TLSF main pool
    uint32_t m_uiSecondBufferSize;   // bytes of a second buffer, recorded by a TLSF allocator
    uint32_t m_uiWindowBufferSize;   // bytes; the window manager allocates half of it
    uint32_t m_uiAllocatorKind;      // OV_MEMORY_KIND_...
};
static_assert(sizeof(OvMemoryConfig) == 24, "six 32-bit words");

// The program's configuration: the C heap allocator.
inline constexpr OvMemoryConfig OV_MEMORY_CONFIG = {0, 1, 0, 16777216, 8470528, OV_MEMORY_KIND_SYSTEM};
