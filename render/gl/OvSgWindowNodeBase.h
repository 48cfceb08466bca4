#pragma once
// OvSgWindowNodeBase: a view of one or more scenes through one camera into the
// back buffer or a render target, with a viewport on the 1000 x 1000 virtual
// screen, clear settings and the flags that tell render nodes what kind of pass
// the window draws. Each frame the window manager updates and renders every
// window of its render list: Render walks the scenes so that render nodes append
// entries to the current pass of the update bank, then posts the window's
// execution job (ExecuteViews, display-list side), which draws that bank a frame
// later. Sub-windows submitted during the walk render right after it.
//
// Ownership: reference counted; listed by the window manager (instance list).
// Active_Camera, the pending camera, the render target, the one-frame reference
// and the current camera are counted; the owner (a cube map or other node that
// made the window and holds it) is a plain pointer its owner clears first.
// Scene roots are plain pointers: a scene that goes away takes itself out of
// every window (RemoveSceneFromWindows).
// Auxiliary windows may point at another window's scene list (not owned).
// Thread: main thread only. Errors: nothing is reported; a pass that does not
// fit in frame memory is not begun, a full light stack drops further lights.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvRGBA.h"
#include "core/OvSgNode.h"
#include "core/OvVector3.h"
#include "core/OvfRGBA.h"
#include "render/OvWindowDisplayLists.h"
#include "runtime/OvDefFileNode.h"
#include "world/OvSgSceneNode.h"

class OvSgCameraNode;

// m_uiFlags bits of a window.
inline constexpr uint32_t OV_WINDOW_CLEAR_COLOUR = 0x00000001u;           // bit 0
inline constexpr uint32_t OV_WINDOW_CLEAR_DEPTH = 0x00000002u;            // bit 1
inline constexpr uint32_t OV_WINDOW_CLEAR_STENCIL = 0x00000004u;          // bit 2
inline constexpr uint32_t OV_WINDOW_REFLECTOR_RENDER = 0x00000080u;       // bit 7
inline constexpr uint32_t OV_WINDOW_RENDER_TARGET_RENDER = 0x00000100u;   // bit 8
inline constexpr uint32_t OV_WINDOW_CUBE_ENV_RENDER = 0x00000200u;        // bit 9
inline constexpr uint32_t OV_WINDOW_NORMAL_RENDER = 0x00000400u;          // bit 10
inline constexpr uint32_t OV_WINDOW_ALLOW_ROS_DEBUG = 0x00001000u;        // bit 12
inline constexpr uint32_t OV_WINDOW_ALLOW_ROS_DEBUG_CAMERA = 0x00002000u; // bit 13
inline constexpr uint32_t OV_WINDOW_PLAYER_VIEW = 0x00040000u;            // bit 18
inline constexpr uint32_t OV_WINDOW_EXECUTED_LAST_FRAME = 0x00400000u;    // bit 22
// After construction: bits 0 to 4, 10 and 22.
inline constexpr uint32_t OV_WINDOW_FLAGS_DEFAULT = 0x0040041Fu;

// Base flag of a window after which no debug overlay and no screen effects draw.
inline constexpr uint32_t OV_WINDOW_BASE_NO_OVERLAY = 0x00020000u;   // bit 17

// Size of the virtual screen windows place their viewports on.
inline constexpr float OV_VIRTUAL_SCREEN_SIZE = 1000.0f;

// What the render side reads of a bank: the viewport and the packed clear colour.
struct OvWindowExecutionRecord
{
    float m_afViewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // x, y, width, height, virtual units
    OvRGBA m_ClearColour;
};

// The loader hands a window the scenes an image makes for it (an act's level
// into the default window) through OvSceneWindowInterface.
class OvSgWindowNodeBase : public OvSgNode, public OvWindowDisplayLists, public OvSceneWindowInterface
{
public:
    OvSgWindowNodeBase();
    // Releases every counted reference and frees the scene list.
    ~OvSgWindowNodeBase() override;

    // --- Node operations replaced ---------------------------------------------------
    // Releases Active_Camera, the one-frame reference, the render target and the
    // spare reference, then the scene-node version.
    void DeleteRuntimeData() override;
    // Viewport, grey clear colour, the default camera, flags 12 and 13; 1.
    int CreateRuntimeData() override;
    void DebugRender() override {}
    // The update-side walk of the window (see the .cpp for the steps).
    void Render() override;
    // Aspect and the world matrix of a free active camera.
    void Update() override;
    // The job entry: the worker runs the posted execution job through it.
    void Run(OvThreadBase* pThread) override { ExecuteViews(); }

    // --- Window operations ------------------------------------------------------------
    // The editor's notification: the window becomes the overlay target.
    virtual void SetAsOverlayTarget();
    virtual void PushRenderContext();
    virtual void PopRenderContext();
    // Pool-reset hook: nothing here.
    virtual void OnPoolReset() {}
    virtual int ReservedWindowQuery() { return 0; }
    // Appends a window to the sub-window list of the update bank (counted until
    // that bank has been drawn).
    virtual void SubmitNode(OvSgWindowNodeBase* pWindow);
    // Tells the shadow hooks once for each shadow-map window this window drew
    // as part of its view of bank uiBank: that view, the shadow maps included,
    // has been drawn (or skipped). Each is told once.
    void ReportShadowWindowsDone(uint32_t uiBank);
    uint32_t GetFlags() const override { return m_uiFlags; }
    void SetFlags(uint32_t uiBits, uint32_t uiMask) override { m_uiFlags = (m_uiFlags & ~uiMask) | uiBits; }
    virtual void SetViewport(float fX, float fY, float fWidth, float fHeight);
    virtual const float* GetViewport() const { return m_afViewport; }
    // Takes a reference to the new camera, then releases the old one.
    virtual void SetActiveCamera(OvSgCameraNode* pCamera);
    virtual void SetAspectMode(uint32_t uiMode) { m_uiAspectMode = uiMode; }
    virtual uint32_t GetAspectMode() const { return m_uiAspectMode; }
    // (x, y) in virtual units through the active camera's inverse projection;
    // the origin when the window has no camera or no viewport size.
    virtual OvVector3 ScreenToWorld(float fX, float fY, float fDepth);
    void AddScene(OvSgNode* pScene) override;
    // Moves the last root into the removed one's place; unknown roots are ignored.
    virtual void RemoveScene(OvSgNode* pScene);
    void ClearScenes() override { m_Scenes.m_uiCount = 0; }
    void ClearActiveCamera() override;
    // Empty: the debug overlay's windows replace it.
    virtual void UpdateOverlayContent() {}

