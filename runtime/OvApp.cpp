/*
 * Runs an engine application from start-up to shutdown and links the core to the managers. Run
 * calls Start, which initialises the platform, builds the class singletons and opens the managers
 * in priority order; it then repeats RunFrame until that answers 0 and ends with Shutdown.
 * Managers are reached in three ways: a linked list sorted by priority, pass lists that hold
 * references, and cached slots from which RefreshNeighbours derives typed pointers. Those typed
 * pointers must be refreshed whenever a slot changes. Small forwarding methods test them and do
 * nothing, or answer zero or null, when the manager is absent.
 */
#include "runtime/OvApp.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/time.h>

#include "core/OV_RTTI.h"
#include "core/OvClassMatrix.h"
#include "core/OvDefNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvManagerBase.h"
#include "core/OvSgNode.h"
#include "core/OvVector3.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvCommandLine.h"
#include "runtime/OvFileManagerBase.h"
#include "runtime/OvFrameStatCounters.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "runtime/OvPlatformGlue.h"
#include "runtime/OvThreadManagerBase.h"
#include "runtime/OvThreadWorkerProcessor.h"

namespace
{
// The application constructed last. Each OvApp remembers the one it replaced and puts it back when
// destroyed, so applications can nest.
OvApp* g_pApp = nullptr;
}  // namespace

// CacheManagerPointers pairs name i with slot i, so the order here has to follow the OvCached_
// constants. "OvClockManager", for instance, stands at index 16, which OvCached_Clock must equal.
// A new manager needs its name and its constant at the same position.
const char* const g_apcCachedManagerNames[OvCached_Count] = {
    "OvCameraManager",   "OvWindowManager",       "OvSceneGraphManager", "OvMaterialManager",
    "OvPostProcessManager", "OvDebugManager",     "OvInputManager",      "OvAreaManager",
    "OvLightManager",    "OvPrimManager",         "OvTextureManager",    "OvAnimationManager",
    "OvROSManager",      "OvWorkspaceManager",    "OvProjectManager",    "OvFileManager",
    "OvClockManager",    "OvAudioManager",        "OvNavMeshManager",    "OvParticleManager",
    "OvEntityManager",   "OvSfxManager",          "OvPhysicsManager",    "OvBlitManager",
    "OvTriggerVolumeManager", "OvThreadManager",  "OvProjectorManager",  "OvShadowManager",
    "OvNetworkManager",  "OvMessageManager",      "OvImageCaptureManager", "OvSaveDataManager",
    "OvVParticleManager", "OvUIManager",          "OvStatsManager",
};

OvApp* OvGetApp()
{
    return g_pApp;
}

// --- Manager lists -------------------------------------------------------------------

namespace
{
// The time of day in seconds, microseconds included.
double TimeOfDaySeconds()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    // 10 seconds and 250000 microseconds give 10.25.
    return double(now.tv_sec) + double(now.tv_usec) * 1e-6;
}
}  // namespace

// Appends the manager and takes a reference that Empty gives back. Null is ignored. Duplicates are
// not looked for: a manager that joins twice is visited twice in a pass and holds two references.
void OvManagerList::Join(OvManagerBase* pManager)
{
    if (!pManager)
        return;
    const uint32_t uiCount = GetCount();
    if (uiCount == m_uiCapacity)
    {
        // Grows by half once the first four slots are full: 4, 6, 9, 13 and so on.
        const uint32_t uiCapacity = m_uiCapacity == 0 ? 4u : uiCount + uiCount / 2;
        auto** ppItems = static_cast<OvManagerBase**>(std::malloc(size_t(uiCapacity) * sizeof(OvManagerBase*)));
        if (!ppItems)
            return;
        for (uint32_t i = 0; i < uiCount; ++i)
            ppItems[i] = m_ppItems[i];
        std::free(m_ppItems);
        m_ppItems = ppItems;
        m_uiCapacity = uiCapacity;
    }
    // The slot is written before the count rises. The release increment pairs with the acquire
    // load in GetCount, so whoever sees the new count also sees the pointer behind it.
    m_ppItems[uiCount] = pManager;
    std::atomic_ref<uint32_t>(m_uiCount).fetch_add(1, std::memory_order_release);
    pManager->AddRef();
}

