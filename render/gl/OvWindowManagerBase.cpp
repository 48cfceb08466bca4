/*
 * Drives a frame from scene update to presentation and keeps the windows, cameras and scratch
 * memory that the frame needs. RenderAllWindows runs the fixed sequence: managers and scenes
 * update, queued camera changes turn into pending and then active cameras, moved nodes get their
 * matrices, and the render list is drawn in order before the manager posts itself as the
 * presenting job. Other systems reach it through the instance static and the service hooks, which
 * the constructor and Open install and Close or the destructor take back. Windows and cameras are
 * reference counted, and fields are replaced or cleared before the old reference is released.
 * Frame memory comes in two banks, and EndFrame resets the one whose jobs have run.
 */
#include "render/gl/OvWindowManagerBase.h"

#include <algorithm>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMenu.h"
#include "core/OvSgNode.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "render/OvAreaWorkers.h"
#include "render/gl/OvDeviceState.h"
#include "render/OvEntityManager.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvTextureManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvThreadManagerBase.h"
#include "runtime/OvThreadWorkerProcessor.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"

// Holds no reference. The first manager constructed takes it, Open takes it over unconditionally,
// and the destructor clears it if it still names that manager.
OvNodeBase* OvWindowManagerBase::s_pInstance = nullptr;
OV_RTTI OvWindowManagerBase::s_Rtti(OV_CLASS_KIND_MANAGER, "OvWindowManagerBase", &OvManagerBase::s_Rtti,
                                    OvMakeClassId("OWIB"), 0, 192, nullptr, nullptr);

namespace
{
// Stands in when no hooks are set, so m_pNeighbours can be called through without a null check.
OvFrameNeighbourHooks g_NoNeighbours;
// Called by OvFrameNeighbourHooks::ProjectorUpdateFrustum; while it is null that hook does
// nothing.
OvProjectorFrustumUpdater g_pfnProjectorFrustum = nullptr;

// The flag test of a window or camera that takes part in updates.
bool IsEnabledAndUpdating(const OvNodeBase* pNode)
{
    // Comparing with the whole mask demands both bits; a plain non-zero test would also accept a
    // node with just one of them.
    return (pNode->m_uiBaseFlags & (Bnf_Enabled | Bnf_ActiveUpdate)) == (Bnf_Enabled | Bnf_ActiveUpdate);
}

// Swaps a counted field. The new object gains its reference before the old one loses its own, and
// the field already holds the new pointer when the release runs, so code reached from that release
// does not find the outgoing object in the field.
template <class T>
void ReplaceCountedAs(T*& rpField, T* pNew)
{
    if (rpField == pNew)
        return;
    if (pNew)
        pNew->AddRef();
    T* pOld = rpField;
    rpField = pNew;
    OvNodeBase::Release(pOld);
}

// A window shows X when X is its pending camera, or when it is a player view
// whose Active_Camera is X.
bool WindowShows(const OvSgWindowNodeBase* pWindow, const OvSgCameraNode* pCamera)
{
    return pWindow->GetPendingCamera() == pCamera ||
           ((pWindow->m_uiFlags & OV_WINDOW_PLAYER_VIEW) && pWindow->GetActiveCamera() == pCamera);
}

// Records a camera for ActivatePendingCameras to switch to; the window's active camera stays as it
// is until then. A window that already has this camera pending is left alone.
void GivePending(OvSgWindowNodeBase* pWindow, OvSgCameraNode* pCamera)
{
    if (pWindow->GetPendingCamera() != pCamera)
        pWindow->SetPendingCamera(pCamera);
}
}  // namespace

// --- Camera queue ------------------------------------------------------------------------

void OvCameraQueue::Append(OvSgCameraNode* pCamera)
{
    // Null is dropped here, so the loops in ApplyCameraQueues can rely on non-null entries.
    if (!pCamera)
        return;
    if (m_uiCount == m_uiCapacity)
    {
        // Grows by half: capacities run 4, 6, 9, 13. The first step needs its own value because
        // half of zero would never grow.
        const uint32_t uiCapacity = m_uiCount == 0 ? 4u : m_uiCount + m_uiCount / 2;
        auto** ppItems = static_cast<OvSgCameraNode**>(std::malloc(size_t(uiCapacity) * sizeof(OvSgCameraNode*)));
        // When memory runs out the camera is not queued, but the old array and its entries stay
        // valid.
        if (!ppItems)
            return;
        for (uint32_t i = 0; i < m_uiCount; ++i)
            ppItems[i] = m_ppItems[i];
        std::free(m_ppItems);
        m_ppItems = ppItems;
        m_uiCapacity = uiCapacity;
    }
    m_ppItems[m_uiCount] = pCamera;
    // The slot is written before the count rises, and the release order keeps it that way for a
    // thread that reads the count with acquire order.
    std::atomic_ref<uint32_t>(m_uiCount).fetch_add(1, std::memory_order_release);
    pCamera->AddRef();
}

// Gives back the queue's references but keeps the storage for the next frame. The count drops to
// zero first, so code reached from a release sees an empty queue.
void OvCameraQueue::Empty()
{
    const uint32_t uiCount = m_uiCount;
    m_uiCount = 0;
    for (uint32_t i = 0; i < uiCount; ++i)
        OvNodeBase::Release(m_ppItems[i]);
}

void OvCameraQueue::Free()
{
    // Has to run before the array is freed, since it reads the entries to release them. With count
    // and capacity both zero afterwards, a later Append starts again at four slots.
    Empty();
    std::free(m_ppItems);
    m_ppItems = nullptr;
    m_uiCapacity = 0;
}

// --- Construction ------------------------------------------------------------------------

OvWindowManagerBase* OvWindowManagerBase::Get()
{
    // The static is typed as a plain node, so the cast answers null both when there is no instance
    // and when the instance is of another class.
    return dynamic_cast<OvWindowManagerBase*>(s_pInstance);
}

OvWindowManagerBase::OvWindowManagerBase() : m_pNeighbours(&g_NoNeighbours)
{
    m_iPriority = -970;
    GrowArrayInit(&m_WorldMatrixList);
    GrowArrayInit(&m_WorldMatrixScratch);
    GrowArrayInit(&m_ProjectorList);
    GrowArrayInit(&m_LateUpdateList);
    GrowArrayInit(&m_DisplayModes);
    std::memset(m_aLinkRecords, 0, sizeof(m_aLinkRecords));
    std::memcpy(DisplayListSortModes, g_aucDefaultDisplayListSortModes, sizeof(DisplayListSortModes));
    // The window manager this process runs is the one render nodes and cameras reach.
    if (!s_pInstance)
        s_pInstance = this;
    // Unlike the instance static, which stays with the first manager until an Open, these hooks
    // pass to whichever manager was constructed last.
    OvSetRenderFrameServices(this);
    OvSetAreaWindowServices(&m_AreaServices);
    OvGetWorldWindow().m_pServices = this;
}

