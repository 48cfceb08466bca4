#pragma once
// The OpenGL context's generation. Every GL name (texture, frame buffer, program)
// belongs to the context it was made in and dies with it. The window layer
// announces each new context it makes (a window closed and opened again, a
// display-mode change that re-creates the context) through OvGLContextReplaced;
// the generation then changes. Holders stamp what they make with the generation
// and, finding it changed, forget the dead names (never deleting them: in the new
// context the same numbers may name other objects) and make them again when next
// needed. Managers that keep GL objects made through other classes listen for
// the announcement and let theirs go.
//
// Ownership: process-wide state; listeners are not owned and remove themselves
// before they go. Thread: main thread, which owns the context. Errors: none.
#include <cstdint>

// 0 until the first context is announced.
uint32_t OvGLContextGeneration();

// True when something stamped with uiGeneration was made in an earlier context
// (0: nothing was made).
inline bool OvGLIsStale(uint32_t uiGeneration)
{
    return uiGeneration != 0 && uiGeneration != OvGLContextGeneration();
}

// A new context is current. After an earlier one, the back end's own caches of
// that context go (the shaders and what binds remember, the shared depth
// buffers, the texture units' bindings), then each listener is called.
void OvGLContextReplaced();

// Called after the back end's caches are reset, in the order added.
using OvGLContextListener = void (*)(void* pUser);
void OvGLAddContextListener(OvGLContextListener pfnListener, void* pUser);
void OvGLRemoveContextListener(OvGLContextListener pfnListener, void* pUser);