// Detaches the array and sets the count to 0 before releasing anything, because a release may
// destroy a manager whose teardown looks at this list; it then finds the list empty. The array
// itself is freed last, since the loop still reads from it.
void OvManagerList::Empty()
{
    const uint32_t uiCount = GetCount();
    OvManagerBase** ppItems = m_ppItems;
    m_ppItems = nullptr;
    m_uiCapacity = 0;
    std::atomic_ref<uint32_t>(m_uiCount).store(0, std::memory_order_release);
    for (uint32_t i = 0; i < uiCount; ++i)
        OvNodeBase::Release(ppItems[i]);
    std::free(ppItems);
}

uint32_t OvManagerList::GetCount() const
{
    // atomic_ref needs a non-const object, hence the cast; the value is only read.
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_uiCount)).load(std::memory_order_acquire);
}

// --- Construction --------------------------------------------------------------------

OvApp::OvApp()
{
    // Two separate registrations are replaced here, the core's application pointer and g_pApp. The
    // destructor undoes each of them on its own.
    m_pPreviousApplication = OvSetApplication(this);
    m_pPreviousApp = g_pApp;
    g_pApp = this;
    // The application's own reference: releasing references to it never destroys it.
    AddRef();
    GrowArrayInit(&m_ClassTable);
    SetName("Insert Application Name Here");
    m_BaseFolder = ".";
}

OvApp::~OvApp()
{
    // Deferred nodes go first, while the pass lists and the class table still exist.
    FlushDeferredUntilEmpty();
    m_EndFrameList.Empty();
    m_UpdateList.Empty();
    m_PostUpdateList.Empty();
    m_RenderList.Empty();
    GrowArrayFree(&m_ClassTable);
    // Restored only if this object is still the registered one. If a newer application has taken
    // over, its registration stays untouched.
    if (OvGetApplication() == this)
        OvSetApplication(m_pPreviousApplication);
    if (g_pApp == this)
        g_pApp = m_pPreviousApp;
}

// Keeps the name twice, in the node base and in m_AppName. Shutdown clears the two at different
// moments.
void OvApp::SetName(const char* pcName)
{
    OvNodeBase::SetName(pcName);
    m_AppName = pcName;
}

void OvApp::SetSelectedNode(OvNodeBase* pNode, int iIgnored)
{
    m_pSelectedNode = pNode;
}

void OvApp::DeferDelete(OvNodeBase* pNode)
{
    m_DeferredDelete.Add(pNode);
}

// Keeps flushing until both of the queue's lists are empty, because destroying one node can defer
// others. CloseManagers calls this after each step, so nodes deferred by one manager are gone
// before the next manager is torn down.
void OvApp::FlushDeferredUntilEmpty()
{
    while (m_DeferredDelete.GetCount(0) != 0 || m_DeferredDelete.GetCount(1) != 0)
        m_DeferredDelete.FlushAll();
}

int OvApp::InitPlatform()
{
    return InitPlatformLayer();
}

int OvApp::ShutdownPlatform()
{
    return ShutdownPlatformLayer();
}

OV_RTTI* OvApp::AppendClass(OV_RTTI* pRecord)
{
    return OV_RTTI::AppendClass(pRecord);
}

// Only stores the joined text. Initialise splits it into m_Arguments, so this has to be called
// before Start for the arguments to count.
void OvApp::SetCommandLine(int argc, char** argv)
{
    m_CommandLine = OvJoinCommandLine(argc, argv);
}

int OvApp::TokeniseCommandLine(const char* pcText)
{
    OvTokeniseCommandLine(pcText, m_Arguments);
    return 1;
}

