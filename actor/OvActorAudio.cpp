/*
 * Holds the current speech backend as a bare pointer that starts null and is never deleted here.
 */
#include "actor/OvActorAudio.h"

namespace
{
OvActorAudio* s_pActorAudio = nullptr;
}  // namespace

OvActorAudio* OvSetActorAudio(OvActorAudio* pAudio)
{
    OvActorAudio* pOld = s_pActorAudio;
    s_pActorAudio = pAudio;
    return pOld;
}

OvActorAudio* OvGetActorAudio()
{
    return s_pActorAudio;
}
