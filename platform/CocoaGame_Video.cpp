// Video dispositions, the display's mode list, full screen and the cursor.
//
// SDL offers no display capture, fades, menu bar or mouse-to-cursor association:
// those steps keep their debug lines and order and do nothing else. A capture
// always succeeds and a fade reservation is never granted, so no fade runs.
#include <SDL.h>

#include <cstdlib>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/CocoaGameDisplayBackend.h"
#include "platform/CocoaGameState.h"
#include "platform/OvMouseLook.h"

namespace
{
const CocoaGameVideoTraits s_aTraits[COCOAGAME_VIDEO__MAX_DISPOSITION] = {
    {0, 0, 0, 0, 0},   // none
    {0, 0, 0, 1, 0},   // window
    {1, 1, 1, 0, 1},   // full screen
    {1, 1, 1, 0, 1},   // full screen with a mode switch
    {0, 0, 1, 1, 1},   // full-screen window
};

// 1 while the pointer is held for mouse look.
int s_bMouseLook = 0;

const char* const INIT_FULL_SCREEN = "CocoaGame_InitVideoFullScreenSetMode";
const char* const SHUTDOWN_VIDEO = "CocoaGame_ShutdownVideo";

// The mode in use for a window-like disposition: the display's mode at the
// view's size.
void TakeViewMode()
{
    CocoaGameState& s = g_CocoaGame;
    CocoaGameVideoMode mode;
    if (!CocoaGame_Display()->GetCurrentMode(&mode))
        mode = s.originalMode;
    int32_t iWidth = 0;
    int32_t iHeight = 0;
    CocoaGame_GetViewSize(&iWidth, &iHeight);
    mode.width = iWidth;
    mode.height = iHeight;
    s.videoConfig.mode = mode;
}

// Shows the new window in front with keyboard focus and remembers that it is
// shown, so a re-made GL window appears at once.
void OrderFront()
{
    CocoaGameState& s = g_CocoaGame;
    if (!s.window)
        return;
    SDL_ShowWindow(s.window);
    SDL_RaiseWindow(s.window);
    s.windowSpec.flags &= ~uint32_t(SDL_WINDOW_HIDDEN);
    s.bWindowIsKey = 1;
}

// A borderless window over the main display. uiFullScreen is SDL's desktop or
// exclusive full-screen flag, or 0 for a plain window over the display.
int ShowWindowOverDisplay(uint32_t uiFullScreen, int bOnTop)
{
    CocoaGameState& s = g_CocoaGame;
    CocoaGameDisplayBounds bounds;
    if (!CocoaGame_Display()->GetBounds(&bounds))
    {
        bounds.width = s.originalMode.width;
        bounds.height = s.originalMode.height;
    }
    CocoaGameWindowSpec spec;
    spec.x = bounds.x;
    spec.y = bounds.y;
    spec.width = bounds.width;
    spec.height = bounds.height;
    // Full screen and the window level are fixed when SDL makes the window.
    spec.flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | uiFullScreen;
    if (bOnTop)
        spec.flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (!CocoaGame_CreateWindowFromSpec(0, spec))
        return 0;
    if (uiFullScreen == SDL_WINDOW_FULLSCREEN)
        CocoaGame_Display()->PrepareFullScreenWindow(s.window);
    OrderFront();
    return 1;
}
}  // namespace

const CocoaGameVideoTraits* CocoaGame_TraitsOf(uint32_t uiDisposition)
{
    return &s_aTraits[uiDisposition < COCOAGAME_VIDEO__MAX_DISPOSITION ? uiDisposition : COCOAGAME_VIDEO_NONE];
}

const CocoaGameVideoTraits* CocoaGame_GetVideoTraits()
{
    return CocoaGame_TraitsOf(g_CocoaGame.videoConfig.disposition);
}

CocoaGameVideoConfig* CocoaGame_GetVideoConfig()
{
    return &g_CocoaGame.videoConfig;
}

void CocoaGame_GetDesktopMode(CocoaGameVideoMode* pMode)
{
    *pMode = g_CocoaGame.originalMode;
}

// --- Mode list ---------------------------------------------------------------------------