OvWindowManagerBase::~OvWindowManagerBase()
{
    // Inside a destructor this reaches the version of this class, even when a derived class
    // overrides it; a derived class has to drop its own data in its own destructor.
    DeleteRuntimeData();
    // Close may have emptied the arenas before. It leaves them with a null base, and freeing null
    // does nothing.
    for (FrameMemoryArena& rArena : m_aArenas)
    {
        std::free(rArena.m_pBase);
        rArena = FrameMemoryArena();
    }
    m_ReleaseQueue.Free();
    m_FromDefaultQueue.Free();
    m_PlayerViewQueue.Free();
    GrowArrayFree(&m_WorldMatrixList);
    GrowArrayFree(&m_WorldMatrixScratch);
    GrowArrayFree(&m_ProjectorList);
    GrowArrayFree(&m_LateUpdateList);
    GrowArrayFree(&m_DisplayModes);
    // The hooks are cleared just when they still point at this manager, so destroying an old
    // manager does not unhook one that took over since.
    if (OvGetRenderFrameServices() == this)
        OvSetRenderFrameServices(nullptr);
    if (OvGetAreaWindowServices() == &m_AreaServices)
        OvSetAreaWindowServices(nullptr);
    if (OvGetWorldWindow().m_pServices == this)
        OvGetWorldWindow().m_pServices = nullptr;
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void OvWindowManagerBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (pRoot)
    {
        auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, uint32_t uiMax) {
            return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind, 0, uiMax), pField, 1, -1, 0xFFFFFFFFu,
                                       nullptr);
        };
        declare("DefaultTargetWidth", ATTR_NOT_SAVED | ATTR_TYPE_U32, &DefaultTargetWidth, 0x7FFFFFFFu);
        declare("DefaultTargetHeight", ATTR_NOT_SAVED | ATTR_TYPE_U32, &DefaultTargetHeight, 0x7FFFFFFFu);
        declare("m_bDisableFrameBuffering", ATTR_NOT_SAVED | ATTR_TYPE_U32, &m_bDisableFrameBuffering, 0x7FFFFFFFu);
        // The one attribute here declared without ATTR_NOT_SAVED. Its range, 0 to 3, is put on the
        // returned attribute, hence the test that one came back.
        if (OvAttribute* pLod = declare("LevelOfDetail", ATTR_TYPE_U32, &m_Graphics.LevelOfDetail, 3))
        {
            pLod->m_Type.m_Min = 0;
            pLod->m_Type.m_Max = 3;
        }
    }
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add Window", 1, 1, 1, OvMakeClassId("OWIN"), 0);
}

// --- Lifecycle ---------------------------------------------------------------------------

int OvWindowManagerBase::Open()
{
    if (OvApp* pApp = GetApp())
    {
        pApp->JoinEndFrameList(this);
        pApp->JoinUpdateList(this);
    }
    // Claims the instance and the hooks again: another manager may have taken them since
    // construction, and Close clears the two service hooks.
    s_pInstance = this;
    OvSetRenderFrameServices(this);
    OvSetAreaWindowServices(&m_AreaServices);
    OvGetWorldWindow().m_pServices = this;
    // Area updates are posted to these records in the scene update and run at the
    // frame's worker join (no worker thread ever drains them in this program).
    OvAreaWorkers& rWorkers = OvAreaWorkers::Get();
    rWorkers.m_bJobPath = UseWorkerJobs != 0;
    // Close sets this count back to zero.
    rWorkers.SetWorkerCount(OV_PROCESSOR_COUNT);
    for (FrameMemoryArena& rArena : m_aArenas)
    {
        // An arena that still has its block keeps it, so opening twice without a Close does not
        // allocate again; its cursor and counters are rewound below in either case.
        if (!rArena.m_pBase)
        {
            // The size has to stay a multiple of the 128-byte alignment, as std::aligned_alloc
            // expects. The block goes back through std::free.
            rArena.m_pBase = static_cast<unsigned char*>(std::aligned_alloc(128, OV_FRAME_ARENA_BYTES));
            if (!rArena.m_pBase)
                return 0;
            std::memset(rArena.m_pBase, 0, OV_FRAME_ARENA_BYTES);
        }
        rArena.m_pCurrent = rArena.m_pBase;
        // The guard bytes at the end lie outside the usable capacity; ResetFrameMemory clears that
        // many bytes beyond the cursor as well.
        rArena.m_uiCapacity = OV_FRAME_ARENA_BYTES - OV_FRAME_ARENA_GUARD;
        rArena.m_uiBytesUsed = 0;
    }
    std::memset(m_aLinkRecords, 0, sizeof(m_aLinkRecords));
    m_auiLinkRecordCounts[0] = m_auiLinkRecordCounts[1] = 0;
    // Gives the world window and the mouse their sizes before the first frame; RenderAllWindows
    // repeats it each frame.
    PublishWorldWindowValues();
    return 1;
}

// Makes the two built-in windows from a small table, both looking through the default camera,
// which may be null when there is no camera manager. A window whose field is already set is
// skipped, so a repeated call creates no duplicates.
int OvWindowManagerBase::CreateRuntimeData()
{
    OvCameraManager* pCameras = GetCameraManager();
    OvSgCameraNode* pCamera = pCameras ? pCameras->GetDefaultCamera() : nullptr;

    struct BuiltIn
    {
        const char* pcName;
        uint32_t uiClear;
        uint32_t uiSet;
        OvSgWindowNodeBase** ppField;
    };
    // Table order is draw order: windows join the tail of the render list, so the overlay window
    // is drawn after the default window and lands on top of it.
    const BuiltIn aBuiltIns[] = {
        {"OvDefaultWindow", 0, OV_WINDOW_ALLOW_ROS_DEBUG | OV_WINDOW_ALLOW_ROS_DEBUG_CAMERA | OV_WINDOW_PLAYER_VIEW,
         &m_pDefaultWindow},
        // It clears depth but not colour.
        {"OverlayWindow", OV_WINDOW_CLEAR_COLOUR | OV_WINDOW_CLEAR_DEPTH | 0x3000u,
         OV_WINDOW_CLEAR_DEPTH | OV_WINDOW_ALLOW_ROS_DEBUG | OV_WINDOW_ALLOW_ROS_DEBUG_CAMERA, &m_pOverlayWindow},
    };
    for (const BuiltIn& builtIn : aBuiltIns)
    {
        if (*builtIn.ppField)
            continue;
        OvSgWindowNode* pWindow = SpawnWindow();
        pWindow->SetName(builtIn.pcName);
        pWindow->SetActiveCamera(pCamera);
        pWindow->CaptureResetState();
        // Bits are cleared first and set second, so a bit in both masks ends up set. For the
        // overlay window that is OV_WINDOW_CLEAR_DEPTH, while its OV_WINDOW_CLEAR_COLOUR stays
        // off.
        pWindow->m_uiFlags = (pWindow->m_uiFlags & ~builtIn.uiClear) | builtIn.uiSet;
        *builtIn.ppField = pWindow;   // SpawnWindow's reference
        // The list takes a reference of its own, separate from the one the field keeps from
        // SpawnWindow.
        AddWindowToRenderList(pWindow);
    }
    return 1;
}

