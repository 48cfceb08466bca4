#include "physics/OvPhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "physics/OvSgBodyNode.h"
#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollObject_Mesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPersistentManifold.h"
#include "physics/OvPhysicsListener.h"
#include "physics/OvPhysicsRecorder.h"
#include "physics/OvSgBodyInstanceNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"

OvNodeBase* OvPhysicsManager::s_pInstance = nullptr;
OV_RTTI OvPhysicsManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvPhysicsManager", &OvManagerBase::s_Rtti,
                                 OvMakeClassId("OPHM"), 0, 192, &OvPhysicsManager::s_pInstance,
                                 &OvNewObject<OvPhysicsManager>);

namespace
{
[[noreturn, maybe_unused]] void PhysicsAssertFailed(const char* pcFile, unsigned uiLine, const char* pcExpr)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}


// Calls f (manifold) for every manifold of the contact pair cache, in pair order.
template <class F>
void ForEachManifold(OvCollisionWorld& rWorld, F&& f)
{
    OvContactPairCache* pCache = rWorld.GetContactPairCache();
    if (!pCache)
        return;
    OvOverlappingPairCache& rPairs = pCache->GetPairCache();
    for (uint32_t i = 0; i < rPairs.GetCount(); ++i)
    {
        const int32_t iIndex = rPairs.GetPair(i).m_iManifoldIndex;
        if (iIndex >= 0)
            f(*pCache->GetManifoldAt(iIndex));
    }
}

OvSgBodyNode* BodyOf(OvCollisionObject* pObject)
{
    return pObject ? pObject->GetBodyNode() : nullptr;
}

// The living managers in the order they were made. Bodies read the settings of
// the newest; when it goes, those of the newest one left, so the settings
// installed never outlive their manager whatever order managers go in.
std::vector<OvPhysicsManager*>& LivingManagers()
{
    static std::vector<OvPhysicsManager*> s_Managers;
    return s_Managers;
}
}  // namespace

OvPhysicsManager* OvPhysicsManager::Get()
{
    return dynamic_cast<OvPhysicsManager*>(s_pInstance);
}

OvPhysicsManager* OvPhysicsManager::GetCurrent()
{
    if (OvApp* pApp = OvGetApp())
        return dynamic_cast<OvPhysicsManager*>(pApp->GetCachedManager(OvCached_Physics));
    return Get();
}

OvPhysicsManager::OvPhysicsManager()
{
    SetName("OvPhysicsManager");
    m_ActiveBodies.Reserve(256);
    m_WakeList.Reserve(128);
    // Images bind collision meshes through the manager that lists their class.
    AddClass(&OvCollObject_Mesh::s_Rtti);
    LivingManagers().push_back(this);
    OvSgBodyNode::SetSimulationSettings(&m_Settings);
    if (OvApp* pApp = OvGetApp(); pApp && !pApp->m_apCachedManagers[OvCached_Physics])
        pApp->m_apCachedManagers[OvCached_Physics] = this;
}

OvPhysicsManager::~OvPhysicsManager()
{
    std::vector<OvPhysicsManager*>& rLiving = LivingManagers();
    rLiving.erase(std::remove(rLiving.begin(), rLiving.end(), this), rLiving.end());
    if (&OvSgBodyNode::GetSimulationSettings() == &m_Settings)
        OvSgBodyNode::SetSimulationSettings(rLiving.empty() ? nullptr : &rLiving.back()->m_Settings);
    if (OvApp* pApp = OvGetApp(); pApp && pApp->m_apCachedManagers[OvCached_Physics] == this)
        pApp->m_apCachedManagers[OvCached_Physics] = nullptr;
}

void OvPhysicsManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "Physics";
}

int OvPhysicsManager::Open()
{
    if (OvApp* pApp = OvGetApp())
    {
        pApp->JoinUpdateList(this);
        pApp->JoinPostUpdateList(this);
        pApp->JoinEndFrameList(this);
    }
    OvCollisionCache::Install();
    return 1;
}

