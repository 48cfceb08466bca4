/*
 * Turns a workspace document into a workspace node and completes the load.
 * LoadWorkspaceFromDocument is the common core: it makes the node current, and while its entries
 * run, projects and instances are attached to that node and parent names are queued. FinishLoad
 * has to follow the entries, since a named parent may come from a later one. A load can run in one
 * go from a file name, or split in two, where ReadDocument parses the workspace and its projects
 * and BuildDocument creates the nodes from the result.
 */
#include "world/OvWorkspaceManager.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeTable.h"
#include "core/OvFile.h"
#include "core/OvSgNode.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvApp.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "world/OvDefProjectNode.h"
#include "world/OvDefWorkspaceNode.h"
#include "world/OvProjectManager.h"

OvNodeBase* OvWorkspaceManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewWorkspaceManager()
{
    return new OvWorkspaceManager;
}

// What the loader thread read for a workspace: its document and the project
// documents its project references name, by resolved path.
class OvWorkspaceReadDocument : public OvReadDocument
{
public:
    std::unique_ptr<OvXmlDocument> m_pDocument;
    // Holds only documents that parsed, so a path missing here was either not read ahead or could
    // not be read.
    std::map<std::string, std::unique_ptr<OvXmlDocument>> m_Projects;
};

std::unique_ptr<OvXmlDocument> ReadWorkspaceXml(const char* pcName)
{
    OvApplicationInterface* pApp = OvGetApplication();
    // A missing application, a null name, a file that does not open and a failed parse all end in
    // null, so callers need a single test.
    std::unique_ptr<OvFile> pFile(pApp && pcName ? pApp->OpenFile(pcName, 0) : nullptr);
    if (!pFile)
        return nullptr;
    auto pDocument = std::make_unique<OvXmlDocument>();
    if (!pDocument->Load(pFile.get()))
        return nullptr;
    return pDocument;
}
}  // namespace

OV_RTTI OvWorkspaceManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvWorkspaceManager", &OvManagerBase::s_Rtti,
                                   OvMakeClassId("OWSM"), 0, 240, &OvWorkspaceManager::s_pInstance,
                                   &NewWorkspaceManager);

OvWorkspaceManager* OvWorkspaceManager::Get()
{
    return dynamic_cast<OvWorkspaceManager*>(s_pInstance);
}

OvWorkspaceManager::OvWorkspaceManager()
{
    SetName("OvWorkspaceManager");
}

OvWorkspaceManager::~OvWorkspaceManager()
{
    // The records hold plain pointers with a counted reference behind them, so clearing the vector
    // alone would leak the instances.
    for (OvPendingParent& record : m_PendingParents)
        OvNodeBase::Release(record.m_pNode);
    m_PendingParents.clear();
    OvNodeBase::Release(m_pCurrentWorkspace);
    m_pCurrentWorkspace = nullptr;
}

void OvWorkspaceManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // These values go into the static class record and so apply to the class, not to this object;
    // neither parameter is read.
    s_Rtti.m_pcIcon = "Icons/OWSM.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OWSM.bmp";
    s_Rtti.m_pcCategory = "Editor";
    s_Rtti.m_iClassFlagA = 0;
    s_Rtti.m_iClassFlagB = 0;
}

void OvWorkspaceManager::DeleteRuntimeData()
{
    // Instances still waiting for a parent are given up here without being hooked.
    for (OvPendingParent& record : m_PendingParents)
        OvNodeBase::Release(record.m_pNode);
    m_PendingParents.clear();
    OvManagerBase::DeleteRuntimeData();
}

OvNodeBase* OvWorkspaceManager::CreateNode(const char* pcName, const OV_RTTI* pRecord)
{
    // Makes the entry loop sleep for about a microsecond before each entry. It is set for this
    // call only, so loads through LoadWorkspace or BuildDocument run without pauses.
    m_bPauseBetweenEntries = true;
    OvDefWorkspaceNode* pWorkspace = LoadWorkspaceFile(pcName, 0, nullptr, nullptr, 0);
    m_bPauseBetweenEntries = false;
    return pWorkspace;
}

OvNodeBase* OvWorkspaceManager::GetCurrentDocumentNode()
{
    return m_pLoadingWorkspace;
}

OvDefWorkspaceNode* OvWorkspaceManager::LoadWorkspace(const char* pcName, uint32_t uiFlags, OvNodeBase* pParent,
                                                      OvNodeBase* pSecond, int32_t iLast)
{
    // The reference taken by the lookup passes to the caller, just as a newly loaded workspace
    // comes with one.
    if (auto* pHeld = dynamic_cast<OvDefWorkspaceNode*>(FindDefNodeByName(pcName ? pcName : "")))
        return pHeld;
    return LoadWorkspaceFile(pcName, uiFlags, pParent, pSecond, iLast);
}

