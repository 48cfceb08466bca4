/*
 * Hands out bounds records and object ids by number, taking a returned number off a stack first
 * and raising a counter only when that stack is empty. Collision objects reach the id pool through
 * a services object that looks up the current cache at each call. Replacing the cache therefore
 * redirects later calls, and an id goes back to whichever cache is current at that moment.
 */
#include "physics/OvCollisionCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "physics/OvCollisionObject.h"
#include "physics/OvCollShape.h"

#define OV_CACHE_ASSERT(expr) ((expr) ? (void)0 : CacheAssertFailed(__FILE__, __LINE__, #expr))

namespace
{
[[noreturn]] void CacheAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}

// The collision objects' services: ids from the cache in use, shape deletion,
// and the broad-phase attach and drawing the object's own file does not include.
class CacheObjectServices final : public OvCollisionObjectServices
{
public:
    uint32_t AllocateObjectId() override
    {
        OvCollisionCache* pCache = OvCollisionCache::Get();
        return pCache ? pCache->AllocateObjectId() : 0;
    }
    void FreeObjectId(uint32_t uiId) override
    {
        if (OvCollisionCache* pCache = OvCollisionCache::Get())
            pCache->FreeObjectId(uiId);
    }
    void DeleteShape(OvCollShape* pShape) override { delete pShape; }
    void SetInBroadPhase(OvCollisionObject* pObject, bool bOn) override { pObject->SetInBroadPhase(bOn); }
    void DrawBoundsAndShape(const OvCollisionObject* pObject, bool bBox, const uint32_t* puiColour) override
    {
        pObject->DrawBoundsAndShape(bBox, puiColour);
    }
};

CacheObjectServices g_ObjectServices;
}  // namespace

OvCollisionCache* OvCollisionCache::s_pCache = nullptr;

// From the empty box, a first point with coordinates within plus or minus 1000000 becomes both
// corners. The second pair keeps its old values until CopyFirstToSecond.
void OvCollisionBounds::GrowFirst(const OvVector3& p)
{
    vMin = OvVector3(std::min(vMin.x, p.x), std::min(vMin.y, p.y), std::min(vMin.z, p.z));
    vMax = OvVector3(std::max(vMax.x, p.x), std::max(vMax.y, p.y), std::max(vMax.z, p.z));
}

void OvCollisionBounds::SetCentreExtent(const OvVector3& c, const OvVector3& a)
{
    // Starting from empty drops the old box. Growing by both corners makes the sign of the extent
    // irrelevant: centre 5 with extent -2 gives the points 7 and 3, so min 3 and max 7.
    SetEmpty();
    GrowFirst(c - a);
    GrowFirst(c + a);
    CopyFirstToSecond();
}

OvCollisionCache::OvCollisionCache()
{
    // Raw memory: a record is constructed only when AllocateBounds first hands it out.
    m_pBounds = static_cast<OvCollisionBounds*>(std::malloc(1024 * sizeof(OvCollisionBounds)));
    m_uiBoundsCapacity = 1024;
    m_usBoundsGrowStep = 1024;
    m_puiFreeBounds = static_cast<uint32_t*>(std::malloc(16 * sizeof(uint32_t)));
    m_uiFreeBoundsCapacity = 16;
    m_puiFreeIds = static_cast<uint32_t*>(std::malloc(16 * sizeof(uint32_t)));
    m_uiFreeIdCapacity = 16;
}

OvCollisionCache::~OvCollisionCache()
{
    std::free(m_puiFreeBounds);
    std::free(m_puiFreeIds);
    m_puiFreeBounds = m_puiFreeIds = nullptr;
    m_uiFreeBoundsTop = m_uiFreeBoundsCapacity = m_uiFreeIdTop = m_uiFreeIdCapacity = 0;
    if (!(m_usBoundsFlags & FLAG_EXTERNAL_STORAGE))
        std::free(m_pBounds);
    m_pBounds = nullptr;
    m_uiBoundsCount = m_uiBoundsCapacity = 0;
    // A cache already replaced through SetCurrent leaves the pointer to its successor alone.
    if (s_pCache == this)
        s_pCache = nullptr;
}

void OvCollisionCache::Install()
{
    // A function-local static: made on first use, destroyed at process exit after
    // everything made later (shapes and objects held by statics made after it).
    static OvCollisionCache s_Instance;
    if (!s_pCache)
        s_pCache = &s_Instance;
    SetCollisionObjectServices(&g_ObjectServices);
}

