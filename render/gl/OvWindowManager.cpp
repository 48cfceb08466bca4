/*
 * Opens the window and its OpenGL context, keeps the back-buffer target the scene is drawn into,
 * and shows it once per frame. Open goes from settings to video, context, entry points, back end,
 * mode list and back buffer, each step resting on those before it. Present copies the back buffer
 * to the window, applies the picture levels, runs the hook and swaps. The current colour and depth
 * targets are counted file-level pointers, so target tracking also works without a manager;
 * SetRenderTarget keeps them and the current size in step.
 */
#include "render/gl/OvWindowManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "platform/CocoaGame.h"
#include "platform/OvImageCaptureManagerBase.h"
#include "render/OvFrameProfile.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLContext.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvGLFrameProfile.h"
#include "render/gl/OvGLRenderBackEnd.h"
#include "render/gl/OvPictureLevels.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "runtime/OvApp.h"


// The record uses the base class's instance pointer, so OvWindowManagerBase::Get and
// OvWindowManager::Get look at the same object.
OV_RTTI OvWindowManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvWindowManager", &OvWindowManagerBase::s_Rtti,
                                OvMakeClassId("OWIM"), 0, 192, &OvWindowManagerBase::s_pInstance,
                                &OvNewObject<OvWindowManager>);

namespace
{
// Format word of the back-buffer target: render-target class, ARGB8888.
constexpr uint32_t BACK_BUFFER_FORMAT = 0x2001;
const char* const BACK_BUFFER_NAME = "Back buffer render target";
const char* const SCENE_DEPTH_NAME = "Scene depth texture";

// The sizes offered in full screen, largest first.
struct OfferedSize
{
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
};
// The order matters: the mode list keeps it, so an index into that list depends on which of these
// sizes the display admits.
constexpr OfferedSize OFFERED_SIZES[] = {{2560, 1440}, {1920, 1200}, {1680, 1050}, {1440, 900},
                                         {1360, 768},  {1280, 800},  {1024, 640},  {848, 480}};

// Default size of the back buffer before a window manager exists.
constexpr uint32_t DEFAULT_TARGET_WIDTH = 1280;
constexpr uint32_t DEFAULT_TARGET_HEIGHT = 720;

// Kept outside the manager because SetRenderTargetOfLayer tracks targets even when no OpenGL
// window manager exists.
OvDefRenderTargetTextureNode* g_pCurrentColourTarget = nullptr;   // counted
OvDefRenderTargetTextureNode* g_pCurrentDepthTarget = nullptr;    // counted
// One hook for the process, so it can be set before a manager is made and is already called for
// the first cleared frame in Open.
OvWindowManager::PresentHook g_pfnBeforeEndRender = nullptr;
void* g_pBeforeEndRenderUser = nullptr;

// The window's back buffer as the present hook sees it: the frame copied in,
// not yet shown. Screenshots are taken through the image capture manager.
bool ReadPresentedFrame(OvCapturedFrame& rFrame)
{
    // Without entry points or a positive window size there is nothing to read; the answer is false
    // and rFrame is left untouched.
    const CocoaGameVideoConfig* pConfig = CocoaGame_GetVideoConfig();
    if (!OvGLIsLoaded() || !pConfig || pConfig->mode.width <= 0 || pConfig->mode.height <= 0)
        return false;
    rFrame.m_uiWidth = uint32_t(pConfig->mode.width);
    rFrame.m_uiHeight = uint32_t(pConfig->mode.height);
    // Four bytes per pixel: 1280 x 720 takes 3,686,400 bytes. The cast to size_t comes first, so
    // the product is not formed in 32 bits.
    rFrame.m_Pixels.assign(size_t(rFrame.m_uiWidth) * rFrame.m_uiHeight * 4, 0);
    OvGLEntryPoints& gl = OvGL();
    GLint iBound = 0;
    // The caller may be in the middle of drawing into a target, so its frame buffer is remembered
    // here and bound again after the read.
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl.ReadBuffer(GL_BACK);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL delivers the bottom row first, so the start of m_Pixels is the lower left corner of
    // the picture.
    gl.ReadPixels(0, 0, GLsizei(rFrame.m_uiWidth), GLsizei(rFrame.m_uiHeight), GL_RGBA, GL_UNSIGNED_BYTE,
                  rFrame.m_Pixels.data());
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
    return true;
}
// Initialising this constant registers the reader, with no call from Open; the comma expression
// just supplies a value to store.
const bool g_bFrameReaderRegistered = (OvImageCaptureManagerBase::SetFrameReader(&ReadPresentedFrame), true);

void ReplaceCounted(OvDefRenderTargetTextureNode*& rpField, OvDefRenderTargetTextureNode* pNew)
{
    if (rpField == pNew)
        return;
    // The new reference is taken before the old one is dropped, and the field changes before the
    // release, so code run by that release already finds the new target.
    if (pNew)
        pNew->AddRef();
    OvDefRenderTargetTextureNode* pOld = rpField;
    rpField = pNew;
    OvNodeBase::Release(pOld);
}

void ResetTextureStagesOfManager()
{
    if (OvTextureManager* pTextures = OvTextureManager::Get())
        pTextures->ResetTextureStages();
}
}  // namespace

