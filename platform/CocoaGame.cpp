// The platform layer's state and lifecycle, its logs, the game window and the
// handlers of the window system's notifications.
#include "platform/CocoaGame.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/CocoaGameDisplayBackend.h"
#include "platform/CocoaGameState.h"

CocoaGameState g_CocoaGame;

namespace
{
constexpr int32_t LOG_BUFFER_SIZE = 1024;

// Formats into the log buffer: at most 1022 characters and a newline.
void WriteLogLine(const char* pcFormat, va_list args)
{
    char acBuffer[LOG_BUFFER_SIZE];
    std::vsnprintf(acBuffer, LOG_BUFFER_SIZE - 1, pcFormat, args);
    const size_t uiLength = std::strlen(acBuffer);
    if (uiLength > 0 && acBuffer[uiLength - 1] != '\n')
    {
        acBuffer[uiLength] = '\n';
        acBuffer[uiLength + 1] = '\0';
    }
    std::fputs(acBuffer, stderr);
}

// The delegate: in SDL the window and application notifications arrive as events,
// so "creating" it only marks the handlers live.
int CreateDelegate()
{
    g_CocoaGame.bDelegate = 1;
    CocoaGame_Log("%s\n", "-[CocoaGame_Delegate init]");
    return 1;
}

void ReportNoDisplay(const char* pcReason)
{
    g_CocoaGame.bNoDisplay = 1;
    CocoaGame_SystemLog("%s: no display (%s): start the game on a desktop, or run it under xvfb-run.",
                        "CocoaGame_Init", pcReason);
}

void ReleaseDelegate()
{
    if (!g_CocoaGame.bDelegate)
        return;
    CocoaGame_Log("%s\n", "-[CocoaGame_Delegate dealloc]");
    g_CocoaGame.bDelegate = 0;
}
}  // namespace

bool CocoaGame_IsEnvSet(const char* pcName)
{
    const char* pcValue = std::getenv(pcName);
    return pcValue && pcValue[0];
}

bool CocoaGame_IsHeadlessDriver(const char* pcDriver)
{
    return pcDriver && (SDL_strcasecmp(pcDriver, "dummy") == 0 || SDL_strcasecmp(pcDriver, "offscreen") == 0);
}

void CocoaGame_AssertFailed(const char* pcFile, unsigned uiLine, const char* pcText)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcText);
    std::fflush(stderr);
    std::abort();
}

void CocoaGame_SetLogging(const void* pEnable)
{
    g_CocoaGame.bLogging = pEnable ? 1 : 0;
}

void CocoaGame_Log(const char* pcFormat, ...)
{
    if (!g_CocoaGame.bLogging)
        return;
    va_list args;
    va_start(args, pcFormat);
    WriteLogLine(pcFormat, args);
    va_end(args);
}

void CocoaGame_SystemLog(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    WriteLogLine(pcFormat, args);
    va_end(args);
}

int CocoaGame_HasNoDisplay()
{
    return g_CocoaGame.bNoDisplay;
}

int CocoaGame_IsInitialised()
{
    return g_CocoaGame.isInitialised;
}

