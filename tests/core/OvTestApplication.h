#pragma once
// OvTestApplication: the application stand-in that core tests install. It
// records what the core asks of the application (deferred deletions, nodes the
// overlay is told to forget, selection changes, class-section notifications,
// chosen definitions, scene-root attachments, registered definitions, dirty
// transforms), lets a test set the run state, the overlay's debug mode and the
// clock's values, finds nodes by name among the nodes a test lists with
// AddNamedNode (and, with m_bFindInManagers, in every manager's lists as the
// application does), finds the manager of a class id, and runs frames.
//
// Deferred deletion goes through a real OvDeferredDeleteList: RunFrame runs the
// update walk over the scene roots a test lists in m_SceneRoots, the frame
// driver's pass over the dirty transforms, then the end-of-frame flush of the
// other bank and the frame-buffer index flip; so a node released in frame N is
// destroyed at the end of frame N + 1. FlushDeferred destroys everything queued.
// OvDrainListedNodes empties managers' lists between tests (and fuzz runs).
//
// Ownership: constructing it installs it as the application and puts the frame
// indices back to 0 and 1; destroying it destroys every node still queued
// (including nodes those destructions release), puts the indices back and
// reinstalls the previous application. It holds no node references.
// Thread: the test's thread. Errors: none.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvClassMatrix.h"
#include "core/OvDefNode.h"
#include "core/OvDeferredDeleteList.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvManagerBase.h"
#include "core/OvNodeBase.h"
#include "core/OvSgNode.h"

class OvTestApplication : public OvApplicationInterface
{
public:
    OvTestApplication() : m_pPrevious(OvSetApplication(this)) { OvResetFrameBufferIndex(); }
    ~OvTestApplication() override
    {
        FlushDeferred();
        OvResetFrameBufferIndex();
        OvSetApplication(m_pPrevious);
    }
    OvTestApplication(const OvTestApplication&) = delete;
    OvTestApplication& operator=(const OvTestApplication&) = delete;

    int32_t GetRunState() const override { return m_iRunState; }
    void SetRunState(int32_t iState) { m_iRunState = iState; }

    // Queues the node in the deferred-deletion list (it becomes delete pending)
    // and records it in m_Deferred until its bank is flushed.
    void DeferDelete(OvNodeBase* pNode) override
    {
        if (!pNode || pNode->IsDeletePending())
            return;
        m_Deferred.push_back(pNode);
        m_DeferredBank.push_back(FrameBufferIndex.load() & 1u);
        m_DeleteList.Add(pNode);
    }
    // Destroys every queued node, and the nodes those destructions release.
    void FlushDeferred()
    {
        while (m_DeleteList.GetCount(0) != 0 || m_DeleteList.GetCount(1) != 0)
            m_DeleteList.FlushBank(-1);
        m_Deferred.clear();
        m_DeferredBank.clear();
    }
    bool IsQueuedForDeletion(const OvNodeBase* pNode) const { return m_DeleteList.Contains(pNode); }

    // One frame: the update walk (mask 0x101) over each listed scene root whose
    // Enabled and ActiveUpdate flags are set; the frame driver's pass over the
    // dirty transforms (UpdateWorldMatrix, then the flags age); the flush of the
    // bank queued in the previous frame; the index flip. m_DirtyTransforms holds
    // the frame's appended nodes afterwards.
    void RunFrame()
    {
        m_DirtyTransforms.clear();
        for (OvSgNode* pRoot : m_SceneRoots)
        {
            if (pRoot && (pRoot->m_uiBaseFlags & OV_UPDATE_MASK) == OV_UPDATE_MASK)
                pRoot->UpdateTree(OV_UPDATE_MASK);
        }
        for (OvSgNode* pNode : m_DirtyTransforms)
        {
            pNode->UpdateWorldMatrix();
            pNode->AgeWorldMatrixFlags();
        }
        const uint32_t uiBank = OtherFrameBufferIndex.load() & 1u;
        m_DeleteList.FlushCurrent();
        size_t uiKept = 0;
        for (size_t i = 0; i < m_Deferred.size(); ++i)
        {
            if (m_DeferredBank[i] == uiBank)
                continue;  // destroyed by this flush
            m_Deferred[uiKept] = m_Deferred[i];
            m_DeferredBank[uiKept] = m_DeferredBank[i];
            ++uiKept;
        }
        m_Deferred.resize(uiKept);
        m_DeferredBank.resize(uiKept);
        OvFlipFrameBufferIndex();
        ++m_uiFrame;
    }