int CompareDisplayModes(const void* pA, const void* pB)
{
    const auto* a = static_cast<const CocoaGameVideoMode*>(pA);
    const auto* b = static_cast<const CocoaGameVideoMode*>(pB);
    if (a->bitsPerPixel != b->bitsPerPixel)
        return a->bitsPerPixel > b->bitsPerPixel ? -1 : 1;
    if (a->width != b->width)
        return a->width > b->width ? -1 : 1;
    if (a->height != b->height)
        return a->height > b->height ? -1 : 1;
    return 0;
}

void CocoaGame_BuildModeList()
{
    CocoaGameState& s = g_CocoaGame;
    CocoaGame_FreeModeList();
    CocoaGameDisplayBackend* pDisplay = CocoaGame_Display();
    const int32_t iAvailable = pDisplay->GetModeCount();
    auto* pModes = iAvailable > 0 ? static_cast<CocoaGameVideoMode*>(std::malloc(sizeof(CocoaGameVideoMode) * size_t(iAvailable)))
                                  : nullptr;
    int32_t iRead = 0;
    for (int32_t i = 0; pModes && i < iAvailable; ++i)
    {
        if (pDisplay->GetMode(i, &pModes[iRead]))
            ++iRead;
    }
    if (iRead > 1)
        std::qsort(pModes, size_t(iRead), sizeof(CocoaGameVideoMode), &CompareDisplayModes);
    int32_t iKept = 0;
    for (int32_t i = 0; i < iRead; ++i)
    {
        if (iKept > 0 && CompareDisplayModes(&pModes[iKept - 1], &pModes[i]) == 0)
            continue;
        pModes[iKept++] = pModes[i];
    }
    if (iKept == 0)
    {
        std::free(pModes);
        pModes = nullptr;
    }
    else if (iKept < iAvailable)
    {
        if (auto* pShrunk = static_cast<CocoaGameVideoMode*>(std::realloc(pModes, sizeof(CocoaGameVideoMode) * size_t(iKept))))
            pModes = pShrunk;
    }
    s.pModes = pModes;
    s.modeCount = iKept;
    CocoaGame_Log("%s: %d video modes, %d duplicates removed.\n", "CocoaGame_BuildModeList", int(iKept),
                  int(iRead - iKept));
}

void CocoaGame_FreeModeList()
{
    std::free(g_CocoaGame.pModes);
    g_CocoaGame.pModes = nullptr;
    g_CocoaGame.modeCount = 0;
}

int CocoaGame_FindBestMode(const CocoaGameVideoMode& request, CocoaGameVideoMode* pBest, int* pbExact)
{
    const CocoaGameState& s = g_CocoaGame;
    *pbExact = 0;
    if (s.modeCount == 0)
        return 0;
    // An exact match; else the smallest mode that holds the request, one of the
    // requested depth first; else the first (largest, deepest) mode.
    const CocoaGameVideoMode* pChoice = nullptr;
    for (int32_t i = 0; i < s.modeCount; ++i)
    {
        const CocoaGameVideoMode& mode = s.pModes[i];
        if (mode.width == request.width && mode.height == request.height && mode.bitsPerPixel == request.bitsPerPixel)
        {
            *pBest = mode;
            *pbExact = 1;
            return 1;
        }
        if (mode.width < request.width || mode.height < request.height)
            continue;
        if (!pChoice)
        {
            pChoice = &mode;
            continue;
        }
        const bool bDepth = mode.bitsPerPixel == request.bitsPerPixel;
        const bool bChoiceDepth = pChoice->bitsPerPixel == request.bitsPerPixel;
        const int64_t iArea = int64_t(mode.width) * mode.height;
        const int64_t iChoiceArea = int64_t(pChoice->width) * pChoice->height;
        if ((bDepth && !bChoiceDepth) || (bDepth == bChoiceDepth && iArea < iChoiceArea))
            pChoice = &mode;
    }
    *pBest = pChoice ? *pChoice : s.pModes[0];
    return 1;
}

// --- Dispositions -------------------------------------------------------------------------

int CocoaGame_ShowFullScreenWindow(uint32_t uiWindowLevel, int bHideOnDeactivate)
{
    // Hiding on deactivation has no SDL equivalent; the window stays.
    return ShowWindowOverDisplay(0, uiWindowLevel != COCOAGAME_WINDOW_LEVEL_NORMAL);
}