OvClockManagerBase* OvPhysicsManager::GetClock() const
{
    OvApp* pApp = OvGetApp();
    return pApp ? dynamic_cast<OvClockManagerBase*>(pApp->GetCachedManager(OvCached_Clock)) : nullptr;
}

// --- The frame ---------------------------------------------------------------------------------

void OvPhysicsManager::PostUpdate()
{
    OvClockManagerBase* pClock = GetClock();
    if (pClock && pClock->IsFrozen())
        return;
    if (!m_uiEnabled)
        return;
    for (uint32_t i = 0; i < m_Listeners.GetCount(); ++i)
        m_Listeners[i]->OnBeforeFrameStep();
    PhysicsFixedStep(pClock ? pClock->m_fFrameTime : 0.0f);
    for (uint32_t i = 0; i < m_Listeners.GetCount(); ++i)
        m_Listeners[i]->OnAfterFrameStep();
}

void OvPhysicsManager::PhysicsFixedStep(float fFrameDelta)
{
    const OvClockManagerBase* pClock = GetClock();
    float fStep = (pClock ? pClock->m_fTimeScale : 1.0f) * m_fFixedStep;
    if (!(fStep > 0.0f))
        return;
    const float fSteps = (fFrameDelta + m_fAccumulator) / fStep;
    // A count past the 32-bit range (an absurd delta with no limit) is cut to it
    // rather than converted out of range.
    constexpr float kMostSteps = 4294967040.0f;  // the largest float below 2^32
    uint32_t uiSteps = fSteps > 0.0f ? uint32_t(std::floor(std::min(fSteps, kMostSteps))) : 0u;
    m_fAccumulator = (fSteps - float(uiSteps)) * fStep;
    if (m_uiMaxSubSteps && uiSteps > m_uiMaxSubSteps)
    {
        m_fAccumulator = 0.0f;
        uiSteps = m_uiMaxSubSteps;
    }
    else if (uiSteps == 0)
    {
        m_fAccumulator = 0.0f;
        if (!(fFrameDelta > 0.0f))
            return;
        uiSteps = 1;
        fStep = fFrameDelta;
    }

    for (uint32_t uiStep = 0; uiStep < uiSteps; ++uiStep)
    {
        for (uint32_t i = 0; i < m_Listeners.GetCount(); ++i)
            m_Listeners[i]->OnBeforeSubStep(fStep);
        if (!m_pRecorder)
            PhysicsStep(fStep);
        else
        {
            switch (m_pRecorder->m_uiMode)
            {
            case OV_RECORDER_MODE_STEP:
            case OV_RECORDER_MODE_CAPTURE:
                PhysicsStep(fStep);
                // The step may have changed the mode.
                if (m_pRecorder->m_uiMode == OV_RECORDER_MODE_CAPTURE)
                    m_pRecorder->CaptureFrame();
                break;
            case OV_RECORDER_MODE_PLAYBACK:
                m_pRecorder->PlaybackBracket(0);
                PhysicsStep(fStep * m_pRecorder->m_fTimeFactor);
                m_pRecorder->PlaybackBracket(1);
                break;
            default:
                break;
            }
        }
        for (uint32_t i = 0; i < m_Listeners.GetCount(); ++i)
            m_Listeners[i]->OnAfterSubStep(fStep);
    }
}

// --- The step ----------------------------------------------------------------------------------