// Restarts the count from zero, even when one is already running. RunFrame adds one per active
// frame and drops the flag when OV_SETTLE_FRAMES is reached; idle frames do not count.
void OvApp::StartSettleCount()
{
    m_bCountdownFlag = 1;
    m_iCountdown = 0;
}

OV_RTTI* OvApp::GetClassByIndex(int32_t iIndex) const
{
    return iIndex < 0 ? nullptr : static_cast<OV_RTTI*>(m_ClassTable.Get(uint32_t(iIndex)));
}

// --- Start-up --------------------------------------------------------------------------

void OvApp::CreateClassSingletons(int32_t iKind)
{
    // Builds the singletons of one class kind, or of every kind for -1. Classes already built are
    // skipped, so OpenManagers can ask for managers first and then use -1 to pick up the rest
    // without building a manager twice.
    for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
    {
        if ((iKind != -1 && pRecord->GetKind() != iKind) || pRecord->IsAttributeTreeBuilt())
            continue;
        pRecord->BuildClassAttributes(nullptr);
        if (pRecord->GetKind() == OV_CLASS_KIND_MANAGER)
        {
            // The class list runs newest first, so pushing at the front leaves the
            // manager list in registration order.
            if (auto* pManager = dynamic_cast<OvManagerBase*>(pRecord->m_pSingleton))
            {
                pManager->m_pNextManager = m_pFirstManager;
                m_pFirstManager = pManager;
            }
        }
        const char* pcName = pRecord->GetName();
        if (!pcName)
            continue;
        // Further records with the same name are built from this one and marked shared. As they
        // then count as built, the outer loop passes over them and they never enter the manager
        // list. Their kind is not compared.
        for (OV_RTTI* pLater = OV_RTTI::GetNextClass(pRecord); pLater; pLater = OV_RTTI::GetNextClass(pLater))
        {
            if (pLater->IsAttributeTreeBuilt() || !pLater->GetName() || std::strcmp(pLater->GetName(), pcName) != 0)
                continue;
            pLater->BuildClassAttributes(pRecord);
            pLater->m_bShared = 1;
        }
    }
}

// Needs the manager singletons to exist, so it runs after CreateClassSingletons. It ends by
// deriving the typed pointers from the fresh slots.
void OvApp::CacheManagerPointers()
{
    for (int32_t i = 0; i < OvCached_Count; ++i)
    {
        if (i != OvCached_Network)
            m_apCachedManagers[i] = FindManager(g_apcCachedManagerNames[i]);
    }
    m_apCachedManagers[OvCached_Network] = FindManager(g_apcCachedManagerNames[OvCached_Network]);
    RefreshNeighbours();
}

// Derives the typed pointers from the cached slots. A null slot, or a manager that lacks the
// interface, gives null, which the users of these pointers test for. Call it after any change to
// m_apCachedManagers, or a typed pointer may outlive its manager.
void OvApp::RefreshNeighbours()
{
    m_pClock = dynamic_cast<OvClockManagerBase*>(m_apCachedManagers[OvCached_Clock]);
    m_pThreads = dynamic_cast<OvThreadManagerBase*>(m_apCachedManagers[OvCached_Thread]);
    m_pCameraHooks = dynamic_cast<OvCameraManagerInterface*>(m_apCachedManagers[OvCached_Camera]);
    m_pWindowHooks = dynamic_cast<OvWindowManagerInterface*>(m_apCachedManagers[OvCached_Window]);
    m_pSceneGraphHooks = dynamic_cast<OvSceneGraphManagerInterface*>(m_apCachedManagers[OvCached_SceneGraph]);
    m_pOverlayHooks = dynamic_cast<OvDebugOverlayInterface*>(m_apCachedManagers[OvCached_ROS]);
}

