#pragma once
// CocoaGameContextBackend: how the platform layer makes OpenGL drawables and
// contexts: SDL's GL attributes, a window made for them (on X11 the visual is
// fixed when the window is made), the context, and the read-back of what the
// context provides. The default back end is SDL's; tests install one that
// refuses some requests or records them.
//
// Ownership: an installed back end is not owned by the layer; install it before
// CocoaGame_InitGL and uninstall it (null) after the context is gone. Windows and
// contexts it makes belong to the layer, which destroys them.
// Thread: main thread. Errors: null from CreateWindow or CreateContext means
// refused; the layer then retries or reports.
#include <cstdint>

struct SDL_Window;

// One SDL GL attribute (an SDL_GLattr value) and its value.
struct CocoaGameGLAttribute
{
    int32_t attribute;
    int32_t value;
};

// Where and how a window is made. Flags are SDL window flags; the back end adds
// SDL_WINDOW_OPENGL.
struct CocoaGameWindowSpec
{
    const char* title = "";
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;
};

class CocoaGameContextBackend
{
public:
    virtual ~CocoaGameContextBackend() = default;
    // Sets SDL's GL attributes to exactly the list (everything else at SDL's
    // defaults) and makes a GL window; null when no visual fits.
    virtual SDL_Window* CreateWindow(const CocoaGameWindowSpec& spec, const CocoaGameGLAttribute* pAttributes,
                                     int32_t iCount) = 0;
    // A context for the window, made current; null when refused.
    virtual void* CreateContext(SDL_Window* pWindow) = 0;
    virtual void DeleteContext(void* pContext) = 0;
    // A value of the current context (an SDL_GLattr); 1 or 0.
    virtual int GetAttribute(int32_t iAttribute, int32_t* piValue) = 0;
};

// Installs a back end (null: SDL's) and answers the one installed before.
CocoaGameContextBackend* CocoaGame_SetContextBackend(CocoaGameContextBackend* pBackend);
CocoaGameContextBackend* CocoaGame_GetSdlContextBackend();

// The layer's SDL window and the engine's context, or null.
SDL_Window* CocoaGame_GetSDLWindow();
void* CocoaGame_GetGLContext();
// The window's title (UTF-8, null counts as empty): shown at once on an open
// window and kept for one opened later.
void CocoaGame_SetWindowTitle(const char* pcTitle);