// Drops the references and per-frame lists but leaves the arenas and the display modes to Close
// and the destructor. It can run more than once, as the destructor calls it again: lists and
// fields are left empty.
void OvWindowManagerBase::DeleteRuntimeData()
{
    m_ReleaseQueue.Empty();
    m_FromDefaultQueue.Empty();
    m_PlayerViewQueue.Empty();
    GrowArrayFree(&m_WorldMatrixList);
    GrowArrayFree(&m_WorldMatrixScratch);
    GrowArrayFree(&m_ProjectorList);
    GrowArrayFree(&m_LateUpdateList);

    // Both lists are detached under the lock and walked after it is given up. A release can
    // destroy a window, and code reached from there may want the same lock, as ForgetImageInstance
    // does.
    m_RenderListLock.Lock();
    WindowRenderListEntry* apLists[] = {m_pRenderListHead, m_pRenderListFree};
    m_pRenderListHead = m_pRenderListTail = m_pRenderListFree = nullptr;
    m_RenderListLock.Unlock();
    for (WindowRenderListEntry* pEntry : apLists)
    {
        while (pEntry)
        {
            WindowRenderListEntry* pNext = pEntry->m_pNext;
            OvNodeBase::Release(pEntry->m_pWindow);
            delete pEntry;
            pEntry = pNext;
        }
    }

    // The pointers are copied and the fields cleared before the first release, so nothing reached
    // from a window's destruction can find a half-released window through the manager.
    OvSgWindowNodeBase* apWindows[] = {m_pCurrentWindow, m_pExecutingWindow, m_pOverlayTarget, m_pDefaultWindow,
                                       m_pOverlayWindow};
    m_pCurrentWindow = m_pExecutingWindow = m_pOverlayTarget = m_pDefaultWindow = m_pOverlayWindow = nullptr;
    for (OvSgWindowNodeBase* pWindow : apWindows)
        OvNodeBase::Release(pWindow);

    m_RectPool.DestroyAll();
    m_WindowPool.DestroyAll();
    m_CameraPool.DestroyAll();
    OvManagerBase::DeleteRuntimeData();
}

// Undoes Open: arenas, display modes, service hooks and worker count go, and the mouse loses its
// virtual screen size. The instance static stays set until the destructor.
void OvWindowManagerBase::Close()
{
    OvManagerBase::Close();
    GrowArrayFree(&m_DisplayModes);
    for (FrameMemoryArena& rArena : m_aArenas)
    {
        std::free(rArena.m_pBase);
        // The null base left here is what makes a later Open allocate a fresh block.
        rArena = FrameMemoryArena();
    }
    if (OvGetRenderFrameServices() == this)
        OvSetRenderFrameServices(nullptr);
    if (OvGetAreaWindowServices() == &m_AreaServices)
        OvSetAreaWindowServices(nullptr);
    OvAreaWorkers::Get().SetWorkerCount(0);
    OvMouse::SetVirtualScreenSize(0.0f, 0.0f);
}

// Ages the three temporary pools and rewinds one bank of frame memory. Pointers obtained from that
// bank through AllocateFrameMemory or AllocateLinkRecord must not be used after this.
void OvWindowManagerBase::EndFrame()
{
    m_RectPool.Age();
    m_WindowPool.Age();
    m_CameraPool.Age();
    m_pNeighbours->VParticleEndFrame();
    // The bank whose jobs have just run.
    ResetFrameMemory(OtherFrameBufferIndex.load());
}

// --- The frame -----------------------------------------------------------------------------

void OvWindowManagerBase::RenderAllWindows()
{
    OvApp* pApp = GetApp();
    // 1. The managers are not open before the input manager exists.
    if (!pApp || !pApp->GetCachedManager(OvCached_Input))
        return;
    // Copies the sizes anew each frame, so a change to the default target size reaches the world
    // window before anything updates.
    PublishWorldWindowValues();

    // 2, 3. The update phase, then every scene that updates.
    pApp->UpdateManagers();
    if (auto* pScenes = dynamic_cast<OvSceneGraphManager*>(pApp->GetCachedManager(OvCached_SceneGraph)))
        pScenes->UpdateAllScenes();

    // 4. Worker join: no worker thread runs in this program, so the area update
    // jobs posted during the scene update run here, in posting order.
    OvAreaWorkers::Get().Join();
    auto* pThreads = dynamic_cast<OvThreadManagerBase*>(pApp->GetCachedManager(OvCached_Thread));

    // 5. Animated cameras may queue camera switches.
    if (OvCameraManager* pCameras = GetCameraManager())
    {
        for (OvSgNode* pNode = pCameras->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            if (auto* pCamera = dynamic_cast<OvSgCameraNode*>(pNode))
                pCamera->ApplyAnimatorChannel();
        }
    }

    // 6, 7. Queued camera changes reach the windows; pending cameras become active.
    ApplyCameraQueues();
    // Has to follow the queues, which merely mark cameras as pending; in this order a switch
    // queued during the scene update already shows in this frame's rendering.
    ActivatePendingCameras();

    // 8. World matrices of the nodes that moved this frame.
    ProcessWorldMatrixList();

    // 9, 10. Post-update, the late updates, then the frusta of the projectors
    // registered meanwhile.
    pApp->PostUpdateManagers();
    RunLateUpdates();
    for (uint32_t i = 0; i < m_ProjectorList.m_uiCount; ++i)
        m_pNeighbours->ProjectorUpdateFrustum(static_cast<OvNodeBase*>(m_ProjectorList.m_ppItems[i]));
    m_ProjectorList.m_uiCount = 0;

    // 11, 12. Every window of the render list, in list order.
    m_bRendering = 1;
    // The next link is read after the window has rendered, so a window appended during the walk is
    // still drawn in this frame.
    for (WindowRenderListEntry* pEntry = m_pRenderListHead; pEntry; pEntry = pEntry->m_pNext)
        RenderWindowOfList(pEntry->m_pWindow);

    // 13, 14. The render job presents what the previous frame's jobs drew.
    SetCurrentWindow(nullptr);
    // The job is queued after whatever the windows posted while rendering.
    if (CanRender())
        PostJob(this);

    // 15. The worker's end of frame: last frame's jobs, the end-of-frame managers,
    // the flips and the clock tick.
    if (pThreads && pThreads->GetRenderWorker())
        pThreads->GetRenderWorker()->EndFrame();

    // 16.
    m_bRendering = 0;
    m_pNeighbours->OverlayClearFrameWord();
}

// Runs the late updates and empties the list. The array pointer is fetched anew on each turn
// because an append during the loop may move the storage, and the count is zeroed after the loop
// so that such entries are not lost.
void OvWindowManagerBase::RunLateUpdates()
{
    // By index: a late update may append further entries, which run in this pass too.
    for (uint32_t i = 0; i < m_LateUpdateList.m_uiCount; ++i)
        static_cast<OvNodeBase*>(m_LateUpdateList.m_ppItems[i])->LateUpdate();
    m_LateUpdateList.m_uiCount = 0;
}