// --- Construction --------------------------------------------------------------------------

OvWindowManager* OvWindowManager::Get()
{
    // Also null when the singleton is a window manager of another class; SetRenderTargetOfLayer
    // relies on that to choose its path.
    return dynamic_cast<OvWindowManager*>(OvWindowManagerBase::s_pInstance);
}

OvWindowManager::OvWindowManager() = default;

OvWindowManager::~OvWindowManager()
{
    // A target still current may be ours: the statics must not outlive what they
    // point into when this manager goes with the context.
    if (g_pCurrentColourTarget == m_pBackBufferTarget)
        SetCurrentColourTarget(nullptr);
    if (g_pCurrentDepthTarget == m_pBackBufferTarget)
        SetCurrentDepthTarget(nullptr);
    // The fields are emptied before any release, so nothing reached from a release finds a
    // half-destroyed manager's target.
    OvNodeBase* pTarget = m_pBackBufferTarget;
    OvNodeBase* pSpare = m_pSpareReference;
    OvNodeBase* pDepth = m_pSceneDepthTexture;
    m_pBackBufferTarget = nullptr;
    m_pSpareReference = nullptr;
    m_pSceneDepthTexture = nullptr;
    OvNodeBase::Release(pTarget);
    OvNodeBase::Release(pSpare);
    OvNodeBase::Release(pDepth);
    ClearDisplayModes();
}

void OvWindowManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class with its own record skips this, so its icon and category are not written
    // into this class's record.
    if (GetRtti() == &s_Rtti)
        s_Rtti.m_pcIcon = "Icons/OvWindowNode.bmp";
    OvWindowManagerBase::DeclareAttributes(pRoot, pMenu);
    if (GetRtti() == &s_Rtti)
        s_Rtti.m_pcCategory = "Gfx";
}

void OvWindowManager::DeleteRuntimeData()
{
    OvWindowManagerBase::DeleteRuntimeData();
}

int OvWindowManager::CreateRuntimeData()
{
    return OvWindowManagerBase::CreateRuntimeData();
}

void OvWindowManager::Update()
{
    // The new size goes to the application before the base update runs, so that update already
    // works with it.
    FollowViewSize();
    OvWindowManagerBase::Update();
}

bool OvWindowManager::GetPresentedSize(uint32_t& ruiWidth, uint32_t& ruiHeight) const
{
    const CocoaGameVideoConfig* pVideo = CocoaGame_GetVideoConfig();
    // On false the two outputs keep their values; callers must test the answer before using them.
    if (m_uiPresentSuppressed || !pVideo || pVideo->mode.width <= 0 || pVideo->mode.height <= 0)
        return false;
    ruiWidth = uint32_t(pVideo->mode.width);
    ruiHeight = uint32_t(pVideo->mode.height);
    return true;
}

