#pragma once
// OvTestApplication: the application stand-in that core tests install. It
// records what the core asks of the application (deferred deletions, nodes the
// overlay is told to forget, selection changes, class-section notifications),
// lets a test set the run state and the overlay's debug mode, and finds nodes by
// name among the nodes a test lists with AddNamedNode.
//
// Ownership: constructing it installs it as the application, destroying it puts
// the previous one back and destroys every node still queued for deletion.
// Thread: the test's thread. Errors: none.
#include <cstring>
#include <functional>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvClassMatrix.h"
#include "core/OvNodeBase.h"

class OvTestApplication : public OvApplicationInterface
{
public:
    OvTestApplication() : m_pPrevious(OvSetApplication(this)) {}
    ~OvTestApplication() override
    {
        FlushDeferred();
        OvSetApplication(m_pPrevious);
    }
    OvTestApplication(const OvTestApplication&) = delete;
    OvTestApplication& operator=(const OvTestApplication&) = delete;

    int32_t GetRunState() const override { return m_iRunState; }
    void SetRunState(int32_t iState) { m_iRunState = iState; }

    // Queues the node as the deferred-deletion list does: it becomes delete pending.
    void DeferDelete(OvNodeBase* pNode) override
    {
        pNode->m_uiExtFlags |= Bnf_DeletePending;
        m_Deferred.push_back(pNode);
    }
    // Destroys the queued nodes, as the end-of-frame flush does.
    void FlushDeferred()
    {
        std::vector<OvNodeBase*> nodes;
        nodes.swap(m_Deferred);
        for (OvNodeBase* pNode : nodes)
        {
            pNode->m_uiExtFlags |= Bnf_Flushing;
            pNode->Destroy();
        }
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
        return nullptr;
    }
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
    std::vector<OvNodeBase*> m_Deferred;         // queued, not yet destroyed
    std::vector<OvNodeBase*> m_Forgotten;
    std::vector<size_t> m_ForgetBeforeDefer;     // deferred count when each ForgetNode came
    std::vector<OvNodeBase*> m_SelectionCalls;
    std::vector<OvNodeBase*> m_FreedImages;
    std::vector<const OV_RTTI*> m_Written;
    std::vector<const OV_RTTI*> m_Read;
    std::vector<OvNodeBase*> m_Named;
    std::function<int(const char*, char*)> m_MakeRelative;
    std::function<int(const char*, char*)> m_Resolve;

private:
    OvApplicationInterface* m_pPrevious;
};

// Builds every class record that is not built yet, as the application does at
// start-up (manager records first, then the others; a later record of a name
// already built shares the first one's objects), then numbers all records and
// builds the is-kind-of matrix. Safe to call again after new records appeared.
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