int CocoaGame_Init()
{
    CocoaGameState& s = g_CocoaGame;
    COCOAGAME_REQUIRE(!s.isInitialised, "! isInitialised");

    // Without a display the layer cannot start; that is the environment, not a
    // programming error, so the caller hears 0 and one line saying what to do.
    s.bNoDisplay = 0;
    const char* pcDriver = std::getenv("SDL_VIDEODRIVER");
    const bool bDriverChosen = pcDriver && pcDriver[0];
    if (!bDriverChosen && !CocoaGame_IsEnvSet("DISPLAY") && !CocoaGame_IsEnvSet("WAYLAND_DISPLAY"))
    {
        ReportNoDisplay("DISPLAY is not set");
        return 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        s.bNoDisplay = 1;
        CocoaGame_SystemLog("%s: unable to initialise video: %s (no display: check DISPLAY, or run under xvfb-run).",
                            "CocoaGame_Init", SDL_GetError());
        return 0;
    }
    // SDL falls back to a driver without a screen when the display named cannot be
    // reached; the game would then run on with no window anywhere. Tests that want
    // such a driver ask for it by name.
    if (!bDriverChosen && CocoaGame_IsHeadlessDriver(SDL_GetCurrentVideoDriver()))
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        const char* pcDisplay = std::getenv("DISPLAY");
        const std::string reason = pcDisplay && pcDisplay[0]
                                       ? std::string("DISPLAY \"") + pcDisplay + "\" cannot be opened"
                                       : std::string("DISPLAY is not set");
        ReportNoDisplay(reason.c_str());
        return 0;
    }
    CocoaGameVideoMode original;
    if (!CocoaGame_Display()->GetCurrentMode(&original))
    {
        CocoaGame_SystemLog("%s: no display mode.", "CocoaGame_Init");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    s.originalMode = original;
    CocoaGame_BuildModeList();
    s.isInitialised = 1;

    s.quitRequested = 0;
    s.readIndex = 0;
    s.writeIndex = 0;
    s.modifiers = 0;
    s.videoConfig = CocoaGameVideoConfig();
    s.window = nullptr;
    s.bView = 0;
    s.bDelegate = 0;
    s.openGLContext = nullptr;
    s.bContextNeedsUpdate = 0;
    s.glConfig = CocoaGameGLConfig();
    s.bModeSwitched = 0;
    s.bActive = 1;
    s.bWindowIsKey = 0;
    if (!CreateDelegate())
    {
        CocoaGame_SystemLog("%s: unable to create delegate.", "CocoaGame_CreateDelegate");
        return 0;
    }
    CocoaGame_Log("%s: initialisation complete.\n", "CocoaGame_Init");
    return 1;
}

void CocoaGame_Shutdown()
{
    CocoaGameState& s = g_CocoaGame;
    COCOAGAME_REQUIRE(s.isInitialised, "isInitialised");
    CocoaGame_ShutdownVideo();
    // A held fade reservation would be faded back and released here; SDL grants none.
    s.fadeReservation = 0;
    CocoaGame_FreeModeList();
    ReleaseDelegate();
    s.isInitialised = 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    CocoaGame_Log("%s: shutdown complete.\n", "CocoaGame_Shutdown");
}

int CocoaGame_GetViewSize(int32_t* piWidth, int32_t* piHeight)
{
    int iWidth = 0;
    int iHeight = 0;
    if (g_CocoaGame.window && g_CocoaGame.bView)
        SDL_GetWindowSize(g_CocoaGame.window, &iWidth, &iHeight);
    *piWidth = iWidth;
    *piHeight = iHeight;
    return g_CocoaGame.window ? 1 : 0;
}

void CocoaGame_DestroyWindow()
{
    CocoaGameState& s = g_CocoaGame;
    if (!s.window)
        return;
    CocoaGame_Log("%s\n", "-[CocoaGame_Window dealloc]");
    CocoaGame_Log("%s\n", "-[CocoaGame_View dealloc]");
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    s.bView = 0;
    s.bWindowIsKey = 0;
}

int CocoaGame_CreateWindowFromSpec(uint32_t uiStyleMask, const CocoaGameWindowSpec& spec)
{
    CocoaGameState& s = g_CocoaGame;
    CocoaGame_DestroyWindow();
    CocoaGame_Log("%s: creating window...\n", "CocoaGame_CreateWindowAndView");
    s.window = SDL_CreateWindow(s.title.c_str(), spec.x, spec.y, spec.width, spec.height, spec.flags);
    if (!s.window)
    {
        CocoaGame_SystemLog("%s: unable to create window.", "CocoaGame_CreateWindowAndView");
        return 0;
    }
    CocoaGame_Log("%s\n", "-[CocoaGame_Window initWithContentRect:styleMask:backing:defer:]");
    s.windowSpec = spec;
    s.windowSpec.title = s.title.c_str();
    s.windowStyleMask = uiStyleMask;
    // The client area is the view; it exists with the window.
    s.bView = 1;
    CocoaGame_Log("%s\n", "-[CocoaGame_View initWithFrame:]");
    return 1;
}