int CocoaGame_TakeFullScreenWindowSize()
{
    // The window manager has the last word on the window's size (panels, scaling,
    // a refused mode switch): the game carries on with the size it got, which the
    // mode list, the virtual screen and the viewports then follow.
    CocoaGameState& s = g_CocoaGame;
    int32_t iWidth = 0;
    int32_t iHeight = 0;
    CocoaGame_GetViewSize(&iWidth, &iHeight);
    if (iWidth <= 0 || iHeight <= 0 || (iWidth == s.videoConfig.mode.width && iHeight == s.videoConfig.mode.height))
        return 0;
    CocoaGame_SystemLog("%s: the window is %dx%d, not the screen's %dx%d; carrying on at %dx%d.",
                        "CocoaGame_InitVideoFullScreen", int(iWidth), int(iHeight), int(s.videoConfig.mode.width),
                        int(s.videoConfig.mode.height), int(iWidth), int(iHeight));
    s.videoConfig.mode.width = iWidth;
    s.videoConfig.mode.height = iHeight;
    return 1;
}

int CocoaGame_InitVideoFullScreenSetMode(const CocoaGameVideoConfig* pConfig, int bSwitchMode)
{
    CocoaGameState& s = g_CocoaGame;
    s.videoConfig.captureDisplays = pConfig->captureDisplays;
    CocoaGame_Log("%s: capturing displays...\n", INIT_FULL_SCREEN);

    if (bSwitchMode)
    {
        CocoaGame_Log("%s: finding best match for mode %dx%dx%d...\n", INIT_FULL_SCREEN, int(pConfig->mode.width),
                      int(pConfig->mode.height), int(pConfig->mode.bitsPerPixel));
        CocoaGameVideoMode best;
        int bExact = 0;
        if (!CocoaGame_FindBestMode(pConfig->mode, &best, &bExact) || (!bExact && !pConfig->allowInexactMode))
        {
            CocoaGame_SystemLog("%s: unable to find match for mode.\n", INIT_FULL_SCREEN);
            return 0;
        }
        CocoaGame_Log("%s: setting mode %dx%dx%d...\n", INIT_FULL_SCREEN, int(best.width), int(best.height),
                      int(best.bitsPerPixel));
        if (!CocoaGame_Display()->SetMode(best))
        {
            CocoaGame_SystemLog("%s: unable to set video mode %dx%dx%d.\n", INIT_FULL_SCREEN, int(best.width),
                                int(best.height), int(best.bitsPerPixel));
            return 0;
        }
        s.bModeSwitched = 1;
    }

    if (!CocoaGame_Display()->GetCurrentMode(&s.videoConfig.mode))
        s.videoConfig.mode = s.originalMode;
    if (!ShowWindowOverDisplay(bSwitchMode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP, 0))
    {
        if (s.bModeSwitched)
        {
            CocoaGame_Display()->RestoreMode();
            s.bModeSwitched = 0;
        }
        return 0;
    }
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    CocoaGame_GetViewSize(&windowWidth, &windowHeight);
    CocoaGameDisplayBounds bounds;
    if (!CocoaGame_Display()->GetBounds(&bounds))
    {
        bounds.width = s.videoConfig.mode.width;
        bounds.height = s.videoConfig.mode.height;
    }
    s.fullScreenBounds = bounds;
    CocoaGame_TakeFullScreenWindowSize();
    s.videoConfig.disposition = bSwitchMode ? COCOAGAME_VIDEO_FULL_SCREEN_SET_MODE : COCOAGAME_VIDEO_FULL_SCREEN;
    CocoaGame_Log("%s: full-screen video initialised.\n", INIT_FULL_SCREEN);
    return 1;
}