    OvNodeBase* FindNodeByName(const char* pcName) override
    {
        ++m_iFindCalls;
        if (!pcName)
            return nullptr;
        for (OvNodeBase* pNode : m_Named)
        {
            if (pNode->GetName() && std::strcmp(pNode->GetName(), pcName) == 0)
            {
                pNode->AddRef();
                return pNode;
            }
        }
        if (!m_bFindInManagers)
            return nullptr;
        // As the application: per manager its definitions, then its instances.
        for (OvManagerBase* pManager : GetManagers())
        {
            if (OvNodeBase* pFound = pManager->FindDefNodeByName(pcName))
                return pFound;
            if (OvNodeBase* pFound = pManager->FindSgNodeByName(pcName))
                return pFound;
        }
        return nullptr;
    }

    // m_Managers when a test listed some, else every manager the class records
    // made, in record order.
    std::vector<OvManagerBase*> GetManagers() const
    {
        if (!m_Managers.empty())
            return m_Managers;
        std::vector<OvManagerBase*> managers;
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
        {
            OvManagerBase* pManager = dynamic_cast<OvManagerBase*>(pRecord->m_pSingleton);
            if (pManager && std::find(managers.begin(), managers.end(), pManager) == managers.end())
                managers.push_back(pManager);
        }
        return managers;
    }
    OvManagerBase* FindManagerOfClassId(OvClassId cClassId) override
    {
        for (OvManagerBase* pManager : GetManagers())
        {
            if (pManager->FindClassOfId(cClassId))
                return pManager;
        }
        return nullptr;
    }

    // Links the node in front of m_pSceneRoot's children when a test set one.
    void AttachToSceneRoot(OvSgNode* pNode) override
    {
        m_Attached.push_back(pNode);
        if (m_pSceneRoot && pNode)
            m_pSceneRoot->AddChildFirst(pNode);
    }
    void SetChosenDefNode(OvDefNode* pDef) override { m_ChosenDefs.push_back(pDef); }

    // The clock double: the values a test sets are what the core reads.
    float GetFrameTime() const override { return m_fFrameTime; }
    uint32_t GetSeconds() const override { return m_uiSeconds; }
    float GetSecondFraction() const override { return m_fSecondFraction; }
    OvDateTime GetDateTime() const override { return m_DateTime; }

    void RegisterDefNode(OvDefNode* pDef) override
    {
        if (std::find(m_RegisteredDefs.begin(), m_RegisteredDefs.end(), pDef) == m_RegisteredDefs.end())
            m_RegisteredDefs.push_back(pDef);
    }
    void UnregisterDefNode(OvDefNode* pDef) override
    {
        m_RegisteredDefs.erase(std::remove(m_RegisteredDefs.begin(), m_RegisteredDefs.end(), pDef),
                               m_RegisteredDefs.end());
    }

    // The recording dirty-transform sink.
    void AppendDirtyTransform(OvSgNode* pNode) override { m_DirtyTransforms.push_back(pNode); }
    // Makes a node findable by name (no reference is held).
    void AddNamedNode(OvNodeBase* pNode) { m_Named.push_back(pNode); }
    void ClearNamedNodes() { m_Named.clear(); }

    OvNodeBase* GetSelectedNode() override
    {
        ++m_iGetSelectedCalls;
        return m_pSelected;
    }
    void SetSelectedNode(OvNodeBase* pNode) override
    {
        m_SelectionCalls.push_back(pNode);
        m_pSelected = pNode;
    }

    int MakeProjectRelativePath(const char* pcPath, char* pcOut) override
    {
        if (m_MakeRelative)
            return m_MakeRelative(pcPath, pcOut);
        return OvApplicationInterface::MakeProjectRelativePath(pcPath, pcOut);
    }
    int ResolveProjectPath(const char* pcPath, char* pcOut) override
    {
        if (m_Resolve)
            return m_Resolve(pcPath, pcOut);
        return OvApplicationInterface::ResolveProjectPath(pcPath, pcOut);
    }

    void OnClassAttributesWritten(const OV_RTTI* pRecord, OvDummyBaseClass* pObject, OvAttribute* pTree,
                                  int bStateOnly) override
    {
        m_Written.push_back(pRecord);
    }
    void OnClassAttributesRead(const OV_RTTI* pRecord, OvDummyBaseClass* pObject, OvAttribute* pTree) override
    {
        m_Read.push_back(pRecord);
    }

