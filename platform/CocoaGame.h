#pragma once
// CocoaGame: the engine's platform layer on the desktop, built on SDL2. Free
// functions over one static layer state: the layer's start and end and its log,
// the game window (its client area is the "view"), the one OpenGL context the
// engine draws into, the video dispositions with their display modes and the
// cursor, the event ring that turns window-system events into 24-byte records,
// the quit request, and the alert that every part of the program shows through.
//
// Ownership: the layer owns its window, its context and its mode list; callers
// get the addresses of its records (video configuration, traits, read-back GL
// configuration), valid until the layer changes them. Strings records from the
// strings query belong to the caller (CocoaGame_FreeGLStrings).
// Thread: main thread only (SDL's window and event calls belong there), except
// CocoaGame_WaitForEvents, which any thread may call: it only sleeps.
// Errors: operations answer 0 on failure and write a message to the error
// stream; calls in the wrong state (before CocoaGame_Init, without a context)
// are programmer errors and end in a failed assertion.
#include <cstdint>

union SDL_Event;

// Event record kinds.
enum : uint32_t
{
    COCOAGAME_EVENT_MODIFIERS_CHANGED = 1,   // payload[0] previous mask
    COCOAGAME_EVENT_KEY_DOWN = 2,            // payload[0] key character, [1] hardware key code
    COCOAGAME_EVENT_KEY_UP = 3,              // as key down
    COCOAGAME_EVENT_CHARACTER = 4,           // payload[0] typed character (one UTF-16 unit)
    COCOAGAME_EVENT_MOUSE_MOVE = 5,          // x, y (signed), dx, dy (floats)
    COCOAGAME_EVENT_MOUSE_DOWN = 6,          // x, y, button (signed)
    COCOAGAME_EVENT_MOUSE_UP = 7,            // x, y, button (signed)
    COCOAGAME_EVENT_SCROLL = 8,              // dx, dy (floats), x, y (signed)
    COCOAGAME_EVENT_DEACTIVATED = 9,
    COCOAGAME_EVENT_ACTIVATED = 10,
};

// Modifier mask bits.
enum : uint32_t
{
    COCOAGAME_MODIFIER_LEFT_SHIFT = 0x01,
    COCOAGAME_MODIFIER_RIGHT_SHIFT = 0x02,
    COCOAGAME_MODIFIER_LEFT_CONTROL = 0x04,
    COCOAGAME_MODIFIER_RIGHT_CONTROL = 0x08,
    COCOAGAME_MODIFIER_LEFT_OPTION = 0x10,    // Alt
    COCOAGAME_MODIFIER_RIGHT_OPTION = 0x20,
    COCOAGAME_MODIFIER_LEFT_COMMAND = 0x40,   // the GUI (Super) key
    COCOAGAME_MODIFIER_RIGHT_COMMAND = 0x80,
    COCOAGAME_MODIFIER_CAPS_LOCK = 0x100,
};

// One event record: six 32-bit words, copied by value. Words of the payload that
// a kind does not use are 0; floats are stored by their bits.
struct CocoaGameEvent
{
    uint32_t kind = 0;
    uint32_t modifiers = 0;   // the mask current when the record was made; 0 for kinds 9 and 10
    uint32_t payload[4] = {};
};
static_assert(sizeof(CocoaGameEvent) == 24, "an event record is six 32-bit words");

// Slots of the event ring; it holds one record fewer.
inline constexpr uint32_t COCOAGAME_EVENT_RING_SIZE = 64;

struct CocoaGameVideoMode
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
};

enum : uint32_t
{
    COCOAGAME_VIDEO_NONE = 0,
    COCOAGAME_VIDEO_WINDOW = 1,                 // a titled window
    COCOAGAME_VIDEO_FULL_SCREEN = 2,            // full screen in the desktop's mode
    COCOAGAME_VIDEO_FULL_SCREEN_SET_MODE = 3,   // full screen with a mode switch
    COCOAGAME_VIDEO_FULL_SCREEN_WINDOW = 4,     // a borderless window over the display
    COCOAGAME_VIDEO__MAX_DISPOSITION = 5,
};