void OvWindowManager::FollowViewSize()
{
    uint32_t uiWidth = 0, uiHeight = 0;
    if (!GetPresentedSize(uiWidth, uiHeight))
        return;
    const int32_t iWidth = int32_t(uiWidth);
    const int32_t iHeight = int32_t(uiHeight);
    // Makes the per-frame call cheap: after a resize from 1280 x 720 to 1400 x 800 the first
    // Update gets past this line and the next one returns here.
    if (iWidth == m_iSeenViewWidth && iHeight == m_iSeenViewHeight)
        return;
    m_iSeenViewWidth = iWidth;
    m_iSeenViewHeight = iHeight;
    OvApp* pApp = GetApp();
    // Full screen leaves the application's size alone, so the window size chosen earlier is not
    // overwritten by the desktop's. Settings are saved only on a real difference, not every frame.
    if (IsWindowed() && pApp && (pApp->m_iWidth != iWidth || pApp->m_iHeight != iHeight))
    {
        pApp->m_iWidth = iWidth;
        pApp->m_iHeight = iHeight;
        pApp->SaveSettings();
    }
}

void OvWindowManager::Close()
{
    // The base frees the list's storage; the entries are ours.
    ClearDisplayModes();
    // The file-level pointers hold references of their own, which would otherwise keep targets
    // alive past the closing of the manager.
    ReleaseCurrentTargets();
    // Only the installation is undone. The object stays in m_pBackEnd, and a later Open installs
    // it again instead of making another.
    if (m_pBackEnd && OvGetRenderBackEnd() == m_pBackEnd.get())
        OvSetRenderBackEnd(nullptr);
    OvWindowManagerBase::Close();
}

void OvWindowManager::EndFrame()
{
    OvWindowManagerBase::EndFrame();
}

// --- Open ------------------------------------------------------------------------------------

