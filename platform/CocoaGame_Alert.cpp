// The one alert of the program: a message box when a display can show one, else
// the error stream.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameState.h"

namespace
{
CocoaGameAlertFunction g_pfnAlert = nullptr;

// A message box needs a window system: not SDL's dummy or offscreen driver, and
// an X or Wayland display to talk to.
bool HasUsableDisplay()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        if (CocoaGame_IsHeadlessDriver(SDL_GetCurrentVideoDriver()))
            return false;
    }
    else if (CocoaGame_IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER")))
    {
        return false;
    }
    return CocoaGame_IsEnvSet("DISPLAY") || CocoaGame_IsEnvSet("WAYLAND_DISPLAY");
}

void WriteAlert(const char* pcTitle, const char* pcText)
{
    std::fprintf(stderr, "%s\n%s\n", pcTitle, pcText);
    std::fflush(stderr);
}
}  // namespace

CocoaGameAlertFunction CocoaGame_SetAlertFunction(CocoaGameAlertFunction pfnAlert)
{
    CocoaGameAlertFunction pfnPrevious = g_pfnAlert;
    g_pfnAlert = pfnAlert;
    return pfnPrevious;
}

void CocoaGame_ShowAlert(const char* pcTitle, const char* pcText)
{
    if (!pcTitle)
        pcTitle = "";
    if (!pcText)
        pcText = "";
    if (g_pfnAlert)
    {
        g_pfnAlert(pcTitle, pcText);
        return;
    }
    if (!HasUsableDisplay() || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, pcTitle, pcText, nullptr) != 0)
        WriteAlert(pcTitle, pcText);
}