int CocoaGame_CreateWindowAndView(uint32_t uiStyleMask, int32_t iWidth, int32_t iHeight)
{
    CocoaGameWindowSpec spec;
    spec.x = int32_t(SDL_WINDOWPOS_UNDEFINED);
    spec.y = int32_t(SDL_WINDOWPOS_UNDEFINED);
    spec.width = iWidth;
    spec.height = iHeight;
    // Made hidden: the caller places it and then orders it front.
    spec.flags = SDL_WINDOW_HIDDEN;
    if (uiStyleMask == 0)
        spec.flags |= SDL_WINDOW_BORDERLESS;
    if (uiStyleMask & COCOAGAME_STYLE_RESIZABLE)
        spec.flags |= SDL_WINDOW_RESIZABLE;
    return CocoaGame_CreateWindowFromSpec(uiStyleMask, spec);
}

SDL_Window* CocoaGame_GetSDLWindow()
{
    return g_CocoaGame.window;
}

void* CocoaGame_GetGLContext()
{
    return g_CocoaGame.openGLContext;
}

int CocoaGame_IsActive()
{
    return g_CocoaGame.bActive;
}

// --- Notifications ----------------------------------------------------------------------

void CocoaGame_WindowShouldClose()
{
    // The window stays open: the frame loop ends the game on its next pass.
    g_CocoaGame.quitRequested = 1;
}

void CocoaGame_ViewFrameDidChange(int32_t iWidth, int32_t iHeight)
{
    // Only a size the context was not attached at needs a re-attachment.
    if (iWidth != g_CocoaGame.attachedWidth || iHeight != g_CocoaGame.attachedHeight)
        g_CocoaGame.bContextNeedsUpdate = 1;
}

void CocoaGame_ApplicationDidChangeScreenParameters()
{
    g_CocoaGame.bContextNeedsUpdate = 1;
}

void CocoaGame_WindowDidBecomeKey()
{
    CocoaGame_Log("%s\n", "-[CocoaGame_Delegate windowDidBecomeKey:]");
    g_CocoaGame.bWindowIsKey = 1;
    CocoaGame_ReassociateMouse();
    CocoaGame_ReadMousePosition();
    CocoaGame_ApplyCursorState();
}

void CocoaGame_WindowDidResignKey()
{
    CocoaGame_Log("%s\n", "-[CocoaGame_Delegate windowDidResignKey:]");
    g_CocoaGame.bWindowIsKey = 0;
    CocoaGame_ReassociateMouse();
    CocoaGame_ReadMousePosition();
    CocoaGame_ShowCursor();
}

void CocoaGame_ApplicationDidBecomeActive()
{
    CocoaGameState& s = g_CocoaGame;
    s.bActive = 1;
    if (s.window)
    {
        SDL_RaiseWindow(s.window);
        s.bWindowIsKey = 1;
    }
    const CocoaGameVideoTraits* pTraits = CocoaGame_GetVideoTraits();
    if (s.bActive && s.videoConfig.disposition != COCOAGAME_VIDEO_NONE && (!pTraits->rendersToView || s.bWindowIsKey))
    {
        CocoaGame_ReassociateMouse();
        CocoaGame_ReadMousePosition();
        CocoaGame_ApplyCursorState();
    }
    CocoaGameEvent event;
    event.kind = COCOAGAME_EVENT_ACTIVATED;
    CocoaGame_QueueEvent(&event);
    s.bContextNeedsUpdate = 1;
}

void CocoaGame_ApplicationWillResignActive()
{
    CocoaGameEvent event;
    event.kind = COCOAGAME_EVENT_DEACTIVATED;
    CocoaGame_QueueEvent(&event);
}

void CocoaGame_ApplicationDidResignActive()
{
    g_CocoaGame.bActive = 0;
    CocoaGame_ReassociateMouse();
    CocoaGame_ReadMousePosition();
    CocoaGame_ShowCursor();
}
