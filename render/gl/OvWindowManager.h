#pragma once
// OvWindowManager: the OpenGL window manager ('OWIM'). Open has the game's
// settings read, opens the window (or the full-screen display) and the OpenGL
// context through the platform layer, builds the list of offered display sizes,
// presents one black frame and makes the "Back buffer render target" of the
// application's size, into which every window without a target of its own
// draws. Present, the manager's render job, copies that target onto the window
// through the blit manager and presents it.
//
// The window layer keeps two process-wide statics: the current colour target
// (what drawing goes to) and the current depth target (the base target a render
// target's EndRender returns to). SetRenderTarget sets them; render targets,
// blits and windows read them.
//
// Ownership: made by its class record; holds the back-buffer target and the
// scene depth texture with one reference each until it is destroyed. The two current-target statics are counted
// references, released by ReleaseCurrentTargets (Close calls it); whatever they
// hold at process exit goes with the process.
// Thread: Open on the main thread at start-up; everything else on the render
// side, which is the main thread here.
// Errors: Open answers 0 when the platform layer cannot open the display or the
// OpenGL context (the platform layer reports why); Present does nothing before a
// successful Open.
#include <cstdint>
#include <memory>

#include "render/gl/OvWindowManagerBase.h"

class OvDefRenderTargetTextureNode;
class OvGLRenderBackEnd;

// The scene depth texture's format: the shadow map's depth render target.
inline constexpr uint32_t OV_SCENE_DEPTH_FORMAT = 0x50002009u;

class OvWindowManager : public OvWindowManagerBase
{
public:
    // "OvWindowManager", 'OWIM', the window manager the application makes.
    static OV_RTTI s_Rtti;
    // The window manager instance when it is this class, else null.
    static OvWindowManager* Get();

    OvWindowManager();
    // Releases the back-buffer target and the spare reference.
    ~OvWindowManager() override;

    // --- Manager operations -----------------------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvNodeBase* CreateNew() override { return new OvWindowManager; }
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override;
    void Update() override;
    // 1 when the display, the context and the back-buffer target are up; 0 when
    // the platform could not open the video or the context.
    int Open() override;
    void Close() override;
    void EndFrame() override;

    // --- Platform hooks ---------------------------------------------------------------
    // Sets the second windowed word to 1; answers the windowed flag.
    virtual int ReadWindowedFlag();
    virtual int GetWindowedFlag() const { return int(m_uiWindowed); }
    virtual int ReservedDisplayQuery() const { return 0; }
    // 1 once Open has succeeded.
    virtual int IsPresentEnabled() const { return m_uiPresentSuppressed == 0 ? 1 : 0; }
    int CanRender() const override { return 1; }
    virtual void ReservedHook1() {}
    virtual void SetDisplayReady(uint32_t uiWord) { m_uiDisplayReady = uiWord; }
    virtual void ReservedHook2() {}
    // Copies the back-buffer target onto the window and presents it; adds 1 to
    // the application's presented-frame count. Nothing before Open succeeded.
    void Present() override;
    int IsWindowed() const override { return int(m_uiWindowed); }
    virtual void ReservedHook3() {}
    // 2 when the desktop's width-to-height ratio is nearer 4:3 than 16:9, else 1
    // (also when the desktop size is unknown).
    virtual int32_t GetDisplayAspectClass() const;
    virtual void ReservedHook4() {}
    // glClear with the stencil bit always, colour for bit 0, depth for bit 1.
    virtual void ClearBuffers(uint32_t uiBits);
    // The desktop class the settings step chooses the default size by.
    int QueryWideDesktop() const override { return GetDisplayAspectClass(); }
    bool GetDesktopSize(int32_t& riWidth, int32_t& riHeight) const override;

