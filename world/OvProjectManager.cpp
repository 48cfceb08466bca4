/*
 * Turns project files into live definitions and instances. A name is resolved to a path, the XML
 * is read, and LoadProjectFromDocument walks the top-level entries, handing them to
 * LoadProjectEntry. The same work is also offered in two steps: ReadDocument reads without making
 * nodes, and BuildDocument makes them from what was read. The active and current project are
 * shared state that tells entry loading where to register, so a load saves both and puts them back
 * at its end. The remaining methods write a project or act on all loaded ones.
 */
#include "world/OvProjectManager.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvFile.h"
#include "core/OvSgNode.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvApp.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvFileManagerBase.h"
#include "world/OvDefProjectNode.h"
#include "world/OvWorkspaceManager.h"

OvNodeBase* OvProjectManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewProjectManager()
{
    return new OvProjectManager;
}

constexpr OvClassId kProjectClass = OvMakeClassId("OVPD");
constexpr OvClassId kProjectManagerClass = OvMakeClassId("OPRM");
constexpr OvClassId kImageClass = OvMakeClassId("OVDF");
constexpr uint32_t kAsyncBit = 0x10u;
constexpr uint32_t kMakeInstancesBit = 0x2u;

// A project entry names the project manager as well: other managers' classes
// may share the node id (the standard V-particle style's is 'OVPD' too).
bool IsProjectEntry(const OvEntryKey& key)
{
    // Both halves have to match, since the node id alone does not identify a project.
    return key.m_cNode == kProjectClass && key.m_cManager == kProjectManagerClass;
}

// Four characters as a little-endian word; characters past the end read as 0.
OvClassId FourCcAt(const char* pcText, size_t uiLength, size_t uiStart)
{
    OvClassId cId = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        const size_t uiAt = uiStart + i;
        const unsigned char c = uiAt < uiLength ? static_cast<unsigned char>(pcText[uiAt]) : 0;
        // The first character lands in the lowest byte: "OVPD" becomes 0x4450564F. Going through
        // unsigned char keeps characters above 127 from spreading sign bits into the higher bytes.
        cId |= OvClassId(c) << (8 * i);
    }
    return cId;
}

// The text of the entry's first child: the node name, whatever its tag.
const char* EntryName(const OvAttribute* pEntry)
{
    const OvAttribute* pFirst = pEntry->GetChildCount() > 0 ? pEntry->GetChild(0) : nullptr;
    return pFirst ? pFirst->m_Text.GetCString() : "";
}

// The first match wins, and deeper levels are not searched, so an element of that tag nested
// inside another child is not taken for the entry's own.
OvAttribute* DirectChild(const OvAttribute* pEntry, const char* pcTag)
{
    for (int32_t i = 0; i < pEntry->GetChildCount(); ++i)
    {
        if (pEntry->GetChild(i)->IsNamed(pcTag))
            return pEntry->GetChild(i);
    }
    return nullptr;
}

OvFileManagerBase* FileManager()
{
    OvApp* pApp = OvGetApp();
    // Null without an application or when the cached manager is of another type; callers test for
    // it.
    return pApp ? dynamic_cast<OvFileManagerBase*>(pApp->GetCachedManager(OvCached_File)) : nullptr;
}

OvManagerBase* ManagerFor(OvClassId cManager, OvClassId cNode)
{
    OvApp* pApp = OvGetApp();
    return pApp ? pApp->FindClassInManager(cManager, cNode, nullptr) : nullptr;
}

// Null stands alike for no application, no path, a file that does not open and XML that does not
// load, so the caller cannot tell these apart.
std::unique_ptr<OvXmlDocument> ReadXml(const char* pcPath)
{
    OvApplicationInterface* pApp = OvGetApplication();
    std::unique_ptr<OvFile> pFile(pApp && pcPath ? pApp->OpenFile(pcPath, 0) : nullptr);
    if (!pFile)
        return nullptr;
    auto pDocument = std::make_unique<OvXmlDocument>();
    if (!pDocument->Load(pFile.get()))
        return nullptr;
    return pDocument;
}

