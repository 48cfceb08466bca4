#pragma once
// CocoaGameState: the platform layer's one static state and the helpers its
// source files share (assertions, the two logs, the window handlers). Private to
// the platform folder: the rest of the program goes through CocoaGame.h.
//
// Ownership: the state owns the window, the context and the mode list while they
// exist. Lifetime: the program's; zeroed at load except the switches below.
// Thread: main thread. Errors: COCOAGAME_REQUIRE prints
// "%s:%u: failed assertion `%s'" and aborts.
#include <cstdint>
#include <string>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/CocoaGameDisplayBackend.h"

class CocoaGameDisplayBackend;

struct CocoaGameState
{
    int32_t isInitialised = 0;
    int32_t bNoDisplay = 0;                      // the last CocoaGame_Init found no display
    CocoaGameVideoConfig videoConfig;
    std::string title;                          // the copy videoConfig.title points at
    CocoaGameVideoMode originalMode;
    CocoaGameVideoMode* pModes = nullptr;        // the mode list
    int32_t modeCount = 0;
    int32_t fadeReservation = 0;                 // never granted: SDL has no display fade
    int32_t bDelegate = 0;                       // the window and application handlers are live
    SDL_Window* window = nullptr;                // its client area is the view
    int32_t bView = 0;
    CocoaGameWindowSpec windowSpec;              // how the window was made, for GL re-creation
    uint32_t windowStyleMask = 0;
    int32_t bModeSwitched = 0;                   // disposition 3 switched the display
    CocoaGameDisplayBounds fullScreenBounds;     // the display's bounds when full screen went up
    void* openGLContext = nullptr;
    int32_t bContextNeedsUpdate = 0;
    int32_t attachedWidth = 0;                   // client size when the context was last attached
    int32_t attachedHeight = 0;
    CocoaGameGLConfig glConfig;                  // read back from the context
    CocoaGameEvent ring[COCOAGAME_EVENT_RING_SIZE];
    uint32_t readIndex = 0;
    uint32_t writeIndex = 0;
    uint32_t modifiers = 0;
    float mouseX = 0.0f;                         // base coordinates, points
    float mouseY = 0.0f;
    int32_t quitRequested = 0;
    int32_t bActive = 1;                         // the game is the frontmost application
    int32_t bWindowIsKey = 0;                    // the game window has keyboard focus
    int32_t cursorHidden = 0;

    // Switches in initialised data.
    int32_t bLogging = 1;
    int32_t bQuitOnEscape = 1;
    int32_t bCursorVisible = 1;                  // requested visibility
    float fadeTime = 1.0f / 3.0f;                // seconds
};

extern CocoaGameState g_CocoaGame;

[[noreturn]] void CocoaGame_AssertFailed(const char* pcFile, unsigned uiLine, const char* pcText);
#define COCOAGAME_REQUIRE(condition, text)                        \
    do                                                            \
    {                                                             \
        if (!(condition))                                         \
            CocoaGame_AssertFailed(__FILE__, __LINE__, (text));   \
    } while (0)

// The system log: always written, one line each.
void CocoaGame_SystemLog(const char* pcFormat, ...);

// The installed back ends.
CocoaGameDisplayBackend* CocoaGame_Display();
CocoaGameContextBackend* CocoaGame_Context();

// Builds the sorted, duplicate-free mode list (inside CocoaGame_Init).
void CocoaGame_BuildModeList();
void CocoaGame_FreeModeList();
// The best mode of the display for a request; 1 when there is one, *pbExact
// when it matches in all three values.
int CocoaGame_FindBestMode(const CocoaGameVideoMode& request, CocoaGameVideoMode* pBest, int* pbExact);
// More bits per pixel first, then wider, then taller; qsort's convention.
int CompareDisplayModes(const void* pA, const void* pB);

// The traits row of a disposition (the none row for values out of range).
const CocoaGameVideoTraits* CocoaGame_TraitsOf(uint32_t uiDisposition);

// CocoaGame_CreateWindowAndView with SDL's placement and flags given.
int CocoaGame_CreateWindowFromSpec(uint32_t uiStyleMask, const CocoaGameWindowSpec& spec);
// Destroys the window, forgetting window and view.
void CocoaGame_DestroyWindow();
// The window's client size in points; 0 without a window.
int CocoaGame_GetViewSize(int32_t* piWidth, int32_t* piHeight);

// Handlers for the window system's notifications (window and application).
void CocoaGame_ApplicationDidBecomeActive();
void CocoaGame_ApplicationWillResignActive();
void CocoaGame_ApplicationDidResignActive();
void CocoaGame_WindowDidBecomeKey();
void CocoaGame_WindowDidResignKey();
void CocoaGame_WindowShouldClose();
void CocoaGame_ViewFrameDidChange(int32_t iWidth, int32_t iHeight);
void CocoaGame_ApplicationDidChangeScreenParameters();

// Cursor handling shared by the handlers and the video set-up.
void CocoaGame_ReassociateMouse();
void CocoaGame_ReadMousePosition();
void CocoaGame_ApplyCursorState();
void CocoaGame_ShowCursor();

// Full screen: when the window's size differs from the mode's, says so and makes
// the mode the window's size; 1 when it changed the mode.
int CocoaGame_TakeFullScreenWindowSize();

// True when the environment variable is set and not empty.
bool CocoaGame_IsEnvSet(const char* pcName);
// SDL's video drivers that run without any screen ("dummy", "offscreen").
bool CocoaGame_IsHeadlessDriver(const char* pcDriver);
