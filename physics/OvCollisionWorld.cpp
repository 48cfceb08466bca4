/*
 * Builds the collision world, keeps its object lists and runs the narrow phase. AddObject brings
 * objects to the broad phase, which files overlapping pairs through m_PairFilter; Collide walks
 * those pairs, picks an algorithm by the two shape kinds and lets it process the pair. Listeners
 * are told next, and the manifold refresh closes the step. The algorithms are shared between
 * pairs, so each must be free of borrowed state before the next pair, which debug builds assert.
 */
#include "physics/OvCollisionWorld.h"

#include <cstdio>
#include <cstdlib>

#include "physics/OvCollisionObject.h"
#include "physics/OvCollShape.h"
#include "physics/OvCollisionAlgorithmConvexConcave.h"
#include "physics/OvCollisionAlgorithmConvexConvex.h"
#include "physics/OvCollisionAlgorithmGroup.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvPersistentManifold.h"
#include "physics/OvSAPBroadPhase.h"

namespace
{
#ifndef NDEBUG
[[noreturn]] void WorldAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}
#define OV_WORLD_ASSERT(e) ((e) ? (void)0 : WorldAssertFailed(__FILE__, __LINE__, #e))
#else
// With NDEBUG the condition is not evaluated at all, so an asserted expression must have no side
// effects.
#define OV_WORLD_ASSERT(e) ((void)0)
#endif

// Removes the first match by moving the last entry over it, which changes the order: taking B from
// A, B, C, D leaves A, D, C. An absent object leaves the list as it is.
void RemoveSwapLast(std::vector<OvCollisionObject*>& rList, OvCollisionObject* pObject)
{
    for (size_t i = 0; i < rList.size(); ++i)
    {
        if (rList[i] == pObject)
        {
            rList[i] = rList.back();
            rList.pop_back();
            return;
        }
    }
}
}  // namespace

OvCollisionWorld::OvCollisionWorld()
{
    // Starting capacity rather than a limit; the vectors grow past it.
    m_Objects.reserve(1024);
    m_Listeners.reserve(16);
    m_QueryPairs.Reserve(64);
    m_pConvexConvex = new OvCollisionAlgorithmConvexConvex;
    m_pConvexConcave = new OvCollisionAlgorithmConvexConcave;
    m_pGroup = new OvCollisionAlgorithmGroup;
    // Rows and columns: 0 box, 1 triangle, 2 sphere, 3 cylinder, 4 mesh, 5 group, 6 unused.
    for (uint32_t uiRow = 0; uiRow < 4; ++uiRow)
    {
        for (uint32_t uiColumn = 0; uiColumn < 4; ++uiColumn)
            m_apTable[uiRow][uiColumn] = m_pConvexConvex;
        m_apTable[uiRow][4] = m_pConvexConcave;
        m_apTable[4][uiRow] = m_pConvexConcave;
    }
    // The group algorithm fills all of row and column 5, mesh against group included. Cells no
    // loop reaches stay null, among them mesh against mesh at [4][4], and Collide passes over such
    // pairs.
    for (uint32_t i = 0; i < OV_COLLISION_TABLE_SIZE; ++i)
    {
        m_apTable[i][5] = m_pGroup;
        m_apTable[5][i] = m_pGroup;
    }
    // The broad phase keeps working with the address of a member. That holds because the
    // destructor body deletes the broad phase before the members are destroyed.
    m_pBroadPhase = new OvSAPBroadPhase(&m_PairFilter);
    m_pContactPairs = new OvContactPairCache;
    m_pContactPairs->Reserve(1024);
}

OvCollisionWorld::~OvCollisionWorld()
{
    // Rays still attached forget this world, so that their own detach (or
    // destruction) later does not reach a broad phase that is gone.
    {
        // Held over the whole walk so that no ray can attach or detach while its handle and world
        // are being cleared; it is released before the broad phase is deleted.
        OvSpinLockGuard guard(OvCollisionRay::GetAttachLock());
        for (uint32_t i = 0; i < m_pBroadPhase->GetHandleCount(); ++i)
        {
            OvSAPObject* pOwner = m_pBroadPhase->GetHandle(i).m_pOwner;
            if (!pOwner || !pOwner->IsRay())
                continue;
            auto* pRay = static_cast<OvCollisionRay*>(pOwner);
            if (pRay->m_pWorld != this)
                continue;
            pRay->m_pWorld = nullptr;
            pRay->m_iHandle = -1;
            // The ray may outlive this world, so its cached pairs are dropped along with the
            // handle that kept them current.
            pRay->GetPairCache().Reset();
        }
    }
    // Deleted through the three named pointers and not through the table, whose cells repeat the
    // same pointers and may hold an algorithm set from outside that the world does not own.
    delete m_pConvexConvex;
    delete m_pConvexConcave;
    delete m_pGroup;
    delete m_pBroadPhase;
    delete m_pContactPairs;
    m_QueryPairs.Free();
}

OvCollisionAlgorithm* OvCollisionWorld::GetAlgorithm(uint32_t uiRow, uint32_t uiColumn) const
{
    if (uiRow >= OV_COLLISION_TABLE_SIZE || uiColumn >= OV_COLLISION_TABLE_SIZE)
        return nullptr;
    return m_apTable[uiRow][uiColumn];
}

