#pragma once
// OvProjectManager ('OPRM'): loads project files (".ZOV", XML documents whose
// root's children are entries) and turns their entries into nodes; owns one
// OvDefProjectNode per loaded project. The file manager reaches it for ".ZOV"
// names through OvDocumentLoadInterface; the workspace manager hands it every
// workspace entry through LoadProjectEntry.
//
// Ownership: a manager singleton owned by its class record. It holds a
// reference to the active project while a load runs; the current project is a
// plain pointer set only while a project loads or is written.
// Thread: the thread that runs the build step (the main thread for queued
// requests); ReadDocument may run on the loader thread and touches no node.
// Errors: entries that cannot be used are skipped silently; loads that fail
// answer null.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/OvClassId.h"
#include "core/OvManagerBase.h"
#include "core/OvString.h"
#include "runtime/OvDocumentLoadInterface.h"
#include "runtime/OvNeighbourInterfaces.h"

class OvAttribute;
class OvDefProjectNode;
class OvSgNode;
class OvXmlDocument;

// What an entry key holds (see ParseEntryKey).
struct OvEntryKey
{
    OvClassId m_cManager = 0;
    OvClassId m_cNode = 0;
    bool m_bInstance = false;
};

// Entry key "D-MMMM-NNNN": the instance flag ("I-" anywhere, any case), the
// manager id and node id (missing characters read as zero bytes).
OvEntryKey ParseEntryKey(const char* pcKey);
// The two ids of a text "MMMM-NNNN..." (characters 0-3 and 5-8).
void ParseFourCcPair(const char* pcText, OvClassId* pcManager, OvClassId* pcNode);
// "OvParent" text: the ids, and the name from index 10 (the whole text when it
// has nine characters or fewer).
void ParseParentText(const char* pcText, OvClassId* pcManager, OvClassId* pcNode, OvString* pName);

// What the project loader needs of the window manager (which lives above this
// folder and derives from this beside OvManagerBase): a window made by an entry
// from its class is given the camera and joins the window list. Main thread.
class OvProjectWindowHooks
{
public:
    virtual ~OvProjectWindowHooks() = default;
    // pCamera is the camera manager's "OvDefaultCamera", or null.
    virtual void SetWindowCamera(OvSgNode* pWindow, OvSgNode* pCamera) = 0;
    // Adds the window to the window list unless it is there already.
    virtual void AddWindowOnce(OvSgNode* pWindow) = 0;
};

class OvProjectManager : public OvManagerBase, public OvDocumentLoadInterface, public OvCurrentDocumentInterface
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvProjectManager* Get();

    OvProjectManager();
    ~OvProjectManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // The name is a project file: loaded with no flags and no references.
    OvNodeBase* CreateNode(const char* pcName, const OV_RTTI* pRecord) override;
    int Open() override { return 1; }

    // --- Loading ----------------------------------------------------------------------------
    // The held project of that name (case-insensitive), else LoadProjectFile.
    OvDefProjectNode* FindOrLoadProject(const char* pcName, uint32_t uiFlags, OvNodeBase* pParent, OvNodeBase* pSecond,
                                        int32_t iLast);
    // Resolves the name against the current project's folder, reads the file and
    // loads it; a counted reference or null.
    OvDefProjectNode* LoadProjectFile(const char* pcName, uint32_t uiFlags, OvNodeBase* pParent, OvNodeBase* pSecond,
                                      int32_t iLast);
    OvDefProjectNode* LoadProjectFromDocument(OvXmlDocument* pDocument, const char* pcPath, uint32_t uiFlags,
                                              OvNodeBase* pParent, OvNodeBase* pSecond, int32_t iLast);
    // Loads one entry of a project or workspace document.
    void LoadProjectEntry(OvAttribute* pEntry, uint32_t uiFlags, OvNodeBase* pParent, OvNodeBase* pSecond,
                          int32_t iLast);
    // An instance entry: finds or makes the instance and registers it.
    void ProjectCreateNodes(OvAttribute* pEntry, uint32_t uiFlags, OvNodeBase* pParent, OvClassId cManager,
                            OvClassId cNode, OvAttribute* pParentElement);
    // A new empty project named "ProjectDef%d", in front of the definitions; counted.
    OvDefProjectNode* CreateProjectNode();

    // Writes the project into the named file through the file manager's safe
    // replace (the old file stays whole until the new one is complete). 1 on success.
    int WriteProjectFile(OvDefProjectNode* pProject, const char* pcPath, int iMode);

    // --- Membership -------------------------------------------------------------------------
    int RemoveNodeFromProjects(OvNodeBase* pNode, int bRecursive);
    void CollectProjectsHolding(OvNodeBase* pNode, OvPtrArray* pList);
    void ResetProjectNodes(OvNodeBase* pNode);
    // Clears the load mark of every project's instances and load-mark list.
    void ClearLoadMarks();

    // --- Accessors --------------------------------------------------------------------------
    OvDefProjectNode* GetActiveProject();  // counted, or null
    OvDefProjectNode* GetCurrentProject() const { return m_pCurrentProject; }
    OvString GetLoadingItemName() const { return m_ProgressItem; }
    OvString GetLoadingProjectName() const { return m_LoadingProjectName; }
    OvNodeBase* GetCurrentDocumentNode() override;

    // --- The file manager's two steps ---------------------------------------------------------
    std::unique_ptr<OvReadDocument> ReadDocument(const OvString& name, uint32_t uiFlags) override;
    OvNodeBase* BuildDocument(const OvString& name, uint32_t uiFlags, std::unique_ptr<OvReadDocument> pRead,
                              OvNodeBase** ppFirst, OvNodeBase** ppSecond, int32_t iValue) override;

    // Project documents a workspace's read step read ahead on the loader thread,
    // by resolved path; ReadDocument takes them instead of reading the file again.
    // Set by the workspace manager for the time of its build step only.
    std::map<std::string, std::unique_ptr<OvXmlDocument>>* m_pPreRead = nullptr;
    // Resolves a project name as the loader does: a full path as it is, else
    // against the current project's (or loading workspace's) folder.
    static bool ResolveProjectName(const char* pcName, OvString* pOut);

    OvDefProjectNode* m_pActiveProject = nullptr;  // counted
    uint32_t m_uiProgressTotal = 0;
    uint32_t m_uiProgressIndex = 0;
    OvString m_ProgressItem;
    OvString m_LoadingProjectName;
    OvDefProjectNode* m_pCurrentProject = nullptr;  // no reference
    bool m_bPauseBetweenEntries = true;             // the engine's thread yield before each entry

private:
    OvDefProjectNode* FindProject(const char* pcName);
    void SetActiveProject(OvDefProjectNode* pProject);
};