// What the loader thread read for a project: the resolved path and its document.
class OvProjectReadDocument : public OvReadDocument
{
public:
    OvString m_Path;
    std::unique_ptr<OvXmlDocument> m_pDocument;
};

bool ResolvePath(const char* pcName, OvString* pOut)
{
    return OvProjectManager::ResolveProjectName(pcName, pOut);
}
}  // namespace

bool OvProjectManager::ResolveProjectName(const char* pcName, OvString* pOut)
{
    // A full path names the file itself, whatever project is open.
    if (pcName && pcName[0] == '/')
    {
        *pOut = pcName;
        // The length has to stay below the buffer size to leave room for the terminator, the same
        // limit as for a resolved path. The output is already filled when an overlong path is
        // refused, so go by the return value.
        return std::strlen(pcName) < size_t(OV_PROJECT_PATH_SIZE);
    }
    OvApplicationInterface* pApp = OvGetApplication();
    char acPath[OV_PROJECT_PATH_SIZE];
    // A null name is resolved as the empty string.
    if (!pApp || !pApp->ResolveProjectPath(pcName ? pcName : "", acPath))
        return false;
    *pOut = acPath;
    return true;
}

OV_RTTI OvProjectManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvProjectManager", &OvManagerBase::s_Rtti,
                                 OvMakeClassId("OPRM"), 0, 240, &OvProjectManager::s_pInstance, &NewProjectManager, 1);

// --- Entry keys ---------------------------------------------------------------------------------

OvEntryKey ParseEntryKey(const char* pcKey)
{
    OvEntryKey key;
    const char* pcText = pcKey ? pcKey : "";
    const size_t uiLength = std::strlen(pcText);
    // Written as i + 1 < length because length - 1 would wrap round for an empty key. The instance
    // mark is looked for in the whole key, not just at its start.
    for (size_t i = 0; i + 1 < uiLength; ++i)
    {
        if ((pcText[i] == 'I' || pcText[i] == 'i') && pcText[i + 1] == '-')
        {
            key.m_bInstance = true;
            break;
        }
    }
    if (uiLength > 1)
        pcText += 2;
    ParseFourCcPair(pcText, &key.m_cManager, &key.m_cNode);
    return key;
}

void ParseFourCcPair(const char* pcText, OvClassId* pcManager, OvClassId* pcNode)
{
    const char* pc = pcText ? pcText : "";
    const size_t uiLength = std::strlen(pc);
    if (pcManager)
        *pcManager = FourCcAt(pc, uiLength, 0);
    // Offset 5 steps over the separator at offset 4, whatever character it is.
    if (pcNode)
        *pcNode = FourCcAt(pc, uiLength, 5);
}

void ParseParentText(const char* pcText, OvClassId* pcManager, OvClassId* pcNode, OvString* pName)
{
    const char* pc = pcText ? pcText : "";
    ParseFourCcPair(pc, pcManager, pcNode);
    // In "ABCD_EFGH_Door" the ids and their separators fill offsets 0 to 9, so the name is "Door".
    // Text of nine characters or fewer has no room for that prefix and is taken whole as the name.
    if (pName)
        *pName = std::strlen(pc) > 9 ? pc + 10 : pc;
}

// --- The manager --------------------------------------------------------------------------------

OvProjectManager* OvProjectManager::Get()
{
    return dynamic_cast<OvProjectManager*>(s_pInstance);
}

OvProjectManager::OvProjectManager()
{
    SetName("OvProjectManager");
}

OvProjectManager::~OvProjectManager()
{
    // The active project is a counted link and is released here; the current project is a plain
    // pointer and needs no release.
    OvNodeBase::Release(m_pActiveProject);
    m_pActiveProject = nullptr;
}

void OvProjectManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvProjectNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvProjectNode.bmp";
    s_Rtti.m_pcCategory = "Editor";
    s_Rtti.m_iClassFlagA = 1;
    s_Rtti.m_iClassFlagB = 0;
}

// Loads directly on the calling thread, without the file manager. The pause between entries is
// switched off for the load and then put back to its earlier value, also when the load fails. The
// class record is not used.
OvNodeBase* OvProjectManager::CreateNode(const char* pcName, const OV_RTTI* pRecord)
{
    const bool bPause = m_bPauseBetweenEntries;
    m_bPauseBetweenEntries = false;
    OvDefProjectNode* pProject = LoadProjectFile(pcName, 0, nullptr, nullptr, 0);
    m_bPauseBetweenEntries = bPause;
    m_LoadingProjectName = OvString("");
    return pProject;
}

OvDefProjectNode* OvProjectManager::FindProject(const char* pcName)
{
    return dynamic_cast<OvDefProjectNode*>(FindDefNodeByName(pcName ? pcName : ""));
}

// A project already known by this name is returned as it is; the flags and parents then have no
// effect, and the file is not read again.
OvDefProjectNode* OvProjectManager::FindOrLoadProject(const char* pcName, uint32_t uiFlags, OvNodeBase* pParent,
                                                      OvNodeBase* pSecond, int32_t iLast)
{
    if (OvDefProjectNode* pFound = FindProject(pcName))
        return pFound;
    return LoadProjectFile(pcName, uiFlags, pParent, pSecond, iLast);
}

// Path and document are settled before any node is made, so a failure here leaves no half-built
// project behind.
OvDefProjectNode* OvProjectManager::LoadProjectFile(const char* pcName, uint32_t uiFlags, OvNodeBase* pParent,
                                                    OvNodeBase* pSecond, int32_t iLast)
{
    OvString path;
    if (!ResolvePath(pcName, &path))
        return nullptr;
    std::unique_ptr<OvXmlDocument> pDocument = ReadXml(path.GetCString());
    if (!pDocument)
        return nullptr;
    return LoadProjectFromDocument(pDocument.get(), path.GetCString(), uiFlags, pParent, pSecond, iLast);
}

OvDefProjectNode* OvProjectManager::CreateProjectNode()
{
    auto* pProject = new OvDefProjectNode;
    AddDefNode(pProject);
    OvString name;
    // A placeholder built from the running count: at 3 the node is named "ProjectDef3" and the
    // count goes to 4. LoadProjectFromDocument replaces it with the path.
    name.Format("ProjectDef%d", int32_t(m_uiDefCount));
    ++m_uiDefCount;
    pProject->SetName(name.GetCString());
    pProject->CreateRuntimeData();
    // The reference handed to the caller, passed on in turn by LoadProjectFromDocument.
    pProject->AddRef();
    return pProject;
}

void OvProjectManager::SetActiveProject(OvDefProjectNode* pProject)
{
    OvSetCountedLink(m_pActiveProject, pProject);
}

// The caller gets a reference of its own and has to release it, which keeps the project alive even
// if another one becomes active meanwhile.
OvDefProjectNode* OvProjectManager::GetActiveProject()
{
    OvDefProjectNode* pProject = m_pActiveProject;
    if (pProject)
        pProject->AddRef();
    return pProject;
}

OvNodeBase* OvProjectManager::GetCurrentDocumentNode()
{
    // Borrowed, with no reference added, unlike GetActiveProject.
    return m_pCurrentProject;
}

