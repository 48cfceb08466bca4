/*
 * Keeps the current debug-drawing object and three zero-initialised view settings as process-wide
 * state.
 */
#include "physics/OvPhysicsDebugDrawSink.h"

#include "physics/OvPhysicsDebugDraw.h"

namespace
{
// The debug-draw and prim managers' forwarding, until something else is installed.
OvPhysicsDebugDrawSink* g_pDraw = &OvPhysicsDebugDraw::Shared();
}

OvPhysicsDebugDrawSink* OvSetPhysicsDebugDraw(OvPhysicsDebugDrawSink* pDraw)
{
    OvPhysicsDebugDrawSink* pOld = g_pDraw;
    // Null is stored as it comes, with no fallback to the default, so the getter can return null.
    g_pDraw = pDraw;
    return pOld;
}

OvPhysicsDebugDrawSink* OvGetPhysicsDebugDraw()
{
    return g_pDraw;
}

uint32_t& OvCollDebugInfo()
{
    // Handed out by reference, so a caller's write changes it for everyone.
    static uint32_t s_uiValue = 0;
    return s_uiValue;
}

uint32_t& OvCollShowPvs()
{
    static uint32_t s_uiValue = 0;
    return s_uiValue;
}

uint32_t& OvCollShowOpaque()
{
    static uint32_t s_uiValue = 0;
    return s_uiValue;
}
