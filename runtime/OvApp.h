#pragma once
// OvApp: the application object, the root of the running engine. There is one;
// its constructor installs it as the global application (OvGetApp, and the
// core's OvGetApplication). It creates the manager singletons and class
// prototypes from the class records, caches 35 managers by name, numbers the
// classes, opens the managers by priority, keeps the run state and runs one
// frame each time the platform shell asks, holds the four per-frame manager
// lists, offers the engine-wide searches and the node factory by class name,
// holds the command line, the deferred-deletion list and the editor selection,
// and closes the managers at shutdown.
//
// Ownership: the application holds a reference to itself, so releases never
// destroy it. The manager lists hold a reference on each entry; the manager
// list (m_pFirstManager) and the cached pointers hold none (the class records
// own the managers). The selections hold no reference.
// Lifetime: the program's; destroying it releases the lists' references and
// uninstalls it (the previous application comes back, for tests).
// Thread: main thread. List counts rise by atomic adds; DeferDelete may come from
// any thread (the list has its own lock).
// Errors: Start answers 0 when the platform or a manager cannot open; searches
// answer null; the project paths answer 0 for a path of 512 characters or more.
#include <cstdint>

#include "core/OvApplicationInterface.h"
#include "core/OvDeferredDeleteList.h"
#include "core/OvPtrArray.h"
#include "core/OvString.h"
#include "core/OvStringArray.h"
#include "runtime/OvAppBase.h"

class OvCameraManagerInterface;
class OvClockManagerBase;
class OvDebugOverlayInterface;
class OvManagerBase;
class OvSceneGraphManagerInterface;
class OvThreadManagerBase;
class OvWindowManagerInterface;

// The cached managers, in field order.
enum OvCachedManager : int32_t
{
    OvCached_Camera = 0,
    OvCached_Window,
    OvCached_SceneGraph,
    OvCached_Material,
    OvCached_PostProcess,
    OvCached_Debug,
    OvCached_Input,
    OvCached_Area,
    OvCached_Light,
    OvCached_Prim,
    OvCached_Texture,
    OvCached_Animation,
    OvCached_ROS,
    OvCached_Workspace,
    OvCached_Project,
    OvCached_File,
    OvCached_Clock,
    OvCached_Audio,
    OvCached_NavMesh,
    OvCached_Particle,
    OvCached_Entity,
    OvCached_Sfx,
    OvCached_Physics,
    OvCached_Blit,
    OvCached_TriggerVolume,
    OvCached_Thread,
    OvCached_Projector,
    OvCached_Shadow,
    OvCached_Network,
    OvCached_Message,
    OvCached_ImageCapture,
    OvCached_SaveData,
    OvCached_VParticle,
    OvCached_UI,
    OvCached_Stats,
    OvCached_Count
};

// The class name each cached field is looked up by.
extern const char* const g_apcCachedManagerNames[OvCached_Count];

// Application flags.
inline constexpr uint32_t OV_APP_DISK_FILES = 0x1u;    // disk files allowed
inline constexpr uint32_t OV_APP_STARTED = 0x2u;       // Start has finished
inline constexpr uint32_t OV_APP_INPUT = 0x4u;         // input devices accept input
inline constexpr uint32_t OV_APP_RENDER_BIT = 0x8u;    // rewritten by every window's render step

// Traversal conditions of the manager passes.
inline constexpr uint32_t OV_PASS_UPDATE_MASK = 0x101u;   // Enabled and ActiveUpdate
inline constexpr uint32_t OV_PASS_RENDER_MASK = 0x81u;    // Enabled and ActiveRender

// Frames the countdown flag stays set after StartSettleCount.
inline constexpr int32_t OV_SETTLE_FRAMES = 10;

// A per-frame manager list: a plain growable array walked from index 0, the
// count re-read before every step. Joining takes a reference on the manager.
struct OvManagerList
{
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    OvManagerBase** m_ppItems = nullptr;

    // Capacity 4 when empty, else count + count / 2; the count rises by an atomic
    // add and the manager's reference count by one.
    void Join(OvManagerBase* pManager);
    // Releases each entry's reference and frees the storage.
    void Empty();
    uint32_t GetCount() const;
    OvManagerBase* Get(uint32_t uiIndex) const { return uiIndex < GetCount() ? m_ppItems[uiIndex] : nullptr; }
};

class OvApp : public OvAppBase, public OvApplicationInterface
{
public:
    OvApp();
    ~OvApp() override;
    OvApp(const OvApp&) = delete;
    OvApp& operator=(const OvApp&) = delete;