// Window levels of disposition 4.
enum : uint32_t
{
    COCOAGAME_WINDOW_LEVEL_NORMAL = 0,
    COCOAGAME_WINDOW_LEVEL_FLOATING = 1,
    COCOAGAME_WINDOW_LEVEL_SCREEN_SAVER = 2,
};

struct CocoaGameVideoConfig
{
    uint32_t disposition = COCOAGAME_VIDEO_NONE;
    CocoaGameVideoMode mode;              // requested; in the layer's copy the mode in use
    const char* title = nullptr;          // UTF-8 window title (disposition 1), or null
    int32_t allowInexactMode = 0;         // disposition 3: take the best mode even when not exact
    int32_t captureDisplays = 0;          // dispositions 2 and 3
    int32_t resizable = 0;                // disposition 1
    uint32_t windowLevel = COCOAGAME_WINDOW_LEVEL_NORMAL;   // disposition 4
};

// The fixed traits of a disposition.
struct CocoaGameVideoTraits
{
    int32_t fadesDisplay;
    int32_t capturesDisplays;   // also: events of any window count as the game's
    int32_t hidesMenuBar;
    int32_t rendersToView;      // the context draws into the window's client area
    int32_t hidesCursor;        // a hidden cursor is hidden on the whole screen
};

// OpenGL configuration: requested (CocoaGame_InitGL, the strings query) or read
// back from the context the layer made.
struct CocoaGameGLConfig
{
    int32_t colourBits = 0;
    int32_t depthBits = 0;
    int32_t alphaBits = 0;
    int32_t stencilBits = 0;
    int32_t samples = 0;        // below 1 counts as 1: no multisampling
    int32_t swapInterval = 0;
};

// The context's strings; each a malloc'd copy, the record too.
struct CocoaGameGLStrings
{
    char* version;
    char* extensions;
    char* vendor;
    char* renderer;
};

// --- Layer ----------------------------------------------------------------------
// Starts SDL's video, records the main display and its mode, builds the mode list;
// 1, or 0 (with a message) when there is no usable display.
int CocoaGame_Init();
// Video down, context and window destroyed, SDL's video ended.
void CocoaGame_Shutdown();
int CocoaGame_IsInitialised();
// 1 when the last CocoaGame_Init failed for want of a display (no DISPLAY, one
// that cannot be opened, or no video driver): the one line saying so is written,
// and the program should end rather than run without a window.
int CocoaGame_HasNoDisplay();
// Debug lines are written while the argument is non-null.
void CocoaGame_SetLogging(const void* pEnable);
// A debug line (only while logging is on), at most 1022 characters, newline added.
void CocoaGame_Log(const char* pcFormat, ...);

// --- Window and OpenGL ------------------------------------------------------------
// Style mask bits of CocoaGame_CreateWindowAndView; 0 is borderless.
enum : uint32_t
{
    COCOAGAME_STYLE_TITLED = 0x1,
    COCOAGAME_STYLE_CLOSABLE = 0x2,
    COCOAGAME_STYLE_MINIATURIZABLE = 0x4,
    COCOAGAME_STYLE_RESIZABLE = 0x8,
};
// Replaces the layer's window with a new one whose client area is width x height.
int CocoaGame_CreateWindowAndView(uint32_t uiStyleMask, int32_t iWidth, int32_t iHeight);
// Makes the engine's context for the current disposition, retrying with fewer
// samples; 1, or 0 with "CocoaGame_CreateOpenGLContext: unable to create GL context.".
int CocoaGame_InitGL(const CocoaGameGLConfig* pConfig);
// Re-attaches the context to its drawable and makes it current.
void CocoaGame_UpdateOpenGLContext();
// Before each frame: follows the window's size, re-attaches when needed, makes
// the context current; answers whether the picture can be seen.
int CocoaGame_BeginRender();
// Presents the frame.
void CocoaGame_EndRender();
int CocoaGame_IsActive();
// The configuration the context provides (zeros without a context).
const CocoaGameGLConfig* CocoaGame_GetGLConfig();
// An OpenGL entry point of the current driver, or null.
void* CocoaGame_GetGLProcAddress(const char* pcName);
// The strings of the engine's context, or of a hidden temporary one when there
// is none; null when no context can be made.
CocoaGameGLStrings* CocoaGame_QueryGLStrings(const CocoaGameGLConfig* pConfig);
// With {24, 24, 8, 8, 4, 1}.
CocoaGameGLStrings* CocoaGame_QueryDefaultGLStrings();
void CocoaGame_FreeGLStrings(CocoaGameGLStrings* pStrings);