// Handles one entry of the render list. The window becomes current even when it is disabled; its
// update, shadow and render steps need the enabled bit, while the debug overlay is decided
// separately at the end.
void OvWindowManagerBase::RenderWindowOfList(OvSgWindowNodeBase* pWindow)
{
    OvCameraManager* pCameras = GetCameraManager();
    SetCurrentWindow(pWindow);
    if ((pWindow->m_uiBaseFlags & Bnf_Enabled) && CanRender())
    {
        // The camera manager's active camera is valid for this window's steps and goes back to
        // null after them.
        if (pCameras)
            pCameras->SetActiveCamera(pWindow->GetActiveCamera());
        // Starts the window with empty light and fog state, so nothing left by the previous window
        // colours this one.
        ResetLightRenderContext();
        if (pWindow->m_uiBaseFlags & Bnf_ActiveUpdate)
            pWindow->Update();
        // The shadow steps sit between the window's update and its render, so they see the updated
        // window and are finished before it draws.
        if (pWindow->m_uiFlags & OV_WINDOW_PLAYER_VIEW)
        {
            m_pNeighbours->ShadowPreUpdate();
            m_pNeighbours->ShadowUpdateCascades();
            UpdateListenerCamera();
        }
        if (pWindow->m_uiBaseFlags & Bnf_ActiveRender)
            pWindow->Render();
        if (pCameras)
            pCameras->SetActiveCamera(nullptr);
    }
    // The overlay draws after its target, whatever that window's own state. With
    // no target set it draws after the overlay window, which holds the game's HUD,
    // so that nothing of the HUD covers the debug windows (after the default
    // window when there is no overlay window).
    OvSgWindowNodeBase* pTarget =
        m_pOverlayTarget ? m_pOverlayTarget : (m_pOverlayWindow ? m_pOverlayWindow : m_pDefaultWindow);
    // Compared against the one chosen target, so the overlay is drawn after a single window of the
    // list; a target that is not in the render list gets no overlay.
    if (pTarget && pWindow == pTarget && !(pTarget->m_uiBaseFlags & OV_WINDOW_BASE_NO_OVERLAY))
    {
        // Set again because the block above cleared it, or was skipped for a disabled window.
        if (pCameras)
            pCameras->SetActiveCamera(pTarget->GetActiveCamera());
        m_pNeighbours->OverlayRender();
    }
}

// Turns the three camera queues into pending cameras, with later passes overriding earlier ones.
// Example: a player view shows A, and in one frame A is released and B is queued from default. The
// first pass makes the default camera pending, the second finds the window showing the default and
// makes B pending, so ActivatePendingCameras goes from A straight to B.
void OvWindowManagerBase::ApplyCameraQueues()
{
    OvCameraManager* pCameras = GetCameraManager();
    OvSgCameraNode* pDefault = pCameras ? pCameras->GetDefaultCamera() : nullptr;
    // With no default camera a matching window just loses its pending camera; its active camera
    // stays, since ActivatePendingCameras acts on non-null ones.
    for (uint32_t i = 0; i < m_ReleaseQueue.m_uiCount; ++i)
    {
        OvSgCameraNode* pCamera = m_ReleaseQueue.m_ppItems[i];
        for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        {
            auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pNode);
            if (pWindow && WindowShows(pWindow, pCamera))
                GivePending(pWindow, pDefault);
        }
    }
    for (uint32_t i = 0; i < m_FromDefaultQueue.m_uiCount; ++i)
    {
        OvSgCameraNode* pCamera = m_FromDefaultQueue.m_ppItems[i];
        for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        {
            auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pNode);
            // The test of pDefault matters: a null default would otherwise match each window that
            // has no pending camera.
            if (pWindow && pDefault && WindowShows(pWindow, pDefault))
                GivePending(pWindow, pCamera);
        }
    }
    // Ignores what the window shows now, so this queue wins over the other two, and among several
    // queued cameras the last one wins.
    for (uint32_t i = 0; i < m_PlayerViewQueue.m_uiCount; ++i)
    {
        OvSgCameraNode* pCamera = m_PlayerViewQueue.m_ppItems[i];
        for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        {
            auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pNode);
            if (pWindow && (pWindow->m_uiFlags & OV_WINDOW_PLAYER_VIEW))
                GivePending(pWindow, pCamera);
        }
    }
    // Emptied after the passes because the queues' references keep the cameras alive while the
    // loops use them.
    m_ReleaseQueue.Empty();
    m_FromDefaultQueue.Empty();
    m_PlayerViewQueue.Empty();
}

// Makes pending cameras active in each window the manager holds, whether or not it is in the
// render list. The outgoing camera still gets its matrix update first.
void OvWindowManagerBase::ActivatePendingCameras()
{
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pNode);
        if (!pWindow)
            continue;
        // No scene walk reaches a camera without a parent.
        OvSgCameraNode* pActive = pWindow->GetActiveCamera();
        if (pActive && !pActive->GetParent() && IsEnabledAndUpdating(pActive))
        {
            pActive->UpdateWorldMatrix();
            pActive->PostTransformUpdate();
        }
        if (OvSgCameraNode* pPending = pWindow->GetPendingCamera())
        {
            pWindow->SetActiveCamera(pPending);
            // The aspect is brought up to date at the switch, before the camera's first rendered
            // frame in this window.
            pPending->UpdateAspectFromDisplay();
            pWindow->SetPendingCamera(nullptr);
        }
    }
}

// Works in two passes: the listed nodes first get their matrices, then those with bit 0x80 set get
// PostTransformUpdate. That way the second step can rely on the matrices of other listed nodes
// being current. Nodes without the bit age their flags at once.
void OvWindowManagerBase::ProcessWorldMatrixList()
{
    for (uint32_t i = 0; i < m_WorldMatrixList.m_uiCount; ++i)
    {
        auto* pNode = static_cast<OvSgNode*>(m_WorldMatrixList.m_ppItems[i]);
        pNode->UpdateWorldMatrix();
        // Tested after UpdateWorldMatrix, so a change that call makes to the bit counts.
        if (pNode->m_uiExtFlags & 0x80u)
            m_WorldMatrixScratch.Append(pNode);
        else
            pNode->AgeWorldMatrixFlags();
    }
    // Reset before the second pass, so a node that PostTransformUpdate marks as moved is kept for
    // the next call instead of being wiped.
    m_WorldMatrixList.m_uiCount = 0;
    for (uint32_t i = 0; i < m_WorldMatrixScratch.m_uiCount; ++i)
        static_cast<OvSgNode*>(m_WorldMatrixScratch.m_ppItems[i])->PostTransformUpdate();
    m_WorldMatrixScratch.m_uiCount = 0;
}