void OvPhysicsManager::PhysicsStep(float fStep)
{
    Lock();

    // 1, 2: the active list. A body takes part in collision only while its node is enabled.
    m_ActiveBodies.Clear();
    for (uint32_t i = 0; i < m_Bodies.GetCount(); ++i)
    {
        OvSgBodyNode* pBody = m_Bodies[i];
        if (OvNodeBase* pNode = pBody->GetLinkedNode())
            pBody->SetBroadPhaseEnabled((pNode->m_uiBaseFlags & Bnf_Enabled) != 0);
        if (pBody->IsBroadPhaseEnabled() && !pBody->IsStatic() && !pBody->IsInactive())
            m_ActiveBodies.Append(pBody);
    }

    // 3: prediction - where each body would stand with its forces and no contacts.
    for (uint32_t i = 0; i < m_ActiveBodies.GetCount(); ++i)
    {
        OvSgBodyNode* pBody = m_ActiveBodies[i];
        pBody->PreStep(fStep);
        pBody->SavePlacement();
        pBody->ApplyGravity(fStep);
        pBody->IntegrateVelocities(fStep);
        pBody->IntegratePosition(fStep);
        pBody->SyncWorldTransform();
    }

    // 4: contacts from the predicted placements.
    m_World.Collide();

    // 5: back to the placement of the step's start; the velocities keep what
    // the prediction gave them.
    for (uint32_t i = 0; i < m_ActiveBodies.GetCount(); ++i)
        m_ActiveBodies[i]->RestorePlacement();

    // 6, 7.
    WakeTouchedBodies();
    SolveContacts(fStep, OV_PHYSICS_SOLVER_ITERATIONS);

    // 8: final integration with the solved velocities.
    for (uint32_t i = 0; i < m_ActiveBodies.GetCount(); ++i)
    {
        OvSgBodyNode* pBody = m_ActiveBodies[i];
        pBody->IntegratePosition(fStep);
        pBody->SyncWorldTransform();
        pBody->ClearForces();
        pBody->PostStep(fStep);
    }

    // 9.
    UpdateSleeping(fStep);

    Unlock();
}

void OvPhysicsManager::WakeTouchedBodies()
{
    ForEachManifold(m_World, [this](OvContactManifold& rManifold) {
        OvSgBodyNode* apBodies[2] = {BodyOf(rManifold.m_pFirst), BodyOf(rManifold.m_pSecond)};
        for (uint32_t i = 0; i < rManifold.m_uiPointCount; ++i)
        {
            // Age 0: made by this step's collision; preparation has not aged it yet.
            if (rManifold.m_aPoints[i].m_fAge == 0.0f)
            {
                for (OvSgBodyNode* pBody : apBodies)
                {
                    if (pBody && pBody->IsInactive() && pBody->GetActivationState() != OV_BODY_DISABLED)
                        m_WakeList.Append(pBody);
                }
            }
            if (i == 0)
            {
                for (OvSgBodyNode* pBody : apBodies)
                {
                    if (pBody)
                        pBody->OnContactManifold(&rManifold);
                }
            }
        }
    });
}

void OvPhysicsManager::SolveContacts(float fStep, uint32_t uiIterations)
{
    if (OvContactPairCache* pCache = m_World.GetContactPairCache())
        m_pHandler->SolveContactPairs(*pCache, fStep, uiIterations);
}

void OvPhysicsManager::UpdateSleeping(float fStep)
{
    for (uint32_t i = 0; i < m_ActiveBodies.GetCount(); ++i)
    {
        OvSgBodyNode* pBody = m_ActiveBodies[i];
        pBody->UpdateSleepTimer(fStep);
        const uint32_t uiState = pBody->GetActivationState();
        if (pBody->IsReadyToSleep())
        {
            if (uiState != OV_BODY_DISABLED)
                pBody->SetActivationState(OV_BODY_ASLEEP);
        }
        else if (uiState != OV_BODY_ALWAYS_ACTIVE)
            pBody->SetActivationState(OV_BODY_ACTIVE);
    }
    for (uint32_t i = 0; i < m_WakeList.GetCount(); ++i)
        m_WakeList[i]->SetActivationState(OV_BODY_ACTIVE);
    m_WakeList.Clear();
}

// --- Objects -----------------------------------------------------------------------------------

void OvPhysicsManager::Lock()
{
#ifndef NDEBUG
    // Re-entering would deadlock on the non-recursive mutex: a listener or body
    // hook added or removed an object from inside a step, add or remove.
    if (IsLockedByCaller())
        PhysicsAssertFailed(__FILE__, __LINE__, "!IsLockedByCaller()");
#endif
    m_Mutex.lock();
    m_LockOwner.store(std::this_thread::get_id());
}

