// The engine's OpenGL context: creation with the multisample retry, attachment
// to the window, begin and end of frame, and the strings query. GL entry points
// are reached through SDL, so no GL header is needed here.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/CocoaGameDisplayBackend.h"
#include "platform/CocoaGameState.h"

namespace
{
// The pixel-format attribute list's capacity.
constexpr int32_t MAX_GL_ATTRIBUTES = 40;

// glGetString and its names.
using GetStringFunction = const unsigned char* (*)(unsigned int);
constexpr unsigned int GL_VENDOR_NAME = 0x1F00;
constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
constexpr unsigned int GL_VERSION_NAME = 0x1F02;
constexpr unsigned int GL_EXTENSIONS_NAME = 0x1F03;

// The window the context was last attached to.
SDL_Window* g_pContextWindow = nullptr;

// The default backend, used while no other has been set. It holds no state of its own, but SDL's
// attribute settings are global, so each CreateWindow call starts them afresh.
class SdlContextBackend : public CocoaGameContextBackend
{
public:
    SDL_Window* CreateWindow(const CocoaGameWindowSpec& spec, const CocoaGameGLAttribute* pAttributes,
                             int32_t iCount) override
    {
        // SDL keeps attributes from one window to the next. Without the reset, a multisample
        // request from a two-sample attempt would still hold in the one-sample attempt, whose list
        // has no multisample entries to overwrite it.
        SDL_GL_ResetAttributes();
        for (int32_t i = 0; i < iCount; ++i)
        {
            // One refused attribute fails the whole attempt before a window exists, and the caller
            // sees the same null as for a failed window.
            if (SDL_GL_SetAttribute(SDL_GLattr(pAttributes[i].attribute), pAttributes[i].value) != 0)
                return nullptr;
        }
        return SDL_CreateWindow(spec.title, spec.x, spec.y, spec.width, spec.height, spec.flags | SDL_WINDOW_OPENGL);
    }

    void* CreateContext(SDL_Window* pWindow) override { return SDL_GL_CreateContext(pWindow); }

    void DeleteContext(void* pContext) override
    {
        if (pContext)
            SDL_GL_DeleteContext(pContext);
    }

