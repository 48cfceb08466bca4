/*
 * Holds the installed audio and debug-draw interfaces as plain, unowned pointers; each setter
 * returns the previous one so that a caller can put it back, and audio starts as null.
 */
#include "actor/OvNavNeighbours.h"

#include "actor/OvActorDebugDraw.h"

namespace
{
OvNavAudio* s_pAudio = nullptr;
OvNavDebugDrawSink* s_pDraw = &OvActorDebugDraw::Shared();   // the debug-draw manager's circles
}  // namespace

OvNavAudio* OvSetNavAudio(OvNavAudio* pAudio)
{
    OvNavAudio* pOld = s_pAudio;
    s_pAudio = pAudio;
    return pOld;
}

OvNavAudio* OvGetNavAudio()
{
    return s_pAudio;
}

OvNavDebugDrawSink* OvSetNavDebugDraw(OvNavDebugDrawSink* pDraw)
{
    OvNavDebugDrawSink* pOld = s_pDraw;
    s_pDraw = pDraw;
    return pOld;
}

OvNavDebugDrawSink* OvGetNavDebugDraw()
{
    return s_pDraw;
}
