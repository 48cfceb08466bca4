/*
 * Holds one process-wide pointer each for navigation audio and debug drawing, null until set;
 * setters return the previous pointer so callers can restore it, and nothing here deletes either.
 */
#include "actor/OvNavAudioStandIn.h"

namespace
{
OvNavAudioStandIn* s_pAudio = nullptr;
OvNavDebugDrawStandIn* s_pDraw = nullptr;
}  // namespace

OvNavAudioStandIn* OvSetNavAudio(OvNavAudioStandIn* pAudio)
{
    OvNavAudioStandIn* pOld = s_pAudio;
    s_pAudio = pAudio;
    return pOld;
}

OvNavAudioStandIn* OvGetNavAudio()
{
    return s_pAudio;
}

OvNavDebugDrawStandIn* OvSetNavDebugDraw(OvNavDebugDrawStandIn* pDraw)
{
    OvNavDebugDrawStandIn* pOld = s_pDraw;
    s_pDraw = pDraw;
    return pOld;
}

OvNavDebugDrawStandIn* OvGetNavDebugDraw()
{
    return s_pDraw;
}