    int GetAttribute(int32_t iAttribute, int32_t* piValue) override
    {
        // Reading into a local leaves *piValue untouched on failure; ReadAttribute relies on this
        // to return its initial 0.
        int iValue = 0;
        if (SDL_GL_GetAttribute(SDL_GLattr(iAttribute), &iValue) != 0)
            return 0;
        *piValue = iValue;
        return 1;
    }
};

SdlContextBackend g_SdlContext;
// Null stands for the SDL backend; CocoaGame_Context makes the substitution at each call.
CocoaGameContextBackend* g_pContext = nullptr;

// The attribute list for one attempt: sizes, double buffer, a compatibility
// profile (the engine uses the fixed pipeline and ARB programs), multisampling
// only for more than one sample. The accelerated-visual choice is left to the
// driver so that a software renderer is accepted.
int32_t BuildAttributes(const CocoaGameGLConfig& config, int32_t iSamples, CocoaGameGLAttribute* pAttributes)
{
    int32_t attribCount = 0;
    auto Add = [&](SDL_GLattr eAttribute, int32_t iValue) {
        // The check runs before the write, so the last usable index is MAX_GL_ATTRIBUTES - 1. The
        // longest list built here has ten entries: eight fixed and two for multisampling.
        COCOAGAME_REQUIRE(attribCount < MAX_GL_ATTRIBUTES, "attribCount <= countof(attribs)");
        pAttributes[attribCount++] = CocoaGameGLAttribute{int32_t(eAttribute), iValue};
    };
    // Colour depth is split evenly over three channels and capped at 8 bits: 32 and 24 give 8, 16
    // gives 5 by integer division, and zero or less gives 0.
    const int32_t iChannel = config.colourBits >= 24 ? 8 : (config.colourBits > 0 ? config.colourBits / 3 : 0);
    Add(SDL_GL_RED_SIZE, iChannel);
    Add(SDL_GL_GREEN_SIZE, iChannel);
    Add(SDL_GL_BLUE_SIZE, iChannel);
    Add(SDL_GL_ALPHA_SIZE, config.alphaBits);
    Add(SDL_GL_DEPTH_SIZE, config.depthBits);
    Add(SDL_GL_STENCIL_SIZE, config.stencilBits);
    Add(SDL_GL_DOUBLEBUFFER, 1);
    Add(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    if (iSamples > 1)
    {
        Add(SDL_GL_MULTISAMPLEBUFFERS, 1);
        Add(SDL_GL_MULTISAMPLESAMPLES, iSamples);
    }
    return attribCount;
}

// Re-makes the layer's window as a GL window for the attributes, where and as the
// window was (same place, size, flags and title).
int RemakeGLWindow(const CocoaGameGLAttribute* pAttributes, int32_t iCount)
{
    CocoaGameState& s = g_CocoaGame;
    // Work on a copy: the stored spec is replaced only once the new window exists, so a failed
    // attempt leaves it as it was.
    CocoaGameWindowSpec spec = s.windowSpec;
    // CocoaGame_SetWindowTitle may have replaced the string since the spec was stored, so the
    // title pointer is taken again from the layer's own copy.
    spec.title = s.title.c_str();
    // The user may have moved or resized a plain window since it was made, so its live place and
    // size replace the stored ones. A full-screen window keeps the stored values.
    if (s.window && !(spec.flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)))
    {
        int iX = 0;
        int iY = 0;
        SDL_GetWindowPosition(s.window, &iX, &iY);
        SDL_GetWindowSize(s.window, &spec.width, &spec.height);
        spec.x = iX;
        spec.y = iY;
    }
    // The old window goes before the new one is made. If creation then fails, the function returns
    // 0 and the old window is not brought back.
    CocoaGame_DestroyWindow();
    SDL_Window* pWindow = CocoaGame_Context()->CreateWindow(spec, pAttributes, iCount);
    if (!pWindow)
        return 0;
    s.window = pWindow;
    s.bView = 1;
    s.windowSpec = spec;
    // SDL's desktop full-screen flag contains the exclusive flag's bit. Masking with the wider
    // value and comparing with the narrower one picks out exclusive full screen alone.
    if ((spec.flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN)
        CocoaGame_Display()->PrepareFullScreenWindow(pWindow);
    // OrderFront clears the hidden flag in the stored spec once the window has been shown, so a
    // window re-made after that is raised here, while one never shown stays hidden.
    if (!(spec.flags & SDL_WINDOW_HIDDEN))
    {
        SDL_RaiseWindow(pWindow);
        s.bWindowIsKey = 1;
    }
    SDL_StartTextInput();
    return 1;
}

int32_t ReadAttribute(SDL_GLattr eAttribute)
{
    int32_t iValue = 0;
    CocoaGame_Context()->GetAttribute(int32_t(eAttribute), &iValue);
    return iValue;
}

char* CopyGLString(GetStringFunction pfnGetString, unsigned int uiName)
{
    const auto* pcText = reinterpret_cast<const char*>(pfnGetString(uiName));
    // A name the context does not answer gives null, which becomes an empty string. A null result
    // from this function therefore means only that malloc failed.
    if (!pcText)
        pcText = "";
    const size_t uiLength = std::strlen(pcText);
    auto* pcCopy = static_cast<char*>(std::malloc(uiLength + 1));
    if (pcCopy)
        std::memcpy(pcCopy, pcText, uiLength + 1);
    return pcCopy;
}
}  // namespace

// Returns the raw previous pointer, which is null if the default was in use; passing that value
// back restores the earlier state. The backend is not owned here and must outlive its use.
CocoaGameContextBackend* CocoaGame_SetContextBackend(CocoaGameContextBackend* pBackend)
{
    CocoaGameContextBackend* pPrevious = g_pContext;
    g_pContext = pBackend;
    return pPrevious;
}

CocoaGameContextBackend* CocoaGame_GetSdlContextBackend()
{
    return &g_SdlContext;
}

CocoaGameContextBackend* CocoaGame_Context()
{
    return g_pContext ? g_pContext : &g_SdlContext;
}

// Points at the shared state, not a copy: the contents change when CocoaGame_InitGL stores its
// read-back and are reset when CocoaGame_ShutdownVideo deletes the context.
const CocoaGameGLConfig* CocoaGame_GetGLConfig()
{
    return &g_CocoaGame.glConfig;
}

void* CocoaGame_GetGLProcAddress(const char* pcName)
{
    if (!pcName || !SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    return SDL_GL_GetProcAddress(pcName);
}

// Needs a disposition set up by CocoaGame_InitVideo, whose window it replaces with a GL one.
// Returns 1 with the context current and glConfig filled in, or 0 with openGLContext null.
int CocoaGame_InitGL(const CocoaGameGLConfig* pConfig)
{
    CocoaGameState& s = g_CocoaGame;
    COCOAGAME_REQUIRE(s.isInitialised, "isInitialised");
    COCOAGAME_REQUIRE(s.videoConfig.disposition != COCOAGAME_VIDEO_NONE,
                      "videoConfig.disposition != COCOAGAME_VIDEO_NONE");
    CocoaGame_Log("%s: initialising OpenGL...\n", "CocoaGame_InitGL");

    // At least one attempt is made, even for a sample count of zero or less.
    int32_t n = pConfig->samples < 1 ? 1 : pConfig->samples;
    void* pContext = nullptr;
    for (;;)
    {
        CocoaGameGLAttribute attribs[MAX_GL_ATTRIBUTES];
        const int32_t iCount = BuildAttributes(*pConfig, n, attribs);
        // On X11 the window's visual carries the pixel format: each attempt makes
        // the window anew.
        if (RemakeGLWindow(attribs, iCount))
            pContext = CocoaGame_Context()->CreateContext(s.window);
        if (pContext)
            break;
        // Each failure, of window or context, drops one sample: a request for 4 tries 4, 3, 2 and
        // 1, then gives up when n reaches 0.
        if (--n == 0)
        {
            CocoaGame_SystemLog("%s: unable to create GL context.", "CocoaGame_CreateOpenGLContext");
            s.openGLContext = nullptr;
            return 0;
        }
    }

    // A refused swap interval (a virtual display) changes nothing: the read-back
    // says what the context does.
    SDL_GL_MakeCurrent(s.window, pContext);
    SDL_GL_SetSwapInterval(pConfig->swapInterval);
    CocoaGameGLConfig readBack;
    readBack.samples = ReadAttribute(SDL_GL_MULTISAMPLESAMPLES);
    readBack.colourBits =
        ReadAttribute(SDL_GL_RED_SIZE) + ReadAttribute(SDL_GL_GREEN_SIZE) + ReadAttribute(SDL_GL_BLUE_SIZE);
    readBack.alphaBits = ReadAttribute(SDL_GL_ALPHA_SIZE);
    readBack.depthBits = ReadAttribute(SDL_GL_DEPTH_SIZE);
    readBack.stencilBits = ReadAttribute(SDL_GL_STENCIL_SIZE);
    readBack.swapInterval = SDL_GL_GetSwapInterval();
    // glConfig holds what the driver granted, not what was asked: a 32-bit colour request that
    // yields 8 bits per channel is stored as 24.
    s.glConfig = readBack;
    CocoaGame_Log("%s: colourBits=%d alphaBits=%d depthBits=%d stencilBits=%d msaa=%d swapInterval=%d\n",
                  "CocoaGame_ReadGLConfig", int(readBack.colourBits), int(readBack.alphaBits),
                  int(readBack.depthBits), int(readBack.stencilBits), int(readBack.samples),
                  int(readBack.swapInterval));

    // Stored before the update call, which attaches whatever s.openGLContext holds.
    s.openGLContext = pContext;
    CocoaGame_UpdateOpenGLContext();
    CocoaGame_Log("%s: OpenGL initialised.\n", "CocoaGame_InitGL");
    return 1;
}

// Records the window and view size the context now belongs to, clears the pending flag and makes
// the context current. CocoaGame_BeginRender and CocoaGame_EndRender check the recorded window in
// the view-based dispositions.
void CocoaGame_UpdateOpenGLContext()
{
    CocoaGameState& s = g_CocoaGame;
    if (CocoaGame_GetVideoTraits()->rendersToView)
        CocoaGame_Log("%s: updating OpenGL context (windowed).\n", "CocoaGame_UpdateOpenGLContext");
    else
        CocoaGame_Log("%s: updating OpenGL context (full screen).\n", "CocoaGame_UpdateOpenGLContext");
    g_pContextWindow = s.window;
    CocoaGame_GetViewSize(&s.attachedWidth, &s.attachedHeight);
    s.bContextNeedsUpdate = 0;
    SDL_GL_MakeCurrent(s.window, s.openGLContext);
}

// Returns 1 if the frame can be seen: a shown, unminimised window, or an active game in full
// screen. The context is made current whatever the result.
int CocoaGame_BeginRender()
{
    CocoaGameState& s = g_CocoaGame;
    COCOAGAME_REQUIRE(s.isInitialised, "isInitialised");
    COCOAGAME_REQUIRE(s.openGLContext, "openGLContext");

    int iResult = 0;
    if (CocoaGame_GetVideoTraits()->rendersToView)
    {
        // With no window the flags are 0, so the shown test fails and the result is 0.
        const uint32_t uiFlags = s.window ? SDL_GetWindowFlags(s.window) : 0;
        iResult = (uiFlags & SDL_WINDOW_SHOWN) && !(uiFlags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) ? 1 : 0;
        // The mode follows live resizing; a new size needs the context re-attached.
        int32_t iWidth = 0;
        int32_t iHeight = 0;
        CocoaGame_GetViewSize(&iWidth, &iHeight);
        s.videoConfig.mode.width = iWidth;
        s.videoConfig.mode.height = iHeight;
        CocoaGame_ViewFrameDidChange(iWidth, iHeight);
        COCOAGAME_REQUIRE(g_pContextWindow == s.window, "[openGLContext view] == view");
    }
    else
    {
        iResult = CocoaGame_IsActive();
        // The display is compared with its bounds when full screen went up, not
        // with the mode: the mode holds the window's size, which may differ.
        CocoaGameDisplayBounds bounds;
        // Storing the new bounds makes one outside change, say 1920x1080 to 1280x720, log and
        // refresh the mode once rather than every frame. If the bounds cannot be read, the check
        // is skipped.
        if (CocoaGame_Display()->GetBounds(&bounds) &&
            (bounds.width != s.fullScreenBounds.width || bounds.height != s.fullScreenBounds.height))
        {
            CocoaGame_SystemLog("%s: video mode changed externally!\n", "CocoaGame_BeginRender");
            CocoaGame_Display()->GetCurrentMode(&s.videoConfig.mode);
            s.fullScreenBounds = bounds;
            s.bContextNeedsUpdate = 1;
        }
        // Runs after the mode refresh above, which overwrites the mode's size, so the window's
        // actual size has the last word.
        if (CocoaGame_TakeFullScreenWindowSize())
            s.bContextNeedsUpdate = 1;
    }
    if (s.bContextNeedsUpdate)
        CocoaGame_UpdateOpenGLContext();
    else
        SDL_GL_MakeCurrent(s.window, s.openGLContext);
    return iResult;
}

// Closes the frame opened by CocoaGame_BeginRender. The layer's context must still be current, so
// code that switches contexts during a frame has to switch back first.
void CocoaGame_EndRender()
{
    CocoaGameState& s = g_CocoaGame;
    COCOAGAME_REQUIRE(s.isInitialised, "isInitialised");
    COCOAGAME_REQUIRE(s.openGLContext && SDL_GL_GetCurrentContext() == s.openGLContext,
                      "[NSOpenGLContext currentContext] == openGLContext");
    if (CocoaGame_GetVideoTraits()->rendersToView)
        COCOAGAME_REQUIRE(g_pContextWindow == s.window, "[openGLContext view] == view");
    SDL_GL_SwapWindow(s.window);
}

// Uses the live context if there is one, otherwise a hidden 16x16 window with a temporary context.
// The caller frees the result with CocoaGame_FreeGLStrings; null means failure.
CocoaGameGLStrings* CocoaGame_QueryGLStrings(const CocoaGameGLConfig* pConfig)
{
    CocoaGameState& s = g_CocoaGame;
    int bVideoStarted = 0;
    SDL_Window* pTemporaryWindow = nullptr;
    void* pTemporary = nullptr;
    // Every exit after video start-up goes through here. It undoes only what this call made, in
    // reverse order: context detached and deleted, window destroyed, video stopped. With the live
    // context it does nothing.
    auto Finish = [&](CocoaGameGLStrings* pResult) {
        if (pTemporary)
        {
            if (SDL_GL_GetCurrentContext() == pTemporary)
                SDL_GL_MakeCurrent(pTemporaryWindow, nullptr);
            CocoaGame_Context()->DeleteContext(pTemporary);
        }
        if (pTemporaryWindow)
            SDL_DestroyWindow(pTemporaryWindow);
        if (bVideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return pResult;
    };

    if (s.openGLContext)
    {
        SDL_GL_MakeCurrent(s.window, s.openGLContext);
    }
    else
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO))
        {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return nullptr;
            bVideoStarted = 1;
        }
        CocoaGameGLConfig config = *pConfig;
        // The strings need no multisampling, so the caller's sample count is ignored and the retry
        // loop is not needed.
        config.samples = 1;
        CocoaGameGLAttribute attribs[MAX_GL_ATTRIBUTES];
        const int32_t iCount = BuildAttributes(config, 1, attribs);
        CocoaGameWindowSpec spec;
        spec.width = 16;
        spec.height = 16;
        spec.flags = SDL_WINDOW_HIDDEN;
        pTemporaryWindow = CocoaGame_Context()->CreateWindow(spec, attribs, iCount);
        if (pTemporaryWindow)
            pTemporary = CocoaGame_Context()->CreateContext(pTemporaryWindow);
        // Also covers a failed window, since no context is then attempted.
        if (!pTemporary)
            return Finish(nullptr);
        SDL_GL_MakeCurrent(pTemporaryWindow, pTemporary);
    }