// --- Events -----------------------------------------------------------------------
// Appends a record; a full ring drops it with "CocoaGame_QueueEvent: queue full.".
void CocoaGame_QueueEvent(const CocoaGameEvent* pEvent);
// The oldest record, fetching and translating one SDL event when the ring is
// empty; 1, or 0 when nothing is queued.
int CocoaGame_GetNextEvent(CocoaGameEvent* pEvent);
// Translates one SDL event into records; 1 when the layer consumed it.
int CocoaGame_ProcessEvent(const SDL_Event* pEvent);
int CocoaGame_IsQuitRequested();
void CocoaGame_SetQuitRequested(int bRequested);
// Alt+Escape sets the quit request while this is on (on at load).
void CocoaGame_SetQuitOnEscape(int bEnable);
int CocoaGame_GetQuitOnEscape();
// Sleeps for the time (at most a second); the spin locks' back-off.
void CocoaGame_WaitForEvents(double dSeconds);
// The last pointer position in the window's base coordinates (origin bottom left).
void CocoaGame_GetMousePosition(float* pfX, float* pfY);
// Reads where the system pointer stands now into the last position (as
// CocoaGame_GetMousePosition gives it) and answers it; 0, and nothing read,
// without a window.
int CocoaGame_ReadPointerPosition(float* pfX, float* pfY);

// --- Video ------------------------------------------------------------------------
// The mode the display had when the layer started.
void CocoaGame_GetDesktopMode(CocoaGameVideoMode* pMode);
CocoaGameVideoConfig* CocoaGame_GetVideoConfig();
// The current disposition's traits.
const CocoaGameVideoTraits* CocoaGame_GetVideoTraits();
// Sets up a disposition (the one up is shut down first); 1 or 0.
int CocoaGame_InitVideo(const CocoaGameVideoConfig* pConfig);
int CocoaGame_InitVideoFullScreenSetMode(const CocoaGameVideoConfig* pConfig, int bSwitchMode);
// A borderless window over the main display; 1, or 0 when it cannot be made.
int CocoaGame_ShowFullScreenWindow(uint32_t uiWindowLevel, int bHideOnDeactivate);
void CocoaGame_ShutdownVideo();
// Requests the cursor shown or hidden; applied while the game is in front.
void CocoaGame_SetCursorVisible(int bVisible);
// 1 while the layer hides the cursor.
int CocoaGame_IsCursorHidden();

// --- Alerts -------------------------------------------------------------------------
// The one way the program shows an alert: a message box, or the title and text
// on the error stream when there is no usable display. Blocks until dismissed.
void CocoaGame_ShowAlert(const char* pcTitle, const char* pcText);
// Replaces how alerts are shown (null: the message box or the error stream), so a
// test never waits for a click; answers the function installed before.
using CocoaGameAlertFunction = void (*)(const char* pcTitle, const char* pcText);
CocoaGameAlertFunction CocoaGame_SetAlertFunction(CocoaGameAlertFunction pfnAlert);