OvCollisionCache* OvCollisionCache::SetCurrent(OvCollisionCache* pCache)
{
    OvCollisionCache* pOld = s_pCache;
    s_pCache = pCache;
    // With null the services stay installed; their id calls test the pointer themselves.
    if (pCache)
        SetCollisionObjectServices(&g_ObjectServices);
    return pOld;
}

void OvCollisionCache::GrowBounds()
{
    // The caller comes here only when the array is full, so the count equals the old capacity. The
    // test below catches a step of 0 and a sum that wraps past 32 bits; the array then stays as it
    // is and the assertion in AllocateBounds fires.
    const uint32_t uiNewCapacity = m_uiBoundsCount + m_usBoundsGrowStep;
    if (uiNewCapacity <= m_uiBoundsCount)
        return;
    auto* pNew = static_cast<OvCollisionBounds*>(std::malloc(size_t(uiNewCapacity) * sizeof(OvCollisionBounds)));
    OV_CACHE_ASSERT(pNew != nullptr);
    for (uint32_t i = 0; i < m_uiBoundsCount; ++i)
    {
        OvCollisionBounds record = m_pBounds[i];
        record.vMin.w = record.vMax.w = record.vMin2.w = record.vMax2.w = 0.0f;
        std::memcpy(static_cast<void*>(pNew + i), &record, sizeof(record));
    }
    // External storage is left to its owner. The new array comes from malloc, so the flag is
    // cleared to let the destructor free it.
    if (!(m_usBoundsFlags & FLAG_EXTERNAL_STORAGE))
        std::free(m_pBounds);
    m_usBoundsFlags &= uint16_t(~FLAG_EXTERNAL_STORAGE);
    m_pBounds = pNew;
    m_uiBoundsCapacity = uiNewCapacity;
    // Half the capacity plus one, capped to fit 16 bits: growing from 1024 to 2048 makes the next
    // step 1025.
    m_usBoundsGrowStep = uint16_t(std::min<uint32_t>(m_uiBoundsCapacity / 2 + 1, 65535u));
}

uint32_t OvCollisionCache::AllocateBounds()
{
    // A reused record still holds its last box; only a fresh one starts empty.
    if (m_uiFreeBoundsTop > 0)
        return m_puiFreeBounds[--m_uiFreeBoundsTop];
    if (m_uiBoundsCount == m_uiBoundsCapacity)
        GrowBounds();
    OV_CACHE_ASSERT(m_uiBoundsCount < m_uiBoundsCapacity);
    new (m_pBounds + m_uiBoundsCount) OvCollisionBounds();
    return m_uiBoundsCount++;
}

// A full stack doubles, for example from 16 entries to 32. Values are not checked for duplicates,
// so each must be given back only once, or two users would later receive the same number.
void OvCollisionCache::Push(uint32_t*& rpStack, uint32_t& ruiTop, uint32_t& ruiCapacity, uint32_t uiValue)
{
    if (!rpStack || ruiTop == ruiCapacity)
    {
        const uint32_t uiNew = rpStack ? ruiCapacity * 2 : 32;
        auto* pNew = static_cast<uint32_t*>(std::malloc(size_t(uiNew) * sizeof(uint32_t)));
        OV_CACHE_ASSERT(pNew != nullptr);
        if (rpStack && ruiTop)
            std::memcpy(pNew, rpStack, ruiTop * sizeof(uint32_t));
        std::free(rpStack);
        rpStack = pNew;
        ruiCapacity = uiNew;
    }
    rpStack[ruiTop++] = uiValue;
}

void OvCollisionCache::FreeBounds(uint32_t uiIndex)
{
    Push(m_puiFreeBounds, m_uiFreeBoundsTop, m_uiFreeBoundsCapacity, uiIndex);
}

uint32_t OvCollisionCache::AllocateObjectId()
{
    // The counter moves only when no returned id is waiting, so it equals the most ids ever live
    // at once.
    if (m_uiFreeIdTop > 0)
        return m_puiFreeIds[--m_uiFreeIdTop];
    // Collision objects keep their id in 16 bits: one more live id would alias an
    // existing one and merge the contacts of unrelated objects.
    OV_CACHE_ASSERT(m_uiNextObjectId < OV_COLLISION_MAX_LIVE_OBJECT_IDS);
    return m_uiNextObjectId++;
}

void OvCollisionCache::FreeObjectId(uint32_t uiId)
{
    Push(m_puiFreeIds, m_uiFreeIdTop, m_uiFreeIdCapacity, uiId);
}