    int IsDebugMode() override { return m_bDebugMode; }
    void ForgetNode(OvNodeBase* pNode) override
    {
        m_Forgotten.push_back(pNode);
        // The overlay is told before the node goes anywhere else.
        m_ForgetBeforeDefer.push_back(m_Deferred.size());
    }

    int FreeImage(OvNodeBase* pNode) override
    {
        m_FreedImages.push_back(pNode);
        return 1;
    }

    int32_t m_iRunState = OV_RUN_STATE_RUNNING;
    int m_bDebugMode = 0;
    OvNodeBase* m_pSelected = nullptr;
    int m_iGetSelectedCalls = 0;
    int m_iFindCalls = 0;
    OvDeferredDeleteList m_DeleteList;
    std::vector<OvNodeBase*> m_Deferred;         // queued, not yet destroyed
    std::vector<uint32_t> m_DeferredBank;        // the bank each entry of m_Deferred went to
    std::vector<OvNodeBase*> m_Forgotten;
    std::vector<size_t> m_ForgetBeforeDefer;     // deferred count when each ForgetNode came
    std::vector<OvNodeBase*> m_SelectionCalls;
    std::vector<OvNodeBase*> m_FreedImages;
    std::vector<const OV_RTTI*> m_Written;
    std::vector<const OV_RTTI*> m_Read;
    std::vector<OvNodeBase*> m_Named;
    std::function<int(const char*, char*)> m_MakeRelative;
    std::function<int(const char*, char*)> m_Resolve;
    bool m_bFindInManagers = false;              // FindNodeByName also searches the managers
    std::vector<OvManagerBase*> m_Managers;      // the manager list; empty: every record's manager
    std::vector<OvSgNode*> m_SceneRoots;         // what RunFrame updates; no references
    OvSgNode* m_pSceneRoot = nullptr;            // where AttachToSceneRoot links; no reference
    std::vector<OvSgNode*> m_Attached;
    std::vector<OvDefNode*> m_ChosenDefs;
    std::vector<OvDefNode*> m_RegisteredDefs;
    std::vector<OvSgNode*> m_DirtyTransforms;    // appended since the current frame began
    float m_fFrameTime = 0.0f;                   // seconds, scaled
    uint32_t m_uiSeconds = 0;
    float m_fSecondFraction = 0.0f;
    OvDateTime m_DateTime{};
    uint32_t m_uiFrame = 0;                      // frames run

private:
    OvApplicationInterface* m_pPrevious;
};

// Builds every class record that is not built yet, as the application does at
// start-up (manager records first, then the others; a later record of a name
// already built shares the first one's objects), then numbers all records and
// builds the is-kind-of matrix. Safe to call again after new records appeared.
// Each pass flushes the deferred deletions (pfnFlush), then takes every
// definition and instance out of the listed managers (null ones are skipped);
// releasing a node can list or free others, hence several passes. False when
// nodes stay listed after the passes.
template <class Flush>
bool OvDrainListedNodes(Flush pfnFlush, const std::vector<OvManagerBase*>& managers)
{
    for (int iPass = 0; iPass < 8; ++iPass)
    {
        pfnFlush();
        std::vector<OvNodeBase*> nodes;
        for (OvManagerBase* pManager : managers)
        {
            if (!pManager)
                continue;
            for (OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
                nodes.push_back(pDef);
            for (OvSgNode* pNode = pManager->m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
                nodes.push_back(pNode);
        }
        if (nodes.empty())
            return true;
        for (OvNodeBase* pNode : nodes)
            pNode->AddRef();
        for (OvNodeBase* pNode : nodes)
            pNode->RemoveFromTree(1, 0);
        for (OvNodeBase* pNode : nodes)
            OvNodeBase::Release(pNode);
    }
    return false;
}

inline void OvTestBuildAndNumberClasses()
{
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
        {
            if (pRecord->IsAttributeTreeBuilt() || (iPass == 0 && pRecord->GetKind() != OV_CLASS_KIND_MANAGER))
                continue;
            pRecord->BuildClassAttributes(nullptr);
            for (OV_RTTI* pLater = OV_RTTI::GetNextClass(pRecord); pLater; pLater = OV_RTTI::GetNextClass(pLater))
            {
                if (pLater->IsAttributeTreeBuilt() || !pLater->GetName() || !pRecord->GetName() ||
                    std::strcmp(pLater->GetName(), pRecord->GetName()) != 0)
                    continue;
                pLater->BuildClassAttributes(pRecord);
                pLater->m_bShared = 1;
            }
        }
    }
    OvClassMatrix::NumberClasses(nullptr);
}