    // Looked up once a context is current, because on some platforms GL entry points belong to the
    // context.
    auto pfnGetString = reinterpret_cast<GetStringFunction>(SDL_GL_GetProcAddress("glGetString"));
    if (!pfnGetString)
        return Finish(nullptr);
    auto* pStrings = static_cast<CocoaGameGLStrings*>(std::calloc(1, sizeof(CocoaGameGLStrings)));
    if (!pStrings)
        return Finish(nullptr);
    // The texts belong to GL and may go with the temporary context, so they are copied before
    // Finish deletes it.
    pStrings->version = CopyGLString(pfnGetString, GL_VERSION_NAME);
    pStrings->extensions = CopyGLString(pfnGetString, GL_EXTENSIONS_NAME);
    pStrings->vendor = CopyGLString(pfnGetString, GL_VENDOR_NAME);
    pStrings->renderer = CopyGLString(pfnGetString, GL_RENDERER_NAME);
    return Finish(pStrings);
}

CocoaGameGLStrings* CocoaGame_QueryDefaultGLStrings()
{
    CocoaGameGLConfig config;
    config.colourBits = 24;
    config.depthBits = 24;
    config.alphaBits = 8;
    config.stencilBits = 8;
    config.samples = 4;
    config.swapInterval = 1;
    return CocoaGame_QueryGLStrings(&config);
}

// Accepts null, and also a structure with null members, which a failed copy leaves behind.
void CocoaGame_FreeGLStrings(CocoaGameGLStrings* pStrings)
{
    if (!pStrings)
        return;
    std::free(pStrings->version);
    std::free(pStrings->extensions);
    std::free(pStrings->vendor);
    std::free(pStrings->renderer);
    std::free(pStrings);
}