OvDefWorkspaceNode* OvWorkspaceManager::LoadWorkspaceFile(const char* pcName, uint32_t uiFlags, OvNodeBase* pParent,
                                                          OvNodeBase* pSecond, int32_t iLast)
{
    std::unique_ptr<OvXmlDocument> pDocument = ReadWorkspaceXml(pcName);
    if (!pDocument)
        return nullptr;
    return LoadWorkspaceFromDocument(pDocument.get(), pcName, uiFlags, pParent, pSecond, iLast);
}

OvDefWorkspaceNode* OvWorkspaceManager::LoadWorkspaceFromDocument(OvXmlDocument* pDocument, const char* pcName,
                                                                  uint32_t uiFlags, OvNodeBase* pParent,
                                                                  OvNodeBase* pSecond, int32_t iLast)
{
    if (!pDocument)
        return nullptr;
    auto* pWorkspace = new OvDefWorkspaceNode;
    // The node is set up, named and counted for the caller before any entry runs, because entries
    // attach their projects and instances to it.
    AppendDefNode(pWorkspace);
    pWorkspace->CreateRuntimeData();
    pWorkspace->SetName(pcName ? pcName : "");
    pWorkspace->AddRef();  // the caller's

    OvSetCountedLink(m_pCurrentWorkspace, pWorkspace);
    m_pLoadingWorkspace = pWorkspace;
    OvProjectManager* pProjects = OvProjectManager::Get();
    OvAttribute& root = pDocument->GetRoot();
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        if (m_bPauseBetweenEntries)
            ::usleep(1);
        // The outcome of an entry is not looked at, so one bad entry does not stop the rest.
        // Without a project manager the workspace comes back with no entries loaded.
        if (pProjects)
            pProjects->LoadProjectEntry(root.GetChild(i), uiFlags, pParent, pSecond, iLast);
    }
    m_pLoadingWorkspace = nullptr;
    // From here on AddProjectToCurrentWorkspace and KeepWorkspaceInstance ignore their calls, as
    // both need a current workspace.
    OvSetCountedLink(m_pCurrentWorkspace, static_cast<OvDefWorkspaceNode*>(nullptr));
    return pWorkspace;
}

void OvWorkspaceManager::AddProjectToCurrentWorkspace(OvDefProjectNode* pProject)
{
    if (m_pCurrentWorkspace && pProject && !m_pCurrentWorkspace->m_Projects.Contains(pProject))
        m_pCurrentWorkspace->m_Projects.Append(pProject);
}

void OvWorkspaceManager::AddPendingParent(OvSgNode* pNode, const OvString& parentName)
{
    if (!pNode)
        return;
    // The reference keeps the instance alive until FinishLoad. Repeated nodes are not filtered:
    // one queued for A and then for B is hooked under A first and ends up under B.
    pNode->AddRef();
    m_PendingParents.push_back(OvPendingParent{pNode, parentName});
}

void OvWorkspaceManager::KeepWorkspaceInstance(OvSgNode* pNode)
{
    if (m_pCurrentWorkspace && pNode && !m_pCurrentWorkspace->m_Instances.Contains(pNode))
        m_pCurrentWorkspace->m_Instances.Append(pNode);
}

void OvWorkspaceManager::HookPendingParent(const OvPendingParent& record)
{
    OvSgNode* pNode = record.m_pNode;
    if (!pNode)
        return;
    // Only instances can take a scene-graph child: a definition of the same
    // name would detach the node and leave it without any parent.
    OvNodeBase* pFound = nullptr;
    OvApp* pApp = OvGetApp();
    // Managers are asked in list order and the first match wins, so a name used by two managers
    // goes to the earlier one.
    for (OvManagerBase* pManager = pApp ? pApp->GetFirstManager() : nullptr; pManager && !pFound;
         pManager = pManager->m_pNextManager)
        pFound = pManager->FindSgNodeByName(record.m_ParentName.GetCString());
    auto* pParent = dynamic_cast<OvSgNode*>(pFound);
    // A parent inside the node's own subtree would close the tree into a loop.
    for (OvSgNode* pAbove = pParent; pAbove; pAbove = pAbove->GetParent())
    {
        // If A has child B and the record names B as A's parent, the walk goes from B to A, meets
        // the node and refuses the move. A node naming itself is caught on the first step.
        if (pAbove == pNode)
        {
            pParent = nullptr;
            break;
        }
    }
    if (pParent)
    {
        // Keeps the node alive between leaving its old parent and joining the new one.
        pNode->AddRef();
        pNode->RemoveFromTree(0, 1);
        pParent->AddChild(pNode);
        // Captured after the move, so that a later reset works from the state under the new
        // parent.
        pNode->CaptureResetState();
        OvNodeBase::Release(pNode);
    }
    // Released last, because pParent points to the same node and relies on this reference while
    // the child is added.
    OvNodeBase::Release(pFound);
}

void OvWorkspaceManager::HookPendingParents()
{
    // Each record sees the tree left by the earlier ones: once A has been hooked under B, a later
    // record asking for B under A is refused.
    for (size_t i = 0; i < m_PendingParents.size(); ++i)
        HookPendingParent(m_PendingParents[i]);
}

