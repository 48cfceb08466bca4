#pragma once
// OvWindowManagerBase: the platform-independent window manager. It owns every
// window and drives the whole frame: RenderAllWindows runs the managers' update,
// the scene update, the queued camera changes, the world-matrix list, the
// post-update, every window of the render list (update, scene walk, execution
// job) and the end of frame. It also owns the per-bank frame memory and link
// records that render nodes take while they submit, the three pools of temporary
// windows, cameras and rectangles, the three camera queues, the default and
// overlay windows, the display-list sort modes and the graphics settings.
//
// The OpenGL class derives from it; this base answers the platform hooks with
// nothing (CanRender 0, Present only resets the texture stages).
//
// Areas and cube maps reach windows through OvAreaWindowServices (installed with
// the frame services at construction and Open, taken out at Close). The frame's
// worker join runs the area update jobs (OvAreaWorkers), whose worker records
// Open makes: one per processor, with the thread manager's job path.
//
// Ownership: made by its class record (a derived class's; this base has no
// factory). Every window, camera and queue entry it keeps is counted; the
// world-matrix and projector lists hold plain pointers for one frame. Frame
// memory belongs to its bank until the bank's end-of-frame reset.
// Thread: main thread only; the render list has a spin lock for appends.
// Errors: frame memory and link records answer null when full (nothing is
// reported); RenderAllWindows before the managers are open does nothing.
#include <cstddef>
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"
#include "core/OvSpinLock.h"
#include "render/OvAreaWindowServices.h"
#include "render/OvDisplayList.h"
#include "render/OvRenderFrameServices.h"
#include "render/gl/OvGraphicsSettings.h"
#include "render/gl/OvPictureLevels.h"
#include "render/gl/Ov_TResourcePool.h"
#include "runtime/OvGameNeighbours.h"
#include "runtime/OvNeighbourInterfaces.h"
#include "world/OvWorldRecords.h"

class OvApp;
class OvCameraManager;
class OvInputDevice;
class OvSgCameraNode;
class OvSgWindowNode;
class OvSgWindowNodeBase;

// A rectangle of the primitive batcher's clip rectangles, virtual units.
struct OvRECT
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Bytes of one bank's frame-memory arena: half of the engine's frame-memory budget.
inline constexpr size_t OV_FRAME_MEMORY_BUDGET = 8470528;
inline constexpr size_t OV_FRAME_ARENA_BYTES = OV_FRAME_MEMORY_BUDGET / 2;
// Bytes at the end of an arena that are never handed out.
inline constexpr size_t OV_FRAME_ARENA_GUARD = 128;

// HID usages read by the debug render-list selection.
inline constexpr uint32_t OV_HID_SPACE = 44;
inline constexpr uint32_t OV_HID_LEFT_CONTROL = 224;
inline constexpr uint32_t OV_HID_LEFT_SHIFT = 225;
// Application state bit that allows the debug render-list selection.
inline constexpr uint32_t OV_APP_DEBUG_SELECTION_BIT = 0x4u;

// The hooks through which the frame calls the managers above this folder: the
// shadow manager and the audio listener (each installs itself over the hooks
// before it when it opens, and forwards the rest), the projector frusta (the
// projector manager's update), the debug overlay's render and per-frame word,
// which do nothing here: stand-ins until the debug overlay takes them over, and
// the vector particles' end of frame (the V-particle manager installs itself
// over it when it opens). Tests install a recorder.
class OvFrameNeighbourHooks
{
public:
    virtual ~OvFrameNeighbourHooks() = default;
    virtual void ShadowPreUpdate() {}
    virtual void ShadowUpdateCascades() {}
    // A shadow-map window submitted into a window of bank uiBank is done: that
    // window has drawn (or skipped) its view, the shadow-map window with it.
    virtual void ShadowWindowDrawn(uint32_t uiBank) {}
    virtual void SetListenerCamera(OvNodeBase* pCamera) {}
    virtual void OverlayRender() {}
    virtual void OverlayClearFrameWord() {}
    virtual void VParticleEndFrame() {}
    // Runs the projector's frustum update (installed by the projector manager).
    virtual void ProjectorUpdateFrustum(OvNodeBase* pProjector);
};