int OvApp::OpenManagers()
{
    // Managers come before all other classes, so their singletons already exist while the
    // remaining classes are built.
    CreateClassSingletons(OV_CLASS_KIND_MANAGER);
    CreateClassSingletons(-1);
    CacheManagerPointers();
    OvClassMatrix::NumberClasses(&m_ClassTable);

    if (!m_pFirstManager)
        return 1;

    // Insertion sort by priority, ascending: a manager goes in front of the first
    // one with a strictly greater priority, so equal priorities keep their order.
    OvManagerBase* pSorted = m_pFirstManager;
    // The rest of the list must be read before the first node is cut off, or the other managers
    // would be lost.
    OvManagerBase* pRest = pSorted->m_pNextManager;
    pSorted->m_pNextManager = nullptr;
    while (pRest)
    {
        OvManagerBase* pManager = pRest;
        pRest = pRest->m_pNextManager;
        OvManagerBase** ppLink = &pSorted;
        // ppLink points at the link to change, so inserting at the head needs no special case.
        // Priorities 5, 3, 5 go in as 5, then 3 5, then 3 5 5, with the second 5 behind the first.
        while (*ppLink && (*ppLink)->m_iPriority <= pManager->m_iPriority)
            ppLink = &(*ppLink)->m_pNextManager;
        pManager->m_pNextManager = *ppLink;
        *ppLink = pManager;
    }
    m_pFirstManager = pSorted;

    // Three full passes: every manager has been through Open before the first CreateRuntimeData,
    // and through that before the first PostOpen. A manager may therefore rely on the earlier
    // stage of all the others, but within Open only on those with a lower priority or an earlier
    // place.
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        // OnManagerOpenFailed decides whether a failure is fatal: 0 stops the start-up, anything
        // else carries on with the next manager.
        if (!pManager->Open() && !OnManagerOpenFailed(pManager))
            return 0;
        pManager->m_uiManagerFlags |= OV_MANAGER_OPENED;
    }
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
        pManager->CreateRuntimeData();
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
        pManager->PostOpen();
    return 1;
}

int OvApp::Initialise()
{
    if (InitPlatform() != 1)
        return 0;
    // The arguments are split and OnCommandLine has run before any manager opens, so options can
    // still influence how managers open.
    TokeniseCommandLine(m_CommandLine.GetCString());
    OnCommandLine();
    if (OpenManagers() != 1)
    {
        ShutdownPlatform();
        return 0;
    }
    return 1;
}

int OvApp::Start()
{
    if (!Initialise())
        return 0;

    // Viewer mode skips OnStart and leaves the run state as it was. Shutdown mirrors this by
    // skipping OnEndSession.
    if (m_bViewerMode != 1)
    {
        if (m_pCameraHooks)
            m_pCameraHooks->SetCameraState(m_pCameraHooks->GetCameraState() | OV_CAMERA_STATE_NO_LOADED_CAMERAS);
        if (OnStart() == 1)
        {
            // The run state moves only when OnStart answers 1. Alternate mode takes precedence;
            // otherwise a state of OV_RUN_STATE_NO_FRAME is kept, so that OnStart can choose to
            // run without rendering.
            if (m_bAlternateMode == 1)
            {
                m_iPreviousRunState = m_iRunState;
                m_iRunState = OV_RUN_STATE_ALTERNATE;
            }
            else if (m_iRunState != OV_RUN_STATE_NO_FRAME)
            {
                m_iPreviousRunState = m_iRunState;
                m_iRunState = OV_RUN_STATE_RUNNING;
            }
        }
    }

    if (m_bStartPaused == 1 && m_pClock)
    {
        m_pClock->RequestPause();
        // Lets the clock draw "Paused" where no game screen says so.
        if (m_bViewerMode == 1 || m_bAlternateMode == 1)
            m_pClock->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    }
    m_uiAppFlags |= OV_APP_STARTED;
    if (m_pClock)
        m_pClock->ClearFrameTime();
    return 1;
}