// Chooses the camera the listener follows, called for player views after their shadow steps. Where
// no branch applies, the listener keeps the camera it had.
void OvWindowManagerBase::UpdateListenerCamera()
{
    OvCameraManager* pCameras = GetCameraManager();
    if (!pCameras)
        return;
    // While the debug fly camera stands in, the listener stays with the camera
    // the game asked for: the window's own.
    if (pCameras->IsDebugCameraOverride())
    {
        if (m_pCurrentWindow && m_pCurrentWindow->GetActiveCamera())
            m_pNeighbours->SetListenerCamera(m_pCurrentWindow->GetActiveCamera());
        return;
    }
    // RenderWindowOfList has just set the manager's active camera from this window. Windows with
    // OV_WINDOW_BASE_NO_OVERLAY do not move the listener.
    if (m_pCurrentWindow && (m_pCurrentWindow->m_uiFlags & OV_WINDOW_PLAYER_VIEW) &&
        !(m_pCurrentWindow->m_uiBaseFlags & OV_WINDOW_BASE_NO_OVERLAY) && pCameras->m_pActiveCamera)
        m_pNeighbours->SetListenerCamera(pCameras->m_pActiveCamera);
}

// Queues the job on the render worker, or runs it on the spot when worker jobs are off or there is
// no worker. In the second case Run may receive a null worker.
void OvWindowManagerBase::PostJob(OvNodeBase* pJob)
{
    OvApp* pApp = GetApp();
    auto* pThreads = pApp ? dynamic_cast<OvThreadManagerBase*>(pApp->GetCachedManager(OvCached_Thread)) : nullptr;
    OvThreadWorkerProcessor* pWorker = pThreads ? pThreads->GetRenderWorker() : nullptr;
    if (UseWorkerJobs && pWorker)
        pWorker->PostJob(pJob, 0);
    else
        pJob->Run(pWorker);
}

// Empties the shared stacks and counts; RenderWindowOfList calls it before an enabled window
// updates.
void OvWindowManagerBase::ResetLightRenderContext()
{
    OvLightStacks& rLights = OvGetLightStacks();
    rLights.m_FogStack.clear();
    rLights.m_ScatterStack.clear();
    rLights.m_uiLocalCount = 0;
    rLights.m_uiGlobalCount = 0;
}

// --- Debug render-list selection ----------------------------------------------------------

void OvWindowManagerBase::Update()
{
    OvApp* pApp = GetApp();
    if (!pApp || !(pApp->m_uiAppFlags & OV_APP_DEBUG_SELECTION_BIT))
        return;
    // A selection step is taken at most once per frame number, even when Update is called several
    // times in that frame.
    const uint32_t uiFrame = pApp->GetFrameCount();
    if (uiFrame == m_uiLastSelectionFrame)
        return;
    OvInputDevice* pKeyboard = GetDebugKeyboard();
    if (!pKeyboard || !pKeyboard->WasPressed(OV_HID_SPACE) || !pApp->IsDebugMode())
        return;
    m_uiLastSelectionFrame = uiFrame;
    int32_t iSelected = OvGetDisplayListSelector();
    // Control with space steps forward and shift with space steps back. With both or neither held,
    // the selector is written back unchanged.
    const bool bControl = pKeyboard->IsHeld(OV_HID_LEFT_CONTROL) != 0;
    const bool bShift = pKeyboard->IsHeld(OV_HID_LEFT_SHIFT) != 0;
    if (bControl && !bShift)
        ++iSelected;
    else if (bShift && !bControl)
        --iSelected;
    // Wraps in a ring from -1 to OV_DISPLAY_LIST_COUNT - 1: one step past the last list gives -1,
    // and stepping back from -1 gives -2, which becomes the last list. The cast keeps the
    // comparison signed; unsigned, -1 would count as a huge value.
    if (iSelected >= int32_t(OV_DISPLAY_LIST_COUNT))
        iSelected = -1;
    else if (iSelected < -1)
        iSelected = int32_t(OV_DISPLAY_LIST_COUNT) - 1;
    OvSetDisplayListSelector(iSelected);
}

// Answers the first keyboard, or null when there is no application, input manager or keyboard. No
// reference is handed over.
OvInputDevice* OvWindowManagerBase::GetDebugKeyboard() const
{
    OvApp* pApp = GetApp();
    auto* pInput = pApp ? dynamic_cast<OvInputManagerBase*>(pApp->GetCachedManager(OvCached_Input)) : nullptr;
    return pInput && pInput->m_uiKeyboardCount ? pInput->m_apKeyboards[0] : nullptr;
}

// Copies 256 entries per channel, so a non-null source must have that many. A null source keeps
// that channel's old ramp. The counter rises on each call, even when nothing was copied.
void OvWindowManagerBase::SetGammaRamp(const uint16_t* puiRed, const uint16_t* puiGreen, const uint16_t* puiBlue)
{
    const uint16_t* apSource[3] = {puiRed, puiGreen, puiBlue};
    for (uint32_t c = 0; c < 3; ++c)
        if (apSource[c])
            std::copy(apSource[c], apSource[c] + 256, m_auiGammaRamp[c]);
    ++m_uiGammaRampCount;
}

// --- Platform hooks ---------------------------------------------------------------------------

void OvWindowManagerBase::Present()
{
    // The base version presents nothing itself; it resets the texture stages when a texture
    // manager is there.
    OvApp* pApp = GetApp();
    if (auto* pTextures = pApp ? dynamic_cast<OvTextureManagerBase*>(pApp->GetCachedManager(OvCached_Texture)) : nullptr)
        pTextures->ResetTextureStages();
}

// Walks the manager's node list, not the render list, so windows that are not being drawn are
// emptied too.
void OvWindowManagerBase::ClearDisplayLists()
{
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        if (auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pNode))
            pWindow->ClearAllQueues();
    }
}

// --- Windows and cameras ---------------------------------------------------------------------

OvSgWindowNode* OvWindowManagerBase::SpawnWindow()
{
    // Joining the node list is what lets the camera queues, ReplaceCamera and
    // RemoveSceneFromWindows find the window. The extra reference belongs to the caller, who has
    // to release it.
    auto* pWindow = new OvSgWindowNode;
    AppendSgNode(pWindow);
    pWindow->AddRef();
    return pWindow;
}

// A pooled window may still carry its last user's state, so the render target, shared scene list
// and scenes are dropped before it is handed out. Other settings, such as the clear colour, are
// not reset here, so callers set what they need.
OvSgWindowNodeBase* OvWindowManagerBase::AcquireTempWindow()
{
    OvSgWindowNode* pWindow = m_WindowPool.Take();
    pWindow->CreateRuntimeData();
    pWindow->ReleaseRenderTarget();
    pWindow->SetSharedSceneList(nullptr);
    pWindow->ClearScenes();
    return pWindow;
}

OvSgCameraNode* OvWindowManagerBase::AcquireTempCamera()
{
    return m_CameraPool.Take();
}

// Clears the caller's pointer before releasing, so the caller is not left with a pointer to a
// window that the release destroyed.
void OvWindowManagerBase::ReleaseWindowRef(OvSgWindowNodeBase** ppWindow)
{
    if (!ppWindow)
        return;
    OvSgWindowNodeBase* pWindow = *ppWindow;
    *ppWindow = nullptr;
    OvNodeBase::Release(pWindow);
}

// Same order as ReleaseWindowRef: the caller's pointer is null before the camera can go away.
void OvWindowManagerBase::ReleaseCameraRef(OvSgCameraNode** ppCamera)
{
    if (!ppCamera)
        return;
    OvSgCameraNode* pCamera = *ppCamera;
    *ppCamera = nullptr;
    OvNodeBase::Release(pCamera);
}