// Hooks installed in front of others that pass every hook on to them; a manager
// derives from it and overrides the hooks it takes over.
class OvForwardingFrameHooks : public OvFrameNeighbourHooks
{
public:
    explicit OvForwardingFrameHooks(OvFrameNeighbourHooks& rPrevious) : m_rPrevious(rPrevious) {}
    void ShadowPreUpdate() override { m_rPrevious.ShadowPreUpdate(); }
    void ShadowUpdateCascades() override { m_rPrevious.ShadowUpdateCascades(); }
    void ShadowWindowDrawn(uint32_t uiBank) override { m_rPrevious.ShadowWindowDrawn(uiBank); }
    void SetListenerCamera(OvNodeBase* pCamera) override { m_rPrevious.SetListenerCamera(pCamera); }
    void OverlayRender() override { m_rPrevious.OverlayRender(); }
    void OverlayClearFrameWord() override { m_rPrevious.OverlayClearFrameWord(); }
    void VParticleEndFrame() override { m_rPrevious.VParticleEndFrame(); }
    void ProjectorUpdateFrustum(OvNodeBase* pProjector) override { m_rPrevious.ProjectorUpdateFrustum(pProjector); }

    OvFrameNeighbourHooks& m_rPrevious;
};

// The primitive batcher's pair around every window's render: the queue forgotten
// when a render pass starts, turned into display-list entries when it closes. The
// prim manager (render/debug) installs itself when it opens; without one nothing
// is batched. Not owned by the slot.
class OvPrimBatchHooks
{
public:
    virtual ~OvPrimBatchHooks() = default;
    virtual void ResetBatches() = 0;
    virtual void CloseBatchesAndFlush() = 0;
};
void OvSetPrimBatchHooks(OvPrimBatchHooks* pHooks);
OvPrimBatchHooks* OvGetPrimBatchHooks();

// The projectors' frustum update, installed by render/light when its library
// loads; null: nothing.
using OvProjectorFrustumUpdater = void (*)(OvNodeBase* pProjector);
void OvSetProjectorFrustumUpdater(OvProjectorFrustumUpdater pfnUpdate);

// A per-bank frame-memory arena: a 16-byte aligned bump allocator.
struct FrameMemoryArena
{
    unsigned char* m_pBase = nullptr;
    unsigned char* m_pCurrent = nullptr;
    size_t m_uiCapacity = 0;     // usable bytes: the size minus the guard
    size_t m_uiBytesUsed = 0;    // requested, padding included, failed requests too
};

// One entry of the render list.
struct WindowRenderListEntry
{
    OvSgWindowNodeBase* m_pWindow = nullptr;   // counted
    WindowRenderListEntry* m_pNext = nullptr;
    WindowRenderListEntry* m_pPrev = nullptr;
};

// A growable array of counted camera references.
struct OvCameraQueue
{
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    OvSgCameraNode** m_ppItems = nullptr;

    // Grows to 4 when empty, else to 1.5 times the count; counts the camera.
    void Append(OvSgCameraNode* pCamera);
    // Releases every camera; the storage is kept.
    void Empty();
    // Empty, and the storage freed.
    void Free();
};