// --- The frame --------------------------------------------------------------------------

void OvApp::DrawWorldText(uint32_t uiColour, const OvVector3& position, const char* pcText, float fScale)
{
    // Looked up on each call, because this interface is not among the pointers RefreshNeighbours
    // keeps. Without a sink the text is dropped.
    auto* pOverlay = dynamic_cast<OvDebugTextSink*>(m_apCachedManagers[OvCached_ROS]);
    if (!pOverlay)
        return;
    const float afPosition[3] = {position.x, position.y, position.z};
    pOverlay->DrawWorldText(uiColour, afPosition, 4, pcText, -1, fScale);
}

// Does one step of the main loop: 1 means go on, 0 ends Run. Without a camera manager, or in a
// state not handled below, it asks the window manager to close and answers 0.
int OvApp::RunFrame()
{
    // The state is read once. A change made during Update neither skips this frame's rendering nor
    // adds to it; it takes effect at the next call.
    const int32_t iState = m_iRunState;
    if (m_apCachedManagers[OvCached_Camera] && iState >= 0 && iState <= OV_RUN_STATE_IDLE)
    {
        switch (iState)
        {
        case OV_RUN_STATE_RUNNING:
        case OV_RUN_STATE_ALTERNATE:
        case OV_RUN_STATE_NO_FRAME:
        {
            const double dStart = TimeOfDaySeconds();
            Update();
            if (iState != OV_RUN_STATE_NO_FRAME && m_pWindowHooks)
                m_pWindowHooks->RenderAllWindows();
            PumpPlatformEvents(this);
            // Into the submitting frame's parity; the overlay's statistics window
            // consumes it after the flip, from the other side.
            OvFrameStatCounters.m_afCounters[FrameBufferIndex.load() & 1u][0] += float(TimeOfDaySeconds() - dStart);
            // The flag falls in the frame whose count reaches OV_SETTLE_FRAMES: with a value of 3,
            // at the end of the third frame.
            if (m_bCountdownFlag && ++m_iCountdown >= OV_SETTLE_FRAMES)
                m_bCountdownFlag = 0;
            return 1;
        }
        // Going idle takes one call of its own. From then on each call answers 1 without updating
        // or drawing, until something else changes m_iRunState.
        case OV_RUN_STATE_GO_IDLE:
            m_iPreviousRunState = OV_RUN_STATE_GO_IDLE;
            m_iRunState = OV_RUN_STATE_IDLE;
            return 1;
        case OV_RUN_STATE_IDLE:
            return 1;
        default:
            break;
        }
    }
    if (m_pWindowHooks)
        m_pWindowHooks->RequestClose();
    return 0;
}

void OvApp::UpdateManagers()
{
    // The count and the array are read anew on each turn, so a manager that joins during the pass
    // is still visited in it, even if joining moved the array.
    for (uint32_t i = 0; i < m_UpdateList.GetCount(); ++i)
    {
        OvManagerBase* pManager = m_UpdateList.m_ppItems[i];
        // All bits of the mask are required; a manager with only some of them is skipped.
        if ((pManager->m_uiBaseFlags & OV_PASS_UPDATE_MASK) != OV_PASS_UPDATE_MASK)
            continue;
        pManager->Update();
        if (pManager->m_uiBaseFlags & Bnf_ResetPending)
        {
            // Cleared first, so a reset asked for during PostResetUpdate is kept.
            pManager->m_uiBaseFlags &= ~Bnf_ResetPending;
            pManager->PostResetUpdate();
        }
    }
}

void OvApp::PostUpdateManagers()
{
    for (uint32_t i = 0; i < m_PostUpdateList.GetCount(); ++i)
    {
        OvManagerBase* pManager = m_PostUpdateList.m_ppItems[i];
        if ((pManager->m_uiBaseFlags & OV_PASS_UPDATE_MASK) == OV_PASS_UPDATE_MASK)
            pManager->PostUpdate();
    }
}