void OvWorkspaceManager::FinishLoad()
{
    // Names become pointers and all instances reach their parents before the first reset, so no
    // reset runs on a half-assembled tree.
    OvDataTypeTable::ResolvePendingNodePointers();
    HookPendingParents();
    for (size_t i = 0; i < m_PendingParents.size(); ++i)
    {
        if (OvSgNode* pNode = m_PendingParents[i].m_pNode)
        {
            // Covers instances whose parent was not found too; HookPendingParent captures only
            // those it moved.
            pNode->CaptureResetState();
            pNode->Reset(nullptr);
        }
    }
    std::vector<OvPendingParent> records;
    // The member list is already empty when the releases run, so anything they set off does not
    // meet records that are being released. The reserve gives the list its former capacity back.
    records.swap(m_PendingParents);
    m_PendingParents.reserve(records.capacity());
    for (OvPendingParent& record : records)
        OvNodeBase::Release(record.m_pNode);
    if (OvProjectManager* pProjects = OvProjectManager::Get())
        pProjects->ClearLoadMarks();
}

std::unique_ptr<OvReadDocument> OvWorkspaceManager::ReadDocument(const OvString& name, uint32_t uiFlags)
{
    // A held workspace is not read again.
    if (OvDefNode* pHeld = FindDefNodeByName(name.GetCString()))
    {
        OvNodeBase::Release(pHeld);
        // Null also stands for an unreadable file. BuildDocument tells the two apart by looking
        // the name up again before it turns to pRead.
        return nullptr;
    }
    auto pRead = std::make_unique<OvWorkspaceReadDocument>();
    pRead->m_pDocument = ReadWorkspaceXml(name.GetCString());
    if (!pRead->m_pDocument)
        return nullptr;

    // Read the projects here too, so that the main thread only builds. Paths
    // resolve against the workspace file's folder, as the build step will.
    OvApp* pApp = OvGetApp();
    auto* pPaths = pApp ? dynamic_cast<OvProjectPathInterface*>(pApp->GetCachedManager(OvCached_File)) : nullptr;
    OvProjectManager* pProjects = OvProjectManager::Get();
    OvAttribute& root = pRead->m_pDocument->GetRoot();
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        OvAttribute* pEntry = root.GetChild(i);
        const OvEntryKey key = ParseEntryKey(pEntry->m_Name.GetCString());
        // Only project definition entries with a child are read ahead; the first child's text is
        // the project's name. Everything else waits for the build step.
        if (key.m_bInstance || key.m_cNode != OvMakeClassId("OVPD") || key.m_cManager != OvMakeClassId("OPRM") ||
            pEntry->GetChildCount() == 0)
            continue;
        const char* pcProject = pEntry->GetChild(0)->m_Text.GetCString();
        if (!pcProject || !*pcProject)
            continue;
        if (pProjects)
        {
            if (OvDefNode* pHeld = pProjects->FindDefNodeByName(pcProject))
            {
                // A project already held needs no parsing; the lookup's reference is given back at
                // once.
                OvNodeBase::Release(pHeld);
                continue;
            }
        }
        char acPath[OV_PROJECT_PATH_SIZE];
        std::string path;
        // Without a path service only names starting with '/' can be read ahead; a name that
        // cannot be resolved is skipped.
        if (pcProject[0] == '/')
            path = pcProject;
        else if (pPaths && pPaths->MakeAbsolutePath(name.GetCString(), pcProject, acPath))
            path = acPath;
        else
            continue;
        // Two entries that resolve to the same path are parsed once.
        if (pRead->m_Projects.count(path))
            continue;
        if (std::unique_ptr<OvXmlDocument> pProject = ReadWorkspaceXml(path.c_str()))
            pRead->m_Projects.emplace(path, std::move(pProject));
    }
    return pRead;
}

OvNodeBase* OvWorkspaceManager::BuildDocument(const OvString& name, uint32_t uiFlags,
                                              std::unique_ptr<OvReadDocument> pRead, OvNodeBase** ppFirst,
                                              OvNodeBase** ppSecond, int32_t iValue)
{
    // The workspace may have been loaded since the read step; the held one then wins and the read
    // document is dropped.
    if (auto* pHeld = dynamic_cast<OvDefWorkspaceNode*>(FindDefNodeByName(name.GetCString())))
        return pHeld;
    auto* pWorkspaceRead = dynamic_cast<OvWorkspaceReadDocument*>(pRead.get());
    if (!pWorkspaceRead || !pWorkspaceRead->m_pDocument)
        return nullptr;
    OvProjectManager* pProjects = OvProjectManager::Get();
    // The project manager only borrows the map, which dies with pRead on return, so the pointer
    // must be cleared before leaving.
    if (pProjects)
        pProjects->m_pPreRead = &pWorkspaceRead->m_Projects;
    OvDefWorkspaceNode* pWorkspace =
        LoadWorkspaceFromDocument(pWorkspaceRead->m_pDocument.get(), name.GetCString(), uiFlags,
                                  ppFirst ? *ppFirst : nullptr, ppSecond ? *ppSecond : nullptr, iValue);
    if (pProjects)
        pProjects->m_pPreRead = nullptr;
    return pWorkspace;
}
