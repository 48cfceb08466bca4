#pragma once
// CocoaGameDisplayBackend: what the platform layer asks of the main display: its
// current mode, its list of modes, its bounds, and a mode switch for exclusive
// full screen. The layer uses SDL's display calls through the default back end;
// tests install a fake display with the modes they need (a virtual X server
// offers one mode).
//
// Ownership: an installed back end is not owned by the layer; install it before
// CocoaGame_Init and uninstall it (null) after CocoaGame_Shutdown.
// Thread: main thread. Errors: queries answer 0 when the display cannot say.
#include <cstdint>

struct CocoaGameVideoMode;
struct SDL_Window;

struct CocoaGameDisplayBounds
{
    int32_t x = 0;        // pixels, origin at the top left of the main display
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class CocoaGameDisplayBackend
{
public:
    virtual ~CocoaGameDisplayBackend() = default;
    // The display's mode now (after a switch, the switched mode); 1 or 0.
    virtual int GetCurrentMode(CocoaGameVideoMode* pMode) = 0;
    virtual int32_t GetModeCount() = 0;
    virtual int GetMode(int32_t iIndex, CocoaGameVideoMode* pMode) = 0;
    virtual int GetBounds(CocoaGameDisplayBounds* pBounds) = 0;
    // Switches to one of the display's modes for the next exclusive full-screen
    // window; 1 or 0.
    virtual int SetMode(const CocoaGameVideoMode& mode) = 0;
    // Back to the mode the display had before the switch.
    virtual void RestoreMode() = 0;
    // Gives an exclusive full-screen window the switched mode.
    virtual void PrepareFullScreenWindow(SDL_Window* pWindow) = 0;
};

// Installs a back end (null: SDL's) and answers the one installed before.
CocoaGameDisplayBackend* CocoaGame_SetDisplayBackend(CocoaGameDisplayBackend* pBackend);
CocoaGameDisplayBackend* CocoaGame_GetDisplayBackend();
// SDL's back end, for fakes that pass calls on.
CocoaGameDisplayBackend* CocoaGame_GetSdlDisplayBackend();