// Makes the project node, loads the entries in file order and returns the node with a reference
// for the caller. An entry that cannot be loaded is passed over and does not fail the project. Any
// new early exit after the state is switched has to restore the active project, the current
// project and the read source.
OvDefProjectNode* OvProjectManager::LoadProjectFromDocument(OvXmlDocument* pDocument, const char* pcPath,
                                                            uint32_t uiFlags, OvNodeBase* pParent, OvNodeBase* pSecond,
                                                            int32_t iLast)
{
    if (!pDocument)
        return nullptr;
    // This reference keeps the outer project alive while another one is active; it is dropped at
    // the end, after the link has been put back.
    OvDefProjectNode* pOuterActive = GetActiveProject();
    OvDefProjectNode* pOuterCurrent = m_pCurrentProject;
    OvDefProjectNode* pProject = CreateProjectNode();
    pProject->SetName(pcPath ? pcPath : "");

    SetActiveProject(pProject);
    OvAttribute& root = pDocument->GetRoot();
    // The total includes project entries that the loop skips, so the index can jump. With five
    // children of which the fourth is a project, it goes from 3 straight to 5.
    m_uiProgressTotal = uint32_t(root.GetChildCount());
    m_uiProgressIndex = 0;
    m_LoadingProjectName = pProject->GetNameOrDefault();
    m_pCurrentProject = pProject;
    // The previous source is kept for restoring, because pcPath belongs to the caller and may not
    // outlive this call.
    const char* pcOuterSource = OV_RTTI::SetReadSource(pcPath);

    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        OvAttribute* pEntry = root.GetChild(i);
        // Only workspaces load projects; a reference inside a project is left alone.
        if (IsProjectEntry(ParseEntryKey(pEntry->m_Name.GetCString())))
            continue;
        // Gives other threads a moment between entries.
        if (m_bPauseBetweenEntries)
            ::usleep(1);
        LoadProjectEntry(pEntry, uiFlags, pParent, pSecond, iLast);
        m_uiProgressIndex = uint32_t(i + 1);
        m_ProgressItem = pEntry->m_Text;
    }

    // A nested load restores the outer load's project, so its later entries
    // still register with it.
    OV_RTTI::SetReadSource(pcOuterSource);
    // Restored after the last entry, since entry loading relies on both values throughout the
    // loop.
    m_pCurrentProject = pOuterCurrent;
    SetActiveProject(pOuterActive);
    OvNodeBase::Release(pOuterActive);
    return pProject;
}