int OvWindowManager::Open()
{
    // Answers 0 as soon as a needed step fails. Failures after the video has started shut the
    // platform layer down first, so no window is left behind without a usable context.
    OvApp* pApp = GetApp();
    if (!pApp)
        return 0;
    // Both flags are taken before LoadSettings; further down only m_uiWindowedSecond is read from
    // the application again.
    m_uiWindowed = uint32_t(pApp->m_bWindowed);
    m_uiWindowedSecond = m_uiWindowed;

    // The settings step sets the application's size and the graphics settings.
    pApp->LoadSettings();
    if (!OvWindowManagerBase::Open())
        return 0;

    if (!CocoaGame_IsInitialised())
    {
        std::fprintf(stderr, "OvWindowManager::Open: the platform layer is not started.\n");
        return 0;
    }
    CocoaGameVideoConfig video;
    video.disposition = COCOAGAME_VIDEO_FULL_SCREEN_WINDOW;
    video.mode = CocoaGameVideoMode{800, 600, 32};
    video.title = nullptr;
    video.allowInexactMode = 0;
    video.captureDisplays = 1;
    video.resizable = 1;
    video.windowLevel = COCOAGAME_WINDOW_LEVEL_NORMAL;
    // The 800 x 600 above is a filler: the windowed branch replaces it with the application's
    // size, and captured full screen ignores it.
    if (IsWindowed())
    {
        video.disposition = COCOAGAME_VIDEO_WINDOW;
        video.mode.width = pApp->m_iWidth;
        video.mode.height = pApp->m_iHeight;
    }
    else
    {
        // Captured full screen in the desktop's mode; the size is not used.
        video.disposition = COCOAGAME_VIDEO_FULL_SCREEN;
    }
    video.title = pApp->m_AppName.GetCString() ? pApp->m_AppName.GetCString() : "";
    if (!CocoaGame_InitVideo(&video))
        return 0;

    CocoaGameGLConfig gl;
    gl.colourBits = 24;
    gl.swapInterval = 1;
    if (!CocoaGame_InitGL(&gl))
    {
        CocoaGame_Shutdown();
        return 0;
    }
    // Without the back-end's entry points every later call would go nowhere.
    if (!OvGLOpen(nullptr))
    {
        CocoaGame_Shutdown();
        return 0;
    }
    // What was made in an earlier context is dead: its holders make it again.
    OvGLContextReplaced();
    if (!m_pBackEnd)
        m_pBackEnd = std::make_unique<OvGLRenderBackEnd>();
    OvSetRenderBackEnd(m_pBackEnd.get());

    // Shows one black frame at once, so the window does not display undefined contents while the
    // rest of the start goes on.
    if (CocoaGame_BeginRender() == 1)
    {
        OvGLEntryPoints& rGL = OvGL();
        rGL.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        rGL.ClearStencil(0);
        rGL.ClearDepth(1.0);
        // OpenGL's depth clear obeys the depth mask; with writes off, the clear below would leave
        // the depth buffer as it was.
        rGL.DepthMask(GL_TRUE);
        rGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // On a first Open the back-buffer target is not made yet, so a hook must not count on it.
        if (g_pfnBeforeEndRender)
            g_pfnBeforeEndRender(this, g_pBeforeEndRenderUser);
        CocoaGame_EndRender();
    }

    // Has to follow the video start, because the full-screen list is cut to the size the platform
    // reports.
    BuildDisplayModeList();

    m_uiWindowedSecond = uint32_t(pApp->m_bWindowed);
    m_auiDisplayWords[0] = 0;
    m_auiDisplayWords[1] = 0;
    m_auiDisplayWords[2] = 1;
    m_uiPresentSuppressed = 0;
    m_uiDisplayReady = 1;

    const uint32_t uiWidth = pApp->m_iWidth > 0 ? uint32_t(pApp->m_iWidth) : 0u;
    const uint32_t uiHeight = pApp->m_iHeight > 0 ? uint32_t(pApp->m_iHeight) : 0u;
    // Takes the first match. Full screen on a 1920 x 1200 display with an application size of 1680
    // x 1050 gives index 1, since 2560 x 1440 was left out of the list. Without a match the index
    // keeps its value.
    for (uint32_t i = 0; i < GetDisplayModeCount(); ++i)
    {
        const DisplayMode* pMode = GetDisplayMode(i);
        if (pMode->m_uiWidth == uiWidth && pMode->m_uiHeight == uiHeight)
        {
            m_iCurrentDisplayMode = int32_t(i);
            break;
        }
    }

    // A target from an earlier Open is kept, so its pointer stays valid for whoever remembered it.
    if (!m_pBackBufferTarget)
    {
        OvTextureManager* pTextures = OvTextureManager::Get();
        OvDefTextureNode* pTexture =
            pTextures ? pTextures->CreateTexture(BACK_BUFFER_NAME, uiWidth, uiHeight, BACK_BUFFER_FORMAT, 1, nullptr,
                                                 nullptr)
                      : nullptr;
        m_pBackBufferTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
        if (!m_pBackBufferTarget)
            OvNodeBase::Release(pTexture);   // CreateTexture's reference becomes ours when it is a target
    }

    CheckGLError();
    // These sizes must be set before BindBackBuffer: beginning the back-buffer target leads into
    // SetRenderTarget, which copies the defaults to the current size.
    DefaultTargetWidth = uiWidth;
    DefaultTargetHeight = uiHeight;
    m_uiCurrentTargetWidth = uiWidth;
    m_uiCurrentTargetHeight = uiHeight;
    BindBackBuffer();
    return 1;
}