    // --- Node-base operations replaced here ------------------------------------
    // Sets the node name and the application name.
    void SetName(const char* pcName) override;
    // Returns 1 and does nothing else.
    int Reset(OvMessage* pMessage) override { return 1; }
    using OvNodeBase::Run;

    // --- Operations added here -------------------------------------------------
    virtual void OnEditorNodeCreated(OvNodeBase* pNode) {}
    virtual int ReservedAppQuery1() { return 0; }
    // The editor's selection; no reference is held. The second argument is ignored.
    virtual void SetSelectedNode(OvNodeBase* pNode, int iIgnored);
    void SetSelectedNode(OvNodeBase* pNode) override { SetSelectedNode(pNode, 0); }
    OvNodeBase* GetSelectedNode() override { return m_pSelectedNode; }
    virtual void SetSecondarySelection(OvNodeBase* pNode) { m_pSecondarySelection = pNode; }
    virtual OvNodeBase* GetSecondarySelection() { return m_pSecondarySelection; }
    virtual int ReservedAppQuery2() { return 0; }
    virtual void OnEditorPick() {}
    // The node the overlay's edit window points at while its Select tool picks;
    // no reference is held, null clears it.
    virtual void SetInspectedNode(OvNodeBase* pNode) { m_pInspectedNode = pNode; }
    virtual OvNodeBase* GetInspectedNode() { return m_pInspectedNode; }
    // Told when a gizmo drag is about to change a manipulator of the node (its
    // address given), and once a frame with the edit window's new pick ray
    // (origin, unit direction). Nothing here; an editor build listens.
    virtual void OnBeginEdit(void* pManipulator, OvNodeBase* pNode) {}
    virtual void OnPickRay(const OvVector3& rOrigin, const OvVector3& rDirection) {}
    // Hands the node to the deferred-deletion list.
    void DeferDelete(OvNodeBase* pNode) override;
    // The platform layer's start (1 on success) and end (1).
    virtual int InitPlatform();
    virtual int ShutdownPlatform();

    // Engine-wide searches over the manager list in its (sorted) order. Node
    // results are counted references; manager and record results are not.
    virtual OvNodeBase* FindDefNodeByShortName(const char* pcName);
    virtual OvNodeBase* FindSgNodeByShortName(const char* pcName);
    OvNodeBase* FindNodeByName(const char* pcName) override;
    virtual OvNodeBase* FindNodeByShortName(const char* pcName);
    virtual OvNodeBase* FindNodeByPartialName(const char* pcText, int iFlag);
    virtual OvNodeBase* FindNodeByTag(const char* pcTag);
    virtual OvManagerBase* FindManager(const char* pcClassName);
    OvManagerBase* FindManagerOfClassId(OvClassId cClassId) override;
    virtual OvManagerBase* FindManagerAndClassOfClassId(OvClassId cClassId, const OvClassId** ppOutClassId);
    virtual OvManagerBase* FindClassInManager(OvClassId cManagerClassId, OvClassId cClassId,
                                              const OvClassId** ppOutClassId);
    // Appends (plain pointers) every manager whose definition or instance list
    // holds the node, once per occurrence.
    virtual void CollectManagersHoldingNode(OvNodeBase* pNode, OvPtrArray* pArray);
    virtual OvManagerBase* FindManagerByPartialName(const char* pcText);
    virtual OvManagerBase* FindManagerOfDefNode(const OvString& name, OvNodeBase** ppOutNode);
    virtual OvManagerBase* FindManagerOfSgNode(const OvString& name, OvNodeBase** ppOutNode);
    virtual OvNodeBase* CreateNodeByClassName(const OvString& className, int bWithRuntimeData);
    virtual const OvClassId* FindClassIdByName(const OvString& className);
    virtual OV_RTTI* FindClassByName(const OvString& className);