// The window manager as areas, cube maps, reflectors and render targets (render/) see it: window creation
// and the fields of OvSgWindowNodeBase they set. Windows of another class are
// left alone and answer null. The current window comes from the frame services
// (OvRenderFrameServices), which the manager also implements.
class OvWindowManagerAreaServices final : public OvAreaWindowServices
{
public:
    // OvWindowManagerBase::CreateWindowNode: a new OvSgWindowNode, not in the
    // instance list, one reference for the caller.
    OvWindowDisplayLists* CreateWindowNode() override;
    OvNodeBase* GetCurrentCamera(OvWindowDisplayLists* pWindow) override;
    void SetCurrentCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera) override;
    // Only a camera node becomes Active_Camera; anything else clears it.
    void SetActiveCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera) override;
    void SetFaceIndex(OvWindowDisplayLists* pWindow, int32_t iFace) override;
    void SetOwner(OvWindowDisplayLists* pWindow, OvNodeBase* pOwner) override;
    void SetLinkedWindow(OvWindowDisplayLists* pWindow, void* pLinked) override;
    void CopyClearColour(OvWindowDisplayLists* pTo, OvWindowDisplayLists* pFrom) override;
    const OvPtrArray* GetOwnSceneList(OvWindowDisplayLists* pWindow) override;
    // The window walks that list instead of its own (null: its own again).
    void SetSceneRootList(OvWindowDisplayLists* pWindow, const OvPtrArray* pList) override;
    void SetRenderTarget(OvWindowDisplayLists* pWindow, OvNodeBase* pTarget) override;
    // "ClearColour" and the packed colour the pass clears with.
    void SetClearColour(OvWindowDisplayLists* pWindow, OvRGBA colour) override;
    void SetFog(OvWindowDisplayLists* pWindow, const OvFogBlock& fog, const OvScatterBlock* pScatter) override;
    // Aspect mode 1 (on) or 0 (off).
    void SetAutomaticAspect(OvWindowDisplayLists* pWindow, bool bOn) override;
};

