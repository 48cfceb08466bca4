#pragma once
// OvCollisionCache: the process-wide pool of shape bounds records (OvCollisionBounds)
// and of collision-object ids. Shapes keep the index of their record, never a
// pointer: the record array moves when it grows, so fetch the record through
// GetBounds at each use. Indices and ids given back are reused first, newest first.
//
// Ownership: one static instance made by Install; it lives until process exit and
// is destroyed after everything that holds shapes or collision objects.
// Thread: main thread; no lock of its own (the narrow phase uses it under the
// collision world's lock).
// Errors: none reported. Handing out the 65537th live object id is a programmer
// error (ids are kept in 16 bits) and asserts.
#include <cstddef>
#include <cstdint>

#include "core/OvVector3.h"

class OvMatrix44;

// A world-space box written twice: readers take either pair (the broad phase the
// second, the mesh walk the first when it maps the box into the mesh's frame).
struct OvCollisionBounds
{
    OvVector3 vMin{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 vMax{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 vMin2{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 vMax2{-1000000.0f, -1000000.0f, -1000000.0f};

    // Back to the empty box (min 1e6, max -1e6 in both pairs, fourth words 0).
    void SetEmpty() { *this = OvCollisionBounds(); }
    // Grows the first pair by a point (per axis min and max).
    void GrowFirst(const OvVector3& p);
    // Copies the first pair into the second.
    void CopyFirstToSecond()
    {
        vMin2 = vMin;
        vMax2 = vMax;
    }
    // The empty box grown by c - a and c + a, written into both pairs.
    void SetCentreExtent(const OvVector3& c, const OvVector3& a);
};

static_assert(sizeof(OvCollisionBounds) == 64);
static_assert(offsetof(OvCollisionBounds, vMax) == 16 && offsetof(OvCollisionBounds, vMin2) == 32 &&
              offsetof(OvCollisionBounds, vMax2) == 48);

// Largest number of live object ids: they are kept in 16 bits.
inline constexpr uint32_t OV_COLLISION_MAX_LIVE_OBJECT_IDS = 65536u;

class OvCollisionCache
{
public:
    OvCollisionCache();
    virtual ~OvCollisionCache();
    OvCollisionCache(const OvCollisionCache&) = delete;
    OvCollisionCache& operator=(const OvCollisionCache&) = delete;

    // Makes the process's one instance on the first call (destroyed at process exit)
    // and points the process-wide pointer at it unless the pointer is already set.
    static void Install();
    // The cache in use; null before Install.
    static OvCollisionCache* Get() { return s_pCache; }
    // Replaces the process-wide pointer (tests install a cache of their own);
    // returns the previous one.
    static OvCollisionCache* SetCurrent(OvCollisionCache* pCache);

    uint32_t AllocateBounds();
    void FreeBounds(uint32_t uiIndex);
    uint32_t AllocateObjectId();
    void FreeObjectId(uint32_t uiId);

    // Record access: valid until the next AllocateBounds.
    OvCollisionBounds* GetBounds(uint32_t uiIndex) { return m_pBounds + uiIndex; }
    OvCollisionBounds* GetBoundsStorage() { return m_pBounds; }

    uint32_t GetBoundsCount() const { return m_uiBoundsCount; }
    uint32_t GetBoundsCapacity() const { return m_uiBoundsCapacity; }
    uint16_t GetBoundsGrowStep() const { return m_usBoundsGrowStep; }
    uint32_t GetFreeBoundsCount() const { return m_uiFreeBoundsTop; }
    uint32_t GetNextObjectId() const { return m_uiNextObjectId; }
    uint32_t GetFreeObjectIdCount() const { return m_uiFreeIdTop; }
    // Ids handed out and not given back.
    uint32_t GetLiveObjectIdCount() const { return m_uiNextObjectId - m_uiFreeIdTop; }

    // Flags bit 1: the record storage is not owned and is not freed.
    static constexpr uint16_t FLAG_EXTERNAL_STORAGE = 0x2;

private:
    void GrowBounds();
    static void Push(uint32_t*& rpStack, uint32_t& ruiTop, uint32_t& ruiCapacity, uint32_t uiValue);

    // Bounds records: a growable array.
    uint32_t m_uiBoundsCount = 0;
    uint32_t m_uiBoundsCapacity = 0;
    uint16_t m_usBoundsGrowStep = 1;
    uint16_t m_usBoundsFlags = 0;
    OvCollisionBounds* m_pBounds = nullptr;
    // Free record indices: a stack.
    uint32_t* m_puiFreeBounds = nullptr;
    uint32_t m_uiFreeBoundsTop = 0;
    uint32_t m_uiFreeBoundsCapacity = 0;
    uint32_t m_uiNextObjectId = 0;  // the next never-used id
    // Free object ids: a stack.
    uint32_t* m_puiFreeIds = nullptr;
    uint32_t m_uiFreeIdTop = 0;
    uint32_t m_uiFreeIdCapacity = 0;

    static OvCollisionCache* s_pCache;
};