void OvApp::RenderManagers()
{
    for (uint32_t i = 0; i < m_RenderList.GetCount(); ++i)
    {
        OvManagerBase* pManager = m_RenderList.m_ppItems[i];
        if ((pManager->m_uiBaseFlags & OV_PASS_RENDER_MASK) == OV_PASS_RENDER_MASK)
            pManager->Render();
    }
}

// Tests the update mask rather than the render mask, so a manager that is updated but not rendered
// still gets its EndFrame.
void OvApp::EndFrameManagers()
{
    for (uint32_t i = 0; i < m_EndFrameList.GetCount(); ++i)
    {
        OvManagerBase* pManager = m_EndFrameList.m_ppItems[i];
        if ((pManager->m_uiBaseFlags & OV_PASS_UPDATE_MASK) == OV_PASS_UPDATE_MASK)
            pManager->EndFrame();
    }
}

int OvApp::Run()
{
    if (!Start())
        return 0;
    // In the idle state RunFrame pumps no events itself, so this call is what lets an event end
    // the idling.
    while (RunFrame())
        PumpPlatformEvents(this);
    Shutdown();
    return 1;
}

// --- Shutdown -----------------------------------------------------------------------------

int32_t OvApp::Shutdown()
{
    PumpPlatformEvents(this);
    m_CommandLine.Empty();
    m_AppName.Empty();
    m_StartFile.Empty();
    // Runs while the managers are still open, so the application can use them to end its session.
    if (m_bViewerMode != 1)
        OnEndSession();

    // Outstanding jobs have to finish before CloseManagers, which closes the thread manager first
    // and then deletes the data of the others.
    if (m_pThreads)
    {
        // Workers never run as threads here: their jobs run on this thread, and the
        // render worker's end of frame runs once more for the last frame's jobs.
        for (uint32_t j = 0; j < m_pThreads->m_uiCpuWorkerCount && m_pThreads->m_ppCpuWorkers; ++j)
        {
            auto* pWorker = dynamic_cast<OvThreadWorkerProcessor*>(m_pThreads->m_ppCpuWorkers[j]);
            // Asks again after each run, since a job may queue more work.
            while (pWorker && pWorker->HasWork())
                pWorker->Run();
        }
        if (OvThreadWorkerProcessor* pRenderWorker = m_pThreads->GetRenderWorker())
            pRenderWorker->EndFrame();
    }

    CloseManagers();
    ShutdownPlatform();
    OvNodeBase::SetName(nullptr);
    m_iPreviousRunState = m_iRunState;
    m_iRunState = OV_RUN_STATE_SHUT_DOWN;
    // Answers the state the application was in before shutdown, not the new one.
    return m_iPreviousRunState;
}