class OvWindowManagerBase : public OvManagerBase,
                            public OvRenderFrameServices,
                            public OvWindowManagerInterface,
                            public OvGraphicsSettingsInterface,
                            public OvWorldWindowServices
{
public:
    // "OvWindowManagerBase", 'OWIB', no factory. Derived window managers and the
    // window node classes share the slot s_pInstance.
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvWindowManagerBase* Get();

    OvWindowManagerBase();
    ~OvWindowManagerBase() override;

    // --- Manager operations -----------------------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override;
    void DebugRender() override {}
    // The debug render-list selection.
    void Update() override;
    int Open() override;
    void Close() override;
    void EndFrame() override;
    // The job entry of the render job.
    void Run(OvThreadBase* pThread) override { RunRenderJob(); }

    void RunRenderJob() override { Present(); }
    virtual void ClearDisplayLists();
    // Platform hooks; nothing here.
    virtual int CanRender() const { return 0; }
    void Present() override;
    virtual void ReleaseWindowRef(OvSgWindowNodeBase** ppWindow);
    virtual void ReleaseCameraRef(OvSgCameraNode** ppCamera);
    virtual OvSgWindowNodeBase* AcquireTempWindow();
    virtual OvSgCameraNode* AcquireTempCamera();
    virtual int IsRenderingWindow() const { return m_bExecuting; }
    virtual void SetRenderingWindow(int bOn) { m_bExecuting = bOn; }
    // The frame (see the .cpp for its sixteen steps).
    void RenderAllWindows() override;
    // A new window in the instance list, with a reference for the caller.
    virtual OvSgWindowNode* SpawnWindow();
    // The keyboard the debug selection reads: the input manager's first.
    virtual OvInputDevice* GetDebugKeyboard() const;
    // Records the display's gamma ramp (256 entries per channel) and leaves the
    // display alone: nothing here changes the desktop's gamma.
    virtual void SetGammaRamp(const uint16_t* puiRed, const uint16_t* puiGreen, const uint16_t* puiBlue);
    // The last ramp recorded (channel 0 red, 1 green, 2 blue) and how many were.
    const uint16_t* GetGammaRamp(uint32_t uiChannel) const { return m_auiGammaRamp[uiChannel < 3 ? uiChannel : 0]; }
    uint32_t GetGammaRampCount() const { return m_uiGammaRampCount; }
    // The player's brightness and contrast levels (0..5, 3 unchanged), for the
    // rest of the run: the window layer draws them over every finished frame.
    void SetPictureLevels(int32_t iBrightness, int32_t iContrast)
    {
        m_PictureLevels = OvPictureLevels::Clamped(iBrightness, iContrast);
    }
    const OvPictureLevels& GetPictureLevels() const { return m_PictureLevels; }

    // --- Camera queues ------------------------------------------------------------------
    void QueueCameraRelease(OvSgCameraNode* pCamera) { m_ReleaseQueue.Append(pCamera); }
    void QueueCameraFromDefault(OvSgCameraNode* pCamera) { m_FromDefaultQueue.Append(pCamera); }
    void QueuePlayerViewCamera(OvSgCameraNode* pCamera) { m_PlayerViewQueue.Append(pCamera); }
    // Every window of the instance list showing B gets A as its pending camera.
    void ReplaceCamera(OvSgCameraNode* pNew, OvSgCameraNode* pOld);
    void RemoveSceneFromWindows(OvSgNode* pScene) override;

    // --- Render list ----------------------------------------------------------------------
    // Appends the window unless it is in the list already.
    void AddWindowToRenderList(OvSgWindowNodeBase* pWindow);
    // Takes a window an image made out of the render list when the image goes.
    void ForgetImageInstance(OvSgNode* pInstance) override;
    uint32_t GetRenderListCount() const;
    OvSgWindowNodeBase* GetRenderListWindow(uint32_t uiIndex) const;

    // --- Windows ----------------------------------------------------------------------------
    OvSgWindowNodeBase* GetCurrentWindowNode() const { return m_pCurrentWindow; }
    // The window whose lists are being drawn: the executing window while one
    // executes (the current window is gone by then), else the current window.
    OvSgWindowNodeBase* GetDrawingWindowNode() const
    {
        return m_pExecutingWindow ? m_pExecutingWindow : m_pCurrentWindow;
    }
    // Counted; keeps the world's window record up to date.
    void SetCurrentWindow(OvSgWindowNodeBase* pWindow);
    OvSgWindowNodeBase* GetDefaultWindow() const { return m_pDefaultWindow; }
    // Vertical sync follows the platform's swap set-up; nothing to apply here.
    virtual void ApplyVSync(int iValue) {}
    OvSgWindowNodeBase* GetOverlayWindow() const { return m_pOverlayWindow; }
    OvSgWindowNodeBase* GetOverlayTarget() const { return m_pOverlayTarget; }
    void SetOverlayTarget(OvSgWindowNodeBase* pWindow);
    OvRECT* AllocateRect() { return m_RectPool.Take(); }

    // --- Frame memory --------------------------------------------------------------------
    void* AllocateFrameMemory(uint32_t uiBank, size_t uiBytes) override;
    FrameLinkRecord* AllocateLinkRecord(uint32_t uiBank) override;
    // Zeroes what the bank handed out (up to its position plus the guard), and
    // puts the position and both counts back to 0.
    void ResetFrameMemory(uint32_t uiBank);
    const FrameMemoryArena& GetArena(uint32_t uiBank) const { return m_aArenas[uiBank & 1u]; }
    uint32_t GetLinkRecordCount(uint32_t uiBank) const { return m_auiLinkRecordCounts[uiBank & 1u]; }

    // --- Render-frame services ---------------------------------------------------------
    OvWindowDisplayLists* GetCurrentWindow() const override;
    OvWindowDisplayLists* GetExecutingWindow() const override;
    void SetExecutingWindow(OvWindowDisplayLists* pWindow) override;
    int IsDefaultWindow(const OvWindowDisplayLists* pWindow) const override;
    const uint8_t* GetDisplayListSortModes() const override { return DisplayListSortModes; }
    int32_t GetDistanceCullLevel() const override { return m_Graphics.LevelOfDetail; }
    // Entry iIndex of the distance table read row by row (row = level, column =
    // 4 - class gives index 4 x level + 4 - class); negative outside the table.
    float GetDistanceCullSquared(int32_t iLevel, uint32_t uiClass) const override;

    // --- Application hooks ----------------------------------------------------------------
    void RequestClose() override {}
    int IsWindowed() const override { return 0; }
    // The size in pixels of the window the back buffer is stretched onto when
    // presented; false when there is none (no platform window).
    virtual bool GetPresentedSize(uint32_t& ruiWidth, uint32_t& ruiHeight) const
    {
        (void)ruiWidth;
        (void)ruiHeight;
        return false;
    }
    // The frame buffer's address (per buffer), pitch, width and height: OpenGL
    // gives no direct access to it, so all four answer 0.
    virtual uint32_t GetFrameBufferAddress(uint32_t uiBuffer) const
    {
        (void)uiBuffer;
        return 0;
    }
    virtual uint32_t GetFrameBufferPitch() const { return 0; }
    virtual uint32_t GetFrameBufferWidth() const { return 0; }
    virtual uint32_t GetFrameBufferHeight() const { return 0; }
    void AppendDirtyTransform(OvSgNode* pNode) override;
    void RegisterProjector(OvNodeBase* pProjector) { m_ProjectorList.Append(pProjector); }
    // Appends a node whose LateUpdate runs after this frame's post-update managers
    // (once per append, in appending order); the list is emptied afterwards. No
    // reference is held: nodes are destroyed a frame after their last release at
    // the earliest, so an entry stays valid until the list is run.
    void AppendLateUpdate(OvNodeBase* pNode) { m_LateUpdateList.Append(pNode); }
    // Runs LateUpdate on every entry, then empties the list.
    void RunLateUpdates();

    // --- World hooks ------------------------------------------------------------------------
    int HasBuiltInWindows() const override;
    void AddSceneToDefaultWindow(OvSgNode* pScene) override;
    void AddSceneToOverlayWindow(OvSgNode* pScene) override;
    void QueueCameraFromDefault(OvSgNode* pCamera) override;
    void QueueCameraRelease(OvSgNode* pCamera) override;

    // --- Graphics settings -----------------------------------------------------------------
    int32_t GetCurrentGraphicsQuality() const override { return int32_t(m_Graphics.m_uiGraphicsQuality); }
    int32_t GetPendingGraphicsQuality() const override { return int32_t(m_Graphics.m_uiPendingGraphicsQuality); }
    void ApplyGraphicsQuality(int32_t iLevel) override;
    void SetPendingGraphicsQuality(int32_t iLevel) override;
    int32_t GetLevelOfDetailSetting() const override { return m_Graphics.LevelOfDetail; }
    void SetLevelOfDetailSetting(int32_t iSetting) override { m_Graphics.LevelOfDetail = iSetting; }
    int QueryWideDesktop() const override { return OV_DESKTOP_WIDE; }
    // The OpenGL major version of a probe context, asked once (tests set
    // m_iOpenGLMajorVersion instead).
    int32_t GetOpenGLMajorVersion() const override;
    const OvGraphicsSettings& GetGraphics() const { return m_Graphics; }

    // Display modes of the list (the window layer builds it at Open): width and
    // height first, then four words the layer zeroes, then what the front end
    // keeps there. A record stays valid until the list is rebuilt.
    struct DisplayMode
    {
        uint32_t m_uiWidth;
        uint32_t m_uiHeight;
        uint32_t m_auiWords[4];
    };
    uint32_t GetDisplayModeCount() const { return m_DisplayModes.m_uiCount; }
    // Null past the end.
    const DisplayMode* GetDisplayMode(uint32_t uiIndex) const;

    // --- Neighbours -----------------------------------------------------------------------------
    OvFrameNeighbourHooks& GetNeighbours() const { return *m_pNeighbours; }
    // Null installs the empty hooks.
    void SetNeighbours(OvFrameNeighbourHooks* pHooks);
    OvCameraManager* GetCameraManager() const;
    // Posts a job to the render worker when the job path is on, else runs it now.
    void PostJob(OvNodeBase* pJob);
    // Empties the light manager's render context for the next window.
    void ResetLightRenderContext();
    OvAreaWindowServices* GetAreaWindowServices() { return &m_AreaServices; }

    // --- Fields, in the engine's order -------------------------------------------------------
    OvSgWindowNodeBase* m_pCurrentWindow = nullptr;    // counted
    OvSgWindowNodeBase* m_pExecutingWindow = nullptr;  // counted
    OvSgWindowNodeBase* m_pOverlayTarget = nullptr;    // counted; null: the default window
    OvSgWindowNodeBase* m_pDefaultWindow = nullptr;    // counted
    OvSgWindowNodeBase* m_pOverlayWindow = nullptr;    // counted
    WindowRenderListEntry* m_pRenderListHead = nullptr;
    WindowRenderListEntry* m_pRenderListTail = nullptr;
    WindowRenderListEntry* m_pRenderListFree = nullptr;
    OvSpinLock m_RenderListLock;
    OvCameraQueue m_ReleaseQueue;
    OvCameraQueue m_FromDefaultQueue;
    OvCameraQueue m_PlayerViewQueue;
    OvPtrArray m_WorldMatrixList;                      // OvSgNode*, this frame
    OvPtrArray m_WorldMatrixScratch;
    OvPtrArray m_ProjectorList;                        // OvNodeBase*, this frame
    OvPtrArray m_LateUpdateList;                       // OvNodeBase*, this frame, no references
    Ov_TResourcePool<OvSgWindowNode> m_WindowPool;
    Ov_TResourcePoolBasic<OvRECT> m_RectPool;
    Ov_TResourcePool<OvSgCameraNode> m_CameraPool;
    FrameMemoryArena m_aArenas[2];
    FrameLinkRecord m_aLinkRecords[2][OV_FRAME_LINK_RECORDS];
    uint32_t m_auiLinkRecordCounts[2] = {0, 0};
    float m_fVirtualWidth = 1000.0f;
    float m_fVirtualHeight = 1000.0f;
    uint32_t DefaultTargetWidth = 0;
    uint32_t DefaultTargetHeight = 0;
    uint32_t m_uiCurrentTargetWidth = 0;
    uint32_t m_uiCurrentTargetHeight = 0;
    // The display output size in pixels; nothing on this platform knows it, so it
    // stays 0 unless a caller supplies it (the output scaler scales by it).
    uint32_t m_uiOutputWidth = 0;
    uint32_t m_uiOutputHeight = 0;
    uint16_t m_auiGammaRamp[3][256] = {};
    uint32_t m_uiGammaRampCount = 0;
    OvPictureLevels m_PictureLevels;
    OvGraphicsSettings m_Graphics;
    OvPtrArray m_DisplayModes;
    int32_t m_iCurrentDisplayMode = 0;
    int32_t m_bRendering = 0;
    int32_t m_bExecuting = 0;
    uint32_t m_bDisableFrameBuffering = 1;
    uint8_t DisplayListSortModes[OV_DISPLAY_LIST_COUNT];
    mutable int32_t m_iOpenGLMajorVersion = -1;     // -1 until asked
    uint32_t m_uiLastSelectionFrame = 0xFFFFFFFFu;   // clock frame of the last debug selection
    // Display refresh: 1 = 59.94 Hz, 2 = 50 Hz, 3 = 30 Hz, anything else 60 Hz.
    int32_t m_iRefreshMode = 0;
    // Drawing guards the UI honours: the current window reports that it is not
    // drawing, and the renderer's global drawing-off switch. Nothing sets them yet.
    int32_t m_bWindowNotDrawing = 0;
    int32_t m_bDrawingOff = 0;

protected:
    OvApp* GetApp() const;

private:
    void ApplyCameraQueues();
    void ActivatePendingCameras();
    void ProcessWorldMatrixList();
    void RenderWindowOfList(OvSgWindowNodeBase* pWindow);
    void UpdateListenerCamera();
    void PublishWorldWindowValues();

    OvFrameNeighbourHooks* m_pNeighbours;
    OvWindowManagerAreaServices m_AreaServices;
};