void OvWindowManager::BuildDisplayModeList()
{
    ClearDisplayModes();
    auto append = [this](uint32_t uiWidth, uint32_t uiHeight) {
        // Allocated with calloc because ClearDisplayModes uses free; fields not set here are 0. An
        // entry the list does not accept is freed at once, as nobody else would know it.
        auto* pMode = static_cast<DisplayMode*>(std::calloc(1, sizeof(DisplayMode)));
        if (!pMode)
            return;
        pMode->m_uiWidth = uiWidth;
        pMode->m_uiHeight = uiHeight;
        if (!m_DisplayModes.Append(static_cast<void*>(pMode)))
            std::free(pMode);
    };
    OvApp* pApp = GetApp();
    if (IsWindowed())
    {
        // In a window the list has one entry, the application's size, with negative values raised
        // to 0.
        if (pApp)
            append(uint32_t(pApp->m_iWidth > 0 ? pApp->m_iWidth : 0), uint32_t(pApp->m_iHeight > 0 ? pApp->m_iHeight : 0));
        return;
    }
    const CocoaGameVideoConfig* pVideo = CocoaGame_GetVideoConfig();
    // Widened to 64 bits so that signed and unsigned sizes compare correctly. Without a
    // configuration the limit is 0 x 0 and the list stays empty.
    const int64_t iVideoWidth = pVideo ? pVideo->mode.width : 0;
    const int64_t iVideoHeight = pVideo ? pVideo->mode.height : 0;
    for (const OfferedSize& size : OFFERED_SIZES)
    {
        // Both sides must fit: at 1920 x 1080 the entry 1920 x 1200 is too high, so the list
        // starts with 1680 x 1050 and has six entries.
        if (int64_t(size.m_uiWidth) <= iVideoWidth && int64_t(size.m_uiHeight) <= iVideoHeight)
            append(size.m_uiWidth, size.m_uiHeight);
    }
}

// Frees the entries and keeps the list's storage. With the count at 0 a second call frees nothing
// twice, which Close followed by the destructor depends on.
void OvWindowManager::ClearDisplayModes()
{
    for (uint32_t i = 0; i < m_DisplayModes.m_uiCount; ++i)
        std::free(m_DisplayModes.m_ppItems[i]);
    m_DisplayModes.m_uiCount = 0;
}

// --- Hooks -------------------------------------------------------------------------------------

int OvWindowManager::ReadWindowedFlag()
{
    // Reading has a side effect: the second flag becomes 1 whatever value is returned.
    m_uiWindowedSecond = 1;
    return int(m_uiWindowed);
}

int32_t OvWindowManager::GetDisplayAspectClass() const
{
    CocoaGameVideoMode desktop;
    CocoaGame_GetDesktopMode(&desktop);
    // An unknown desktop (no display yet) counts as wide.
    if (desktop.width <= 0 || desktop.height <= 0)
        return 1;
    // The nearer of the two ratios wins. 1280 x 1024 is 1.25, closer to 1.33 than to 1.78, and
    // gives 2; 1440 x 900 is 1.6 and gives 1. A tie counts as wide.
    const double dRatio = double(desktop.width) / double(desktop.height);
    return std::fabs(dRatio - 4.0 / 3.0) < std::fabs(dRatio - 16.0 / 9.0) ? 2 : 1;
}

bool OvWindowManager::GetDesktopSize(int32_t& riWidth, int32_t& riHeight) const
{
    CocoaGameVideoMode desktop;
    CocoaGame_GetDesktopMode(&desktop);
    if (desktop.width <= 0 || desktop.height <= 0)
        return false;
    riWidth = int32_t(desktop.width);
    riHeight = int32_t(desktop.height);
    return true;
}

void OvWindowManager::ClearBuffers(uint32_t uiBits)
{
    // Stencil is cleared on every call; bit 0 adds colour and bit 1 depth, so 0 clears stencil
    // alone and 3 clears all three. Only the stencil value is set here; colour and depth use the
    // values OpenGL holds.
    GLbitfield uiMask = GL_STENCIL_BUFFER_BIT;
    if (uiBits & 1u)
        uiMask |= GL_COLOR_BUFFER_BIT;
    if (uiBits & 2u)
        uiMask |= GL_DEPTH_BUFFER_BIT;
    OvGLEntryPoints& rGL = OvGL();
    rGL.ClearStencil(0);
    rGL.Clear(uiMask);
}