// Takes the managers down in reverse priority order, the thread manager ahead of all. As in
// start-up, the work is split into passes: every manager's runtime data goes before the next
// manager closes, and only after all are closed are the class records and their singletons
// released.
int OvApp::CloseManagers()
{
    FlushDeferredUntilEmpty();

    // The pass lists hold references, so they are emptied first; otherwise they would still point
    // at managers while these are torn down.
    m_EndFrameList.Empty();
    m_UpdateList.Empty();
    m_PostUpdateList.Empty();
    m_RenderList.Empty();

    OvManagerBase* pThreadManager = m_apCachedManagers[OvCached_Thread];
    if (pThreadManager)
    {
        pThreadManager->Close();
        pThreadManager->DeleteRuntimeData();
    }

    // The order is copied because the links live inside the managers, and those are destroyed
    // further down.
    std::vector<OvManagerBase*> managers;
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
        managers.push_back(pManager);

    // Counts down without letting the unsigned index pass below zero: for 3 managers i takes the
    // values 2, 1, 0.
    for (size_t i = managers.size(); i-- > 0;)
    {
        OvManagerBase* pManager = managers[i];
        // The thread manager has already been dealt with above. Managers whose base flags are all
        // zero are left out of this pass and of the closing below.
        if (pManager == pThreadManager || pManager->m_uiBaseFlags == 0)
            continue;
        PumpPlatformEvents(this);
        pManager->DeleteRuntimeData();
        FlushDeferredUntilEmpty();
    }
    for (size_t i = managers.size(); i-- > 0;)
    {
        OvManagerBase* pManager = managers[i];
        if (pManager != pThreadManager && pManager->m_uiBaseFlags != 0)
        {
            PumpPlatformEvents(this);
            pManager->Close();
            pManager->m_uiManagerFlags &= ~OV_MANAGER_OPENED;
            FlushDeferredUntilEmpty();
        }
        // Managers closed later in this pass must no longer reach this one.
        for (OvManagerBase*& rpCached : m_apCachedManagers)
        {
            if (rpCached == pManager)
                rpCached = nullptr;
        }
        // Rebuilds the typed pointers from the slots just cleared. Once the clock's slot is null,
        // for example, GetFrameTime answers 0 instead of reading a closed clock.
        RefreshNeighbours();
    }

    // Releasing a record's data destroys its singleton: the snapshot, not the
    // managers' own links, drives this walk.
    m_pFirstManager = nullptr;
    for (OvManagerBase* pManager : managers)
    {
        if (OV_RTTI* pRecord = pManager->GetRtti())
            pRecord->ReleaseClassData();
    }
    // Comes after the managers' own records, so the remaining classes are released once the
    // managers are gone.
    OV_RTTI::ReleaseAllClasses();
    OvClassMatrix::Free();
    FlushDeferredUntilEmpty();
    return 1;
}

// --- Manager-wide operations -------------------------------------------------------------

int OvApp::ResetManagers()
{
    int iResult = 1;
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
        iResult |= pManager->Reset(nullptr);
    // The application resets itself last, when the managers have been through theirs.
    Reset(nullptr);
    return iResult;
}

// Gives each manager its PostReset first, then walks the scene graph manager's node instances and
// runs PostResetTree on each, so the nodes are handled when all managers are done.
void OvApp::LinkManagers()
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
        pManager->PostReset();
    if (OvManagerBase* pSceneGraph = m_apCachedManagers[OvCached_SceneGraph])
    {
        for (OvSgNode* pRoot = pSceneGraph->m_pSgNodes; pRoot; pRoot = pRoot->m_pNextInstance)
            OvSgNode::PostResetTree(pRoot);
    }
}

void OvApp::ValidateManagers()
{
    for (OvManagerBase* pManager = m_pFirstManager; pManager; pManager = pManager->m_pNextManager)
    {
        // A manager that has neither definition nor scene nodes has nothing to validate.
        if (pManager->m_pDefNodes || pManager->m_pSgNodes)
            pManager->ValidateNodes();
    }
}

int OvApp::IsWindowed()
{
    return m_pWindowHooks ? m_pWindowHooks->IsWindowed() : 0;
}

// --- The core's view -----------------------------------------------------------------------

int OvApp::IsDebugMode()
{
    return m_pOverlayHooks ? m_pOverlayHooks->IsDebugMode() : 0;
}

// Has to be called for a node that is being destroyed. The node's address is only compared here
// and passed on to the overlay.
void OvApp::ForgetNode(OvNodeBase* pNode)
{
    // The overlay's two slots hold no reference: a destroyed node must not stay in them.
    if (m_pSelectedNode == pNode)
        m_pSelectedNode = nullptr;
    if (m_pInspectedNode == pNode)
        m_pInspectedNode = nullptr;
    if (m_pOverlayHooks)
        m_pOverlayHooks->ForgetNode(pNode);
}