int CocoaGame_InitVideo(const CocoaGameVideoConfig* pConfig)
{
    CocoaGameState& s = g_CocoaGame;
    COCOAGAME_REQUIRE(s.isInitialised, "isInitialised");
    COCOAGAME_REQUIRE(
        pConfig->disposition > COCOAGAME_VIDEO_NONE && pConfig->disposition < COCOAGAME_VIDEO__MAX_DISPOSITION,
        "(int) config->disposition > COCOAGAME_VIDEO_NONE && (int) config->disposition < (int) "
        "COCOAGAME_VIDEO__MAX_DISPOSITION");

    if (s.videoConfig.disposition != COCOAGAME_VIDEO_NONE)
        CocoaGame_ShutdownVideo();

    // The layer's own copy of the title outlives the caller's.
    s.title = pConfig->title ? pConfig->title : "";
    s.videoConfig = *pConfig;
    s.videoConfig.title = pConfig->title ? s.title.c_str() : nullptr;
    s.videoConfig.disposition = COCOAGAME_VIDEO_NONE;
    s.videoConfig.mode = CocoaGameVideoMode();
    s.videoConfig.captureDisplays = 0;

    int iResult = 0;
    switch (pConfig->disposition)
    {
    case COCOAGAME_VIDEO_WINDOW:
    {
        const uint32_t uiStyle = pConfig->resizable ? 15u : 7u;
        if (!CocoaGame_CreateWindowAndView(uiStyle, pConfig->mode.width, pConfig->mode.height))
            break;
        if (pConfig->title)
            SDL_SetWindowTitle(s.window, s.title.c_str());
        SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        s.windowSpec.x = int32_t(SDL_WINDOWPOS_CENTERED);
        s.windowSpec.y = int32_t(SDL_WINDOWPOS_CENTERED);
        OrderFront();
        s.videoConfig.disposition = COCOAGAME_VIDEO_WINDOW;
        TakeViewMode();
        CocoaGame_Log("%s: windowed video initialised.\n", "CocoaGame_InitVideoWindow");
        iResult = 1;
        break;
    }
    case COCOAGAME_VIDEO_FULL_SCREEN:
        iResult = CocoaGame_InitVideoFullScreenSetMode(pConfig, 0);
        break;
    case COCOAGAME_VIDEO_FULL_SCREEN_SET_MODE:
        iResult = CocoaGame_InitVideoFullScreenSetMode(pConfig, 1);
        break;
    case COCOAGAME_VIDEO_FULL_SCREEN_WINDOW:
        COCOAGAME_REQUIRE(pConfig->windowLevel <= COCOAGAME_WINDOW_LEVEL_SCREEN_SAVER,
                          "config->windowLevel <= COCOAGAME_WINDOW_LEVEL_SCREEN_SAVER");
        if (!CocoaGame_ShowFullScreenWindow(pConfig->windowLevel, 1))
            break;
        s.videoConfig.disposition = COCOAGAME_VIDEO_FULL_SCREEN_WINDOW;
        TakeViewMode();
        CocoaGame_Log("%s: full-screen-window video initialised.\n", "CocoaGame_InitVideoFullScreenWindow");
        iResult = 1;
        break;
    default:
        break;
    }
    COCOAGAME_REQUIRE(!iResult || pConfig->disposition == s.videoConfig.disposition,
                      "! result || config->disposition == videoConfig.disposition");

    if (s.bActive)
    {
        CocoaGame_ReassociateMouse();
        CocoaGame_ReadMousePosition();
        CocoaGame_ApplyCursorState();
    }
    CocoaGame_ReadMousePosition();
    return iResult;
}

void CocoaGame_SetWindowTitle(const char* pcTitle)
{
    CocoaGameState& s = g_CocoaGame;
    s.title = pcTitle ? pcTitle : "";
    if (s.videoConfig.title)
        s.videoConfig.title = s.title.c_str();
    if (s.window)
        SDL_SetWindowTitle(s.window, s.title.c_str());
}