// An entry takes one of three ways: equal ids feed a manager's own attributes, an instance mark
// goes to ProjectCreateNodes, and anything else is a definition that is found or made and then
// filled from the entry. The references to project, node and parent are held by hand, so each exit
// has to release those taken so far.
void OvProjectManager::LoadProjectEntry(OvAttribute* pEntry, uint32_t uiFlags, OvNodeBase* pParent, OvNodeBase* pSecond,
                                        int32_t iLast)
{
    if (!pEntry)
        return;
    const char* pcName = EntryName(pEntry);
    // Tested before the active project is fetched, so this exit has no reference to give back.
    if (OvIsBatchName(pcName))
        return;
    OvDefProjectNode* pProject = GetActiveProject();
    const OvEntryKey key = ParseEntryKey(pEntry->m_Name.GetCString());
    OvAttribute* pParentElement = DirectChild(pEntry, "OvParent");
    OvApp* pApp = OvGetApp();

    // Equal ids mean the entry describes the manager itself, so its attributes are read and no
    // node is made. An unknown manager is skipped.
    if (key.m_cManager == key.m_cNode)
    {
        if (OvManagerBase* pManager = pApp ? pApp->FindManagerOfClassId(key.m_cManager) : nullptr)
            pManager->ReadAttributes(pEntry);
        OvNodeBase::Release(pProject);
        return;
    }
    if (key.m_bInstance)
    {
        ProjectCreateNodes(pEntry, uiFlags, pParent, key.m_cManager, key.m_cNode, pParentElement);
        OvNodeBase::Release(pProject);
        return;
    }

    OvManagerBase* pManager = ManagerFor(key.m_cManager, key.m_cNode);
    if (!pManager)
    {
        OvNodeBase::Release(pProject);
        return;
    }
    // A definition that already exists under this name is reused: the creation step is skipped,
    // but the entry's attributes are still read into it.
    OvNodeBase* pNode = pManager->FindDefNodeByName(pcName);

    OvDefNode* pParentDef = nullptr;
    if (pParentElement)
    {
        OvClassId cParentManager = 0, cParentNode = 0;
        OvString parentName;
        ParseParentText(pParentElement->m_Text.GetCString(), &cParentManager, &cParentNode, &parentName);
        OvManagerBase* pParentManager = ManagerFor(cParentManager, cParentNode);
        pParentDef = pParentManager ? pParentManager->FindDefNodeByName(parentName.GetCString()) : nullptr;
        // A parent that is named but not found drops the whole entry before anything is created,
        // so a parent definition has to be loaded ahead of its children.
        if (!pParentDef)
        {
            OvNodeBase::Release(pNode);
            OvNodeBase::Release(pProject);
            return;
        }
    }

    if (!pNode)
    {
        if (IsProjectEntry(key))
        {
            OvFileManagerBase* pFiles = FileManager();
            OvNodeBase* pFirst = pParent;
            OvNodeBase* pSecondRef = pSecond;
            // The async bit is masked off because the node is needed at once: it is added to the
            // workspace and then read from the entry below.
            pNode =
                pFiles ? pFiles->RequestFileLoad(pcName, uiFlags & ~kAsyncBit, &pFirst, &pSecondRef, nullptr) : nullptr;
            if (auto* pLoaded = dynamic_cast<OvDefProjectNode*>(pNode))
            {
                // The project joins the workspace's list here, on its first load. A project found
                // by name above does not come this way again.
                if (OvWorkspaceManager* pWorkspaces = OvWorkspaceManager::Get())
                    pWorkspaces->AddProjectToCurrentWorkspace(pLoaded);
            }
        }
        else if (key.m_cNode == kImageClass)
        {
            OvNodeBase* pImageParent = pParent;
            OvNodeBase* pImageSecond = pSecond;
            OvNodeBase* pDefaultWindow = nullptr;
            uint32_t uiImageFlags = uiFlags;
            // Without a parent the image goes into the default window and makes
            // its top-level instances; the file manager's load takes no "last".
            if (!pImageParent)
            {
                OvManagerBase* pWindows = pApp ? pApp->GetCachedManager(OvCached_Window) : nullptr;
                pDefaultWindow = pWindows ? pWindows->FindSgNodeByName("OvDefaultWindow") : nullptr;
                pImageParent = pDefaultWindow;
                uiImageFlags |= kMakeInstancesBit;
                pImageSecond = nullptr;
            }
            OvString path;
            OvFileManagerBase* pFiles = FileManager();
            // The image path is resolved here first, whereas the project branch passes the bare
            // name and ReadDocument resolves it.
            if (pFiles && ResolvePath(pcName, &path))
                pNode = pFiles->RequestFileLoad(path.GetCString(), uiImageFlags & ~kAsyncBit, &pImageParent,
                                                &pImageSecond, nullptr);
            // Held until the load has returned, because the window served as the image's parent.
            OvNodeBase::Release(pDefaultWindow);
        }
        else
        {
            // For all other classes the manager makes the node from the record it keeps for this
            // node id.
            pNode = pManager->CreateNode(pcName, pManager->FindClassOfId(key.m_cNode));
        }
    }

    // Null when creation failed or gave something other than a definition; then nothing is read
    // and just the references are dropped.
    auto* pDef = dynamic_cast<OvDefNode*>(pNode);
    if (pDef)
    {
        if (pProject)
        {
            // Name conflicts are settled and the node is reset before its attributes are read, so
            // the file's values are laid over the reset state and not the other way round.
            ResolveNameConflicts(pProject, pDef, 0);
            pDef->Reset(nullptr);
        }
        const uint32_t uiBase = pDef->m_uiBaseFlags;
        const uint32_t uiExt = pDef->m_uiExtFlags;
        pDef->ReadAttributes(pEntry);
        // The file decides the bits inside the mask, and the rest keep their value from before the
        // read. With a mask of 0x0F, 0xA5 before and 0x3C read, the result is 0x0C | 0xA0 = 0xAC.
        pDef->m_uiBaseFlags = (pDef->m_uiBaseFlags & OV_PROJECT_FILE_BASE_BITS) | (uiBase & ~OV_PROJECT_FILE_BASE_BITS);
        // Set after the merge, which could otherwise take the bit away again.
        if (dynamic_cast<OvDefFileNode*>(pDef))
            pDef->m_uiBaseFlags |= Bnf_CreationFromFile;
        pDef->m_uiExtFlags = (pDef->m_uiExtFlags & OV_PROJECT_FILE_EXT_BITS) | (uiExt & ~OV_PROJECT_FILE_EXT_BITS);
        // A definition that already has a parent stays where it is, even if the entry names
        // another one.
        if (pParentDef && !pDef->GetParentDef())
            pParentDef->AddChild(pDef);
    }
    OvNodeBase::Release(pNode);
    OvNodeBase::Release(pParentDef);
    OvNodeBase::Release(pProject);
}