void OvApp::AttachToSceneRoot(OvSgNode* pNode)
{
    if (!pNode || !m_pSceneGraphHooks)
        return;
    // The node becomes the root's first child, ahead of those already there. If that root does not
    // exist, the node stays unattached.
    if (OvSgNode* pRoot = m_pSceneGraphHooks->GetRootNode(OV_SCENE_ROOT_ATTACH_INDEX))
        pRoot->AddChildFirst(pNode);
}

void OvApp::SetChosenDefNode(OvDefNode* pDef)
{
    SetSecondarySelection(pDef);
}

// This and the clock queries below answer zero, or an empty date, while no clock manager is
// cached, so callers need not check for one.
float OvApp::GetFrameTime() const
{
    return m_pClock ? m_pClock->m_fFrameTime : 0.0f;
}

uint32_t OvApp::GetSeconds() const
{
    return m_pClock ? m_pClock->m_uiSeconds : 0;
}

uint32_t OvApp::GetFrameCount() const
{
    return m_pClock ? m_pClock->m_uiFrameCount : 0;
}

float OvApp::GetSecondFraction() const
{
    return m_pClock ? m_pClock->m_fSecondFraction : 0.0f;
}

OvDateTime OvApp::GetDateTime() const
{
    return m_pClock ? m_pClock->GetDateTime() : OvDateTime{};
}

// Ignored for null or while no thread manager is cached; UnregisterDefNode applies the same test.
void OvApp::RegisterDefNode(OvDefNode* pDef)
{
    if (m_pThreads && pDef)
        m_pThreads->RegisterDefNode(pDef);
}

void OvApp::UnregisterDefNode(OvDefNode* pDef)
{
    if (m_pThreads && pDef)
        m_pThreads->UnregisterDefNode(pDef);
}

OvSgTransformNode* OvApp::GetActiveCamera()
{
    return m_pCameraHooks ? m_pCameraHooks->GetActiveTransformCamera() : nullptr;
}

void OvApp::AppendDirtyTransform(OvSgNode* pNode)
{
    if (m_pWindowHooks && pNode)
        m_pWindowHooks->AppendDirtyTransform(pNode);
}

// The file manager's services go through the cached pointer; a cached manager of
// another kind (a test double) offers none.
namespace
{
OvFileManagerBase* CachedFileManager(OvManagerBase* pManager)
{
    return dynamic_cast<OvFileManagerBase*>(pManager);
}
}  // namespace

// The slot is cast on each call instead of being kept as a typed pointer, so clearing it in
// CloseManagers takes effect at once. From then on the file services answer null or 0.
OvFile* OvApp::OpenFile(const char* pcName, int bForceDisk)
{
    OvFileManagerBase* pFiles = CachedFileManager(m_apCachedManagers[OvCached_File]);
    return pFiles ? pFiles->OpenFile(pcName, bForceDisk) : nullptr;
}

OvFile* OvApp::OpenText(const char* pcName, int bForceDisk)
{
    OvFileManagerBase* pFiles = CachedFileManager(m_apCachedManagers[OvCached_File]);
    return pFiles ? pFiles->OpenText(pcName, bForceDisk) : nullptr;
}

OvFile* OvApp::OpenTextForWrite(const char* pcName)
{
    OvFileManagerBase* pFiles = CachedFileManager(m_apCachedManagers[OvCached_File]);
    return pFiles ? pFiles->OpenTextForWrite(pcName) : nullptr;
}

int OvApp::ReplaceTextFile(const char* pcName, OvFileWriter pfnWrite, void* pUser)
{
    OvFileManagerBase* pFiles = CachedFileManager(m_apCachedManagers[OvCached_File]);
    return pFiles ? pFiles->ReplaceTextFile(pcName, pfnWrite, pUser) : 0;
}

int OvApp::FreeImage(OvNodeBase* pNode)
{
    OvFileManagerBase* pFiles = CachedFileManager(m_apCachedManagers[OvCached_File]);
    return pFiles ? pFiles->FreeNodeImage(pNode) : 0;
}