// Makes pNew pending in the windows that show pOld, at once and without a queue. The switch itself
// waits for the next ActivatePendingCameras.
void OvWindowManagerBase::ReplaceCamera(OvSgCameraNode* pNew, OvSgCameraNode* pOld)
{
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pNode);
        if (pWindow && WindowShows(pWindow, pOld))
            GivePending(pWindow, pNew);
    }
}

void OvWindowManagerBase::RemoveSceneFromWindows(OvSgNode* pScene)
{
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        if (auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pNode))
            pWindow->RemoveScene(pScene);
    }
}

// Appends at the tail, which makes the window the last one drawn. Null and a window already in the
// list are ignored, so adding twice neither moves it nor takes a second reference.
void OvWindowManagerBase::AddWindowToRenderList(OvSgWindowNodeBase* pWindow)
{
    if (!pWindow)
        return;
    m_RenderListLock.Lock();
    for (WindowRenderListEntry* pEntry = m_pRenderListHead; pEntry; pEntry = pEntry->m_pNext)
    {
        if (pEntry->m_pWindow == pWindow)
        {
            m_RenderListLock.Unlock();
            return;
        }
    }
    WindowRenderListEntry* pEntry = m_pRenderListFree;
    // Whatever window a recycled entry still names is released after the lock is given up, for the
    // same reason as in DeleteRuntimeData.
    OvNodeBase* pLeft = nullptr;
    if (pEntry)
    {
        m_pRenderListFree = pEntry->m_pNext;
        pLeft = pEntry->m_pWindow;
    }
    else
    {
        pEntry = new WindowRenderListEntry;
    }
    pWindow->AddRef();
    pEntry->m_pWindow = pWindow;
    pEntry->m_pNext = nullptr;
    pEntry->m_pPrev = m_pRenderListTail;
    if (m_pRenderListTail)
        m_pRenderListTail->m_pNext = pEntry;
    else
        m_pRenderListHead = pEntry;
    m_pRenderListTail = pEntry;
    m_RenderListLock.Unlock();
    OvNodeBase::Release(pLeft);
}

// Takes a node out of the render list, matching by pointer; a node that is not listed changes
// nothing. The list's reference is released after unlocking, so pInstance may be gone on return
// unless the caller holds one.
void OvWindowManagerBase::ForgetImageInstance(OvSgNode* pInstance)
{
    if (!pInstance)
        return;
    m_RenderListLock.Lock();
    WindowRenderListEntry* pEntry = m_pRenderListHead;
    while (pEntry && pEntry->m_pWindow != pInstance)
        pEntry = pEntry->m_pNext;
    OvNodeBase* pWindow = nullptr;
    // The neighbours' links are joined around the entry, with the head or tail pointer standing in
    // where a neighbour is missing. The entry then goes to the free list for AddWindowToRenderList
    // to reuse.
    if (pEntry)
    {
        (pEntry->m_pPrev ? pEntry->m_pPrev->m_pNext : m_pRenderListHead) = pEntry->m_pNext;
        (pEntry->m_pNext ? pEntry->m_pNext->m_pPrev : m_pRenderListTail) = pEntry->m_pPrev;
        pWindow = pEntry->m_pWindow;
        // A free entry must not name a window whose reference is being given back.
        pEntry->m_pWindow = nullptr;
        pEntry->m_pPrev = nullptr;
        pEntry->m_pNext = m_pRenderListFree;
        m_pRenderListFree = pEntry;
    }
    m_RenderListLock.Unlock();
    OvNodeBase::Release(pWindow);
}

uint32_t OvWindowManagerBase::GetRenderListCount() const
{
    uint32_t uiCount = 0;
    for (WindowRenderListEntry* pEntry = m_pRenderListHead; pEntry; pEntry = pEntry->m_pNext)
        ++uiCount;
    return uiCount;
}

// Counts from the head, so index 0 is the window drawn first. An index past the end gives null,
// and no reference is handed over.
OvSgWindowNodeBase* OvWindowManagerBase::GetRenderListWindow(uint32_t uiIndex) const
{
    WindowRenderListEntry* pEntry = m_pRenderListHead;
    for (uint32_t i = 0; pEntry && i < uiIndex; ++i)
        pEntry = pEntry->m_pNext;
    return pEntry ? pEntry->m_pWindow : nullptr;
}

// Also mirrors the window into the world window. The flags there are a copy: a later change to
// m_uiFlags shows up at the next call, which refreshes them even for the same window.
void OvWindowManagerBase::SetCurrentWindow(OvSgWindowNodeBase* pWindow)
{
    ReplaceCountedAs(m_pCurrentWindow, pWindow);
    OvWorldWindow& rWorld = OvGetWorldWindow();
    rWorld.m_bHasCurrentWindow = pWindow ? 1 : 0;
    rWorld.m_uiCurrentWindowFlags = pWindow ? pWindow->m_uiFlags : 0u;
}

void OvWindowManagerBase::SetOverlayTarget(OvSgWindowNodeBase* pWindow)
{
    // Null brings back the fallback in RenderWindowOfList: the overlay window, or the default
    // window without one.
    ReplaceCountedAs(m_pOverlayTarget, pWindow);
}

// Prefers the application's cached manager and falls back to the class's own instance when there
// is no application or the cached one is missing or of another type.
OvCameraManager* OvWindowManagerBase::GetCameraManager() const
{
    OvApp* pApp = GetApp();
    if (pApp)
    {
        if (auto* pCameras = dynamic_cast<OvCameraManager*>(pApp->GetCachedManager(OvCached_Camera)))
            return pCameras;
    }
    return OvCameraManager::Get();
}

namespace
{
// Null until OvSetPrimBatchHooks is called, so users of OvGetPrimBatchHooks have to check.
OvPrimBatchHooks* g_pPrimBatchHooks = nullptr;
}  // namespace

void OvSetPrimBatchHooks(OvPrimBatchHooks* pHooks)
{
    g_pPrimBatchHooks = pHooks;
}

OvPrimBatchHooks* OvGetPrimBatchHooks()
{
    return g_pPrimBatchHooks;
}

void OvSetProjectorFrustumUpdater(OvProjectorFrustumUpdater pfnUpdate)
{
    g_pfnProjectorFrustum = pfnUpdate;
}

// The default hook forwards to the installed function. A derived hook class that overrides this
// bypasses that function unless it calls the base.
void OvFrameNeighbourHooks::ProjectorUpdateFrustum(OvNodeBase* pProjector)
{
    if (g_pfnProjectorFrustum && pProjector)
        g_pfnProjectorFrustum(pProjector);
}

void OvWindowManagerBase::SetNeighbours(OvFrameNeighbourHooks* pHooks)
{
    // Null goes back to the do-nothing set, which keeps m_pNeighbours non-null. The hooks are not
    // owned, so they must stay alive until they are replaced.
    m_pNeighbours = pHooks ? pHooks : &g_NoNeighbours;
}