    virtual void CountGameCycle() { ++m_uiGameCycleCount; }
    virtual uint32_t GetGameCycleCount() { return m_uiGameCycleCount; }
    // Answers 0, which makes start-up fail.
    virtual int OnManagerOpenFailed(OvManagerBase* pManager) { return 0; }
    virtual void ReservedAppHook1() {}
    // The game's start step; 1 here.
    virtual int OnStart() { return 1; }
    // Called by Shutdown; 1 here.
    virtual int OnEndSession() { return 1; }
    // The generic main loop: Start, frames until RunFrame answers 0, Shutdown.
    virtual int Run();
    // 1 when start-up succeeded, else 0.
    virtual int Start();
    // Non-zero while the application wants more frames, 0 once it has stopped.
    virtual int RunFrame();
    // Closes everything; answers the run state it found.
    virtual int32_t Shutdown();
    // Appends a class record to the global list; answers the list's first record.
    virtual OV_RTTI* AppendClass(OV_RTTI* pRecord);
    virtual void ReservedAppHook2() {}
    virtual OvString GetBlankText() { return OvString(); }
    // Joins every argument, then a blank, into the command line.
    virtual void SetCommandLine(int argc, char** argv);
    virtual void OnEditorUpdate() {}
    virtual void LoadEpisodeAct(int32_t iEpisode, int32_t iAct) {}
    virtual OvNodeBase* GetScreenNode() { return nullptr; }
    virtual void SetScreenNode(OvNodeBase* pNode) {}
    virtual const char* GetWebPageRequest() { return nullptr; }
    // Countdown flag 1, countdown 0.
    virtual void StartSettleCount();
    virtual const char* GetPlayerId() { return nullptr; }
    virtual void SetDefaultQuality(int bDeferred) {}
    virtual void SetDefaultResolution() {}
    virtual void FetchReleasedEpisodeCount() {}
    virtual int GetQualityNoticeFlag() { return 0; }
    virtual void ClearQualityNoticeFlag() {}
    virtual int SaveGame() { return 0; }

    // --- The core's view of the application -------------------------------------
    int32_t GetRunState() const override { return m_iRunState; }
    int IsDebugMode() override;
    void ForgetNode(OvNodeBase* pNode) override;
    void AttachToSceneRoot(OvSgNode* pNode) override;
    // Recorded as the secondary selection.
    void SetChosenDefNode(OvDefNode* pDef) override;
    float GetFrameTime() const override;
    uint32_t GetSeconds() const override;
    uint32_t GetFrameCount() const override;
    float GetSecondFraction() const override;
    OvDateTime GetDateTime() const override;
    void RegisterDefNode(OvDefNode* pDef) override;
    void UnregisterDefNode(OvDefNode* pDef) override;
    void AppendDirtyTransform(OvSgNode* pNode) override;
    // The camera manager's active camera (no reference); null without one.
    OvSgTransformNode* GetActiveCamera() override;
    int MakeProjectRelativePath(const char* pcPath, char* pcOut) override;
    int ResolveProjectPath(const char* pcPath, char* pcOut) override;
    // The cached file manager's opens, whole-file replacement and image release;
    // null or 0 without a file manager.
    OvFile* OpenFile(const char* pcName, int bForceDisk) override;
    OvFile* OpenText(const char* pcName, int bForceDisk) override;
    OvFile* OpenTextForWrite(const char* pcName) override;
    int ReplaceTextFile(const char* pcName, OvFileWriter pfnWrite, void* pUser) override;
    int FreeImage(OvNodeBase* pNode) override;
    void NotifyAttributesChanged(OvNodeBase* pNode) override { OvApplicationInterface::NotifyAttributesChanged(pNode); }
    // The overlay's world text, centred on the point; nothing without an overlay.
    void DrawWorldText(uint32_t uiColour, const OvVector3& position, const char* pcText, float fScale) override;

    // --- Start-up and close ------------------------------------------------------
    // Builds the records of a kind (1 managers, -1 every kind), pushing new
    // manager singletons at the front of the manager list.
    void CreateClassSingletons(int32_t iKind);
    void CacheManagerPointers();
    // 1 when every manager opened (or was forgiven), else 0.
    int OpenManagers();
    // InitPlatform, the command line split, OnCommandLine, OpenManagers.
    int Initialise();
    int CloseManagers();
    // Splits the text into words appended to the argument list; 1.
    int TokeniseCommandLine(const char* pcText);

    // --- Frame passes ------------------------------------------------------------
    void UpdateManagers();
    void PostUpdateManagers();
    void RenderManagers();
    void EndFrameManagers();
    // List joins; a manager joins by itself, as a rule in its Open.
    void JoinUpdateList(OvManagerBase* pManager) override { m_UpdateList.Join(pManager); }
    void JoinPostUpdateList(OvManagerBase* pManager) { m_PostUpdateList.Join(pManager); }
    void JoinRenderList(OvManagerBase* pManager) { m_RenderList.Join(pManager); }
    void JoinEndFrameList(OvManagerBase* pManager) { m_EndFrameList.Join(pManager); }