// --- Present ---------------------------------------------------------------------------------

void OvWindowManager::Present()
{
    CheckGLError();
    // A suppressed frame leaves before the swap, the hook and the frame counter, so none of them
    // sees it.
    if (m_uiPresentSuppressed)
        return;
    OvGLFrameProfileInstall();
    OvWindowManagerBase::Present();
    CheckGLError();
    {
        // The inner braces end this scope before OvFrameProfile::EndFrame below, so the time for
        // copy and swap is counted in the frame it belongs to.
        const OvFrameProfileScope pass("present: copy to window and swap");
        if (OvBlitManager* pBlits = OvBlitManager::Get())
            pBlits->CopyToWindow(m_pBackBufferTarget);
        EndRenderTargetHook();
        GLDebugLog(1, "Present\n\n");
        CheckGLError();
        // Frame buffer 0 is the window. The levels and the hook work on what is bound, so this
        // must come after the copy and before both.
        OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        // The player's brightness and contrast over the whole window, before
        // anything reads the finished picture back.
        if (const CocoaGameVideoConfig* pVideo = CocoaGame_GetVideoConfig())
            OvDrawPictureLevels(GetPictureLevels(), pVideo->mode.width, pVideo->mode.height);
        CheckGLError();
        // Last step before the swap: the hook finds the picture with the levels applied, as the
        // player will see it.
        if (g_pfnBeforeEndRender)
            g_pfnBeforeEndRender(this, g_pBeforeEndRenderUser);
        CocoaGame_EndRender();
        CheckGLError();
    }
    if (OvFrameProfile::IsOn())
        OvFrameProfile::EndFrame();
    if (OvApp* pApp = GetApp())
        ++pApp->m_uiPresentedFrameCount;
}

void OvWindowManager::SetBeforeEndRenderHook(PresentHook pfnHook, void* pUser)
{
    // A new hook replaces the old one and null removes it. The user pointer is just stored, so it
    // must stay valid as long as the hook is set.
    g_pfnBeforeEndRender = pfnHook;
    g_pBeforeEndRenderUser = pUser;
}

// --- Targets -----------------------------------------------------------------------------------

OvDefRenderTargetTextureNode* OvWindowManager::SharedDepthTextureFor(uint32_t uiWidth, uint32_t uiHeight)
{
    // Sharing is limited to targets of exactly the back buffer's size; for other sizes null tells
    // the caller to do without. The result is borrowed: the manager keeps the reference.
    const OvResTexture* pBackBuffer = m_pBackBufferTarget ? m_pBackBufferTarget->GetResource() : nullptr;
    if (!pBackBuffer || pBackBuffer->m_uiWidth != uiWidth || pBackBuffer->m_uiHeight != uiHeight)
        return nullptr;
    const OvResTexture* pDepth = m_pSceneDepthTexture ? m_pSceneDepthTexture->GetResource() : nullptr;
    // The texture is made on first request and used again until the back buffer's size differs
    // from its own; then a new one takes its place.
    if (pDepth && pDepth->m_uiWidth == uiWidth && pDepth->m_uiHeight == uiHeight)
        return m_pSceneDepthTexture;
    OvTextureManager* pTextures = OvTextureManager::Get();
    OvDefTextureNode* pTexture =
        pTextures ? pTextures->CreateTexture(SCENE_DEPTH_NAME, uiWidth, uiHeight, OV_SCENE_DEPTH_FORMAT, 0, nullptr,
                                             nullptr)
                  : nullptr;
    auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
    if (!pTarget)
    {
        OvNodeBase::Release(pTexture);
        return nullptr;
    }
    // The old texture is released after the new one is in place, so a failed creation above leaves
    // the previous one held.
    OvNodeBase* pOld = m_pSceneDepthTexture;
    m_pSceneDepthTexture = pTarget;
    OvNodeBase::Release(pOld);
    return m_pSceneDepthTexture;
}

