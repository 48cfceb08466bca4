#pragma once
// OvCollisionArena: the scratch memory of the penetration queries (GJK and EPA).
// One process-wide block of 1,048,576 bytes, taken at the first query; records are
// carved from it at 16-byte-aligned offsets and released all at once by popping the
// mark pushed at the start of the query, so a query makes no heap allocation.
//
// A mark record lives in the arena itself and takes 8 bytes: two 32-bit offsets from
// the base (the previous current mark, or NO_MARK, and the position just after the
// record).
//
// Ownership: the arena owns its block unless it was handed one (Borrow). The global
// instance (Get) lives until process exit, when ReleaseAtExit frees the block if
// nothing is left allocated. Extra instances may be made (tests).
// Thread: not re-entrant and unsynchronised; queries run only under the collision
// world's lock. BeginQuery/EndQuery turn a nested query into a failed assertion in
// debug builds.
// Errors: Allocate and PushMark answer null when the request does not fit.
#include <cstdint>

class OvCollisionArena
{
public:
    static constexpr uint32_t DEFAULT_CAPACITY = 1048576u;
    static constexpr uint32_t MARK_SIZE = 8u;

    OvCollisionArena() = default;
    // Calls ReleaseAtExit.
    ~OvCollisionArena();
    OvCollisionArena(const OvCollisionArena&) = delete;
    OvCollisionArena& operator=(const OvCollisionArena&) = delete;

    // The process-wide arena; its block is not taken until EnsureBlock.
    static OvCollisionArena& Get();

    // Takes the 1,048,576-byte block when there is none yet. False when the heap refuses.
    bool EnsureBlock();
    // Uses a block owned by someone else (never freed here); used and marks start empty.
    void Borrow(void* pBlock, uint32_t uiCapacity);

    // A 16-byte-aligned pointer to n bytes, or null when offset + n does not stay
    // strictly below the capacity.
    void* Allocate(uint32_t uiSize);
    // Allocates a mark record and makes it the current mark; null when it does not fit.
    void* PushMark();
    // Releases the record and everything after it, only when pMark is the current mark.
    void PopMark(void* pMark);
    // Frees an owned block when nothing is allocated; base and used become 0.
    void ReleaseAtExit();

    void* GetBase() const { return m_pBase; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    uint32_t GetUsed() const { return m_uiUsed; }
    void* GetCurrentMark() const { return m_pCurrentMark; }
    bool IsBorrowed() const { return m_bBorrowed; }

    // Test hook: lowers (or restores, up to the block size) the usable capacity.
    void SetCapacityForTest(uint32_t uiCapacity);

    // Debug check that no query starts inside another.
    void BeginQuery();
    void EndQuery();

private:
    static constexpr uint32_t NO_MARK = 0xFFFFFFFFu;

    unsigned char* m_pBase = nullptr;
    uint32_t m_uiCapacity = 0;     // bytes usable
    uint32_t m_uiUsed = 0;         // offset of the first free byte
    void* m_pCurrentMark = nullptr;
    bool m_bBorrowed = false;
    uint32_t m_uiBlockSize = 0;    // bytes of the block itself
    bool m_bInQuery = false;
};
