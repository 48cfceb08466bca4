#pragma once
// OvWorkspaceManager ('OWSM'): loads workspace files (".RUR"), whose root's
// children are entries handed one by one to the project loader, keeps one
// OvDefWorkspaceNode per workspace, and runs the end-of-load step (FinishLoad):
// node references read as names are resolved, instances are hooked under the
// parents their entries name, reset, and the projects' load marks cleared.
//
// Ownership: a manager singleton owned by its class record. The current
// workspace is held with a reference while its entries run; the loading
// workspace is the same node without one. Each pending-parent record holds a
// counted reference to its instance until the list is emptied.
// Thread: the thread that runs the build step (the main thread for queued
// requests); ReadDocument may run on the loader thread and touches no node.
// Errors: a workspace that cannot be read answers null; missing parents leave
// the instance where it is; nothing is printed.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/OvManagerBase.h"
#include "core/OvString.h"
#include "runtime/OvDocumentLoadInterface.h"
#include "runtime/OvNeighbourInterfaces.h"

class OvDefProjectNode;
class OvDefWorkspaceNode;
class OvSgNode;
class OvXmlDocument;

struct OvPendingParent
{
    OvSgNode* m_pNode = nullptr;  // counted
    OvString m_ParentName;
};

class OvWorkspaceManager : public OvManagerBase, public OvDocumentLoadInterface, public OvCurrentDocumentInterface
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvWorkspaceManager* Get();

    OvWorkspaceManager();
    ~OvWorkspaceManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Always loads the named file again into a new workspace.
    OvNodeBase* CreateNode(const char* pcName, const OV_RTTI* pRecord) override;
    int Open() override { return 1; }
    void DeleteRuntimeData() override;

    // The held workspace of that name, else LoadWorkspaceFile. Counted or null.
    OvDefWorkspaceNode* LoadWorkspace(const char* pcName, uint32_t uiFlags, OvNodeBase* pParent, OvNodeBase* pSecond,
                                      int32_t iLast);
    OvDefWorkspaceNode* LoadWorkspaceFile(const char* pcName, uint32_t uiFlags, OvNodeBase* pParent,
                                          OvNodeBase* pSecond, int32_t iLast);
    OvDefWorkspaceNode* LoadWorkspaceFromDocument(OvXmlDocument* pDocument, const char* pcName, uint32_t uiFlags,
                                                  OvNodeBase* pParent, OvNodeBase* pSecond, int32_t iLast);
    OvDefWorkspaceNode* GetLoadingWorkspace() const { return m_pLoadingWorkspace; }
    OvNodeBase* GetCurrentDocumentNode() override;

    // Appends a project loaded by an entry to the current workspace, once.
    void AddProjectToCurrentWorkspace(OvDefProjectNode* pProject);
    // Queues an instance to be hooked under the named node by FinishLoad.
    void AddPendingParent(OvSgNode* pNode, const OvString& parentName);
    // Keeps an instance made by an entry of the workspace itself (no project
    // owns it) for the workspace's lifetime.
    void KeepWorkspaceInstance(OvSgNode* pNode);
    void HookPendingParent(const OvPendingParent& record);
    void HookPendingParents();
    void FinishLoad() override;
    uint32_t GetPendingParentCount() const { return uint32_t(m_PendingParents.size()); }

    std::unique_ptr<OvReadDocument> ReadDocument(const OvString& name, uint32_t uiFlags) override;
    OvNodeBase* BuildDocument(const OvString& name, uint32_t uiFlags, std::unique_ptr<OvReadDocument> pRead,
                              OvNodeBase** ppFirst, OvNodeBase** ppSecond, int32_t iValue) override;

    OvDefWorkspaceNode* m_pCurrentWorkspace = nullptr;  // counted
    OvDefWorkspaceNode* m_pLoadingWorkspace = nullptr;  // no reference
    std::vector<OvPendingParent> m_PendingParents;

private:
    bool m_bPauseBetweenEntries = false;
};