void CocoaGame_ShutdownVideo()
{
    CocoaGameState& s = g_CocoaGame;
    COCOAGAME_REQUIRE(s.isInitialised, "isInitialised");
    const CocoaGameVideoTraits* pTraits = CocoaGame_GetVideoTraits();

    CocoaGame_ReassociateMouse();
    CocoaGame_ReadMousePosition();
    CocoaGame_ShowCursor();

    if (s.openGLContext)
    {
        CocoaGame_Log("%s: shutting down OpenGL...\n", SHUTDOWN_VIDEO);
        if (SDL_GL_GetCurrentContext() == s.openGLContext)
            SDL_GL_MakeCurrent(s.window, nullptr);
        CocoaGame_Context()->DeleteContext(s.openGLContext);
        s.openGLContext = nullptr;
        s.glConfig = CocoaGameGLConfig();
    }
    if (pTraits->capturesDisplays)
    {
        CocoaGame_Log("%s: releasing displays...\n", SHUTDOWN_VIDEO);
        if (s.bModeSwitched)
        {
            CocoaGame_Display()->RestoreMode();
            s.bModeSwitched = 0;
        }
    }
    if (pTraits->hidesMenuBar)
        CocoaGame_Log("%s: restoring menu bar...\n", SHUTDOWN_VIDEO);
    if (s.window)
    {
        CocoaGame_Log("%s: destroying window...\n", SHUTDOWN_VIDEO);
        CocoaGame_DestroyWindow();
    }
    s.videoConfig.disposition = COCOAGAME_VIDEO_NONE;
}

// --- Cursor --------------------------------------------------------------------------------

void CocoaGame_ReassociateMouse()
{
    // SDL never separates the pointer from the cursor.
}

void CocoaGame_ReadMousePosition()
{
    CocoaGameState& s = g_CocoaGame;
    if (!s.window)
        return;
    int iGlobalX = 0;
    int iGlobalY = 0;
    SDL_GetGlobalMouseState(&iGlobalX, &iGlobalY);
    int iWindowX = 0;
    int iWindowY = 0;
    SDL_GetWindowPosition(s.window, &iWindowX, &iWindowY);
    int32_t iWidth = 0;
    int32_t iHeight = 0;
    CocoaGame_GetViewSize(&iWidth, &iHeight);
    s.mouseX = float(iGlobalX - iWindowX);
    s.mouseY = float(iHeight - (iGlobalY - iWindowY));
}

int CocoaGame_ReadPointerPosition(float* pfX, float* pfY)
{
    if (!g_CocoaGame.window)
        return 0;
    CocoaGame_ReadMousePosition();
    CocoaGame_GetMousePosition(pfX, pfY);
    return 1;
}

void CocoaGame_ApplyCursorState()
{
    // SDL hides the cursor over the game's window only, which is what a hidden
    // cursor means in a window; the full-screen window covers the whole display,
    // so there it is hidden on the whole screen.
    CocoaGameState& s = g_CocoaGame;
    s.cursorHidden = s.bCursorVisible ? 0 : 1;
    SDL_ShowCursor(s.cursorHidden ? SDL_DISABLE : SDL_ENABLE);
}

void CocoaGame_ShowCursor()
{
    g_CocoaGame.cursorHidden = 0;
    SDL_ShowCursor(SDL_ENABLE);
}

void CocoaGame_SetCursorVisible(int bVisible)
{
    CocoaGameState& s = g_CocoaGame;
    s.bCursorVisible = bVisible ? 1 : 0;
    if (s.bActive && s.videoConfig.disposition != COCOAGAME_VIDEO_NONE &&
        (!CocoaGame_GetVideoTraits()->rendersToView || s.bWindowIsKey))
        CocoaGame_ApplyCursorState();
}

void CocoaGame_SetMouseLook(int bOn)
{
    static int s_bRefusalLogged = 0;
    s_bMouseLook = bOn ? 1 : 0;
    // SDL's own flag, not the last request, says what is to change: video may
    // have been shut down and opened again since.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || (SDL_GetRelativeMouseMode() ? 1 : 0) == s_bMouseLook)
        return;
    // SDL keeps the mode across focus changes and takes the pointer again when
    // the window gets the focus back; leaving it puts the pointer where the
    // motion took it, so a menu's pointer appears there.
    if (SDL_SetRelativeMouseMode(s_bMouseLook ? SDL_TRUE : SDL_FALSE) != 0 && !s_bRefusalLogged)
    {
        s_bRefusalLogged = 1;
        CocoaGame_Log("mouse look: the pointer cannot be held (%s)\n", SDL_GetError());
    }
}

int CocoaGame_IsMouseLook()
{
    return s_bMouseLook;
}

int CocoaGame_IsCursorHidden()
{
    return g_CocoaGame.cursorHidden;
}
