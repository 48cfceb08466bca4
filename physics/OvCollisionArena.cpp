/*
 * Serves scratch memory by moving one offset up through a single block and back down to release
 * it. EnsureBlock or Borrow must supply the block first, because Allocate, and with it PushMark,
 * answers null without one. Marks nest like a stack, each record holding the way back to the one
 * before it.
 */
#include "physics/OvCollisionArena.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/OvMemoryManager.h"

namespace
{
[[noreturn, maybe_unused]] void ArenaAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}
}  // namespace

#define OV_ARENA_ASSERT(e) ((e) ? (void)0 : ArenaAssertFailed(__FILE__, __LINE__, #e))

OvCollisionArena::~OvCollisionArena()
{
    ReleaseAtExit();
}

OvCollisionArena& OvCollisionArena::Get()
{
    // A function-local static: destroyed at exit after every query has returned.
    static OvCollisionArena s_Arena;
    return s_Arena;
}

bool OvCollisionArena::EnsureBlock()
{
    if (m_pBase)
        return true;
    // The C heap's blocks are 16-byte aligned on this platform; OvMalloc forwards to it.
    m_pBase = static_cast<unsigned char*>(OvMalloc(DEFAULT_CAPACITY, 16));
    if (!m_pBase)
        return false;
    m_uiCapacity = DEFAULT_CAPACITY;
    m_uiBlockSize = DEFAULT_CAPACITY;
    m_uiUsed = 0;
    m_pCurrentMark = nullptr;
    m_bBorrowed = false;
    return true;
}

void OvCollisionArena::Borrow(void* pBlock, uint32_t uiCapacity)
{
    if (m_pBase && !m_bBorrowed)
        OvFree(m_pBase);
    m_pBase = static_cast<unsigned char*>(pBlock);
    m_uiCapacity = uiCapacity;
    m_uiBlockSize = uiCapacity;
    m_uiUsed = 0;
    m_pCurrentMark = nullptr;
    m_bBorrowed = true;
}

void* OvCollisionArena::Allocate(uint32_t uiSize)
{
    if (!m_pBase)
        return nullptr;
    // Rounds up to a multiple of 16: 8 bytes used gives offset 16. The sum is 64 bits wide, so a
    // huge size cannot wrap round and pass the test below.
    const uint64_t uiOffset = (uint64_t(m_uiUsed) + 15u) & ~uint64_t(15u);
    if (!(uiOffset + uiSize < m_uiCapacity))
        return nullptr;
    m_uiUsed = uint32_t(uiOffset + uiSize);
    return m_pBase + uiOffset;
}

void* OvCollisionArena::PushMark()
{
    unsigned char* pRecord = static_cast<unsigned char*>(Allocate(MARK_SIZE));
    if (!pRecord)
        return nullptr;
    // m_uiUsed is read after Allocate has moved it, so a first mark stores NO_MARK and 8.
    const uint32_t auiWords[2] = {
        m_pCurrentMark ? uint32_t(static_cast<unsigned char*>(m_pCurrentMark) - m_pBase) : NO_MARK, m_uiUsed};
    std::memcpy(pRecord, auiWords, sizeof(auiWords));
    m_pCurrentMark = pRecord;
    return pRecord;
}

void OvCollisionArena::PopMark(void* pMark)
{
    if (!pMark || pMark != m_pCurrentMark)
        return;
    uint32_t auiWords[2];
    std::memcpy(auiWords, pMark, sizeof(auiWords));
    m_pCurrentMark = auiWords[0] == NO_MARK ? nullptr : m_pBase + auiWords[0];
    // Falls back to the record's own offset: a record at 112 stored 120, so 112 bytes count as
    // used afterwards. Alignment padding in front of the record stays used.
    m_uiUsed = auiWords[1] - MARK_SIZE;
}

void OvCollisionArena::ReleaseAtExit()
{
    // A used offset of 0 also means that no mark is current, so m_pCurrentMark needs no reset.
    if (!m_pBase || m_uiUsed != 0 || m_bBorrowed)
        return;
    OvFree(m_pBase);
    m_pBase = nullptr;
    m_uiUsed = 0;
    m_uiCapacity = 0;
    m_uiBlockSize = 0;
}

void OvCollisionArena::SetCapacityForTest(uint32_t uiCapacity)
{
    // Lowering it under m_uiUsed moves nothing; further requests just fail.
    m_uiCapacity = uiCapacity < m_uiBlockSize ? uiCapacity : m_uiBlockSize;
}

void OvCollisionArena::BeginQuery()
{
#ifndef NDEBUG
    OV_ARENA_ASSERT(!m_bInQuery && "penetration query started inside another");
#endif
    m_bInQuery = true;
}

void OvCollisionArena::EndQuery()
{
    m_bInQuery = false;
}