void OvPhysicsManager::Unlock()
{
    m_LockOwner.store(std::thread::id());
    m_Mutex.unlock();
}

void OvPhysicsManager::AddObject(OvSgBodyNode* pBody, bool bStatic)
{
    Lock();
    if (pBody)
    {
        m_World.AddObject(pBody);
        (bStatic ? m_StaticObjects : m_Bodies).Append(pBody);
        for (uint32_t i = 0; i < m_Listeners.GetCount(); ++i)
            m_Listeners[i]->OnObjectAdded(pBody);
    }
    Unlock();
}

void OvPhysicsManager::AddRigidBody(OvSgBodyNode* pBody)
{
    AddObject(pBody, false);
}

void OvPhysicsManager::AddStaticObject(OvSgBodyNode* pBody)
{
    AddObject(pBody, true);
}

void OvPhysicsManager::RemoveObject(OvSgBodyNode* pBody)
{
    Lock();
    if (pBody)
    {
        m_World.RemoveObject(pBody);
        m_StaticObjects.Remove(pBody);
        m_Bodies.Remove(pBody);
        for (uint32_t i = 0; i < m_Listeners.GetCount(); ++i)
            m_Listeners[i]->OnObjectRemoved(pBody);
    }
    Unlock();
}

int OvPhysicsManager::RemoveAllObjects()
{
    while (m_Bodies.GetCount())
        RemoveObject(m_Bodies[0]);
    while (m_StaticObjects.GetCount())
        RemoveObject(m_StaticObjects[0]);
    return 0;
}

void OvPhysicsManager::ResetSimulation()
{
    for (uint32_t i = 0; i < m_Bodies.GetCount(); ++i)
        m_Bodies[i]->ResetBody();
    for (uint32_t i = 0; i < m_StaticObjects.GetCount(); ++i)
        m_StaticObjects[i]->ResetBody();
    m_uiEnabled = 1;
    m_fAccumulator = 0.0f;
    m_fFixedStep = OV_PHYSICS_FIXED_STEP;
}

OvSgBodyInstanceNode* OvPhysicsManager::FindCollisionMesh(const char* pcName, int bExact)
{
    if (!pcName)
        return nullptr;
    OvSgNode* pFound = nullptr;
    if (bExact)
    {
        // The name search of the base with a case-sensitive compare: the first
        // instance of exactly that name, none when that one is on its way out.
        m_Lock.Lock();
        for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        {
            if (std::strcmp(pNode->GetNameOrDefault(), pcName) != 0)
                continue;
            if (!pNode->IsDeletePending() && pNode->GetRefCount() > 0)
                pFound = pNode;
            break;
        }
        m_Lock.Unlock();
    }
    else if ((pFound = FindSgNodeByName(pcName)))
        OvNodeBase::Release(pFound);  // the search's reference: the node stays listed
    if (!pFound || !OV_RTTI::IsKindOf(pFound->GetRtti(), &OvSgBodyInstanceNode::s_Rtti))
        return nullptr;
    return static_cast<OvSgBodyInstanceNode*>(pFound);
}

void OvPhysicsManager::DebugRender()
{
    // Flag word bits 4 (the shapes) and 5 (their bounds boxes too).
    if (!(m_uiManagerFlags & 0x30u))
        return;
    const bool bBoxes = (m_uiManagerFlags & 0x20u) != 0;
    // Under the mutex: a body added or removed meanwhile cannot move the arrays.
    Lock();
    for (const OvPhysicsArray<OvSgBodyNode>* pList : {&m_Bodies, &m_StaticObjects})
        for (uint32_t i = 0; i < pList->GetCount(); ++i)
            if (OvSgBodyNode* pBody = (*pList)[i])
                pBody->DebugDraw(bBoxes, nullptr);
    Unlock();
}