void OvWindowManager::BindBackBuffer()
{
    InitGLState();
    if (m_pBackBufferTarget)
        m_pBackBufferTarget->BeginRender(1);
    const CocoaGameVideoConfig* pVideo = CocoaGame_GetVideoConfig();
    // The viewport covers the window's size, which can differ from the back-buffer target's.
    // Without a video configuration it is empty.
    const float afViewport[4] = {0.0f, 0.0f, pVideo ? float(pVideo->mode.width) : 0.0f,
                                 pVideo ? float(pVideo->mode.height) : 0.0f};
    SetViewport(afViewport);
    ResetTextureStagesOfManager();
}

void OvWindowManager::SetRenderTarget(OvDefRenderTargetTextureNode* pTarget, uint32_t uiWord, int bDepth)
{
    // Null means "back to the back buffer". BeginRender then re-enters with that target, and the
    // assignments after it find the same pointers and change no counts.
    if (!pTarget || pTarget == m_pBackBufferTarget)
    {
        if (!pTarget && m_pBackBufferTarget)
            m_pBackBufferTarget->BeginRender(1);   // comes back here with the back-buffer target
        SetCurrentColourTarget(m_pBackBufferTarget);
        SetCurrentDepthTarget(m_pBackBufferTarget);
        m_uiCurrentTargetWidth = DefaultTargetWidth;
        m_uiCurrentTargetHeight = DefaultTargetHeight;
        return;
    }
    const OvResTexture* pResource = pTarget->GetResource();
    // A target without a resource gives 0, which GetCurrentTargetWidth and GetCurrentTargetHeight
    // replace with the default size.
    m_uiCurrentTargetWidth = pResource ? pResource->m_uiWidth : 0u;
    m_uiCurrentTargetHeight = pResource ? pResource->m_uiHeight : 0u;
    SetCurrentColourTarget(pTarget);
    m_uiTargetWord = uiWord;
    // Targets keep one frame buffer, that of frame 0; a target drawn as another
    // frame stays the colour target only.
    const float fFrame = pTarget->GetRuntime().m_fFrame;
    // The fraction is cut off: 2.7 is frame 2, while 0.5 counts as frame 0 and may still become
    // the depth target.
    const uint32_t uiFrame = pResource && pResource->HasSeparateFrames() && fFrame > 0.0f ? uint32_t(fFrame) : 0u;
    // Made once per context.
    pTarget->CreateFramebuffer();
    // If one of these conditions fails, the depth target that was current before stays current; it
    // is not cleared.
    if (uiFrame == 0 && pTarget->m_uiFramebuffer != 0 && bDepth == 1)
        SetCurrentDepthTarget(pTarget);
}

void OvWindowManager::SetRenderTargetOfLayer(OvDefRenderTargetTextureNode* pTarget, uint32_t uiWord, int bDepth)
{
    if (OvWindowManager* pManager = Get())
    {
        pManager->SetRenderTarget(pTarget, uiWord, bDepth);
        return;
    }
    // No OpenGL window manager (tools, tests of single parts): the statics and
    // the size follow the target.
    SetCurrentColourTarget(pTarget);
    // As in SetRenderTarget, a depth argument other than 1 leaves the depth target unchanged. No
    // frame buffer is made on this path.
    if (bDepth == 1)
        SetCurrentDepthTarget(pTarget);
    // A base-class manager can exist without the OpenGL one. Its size is kept up too, because the
    // size getters ask it first; a null target gives its defaults.
    if (OvWindowManagerBase* pBase = OvWindowManagerBase::Get())
    {
        const OvResTexture* pResource = pTarget ? pTarget->GetResource() : nullptr;
        pBase->m_uiCurrentTargetWidth = pResource ? pResource->m_uiWidth : pBase->DefaultTargetWidth;
        pBase->m_uiCurrentTargetHeight = pResource ? pResource->m_uiHeight : pBase->DefaultTargetHeight;
    }
}