// Returns 0 without a project or path, otherwise the result of saving. The document is built in
// memory first, so the file is not touched until the attributes are complete.
int OvProjectManager::WriteProjectFile(OvDefProjectNode* pProject, const char* pcPath, int iMode)
{
    if (!pProject || !pcPath)
        return 0;
    OvXmlDocument document;
    ProjectWriteAttributes(pProject, &document, iMode);
    document.SetFileName(pcPath);
    return document.Save();
}

// --- Project-wide operations --------------------------------------------------------------------

int OvProjectManager::RemoveNodeFromProjects(OvNodeBase* pNode, int bRecursive)
{
    int bRemoved = 0;
    for (OvDefNode* pDef = m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
        // The loop does not stop at the first hit, because several projects may hold the same
        // node; the result tells whether at least one gave it up.
        if (auto* pProject = dynamic_cast<OvDefProjectNode*>(pDef))
            bRemoved |= pProject->RemoveNode(pNode, bRecursive);
    }
    return bRemoved;
}

void OvProjectManager::CollectProjectsHolding(OvNodeBase* pNode, OvPtrArray* pList)
{
    if (!pList)
        return;
    for (OvDefNode* pDef = m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
        auto* pProject = dynamic_cast<OvDefProjectNode*>(pDef);
        // The list borrows the projects and takes no reference, so it must not be kept beyond
        // their lifetime.
        if (pProject && pProject->Holds(pNode))
            pList->Append(static_cast<void*>(pProject));
    }
}

namespace
{
// Instances are reset first, then the definition they came from.
void ResetDefinitionAndInstances(OvDefNode* pDef)
{
    if (!pDef)
        return;
    for (uint32_t i = 0; i < pDef->GetInstanceCount(); ++i)
    {
        if (OvSgNode* pInstance = pDef->GetInstance(i))
            pInstance->Reset(nullptr);
    }
    pDef->Reset(nullptr);
}
}  // namespace