void OvCollisionWorld::SetAlgorithm(uint32_t uiRow, uint32_t uiColumn, OvCollisionAlgorithm* pAlgorithm)
{
    if (uiRow < OV_COLLISION_TABLE_SIZE && uiColumn < OV_COLLISION_TABLE_SIZE)
        m_apTable[uiRow][uiColumn] = pAlgorithm;
}

void OvCollisionWorld::AddObject(OvCollisionObject* pObject)
{
    if (!pObject)
        return;
    OvSpinLockGuard guard(m_Lock);
    if (pObject->m_pWorld)
    {
        std::fprintf(stderr, "AddObject: the collision object is already in a world\n");
        return;
    }
    m_Objects.push_back(pObject);
    // The world pointer is set before the broad-phase call, and RemoveObject clears it after its
    // own, so the object can find its world during both.
    pObject->m_pWorld = this;
    pObject->SetInBroadPhase(pObject->IsBroadPhaseEnabled());
    if (pObject->IsWorldListener())
        m_Listeners.push_back(pObject);
}

void OvCollisionWorld::RemoveObject(OvCollisionObject* pObject)
{
    if (!pObject)
        return;
    OvSpinLockGuard guard(m_Lock);
    RemoveSwapLast(m_Objects, pObject);
    m_pContactPairs->RemoveObject(pObject);
    // The object is asked again here, so its answer must not change while it is in the world: a
    // listener that now said no would stay in m_Listeners after leaving.
    if (pObject->IsWorldListener())
        RemoveSwapLast(m_Listeners, pObject);
    pObject->SetInBroadPhase(false);
    pObject->m_pWorld = nullptr;
}

OvCollisionAlgorithm* OvCollisionWorld::FindAlgorithm(const OvCollShape* pShapeA, const OvCollShape* pShapeB) const
{
    // Null stands for a missing shape, a refused pair and an empty table cell alike, so callers
    // have to check before use.
    if (!pShapeA || !pShapeB || !OvCollShape::CanCollide(*pShapeA, *pShapeB))
        return nullptr;
    return GetAlgorithm(pShapeA->GetKind(), pShapeB->GetKind());
}

OvContactManifold* OvCollisionWorld::GetManifold(OvCollisionObject* pA, OvCollisionObject* pB, int32_t iKey)
{
    return m_pContactPairs->GetManifold(pA, pB, this, iKey);
}

void OvCollisionWorld::Collide()
{
    OvSpinLockGuard guard(m_Lock);
    OvOverlappingPairCache& rPairs = m_pBroadPhase->GetPairCache();
    for (uint32_t i = 0; i < rPairs.GetCount(); ++i)
    {
        const OvOverlappingPair& rPair = rPairs.GetPair(i);
        // The type test must come before the casts below, which are valid only for collision
        // objects.
        if (!rPair.m_pFirst || !rPair.m_pSecond || !rPair.m_pFirst->IsCollisionObject() ||
            !rPair.m_pSecond->IsCollisionObject())
            continue;
        auto* pFirst = static_cast<OvCollisionObject*>(rPair.m_pFirst);
        auto* pSecond = static_cast<OvCollisionObject*>(rPair.m_pSecond);
        // The pair filter drops static pairs when they are filed, but a filed pair stays, so the
        // flags are read again at each step.
        if (pFirst->IsStatic() && pSecond->IsStatic())
            continue;
        if (pFirst->IsInactive() && pSecond->IsInactive())
            continue;
        // A shapeless object sits in the broad phase at the origin but has
        // nothing to collide with.
        const OvCollShape* pShapeFirst = pFirst->GetShape();
        const OvCollShape* pShapeSecond = pSecond->GetShape();
        if (!pShapeFirst || !pShapeSecond)
            continue;
        // Both directions have to agree. Group 1 with mask 2 against group 2 with mask 4 is
        // skipped: the first accepts the second, but 4 & 1 is 0.
        if ((pShapeSecond->GetCollisionMask() & pShapeFirst->GetCollisionGroup()) == 0 ||
            (pShapeFirst->GetCollisionMask() & pShapeSecond->GetCollisionGroup()) == 0)
            continue;
        if (OvCollisionAlgorithm* pAlgorithm = GetAlgorithm(pShapeFirst->GetKind(), pShapeSecond->GetKind()))
        {
            pAlgorithm->ProcessCollision(pFirst, pSecond, this);
            // The compound algorithms put back every field they borrow.
            OV_WORLD_ASSERT(!pFirst->GetShapeOverride() && !pSecond->GetShapeOverride());
            OV_WORLD_ASSERT(!m_pConvexConvex->m_pPartKey && !m_pConvexConvex->m_pResultCallback);
            OV_WORLD_ASSERT(!m_pConvexConcave->m_pPartKey && !m_pConvexConcave->m_pResultCallback);
            OV_WORLD_ASSERT(!m_pGroup->m_pPartKey && !m_pGroup->m_pResultCallback);
        }
    }
    // Listeners run after every pair is processed and before the refresh. They are called under
    // the world lock while m_Listeners is being iterated, so a callback must not change that list.
    for (OvCollisionObject* pListener : m_Listeners)
        pListener->OnWorldCollided(this);
    m_pContactPairs->RefreshManifolds();
}
