#pragma once
// What the particle tests share: a pool that records the calls its system makes
// (and can hold live records for the bounds), a swap of the pool-prototype list
// for recording prototypes for the length of a test, an emitter that records the
// time step it reads, and a scene helper that instances definitions under a
// parent and lets everything go again at the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/OvTestApplication.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/OvParticleAttributeVolume.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleContainerBase.h"
#include "fx/OvParticleForce.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvDefParticleEmitterNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"

namespace fxtest
{
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

inline std::string Name(const OvNodeBase* pNode)
{
    return pNode ? pNode->GetNameOrDefault() : "null";
}

// A pool that logs "<call> <tag> [system] [step]" and holds the records a test gives it.
class RecordingPool : public OvParticleContainerBase
{
public:
    explicit RecordingPool(int iTag, uint32_t uiGrowStep = OV_PARTICLE_POOL_GROW_STEP, int32_t iHint = 0)
        : m_iTag(iTag), m_uiGrowStep(uiGrowStep), m_iSizeHint(iHint)
    {
    }
    void UpdateAll(OvSgParticleSystemNode* pSystem) override
    {
        Log().push_back("UpdateAll " + std::to_string(m_iTag) + " " + Name(pSystem) + " " +
                        std::to_string(pSystem->GetTimeStep()));
    }
    void BuildGeometry() override { Log().push_back("BuildGeometry " + std::to_string(m_iTag)); }
    void DebugDraw() override { Log().push_back("DebugDraw " + std::to_string(m_iTag)); }
    int Clear() override
    {
        Log().push_back("Clear " + std::to_string(m_iTag));
        m_Live.clear();
        return 1;
    }
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new RecordingPool(m_iTag, uiGrowStep, iSizeHint);
    }
    OvSgParticleBase* Allocate() override { return nullptr; }
    OvSgParticleBase* AllocateParticle(uint32_t*) override { return nullptr; }
    void FreeParticle(uint32_t) override {}
    void Release() override { Log().push_back("Release " + std::to_string(m_iTag)); }
    uint32_t GetLiveCount() const override { return uint32_t(m_Live.size()); }
    const OvSgStaticParticle* GetLiveParticle(uint32_t i) const override { return &m_Live[i]; }

    int m_iTag;
    uint32_t m_uiGrowStep;
    int32_t m_iSizeHint;
    std::vector<OvSgBasicParticle> m_Live;
};

// Puts recording prototypes (tags 0 .. n-1) in place of the registered ones for
// the object's lifetime.
class PrototypeSwap
{
public:
    explicit PrototypeSwap(int iCount)
    {
        OvPtrArray& rList = OvGetParticlePoolPrototypes();
        for (uint32_t i = 0; i < rList.GetCount(); ++i)
            m_Saved.push_back(rList.Get(i));
        for (int i = 0; i < iCount; ++i)
            m_Prototypes.emplace_back(i);
        GrowArrayFree(&rList);
        for (RecordingPool& rPool : m_Prototypes)
            rList.Append(static_cast<void*>(&rPool));
    }
    ~PrototypeSwap()
    {
        OvPtrArray& rList = OvGetParticlePoolPrototypes();
        GrowArrayFree(&rList);
        for (void* p : m_Saved)
            rList.Append(p);
    }
    std::vector<void*> m_Saved;
    std::vector<RecordingPool> m_Prototypes;
};

// An emitter that logs its updates with the time step its system gives it.
class RecordingEmitter : public OvSgParticleEmitterNode
{
public:
    void Update() override
    {
        Log().push_back("emitter " + Name(this) + " " + (m_pSystem ? std::to_string(m_pSystem->GetTimeStep()) : "-"));
    }
    int Reset(OvMessage* pMessage) override
    {
        Log().push_back("emitter reset " + Name(this));
        return OvSgParticleEmitterNode::Reset(pMessage);
    }
    int Trigger(OvMessage* pMessage) override
    {
        Log().push_back("emitter trigger " + Name(this));
        return OvSgParticleEmitterNode::Trigger(pMessage);
    }
    int StopTrigger(OvMessage* pMessage) override
    {
        Log().push_back("emitter stop " + Name(this));
        return OvSgParticleEmitterNode::StopTrigger(pMessage);
    }
};

class RecordingEmitterDef : public OvDefParticleEmitterNode
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return InstantiateEmitter(new RecordingEmitter, uiId, pcName, pParent, bWithChildren);
    }
};

// Definitions and instances made by a test, let go at the end: instances are
// taken out of the tree, every reference the test holds is released and the
// particle manager's lists are drained.
class Scene
{
public:
    explicit Scene(OvTestApplication& rApp) : m_Flush([&rApp] { rApp.FlushDeferred(); }) {}
    explicit Scene(std::function<void()> flush) : m_Flush(std::move(flush)) {}
    ~Scene() { Clear(); }

    void Clear()
    {
        for (OvSgNode* pRoot : m_Roots)
            pRoot->RemoveFromTree(1, 0);
        m_Roots.clear();
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        // An emitter holds its types, and a type's links keep the emitter: their
        // runtime data go first, as at shutdown.
        if (OvParticleManager* pManager = OvParticleManager::Get())
        {
            for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
                pNode->DeleteRuntimeData();
        }
        OvDrainListedNodes(m_Flush, {OvParticleManager::Get()});
        if (OvParticleManager* pManager = OvParticleManager::Get())
        {
            pManager->EmptyGlobalLists();
            pManager->m_uiDisableParticles = 0;
        }
    }

    template <class T>
    T* Def(const char* pcName)
    {
        T* pDef = new T;
        pDef->AddRef();
        pDef->SetName(pcName);
        m_Held.push_back(pDef);
        return pDef;
    }

    // An instance of the definition under the parent (a root when null), held.
    template <class T = OvSgNode>
    T* Make(OvDefNode* pDef, const char* pcName, OvSgNode* pParent = nullptr)
    {
        OvSgNode* pNode = pDef->CreateInstance(0, pcName, pParent, 0);
        m_Held.push_back(pNode);
        if (!pParent)
            m_Roots.push_back(pNode);
        pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
        return static_cast<T*>(pNode);
    }

    std::function<void()> m_Flush;
    std::vector<OvNodeBase*> m_Held;
    std::vector<OvSgNode*> m_Roots;
};
// An instance the manager lists, found by name (the list keeps it; no reference).
inline OvSgNode* FindListed(OvManagerBase* pManager, const char* pcName)
{
    OvSgNode* pNode = pManager->FindSgNodeByName(pcName);
    OvNodeBase::Release(pNode);
    return pNode;
}

// Lets go of a project a test loaded into a particle manager, as shutdown does.
template <class Flush>
void UnloadProject(OvDefProjectNode*& rpProject, OvManagerBase* pParticles, Flush pfnFlush)
{
    // The project holds what it loaded.
    if (rpProject)
        rpProject->DeleteRuntimeData();
    OvNodeBase::Release(rpProject);
    rpProject = nullptr;
    // An emitter holds its types, whose reset parent holds the emitter: the
    // instances' runtime data go first, as at shutdown; then the definitions
    // let their instances go.
    for (OvSgNode* pNode = pParticles->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        pNode->DeleteRuntimeData();
    for (OvDefNode* pDef = pParticles->GetFirstDefNode(); pDef; pDef = pDef->m_pNextDef)
        pDef->DeleteRuntimeData();
    // The project manager lists the project, which holds the loaded nodes.
    OvDrainListedNodes(pfnFlush, {OvProjectManager::Get(), OvWorkspaceManager::Get(), pParticles});
}
}  // namespace fxtest