// Works out which projects are concerned: a project stands for itself, a definition for the
// projects holding it, and an instance for those holding its definition. Everything in these
// projects is then reset, not just the node passed in. A definition shared by two of them is reset
// once for each.
void OvProjectManager::ResetProjectNodes(OvNodeBase* pNode)
{
    OvPtrArray projects;
    if (auto* pProject = dynamic_cast<OvDefProjectNode*>(pNode))
        projects.Append(static_cast<void*>(pProject));
    else if (dynamic_cast<OvDefNode*>(pNode))
        CollectProjectsHolding(pNode, &projects);
    else if (auto* pInstance = dynamic_cast<OvSgNode*>(pNode))
    {
        if (pInstance->GetDefinition())
            CollectProjectsHolding(pInstance->GetDefinition(), &projects);
    }
    for (uint32_t p = 0; p < projects.GetCount(); ++p)
    {
        // Cast back to the very type that was appended, since a void pointer carries no adjustment
        // between a class and its bases.
        auto* pProject = static_cast<OvDefProjectNode*>(projects.Get(p));
        for (uint32_t i = 0; i < pProject->m_Definitions.GetCount(); ++i)
            ResetDefinitionAndInstances(dynamic_cast<OvDefNode*>(pProject->m_Definitions.Get(i)));
        // Definitions that belong to a loaded file are reached through its file node. An entry
        // that is not a file node is passed over by the test in the loop condition.
        for (uint32_t f = 0; f < pProject->m_FileNodes.GetCount(); ++f)
        {
            auto* pFile = dynamic_cast<OvDefFileNode*>(pProject->m_FileNodes.Get(f));
            for (uint32_t i = 0; pFile && i < pFile->GetDefinitionCount(); ++i)
                ResetDefinitionAndInstances(pFile->GetDefinitionAt(i));
        }
    }
    // The borrowed projects need no release, just the list itself.
    GrowArrayFree(&projects);
}

void OvProjectManager::ClearLoadMarks()
{
    for (OvDefNode* pDef = m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
        auto* pProject = dynamic_cast<OvDefProjectNode*>(pDef);
        if (!pProject)
            continue;
        for (uint32_t i = 0; i < pProject->GetInstanceCount(); ++i)
            pProject->GetInstance(i)->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
        // The marked nodes are written to, so they have to be alive still when this runs.
        for (uint32_t i = 0; i < pProject->m_LoadMarks.GetCount(); ++i)
            static_cast<OvNodeBase*>(pProject->m_LoadMarks.Get(i))->m_uiExtFlags &= ~Bnf_AsyncOutOfService;
        // Dropping the count forgets the marks but leaves the array's storage in place for later
        // ones.
        pProject->m_LoadMarks.m_uiCount = 0;
    }
}

// --- The file manager's two steps -----------------------------------------------------------------

std::unique_ptr<OvReadDocument> OvProjectManager::ReadDocument(const OvString& name, uint32_t uiFlags)
{
    auto pRead = std::make_unique<OvProjectReadDocument>();
    if (!ResolvePath(name.GetCString(), &pRead->m_Path))
        return nullptr;
    if (m_pPreRead)
    {
        // Documents read ahead are filed under the resolved path, so the lookup has to come after
        // resolving.
        auto found = m_pPreRead->find(pRead->m_Path.GetCString());
        if (found != m_pPreRead->end() && found->second)
        {
            // A document read ahead serves once: it is moved out and its entry erased, so a later
            // load of the same path reads the file again.
            pRead->m_pDocument = std::move(found->second);
            m_pPreRead->erase(found);
            return pRead;
        }
    }
    pRead->m_pDocument = ReadXml(pRead->m_Path.GetCString());
    if (!pRead->m_pDocument)
        return nullptr;
    return pRead;
}

// Second step: makes the nodes from what ReadDocument returned. The read document is owned by this
// call and goes away with it, so nothing built here may keep pointers into the XML.
OvNodeBase* OvProjectManager::BuildDocument(const OvString& name, uint32_t uiFlags,
                                            std::unique_ptr<OvReadDocument> pRead, OvNodeBase** ppFirst,
                                            OvNodeBase** ppSecond, int32_t iValue)
{
    // Looked up again because the project may have been loaded since the read step; the document
    // just read is then discarded.
    if (OvDefProjectNode* pFound = FindProject(name.GetCString()))
        return pFound;
    auto* pProjectRead = dynamic_cast<OvProjectReadDocument*>(pRead.get());
    if (!pProjectRead || !pProjectRead->m_pDocument)
        return nullptr;
    // A null slot for either parent counts the same as a slot holding null.
    return LoadProjectFromDocument(pProjectRead->m_pDocument.get(), pProjectRead->m_Path.GetCString(), uiFlags,
                                   ppFirst ? *ppFirst : nullptr, ppSecond ? *ppSecond : nullptr, iValue);
}
