// SDL's display back end and the installed-back-end switch.
#include "platform/CocoaGameDisplayBackend.h"

#include <SDL.h>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameState.h"

namespace
{
constexpr int MAIN_DISPLAY = 0;

// X11 reports a 24-bit colour format stored in 32-bit pixels; the engine counts
// the storage, as the desktop's own mode lists do.
int32_t BitsPerPixelOf(uint32_t uiFormat)
{
    // The count is of whole bytes: SDL_PIXELFORMAT_RGB888 has 24 colour bits in 4 bytes, so it
    // gives 4 * 8 = 32.
    return int32_t(SDL_BYTESPERPIXEL(uiFormat)) * 8;
}

void ReadDisplayMode(const SDL_DisplayMode& sdlMode, CocoaGameVideoMode* pMode)
{
    pMode->width = sdlMode.w;
    pMode->height = sdlMode.h;
    pMode->bitsPerPixel = BitsPerPixelOf(sdlMode.format);
}

// SetMode only records a choice here; the display changes later, when a window given m_SdlMode by
// PrepareFullScreenWindow goes full screen. m_Switched and m_SdlMode describe the same mode and
// mean something only while m_bSwitched is set.
class SdlDisplayBackend : public CocoaGameDisplayBackend
{
public:
    int GetCurrentMode(CocoaGameVideoMode* pMode) override
    {
        // Between SetMode and the showing of the window SDL still reports the old mode, so the
        // recorded one is the answer.
        if (m_bSwitched)
        {
            *pMode = m_Switched;
            return 1;
        }
        SDL_DisplayMode sdlMode;
        if (SDL_GetCurrentDisplayMode(MAIN_DISPLAY, &sdlMode) != 0)
            return 0;
        ReadDisplayMode(sdlMode, pMode);
        return 1;
    }

    int32_t GetModeCount() override
    {
        const int iCount = SDL_GetNumDisplayModes(MAIN_DISPLAY);
        // SDL reports failure as a negative number; callers get an empty list instead.
        return iCount > 0 ? iCount : 0;
    }

    int GetMode(int32_t iIndex, CocoaGameVideoMode* pMode) override
    {
        SDL_DisplayMode sdlMode;
        if (SDL_GetDisplayMode(MAIN_DISPLAY, iIndex, &sdlMode) != 0)
            return 0;
        ReadDisplayMode(sdlMode, pMode);
        return 1;
    }

    int GetBounds(CocoaGameDisplayBounds* pBounds) override
    {
        SDL_Rect rect;
        if (SDL_GetDisplayBounds(MAIN_DISPLAY, &rect) != 0)
            return 0;
        pBounds->x = rect.x;
        pBounds->y = rect.y;
        pBounds->width = rect.w;
        pBounds->height = rect.h;
        return 1;
    }

    int SetMode(const CocoaGameVideoMode& mode) override
    {
        // SDL switches the display when an exclusive full-screen window with this
        // mode is shown, and switches back when it goes.
        const int iCount = SDL_GetNumDisplayModes(MAIN_DISPLAY);
        for (int i = 0; i < iCount; ++i)
        {
            SDL_DisplayMode sdlMode;
            // One unreadable mode does not end the search.
            if (SDL_GetDisplayMode(MAIN_DISPLAY, i, &sdlMode) != 0)
                continue;
            CocoaGameVideoMode candidate;
            ReadDisplayMode(sdlMode, &candidate);
            // The refresh rate is not compared, so of several modes that differ only in it, the
            // first in SDL's list is taken.
            if (candidate.width == mode.width && candidate.height == mode.height &&
                candidate.bitsPerPixel == mode.bitsPerPixel)
            {
                // The whole SDL mode is kept, because SDL_SetWindowDisplayMode also takes the
                // pixel format and refresh rate, which CocoaGameVideoMode as filled here does not
                // carry.
                m_SdlMode = sdlMode;
                m_Switched = mode;
                m_bSwitched = 1;
                return 1;
            }
        }
        // Without a match an earlier switch stays in force, since no member was touched.
        return 0;
    }

    void RestoreMode() override { m_bSwitched = 0; }

    void PrepareFullScreenWindow(SDL_Window* pWindow) override
    {
        // With no switch recorded, the window keeps the mode SDL chose for it.
        if (m_bSwitched && pWindow)
            SDL_SetWindowDisplayMode(pWindow, &m_SdlMode);
    }

private:
    int32_t m_bSwitched = 0;
    CocoaGameVideoMode m_Switched;
    SDL_DisplayMode m_SdlMode{};
};

SdlDisplayBackend g_SdlDisplay;
CocoaGameDisplayBackend* g_pDisplay = nullptr;
}  // namespace

CocoaGameDisplayBackend* CocoaGame_SetDisplayBackend(CocoaGameDisplayBackend* pBackend)
{
    CocoaGameDisplayBackend* pPrevious = g_pDisplay;
    g_pDisplay = pBackend;
    return pPrevious;
}

CocoaGameDisplayBackend* CocoaGame_GetDisplayBackend()
{
    // Null here means that none is installed; CocoaGame_Display turns that into SDL's.
    return g_pDisplay;
}

CocoaGameDisplayBackend* CocoaGame_GetSdlDisplayBackend()
{
    return &g_SdlDisplay;
}

CocoaGameDisplayBackend* CocoaGame_Display()
{
    return g_pDisplay ? g_pDisplay : &g_SdlDisplay;
}