    // --- Deferred deletion -------------------------------------------------------
    // The end-of-frame flush (the bank of OtherFrameBufferIndex), and everything.
    void FlushDeferredDeletions() { m_DeferredDelete.FlushCurrent(); }
    void FlushAllDeferredDeletions() { m_DeferredDelete.FlushAll(); }
    OvDeferredDeleteList& GetDeferredDeleteList() { return m_DeferredDelete; }

    // --- Manager-wide operations -------------------------------------------------
    // Reset on every manager ORed from 1, then the application's own Reset.
    int ResetManagers();
    // PostReset on every manager, then the post-reset walk over the scene roots.
    void LinkManagers();
    void ValidateManagers();
    // The window manager's windowed query; 0 without one.
    int IsWindowed();

    // --- Project paths (C strings, 512-byte buffers) ----------------------------
    // The open project's (else workspace's) node name, "NoName" when it has none;
    // the null string when neither is open. A copy, taken while the node is held.
    OvString GetCurrentProjectFileName();
    void MakeProjectRelativeString(const char* pcPath, OvString& rOut);

    // --- Accessors ---------------------------------------------------------------
    OvManagerBase* GetFirstManager() const override { return m_pFirstManager; }
    OV_RTTI* GetClassByIndex(int32_t iIndex) const;
    const char* GetDataRoot() const { return m_DataRoot.GetCString(); }
    OvManagerBase* GetCachedManager(OvCachedManager eWhich) const { return m_apCachedManagers[eWhich]; }

    // --- Fields, in the engine's order ------------------------------------------
    OvManagerBase* m_apCachedManagers[OvCached_Count] = {};
    OvDeferredDeleteList m_DeferredDelete;
    OvPtrArray m_ClassTable;                      // OV_RTTI*, by class index
    uint32_t m_uiGameCycleCount = 0;
    uint32_t m_uiPresentedFrameCount = 0;         // raised by the window manager's present step
    // Read beside the presented frames by the overlay's statistics; nothing counts it.
    uint32_t m_uiSecondFrameCount = 0;
    OvNodeBase* m_pSelectedNode = nullptr;        // no reference
    OvNodeBase* m_pSecondarySelection = nullptr;  // no reference
    OvNodeBase* m_pInspectedNode = nullptr;       // no reference
    int32_t m_iRunState = OV_RUN_STATE_STOPPED;
    int32_t m_iPreviousRunState = 0;
    OvString m_AppName;
    OvString m_CommandLine;
    OvStringArray m_Arguments;
    OvString m_BaseFolder;
    OvManagerBase* m_pFirstManager = nullptr;     // linked through m_pNextManager
    int32_t m_bViewerMode = 0;
    OvString m_StartFile;
    int32_t m_bStartPaused = 0;
    uint32_t m_uiAppFlags = OV_APP_DISK_FILES | OV_APP_INPUT;
    OvString m_DataRoot;
    OvManagerList m_EndFrameList;
    OvManagerList m_UpdateList;
    OvManagerList m_PostUpdateList;
    OvManagerList m_RenderList;
    int32_t m_bCountdownFlag = 0;
    int32_t m_iCountdown = 0;
    // Selects the UI packages' language set (0 English; see GetUiLanguageSuffix).
    int32_t m_iLanguageIndex = 0;
    // The overlay's vertical-sync switch (0 or 1), applied through the window manager.
    int32_t m_bVSync = 0;
    // Set by tools that own the cursor; the fly camera then leaves it alone. Nothing sets it.
    int32_t m_bToolMode = 0;

private:
    // The typed views of the cached managers, refreshed whenever the cache changes.
    void RefreshNeighbours();
    // Flushes both deferred-deletion banks until both are empty.
    void FlushDeferredUntilEmpty();

    OvClockManagerBase* m_pClock = nullptr;
    OvThreadManagerBase* m_pThreads = nullptr;
    OvCameraManagerInterface* m_pCameraHooks = nullptr;
    OvWindowManagerInterface* m_pWindowHooks = nullptr;
    OvSceneGraphManagerInterface* m_pSceneGraphHooks = nullptr;
    OvDebugOverlayInterface* m_pOverlayHooks = nullptr;
    OvApplicationInterface* m_pPreviousApplication = nullptr;
    OvApp* m_pPreviousApp = nullptr;
};

// The installed application object, or null.
OvApp* OvGetApp();