OvApp* OvWindowManagerBase::GetApp() const
{
    return OvGetApp();
}

// Feeds the list that ProcessWorldMatrixList works through and empties during RenderAllWindows.
void OvWindowManagerBase::AppendDirtyTransform(OvSgNode* pNode)
{
    if (pNode)
        m_WorldMatrixList.Append(pNode);
}

// Copies values, not addresses: a change to the manager's sizes is seen by the world window and
// the mouse after the next call.
void OvWindowManagerBase::PublishWorldWindowValues()
{
    OvWorldWindow& rWorld = OvGetWorldWindow();
    rWorld.m_pServices = this;
    rWorld.m_fVirtualWidth = m_fVirtualWidth;
    rWorld.m_fVirtualHeight = m_fVirtualHeight;
    rWorld.DefaultTargetWidth = DefaultTargetWidth;
    rWorld.DefaultTargetHeight = DefaultTargetHeight;
    OvMouse::SetVirtualScreenSize(m_fVirtualWidth, m_fVirtualHeight);
}

// --- World hooks ------------------------------------------------------------------------------

int OvWindowManagerBase::HasBuiltInWindows() const
{
    // Both windows are needed; one alone answers 0.
    return m_pDefaultWindow && m_pOverlayWindow ? 1 : 0;
}

void OvWindowManagerBase::AddSceneToDefaultWindow(OvSgNode* pScene)
{
    // Without a default window the scene is simply not added; nothing is kept for later.
    if (m_pDefaultWindow)
        m_pDefaultWindow->AddScene(pScene);
}

void OvWindowManagerBase::AddSceneToOverlayWindow(OvSgNode* pScene)
{
    if (m_pOverlayWindow)
        m_pOverlayWindow->AddScene(pScene);
}

void OvWindowManagerBase::QueueCameraFromDefault(OvSgNode* pCamera)
{
    // The cast picks the overload for cameras; a node that is not a camera goes on as null.
    QueueCameraFromDefault(dynamic_cast<OvSgCameraNode*>(pCamera));
}

void OvWindowManagerBase::QueueCameraRelease(OvSgNode* pCamera)
{
    QueueCameraRelease(dynamic_cast<OvSgCameraNode*>(pCamera));
}

// --- Frame memory --------------------------------------------------------------------------------

void* OvWindowManagerBase::AllocateFrameMemory(uint32_t uiBank, size_t uiBytes)
{
    // The mask folds the bank number to 0 or 1, so a running frame index can be passed directly.
    FrameMemoryArena& rArena = m_aArenas[uiBank & 1u];
    if (!rArena.m_pBase)
        return nullptr;
    const uintptr_t uiCurrent = reinterpret_cast<uintptr_t>(rArena.m_pCurrent);
    // Rounds up to 16 bytes. With the cursor at 0x1005, adding 15 gives 0x1014 and the mask leaves
    // 0x1010, 11 bytes of padding. A request for 20 bytes then counts as 31 and moves the cursor
    // to 0x1024.
    const uintptr_t uiAligned = (uiCurrent + 15u) & ~uintptr_t(15u);
    rArena.m_uiBytesUsed += (uiAligned - uiCurrent) + uiBytes;
    // The count of requested bytes never falls within a frame, so once one
    // request has not fitted no later one does either.
    const size_t uiEnd = (uiAligned - reinterpret_cast<uintptr_t>(rArena.m_pBase)) + uiBytes;
    // A request that would end exactly at the capacity is refused as well. The cursor stays put on
    // refusal, but the bytes have already been counted.
    if (uiEnd >= rArena.m_uiCapacity || rArena.m_uiBytesUsed >= rArena.m_uiCapacity)
        return nullptr;
    rArena.m_pCurrent = reinterpret_cast<unsigned char*>(uiAligned + uiBytes);
    return reinterpret_cast<void*>(uiAligned);
}

FrameLinkRecord* OvWindowManagerBase::AllocateLinkRecord(uint32_t uiBank)
{
    // Taken by reference, so the increment below moves the bank's own counter.
    uint32_t& ruiCount = m_auiLinkRecordCounts[uiBank & 1u];
    // A request past the array is refused, as a full arena is.
    if (ruiCount >= OV_FRAME_LINK_RECORDS)
        return nullptr;
    // Records are blanked as they are handed out, because ResetFrameMemory zeroes the counter and
    // leaves the old contents in place.
    FrameLinkRecord* pRecord = &m_aLinkRecords[uiBank & 1u][ruiCount++];
    *pRecord = FrameLinkRecord{};
    return pRecord;
}

// Rewinds one bank and zeroes what was used, so the next frame's allocations start out as zero
// bytes. Its users must have finished by then.
void OvWindowManagerBase::ResetFrameMemory(uint32_t uiBank)
{
    FrameMemoryArena& rArena = m_aArenas[uiBank & 1u];
    if (rArena.m_pBase)
    {
        // Clearing up to the cursor plus the guard avoids wiping the whole block each frame; the
        // cap below keeps the clear inside the allocation.
        size_t uiUsed = size_t(rArena.m_pCurrent - rArena.m_pBase) + OV_FRAME_ARENA_GUARD;
        if (uiUsed > OV_FRAME_ARENA_BYTES)
            uiUsed = OV_FRAME_ARENA_BYTES;
        std::memset(rArena.m_pBase, 0, uiUsed);
        rArena.m_pCurrent = rArena.m_pBase;
    }
    rArena.m_uiBytesUsed = 0;
    m_auiLinkRecordCounts[uiBank & 1u] = 0;
}

// --- Render-frame services ---------------------------------------------------------------------

OvWindowDisplayLists* OvWindowManagerBase::GetCurrentWindow() const
{
    // Hands over no reference, and is null outside the render-list walk once RenderAllWindows has
    // cleared it.
    return m_pCurrentWindow;
}

OvWindowDisplayLists* OvWindowManagerBase::GetExecutingWindow() const
{
    return m_pExecutingWindow;
}

void OvWindowManagerBase::SetExecutingWindow(OvWindowDisplayLists* pWindow)
{
    // An argument that is null or not a window node clears the field and releases the window held
    // before.
    ReplaceCountedAs(m_pExecutingWindow, dynamic_cast<OvSgWindowNodeBase*>(pWindow));
}

int OvWindowManagerBase::IsDefaultWindow(const OvWindowDisplayLists* pWindow) const
{
    // The cast brings both sides to the same base type before comparing. Null, or a missing
    // default window, gives 0.
    return pWindow && m_pDefaultWindow && pWindow == static_cast<const OvWindowDisplayLists*>(m_pDefaultWindow) ? 1 : 0;
}

// Classes count from 1 and columns run the other way: class 1 reads the last column and class
// OV_LOD_COLUMNS reads column 0. A level or class outside the table gives -1, so callers have to
// test for a negative result.
float OvWindowManagerBase::GetDistanceCullSquared(int32_t iLevel, uint32_t uiClass) const
{
    if (iLevel < 0 || iLevel >= OV_LOD_ROWS || uiClass < 1 || uiClass > OV_LOD_COLUMNS)
        return -1.0f;
    return m_Graphics.m_afLodDistances[iLevel][OV_LOD_COLUMNS - uiClass];
}