    // Starts a pass of the update bank with the active camera's matrices (the
    // primitive batcher's batches are flushed into the previous pass first).
    // Null when frame memory is full.
    WindowRenderPass* BeginRenderPass(uint32_t uiClearMask, uint32_t uiClearColour, float fClearDepth,
                                      int32_t iClearStencil, uint32_t uiFlag) override;

    // --- Display-list side -------------------------------------------------------------
    OvNodeBase* GetWindowNode() override { return this; }
    OvNodeBase* GetActiveCameraNode() const override;
    void ReleaseRenderTarget() override;
    void ReleaseOneFrameReference() override;

    // --- Queries -------------------------------------------------------------------------
    OvSgCameraNode* GetActiveCamera() const { return Active_Camera; }
    OvSgCameraNode* GetPendingCamera() const { return m_pPendingCamera; }
    // Counted: the old one is released; null clears it.
    void SetPendingCamera(OvSgCameraNode* pCamera);
    // The render target's size (0 while its texture has no resource), else the
    // window manager's back-buffer size.
    uint32_t GetTargetWidth() const;
    uint32_t GetTargetHeight() const;
    void SetRenderTarget(OvNodeBase* pTarget);
    OvNodeBase* GetRenderTarget() const { return m_pRenderTarget; }
    // The scene list the walk uses: the shared one when set, else the own one.
    const OvPtrArray& GetSceneList() const { return m_pSharedScenes ? *m_pSharedScenes : m_Scenes; }
    OvPtrArray* GetOwnSceneList() { return &m_Scenes; }
    void SetSharedSceneList(const OvPtrArray* pScenes) { m_pSharedScenes = pScenes; }
    // Holds a node until the end of this window's next Render.
    void SetOneFrameReference(OvNodeBase* pNode);
    // The camera area traversals prefer to the camera manager's active one
    // (counted; null: none).
    OvNodeBase* GetCurrentCamera() const { return m_pCurrentCamera; }
    void SetCurrentCamera(OvNodeBase* pCamera);

    // ClearColour times 255 in the pass's 0xAARRGGBB form: components at 1 or
    // above give 255, negative ones 0, others truncate.
    static uint32_t PackPassClearColour(const OvfRGBA& colour);
    // The normalised device coordinates of a virtual-screen point in a viewport.
    static void ViewportToNdc(const float* pfViewport, float fX, float fY, float& rfNdcX, float& rfNdcY);

    // --- Fields, in the engine's order ------------------------------------------------
    float HD_Range = 1.0f;
    float Exposure = 0.45f;
    OvSgCameraNode* m_pPendingCamera = nullptr;   // counted
    float m_afSpare[2] = {0.0f, 1.0f};
    OvFogBlock m_Fog;
    OvScatterBlock m_Scatter;
    uint32_t m_uiFlags = OV_WINDOW_FLAGS_DEFAULT;
    OvSgCameraNode* Active_Camera = nullptr;      // counted
    OvNodeBase* m_pOneFrameReference = nullptr;   // counted, released at the end of Render
    OvPtrArray m_Scenes;                          // OvSgNode*, scene roots, not counted
    const OvPtrArray* m_pSharedScenes = nullptr;  // another window's list, not owned
    OvWindowExecutionRecord m_aExecution[2];      // per bank
    float m_afViewport[4] = {0.0f, 0.0f, OV_VIRTUAL_SCREEN_SIZE, OV_VIRTUAL_SCREEN_SIZE};
    OvRGBA m_PackedClearColour;
    OvfRGBA ClearColour;
    float m_fClearDepth = 1.0f;
    uint32_t m_uiAspectMode = 1;                  // 1: the window sets its camera's aspect
    OvNodeBase* m_pRenderTarget = nullptr;        // counted render-target texture definition
    uint32_t m_uiTargetWord = 0;
    OvNodeBase* m_pCurrentCamera = nullptr;       // counted, see GetCurrentCamera
    int32_t m_iFaceIndex = 0;                     // cube face drawn into (0 to 5) on a cube-map face window
    OvNodeBase* m_pOwner = nullptr;               // plain: the node that made the window and holds it
    void* m_pLinkedWindow = nullptr;              // plain: a window this one is linked to; not read here
    OvPtrArray m_SpareArray;
    uint32_t m_auiSpareWords[3] = {0, 0, 0};
    // The light manager's stack positions saved by PushRenderContext.
    uint32_t m_uiSavedLocalLightTop = 0;
    uint32_t m_uiSavedGlobalLightCount = 0;
    // Per bank: the shadow-map sub-windows drawn with this window's view and not yet reported.
    uint32_t m_auiShadowWindows[2] = {0, 0};
    // Non-zero: the screen effects that honour it draw nothing on this window.
    uint32_t m_uiPostEffectSkip = 0;
};