OvDefRenderTargetTextureNode* OvWindowManager::GetCurrentColourTarget()
{
    // Borrowed: a caller that keeps the pointer past the next target change must take a reference.
    return g_pCurrentColourTarget;
}

OvDefRenderTargetTextureNode* OvWindowManager::GetCurrentDepthTarget()
{
    return g_pCurrentDepthTarget;
}

void OvWindowManager::SetCurrentColourTarget(OvDefRenderTargetTextureNode* pTarget)
{
    ReplaceCounted(g_pCurrentColourTarget, pTarget);
}

void OvWindowManager::SetCurrentDepthTarget(OvDefRenderTargetTextureNode* pTarget)
{
    ReplaceCounted(g_pCurrentDepthTarget, pTarget);
}

void OvWindowManager::ReleaseCurrentTargets()
{
    // Drops both references, so targets held by nobody else can go here.
    SetCurrentColourTarget(nullptr);
    SetCurrentDepthTarget(nullptr);
}

// Sizes of 0 mean "not known yet": nothing has been made current, or the
// window manager has not opened; the back buffer's default size stands in, so
// no reader divides by 0.
uint32_t OvWindowManager::GetCurrentTargetWidth()
{
    const OvWindowManagerBase* pBase = OvWindowManagerBase::Get();
    const OvResTexture* pResource = g_pCurrentColourTarget ? g_pCurrentColourTarget->GetResource() : nullptr;
    // The manager's stored size goes before the target's own; the resource is asked only when
    // there is no manager. With neither, the answer is 1280.
    const uint32_t uiWidth = pBase ? pBase->m_uiCurrentTargetWidth : (pResource ? pResource->m_uiWidth : 0u);
    return uiWidth ? uiWidth : GetDefaultTargetWidth();
}

uint32_t OvWindowManager::GetCurrentTargetHeight()
{
    const OvWindowManagerBase* pBase = OvWindowManagerBase::Get();
    const OvResTexture* pResource = g_pCurrentColourTarget ? g_pCurrentColourTarget->GetResource() : nullptr;
    // Follows the same order as the width, so both come from one source; the last resort is 720.
    const uint32_t uiHeight = pBase ? pBase->m_uiCurrentTargetHeight : (pResource ? pResource->m_uiHeight : 0u);
    return uiHeight ? uiHeight : GetDefaultTargetHeight();
}

uint32_t OvWindowManager::GetDefaultTargetWidth()
{
    const OvWindowManagerBase* pBase = OvWindowManagerBase::Get();
    // A default of 0, as before Open has run, is treated like a missing manager.
    return pBase && pBase->DefaultTargetWidth ? pBase->DefaultTargetWidth : DEFAULT_TARGET_WIDTH;
}

uint32_t OvWindowManager::GetDefaultTargetHeight()
{
    const OvWindowManagerBase* pBase = OvWindowManagerBase::Get();
    return pBase && pBase->DefaultTargetHeight ? pBase->DefaultTargetHeight : DEFAULT_TARGET_HEIGHT;
}

float OvWindowManager::GetExtentWidth()
{
    const OvWindowManagerBase* pBase = OvWindowManagerBase::Get();
    // Read from the manager's virtual size and not from the target, so switching render targets
    // does not change it; 1000 stands in without a manager.
    return pBase ? pBase->m_fVirtualWidth : 1000.0f;
}

float OvWindowManager::GetExtentHeight()
{
    const OvWindowManagerBase* pBase = OvWindowManagerBase::Get();
    return pBase ? pBase->m_fVirtualHeight : 1000.0f;
}