    // --- Targets ------------------------------------------------------------------------
    // Records the target drawing goes to. Null or the back-buffer target: the
    // back-buffer target becomes the current colour and depth target (null first
    // begins it with a depth buffer) and the current size the default target
    // size. Otherwise the target becomes the current colour target with its own
    // size, uiWord is kept, and with bDepth 1 it also becomes the depth target
    // when its frame buffer exists.
    void SetRenderTarget(OvDefRenderTargetTextureNode* pTarget, uint32_t uiWord, int bDepth);
    // SetRenderTarget on the OpenGL window manager when there is one; without one
    // only the colour (and depth) static follows.
    static void SetRenderTargetOfLayer(OvDefRenderTargetTextureNode* pTarget, uint32_t uiWord, int bDepth);
    // The initial GL state, the back-buffer target begun with a depth buffer, the
    // viewport of the video mode, the texture stages reset.
    void BindBackBuffer();
    // Windowed: the application's size; full screen: the offered sizes that fit
    // in the video mode.
    void BuildDisplayModeList();

    OvDefRenderTargetTextureNode* GetBackBufferTarget() const { return m_pBackBufferTarget; }
    // The scene depth texture: the depth buffer every target of the back-buffer
    // target's size draws with, a depth texture that effects can sample. Null
    // while none exists (made by the first target of that size begun with depth).
    OvDefRenderTargetTextureNode* GetSceneDepthTexture() const { return m_pSceneDepthTexture; }
    // The depth texture a target of this size shares: the scene depth texture
    // (made or remade to the size when needed) when the size is the back-buffer
    // target's, else null (such targets share a depth render buffer).
    OvDefRenderTargetTextureNode* SharedDepthTextureFor(uint32_t uiWidth, uint32_t uiHeight);
    // The current colour target (null after the copy to the window) and the
    // current depth target; no reference handed over.
    static OvDefRenderTargetTextureNode* GetCurrentColourTarget();
    static OvDefRenderTargetTextureNode* GetCurrentDepthTarget();
    // Counted replacements (null releases).
    static void SetCurrentColourTarget(OvDefRenderTargetTextureNode* pTarget);
    static void SetCurrentDepthTarget(OvDefRenderTargetTextureNode* pTarget);
    // Releases both statics (a context going away, tests, process exit).
    static void ReleaseCurrentTargets();
    // The size of the target drawing goes to, the back buffer's size and the 2D
    // coordinate extent, of the window manager instance; without one the current
    // colour target's size and 1000 x 1000. A size not known yet (0) is the back
    // buffer's default, 1280 x 720.
    static uint32_t GetCurrentTargetWidth();
    static uint32_t GetCurrentTargetHeight();
    static uint32_t GetDefaultTargetWidth();
    static uint32_t GetDefaultTargetHeight();
    static float GetExtentWidth();
    static float GetExtentHeight();

    // Called right before a frame is handed to the platform (Open's black frame
    // and every Present), with frame buffer 0 bound: the window's pixels are
    // complete and still readable. Null removes it.
    using PresentHook = void (*)(OvWindowManager* pManager, void* pUser);
    static void SetBeforeEndRenderHook(PresentHook pfnHook, void* pUser);

    // --- Fields -------------------------------------------------------------------------
    uint32_t m_uiWindowed = 0;
    uint32_t m_uiWindowedSecond = 0;
    uint32_t m_uiPresentSuppressed = 1;
    uint32_t m_uiDisplayReady = 0;
    uint32_t m_auiDisplayWords[3] = {0, 0, 0};
    uint32_t m_uiTargetWord = 0;
    OvDefRenderTargetTextureNode* m_pBackBufferTarget = nullptr;   // counted
    OvNodeBase* m_pSpareReference = nullptr;                       // counted; stays null
    OvDefRenderTargetTextureNode* m_pSceneDepthTexture = nullptr;  // counted
    // The OpenGL back-end entity draws go through, installed by Open once the
    // context and its entry points are there, uninstalled by Close.
    std::unique_ptr<OvGLRenderBackEnd> m_pBackEnd;

    // The window's size in pixels as last seen.
    int32_t m_iSeenViewWidth = 0;
    int32_t m_iSeenViewHeight = 0;

    // The platform window's size (the video mode), once the layer is open.
    bool GetPresentedSize(uint32_t& ruiWidth, uint32_t& ruiHeight) const override;
    // Each frame: windowed, a size the player gave the window becomes the
    // application's and is saved in the settings.
    void FollowViewSize();

private:
    void ClearDisplayModes();
};