// --- Graphics settings --------------------------------------------------------------------------

void OvWindowManagerBase::ApplyGraphicsQuality(int32_t iLevel)
{
    // Runs first because the switches passed on below are read after it. A manager that does not
    // exist yet is skipped and does not get these values from this call.
    m_Graphics.ApplyGraphicsQuality(uint32_t(iLevel), GetOpenGLMajorVersion());
    const OvGraphicsQualitySwitches& rSwitches = OvGetGraphicsQualitySwitches();
    OvTextureSizeLevel() = rSwitches.m_iTextureSizeLevel;
    if (OvMaterialManager* pMaterials = OvMaterialManager::Get())
    {
        pMaterials->m_uiEnableNormalMaps = rSwitches.m_uiEnableNormalMaps;
        pMaterials->m_uiEnableGlossMaps = rSwitches.m_uiEnableGlossMaps;
    }
    if (OvEntityManager* pEntities = OvEntityManager::Get())
        pEntities->m_uiEnableReflectors = rSwitches.m_uiEnableReflectors;
}

// Caches the answer in the object although the method is const; a negative value means not asked
// yet. The leading :: picks the free function, as the plain name would call this method again.
int32_t OvWindowManagerBase::GetOpenGLMajorVersion() const
{
    // The probe context is made once; the answer does not change while the
    // program runs.
    if (m_iOpenGLMajorVersion < 0)
        m_iOpenGLMajorVersion = ::GetOpenGLMajorVersion();
    return m_iOpenGLMajorVersion;
}

const OvWindowManagerBase::DisplayMode* OvWindowManagerBase::GetDisplayMode(uint32_t uiIndex) const
{
    return static_cast<const DisplayMode*>(m_DisplayModes.Get(uiIndex));
}

void OvWindowManagerBase::SetPendingGraphicsQuality(int32_t iLevel)
{
    m_Graphics.SetPendingGraphicsQuality(uint32_t(iLevel), GetOpenGLMajorVersion());
}

// --- Area window services ------------------------------------------------------------------------

namespace
{
// The cast gives null for null and for display lists that are not window nodes, and the services
// below then do nothing or answer null.
OvSgWindowNodeBase* AsWindow(OvWindowDisplayLists* pWindow)
{
    return dynamic_cast<OvSgWindowNodeBase*>(pWindow);
}
}  // namespace

// Unlike SpawnWindow this does not append the window to the manager's node list, so it is left out
// of the walks there, such as the camera queues. The caller owns the one reference.
OvWindowDisplayLists* OvWindowManagerAreaServices::CreateWindowNode()
{
    auto* pWindow = new OvSgWindowNode;
    pWindow->AddRef();
    return pWindow;
}

OvNodeBase* OvWindowManagerAreaServices::GetCurrentCamera(OvWindowDisplayLists* pWindow)
{
    OvSgWindowNodeBase* p = AsWindow(pWindow);
    return p ? p->GetCurrentCamera() : nullptr;
}

void OvWindowManagerAreaServices::SetCurrentCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera)
{
    if (OvSgWindowNodeBase* p = AsWindow(pWindow))
        p->SetCurrentCamera(pCamera);
}

void OvWindowManagerAreaServices::SetActiveCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera)
{
    if (OvSgWindowNodeBase* p = AsWindow(pWindow))
        p->SetActiveCamera(dynamic_cast<OvSgCameraNode*>(pCamera));
}

void OvWindowManagerAreaServices::SetFaceIndex(OvWindowDisplayLists* pWindow, int32_t iFace)
{
    if (OvSgWindowNodeBase* p = AsWindow(pWindow))
        p->m_iFaceIndex = iFace;
}

void OvWindowManagerAreaServices::SetOwner(OvWindowDisplayLists* pWindow, OvNodeBase* pOwner)
{
    if (OvSgWindowNodeBase* p = AsWindow(pWindow))
        p->m_pOwner = pOwner;
}

void OvWindowManagerAreaServices::SetLinkedWindow(OvWindowDisplayLists* pWindow, void* pLinked)
{
    if (OvSgWindowNodeBase* p = AsWindow(pWindow))
        p->m_pLinkedWindow = pLinked;
}

// Copies the packed and the float form together so that the two keep describing the same colour.
// Nothing changes unless both arguments are windows.
void OvWindowManagerAreaServices::CopyClearColour(OvWindowDisplayLists* pTo, OvWindowDisplayLists* pFrom)
{
    OvSgWindowNodeBase* pT = AsWindow(pTo);
    OvSgWindowNodeBase* pF = AsWindow(pFrom);
    if (!pT || !pF)
        return;
    pT->m_PackedClearColour = pF->m_PackedClearColour;
    pT->ClearColour = pF->ClearColour;
}

const OvPtrArray* OvWindowManagerAreaServices::GetOwnSceneList(OvWindowDisplayLists* pWindow)
{
    OvSgWindowNodeBase* p = AsWindow(pWindow);
    return p ? p->GetOwnSceneList() : nullptr;
}

void OvWindowManagerAreaServices::SetSceneRootList(OvWindowDisplayLists* pWindow, const OvPtrArray* pList)
{
    if (OvSgWindowNodeBase* p = AsWindow(pWindow))
        p->SetSharedSceneList(pList);
}

void OvWindowManagerAreaServices::SetRenderTarget(OvWindowDisplayLists* pWindow, OvNodeBase* pTarget)
{
    if (OvSgWindowNodeBase* p = AsWindow(pWindow))
        p->SetRenderTarget(pTarget);
}

// Stores the colour packed and as floats from 0 to 1: a channel of 255 becomes 1.0, 128 about
// 0.502 and 0 stays 0.
void OvWindowManagerAreaServices::SetClearColour(OvWindowDisplayLists* pWindow, OvRGBA colour)
{
    OvSgWindowNodeBase* p = AsWindow(pWindow);
    if (!p)
        return;
    p->m_PackedClearColour = colour;
    p->ClearColour.r = float(colour.r) / 255.0f;
    p->ClearColour.g = float(colour.g) / 255.0f;
    p->ClearColour.b = float(colour.b) / 255.0f;
    p->ClearColour.a = float(colour.a) / 255.0f;
}

void OvWindowManagerAreaServices::SetFog(OvWindowDisplayLists* pWindow, const OvFogBlock& fog,
                                         const OvScatterBlock* pScatter)
{
    OvSgWindowNodeBase* p = AsWindow(pWindow);
    if (!p)
        return;
    p->m_Fog = fog;
    // A null scatter block leaves the window's old scatter values in place, while the fog is
    // replaced either way.
    if (pScatter)
        p->m_Scatter = *pScatter;
}

void OvWindowManagerAreaServices::SetAutomaticAspect(OvWindowDisplayLists* pWindow, bool bOn)
{
    if (OvSgWindowNodeBase* p = AsWindow(pWindow))
        p->SetAspectMode(bOn ? 1u : 0u);
}
