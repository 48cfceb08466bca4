/*
 * Finds the pause manager through its slot on each call, so callers must accept null, and pauses
 * or resumes sounds through the audio manager when one exists.
 */
#include "game/OvAdventureGamePause.h"

#include "audio/OvAudioManager.h"
#include "core/OvNodeBase.h"

OvNodeBase* g_pPauseManagerSlot = nullptr;

OvAdventureGamePause* OvGetAdventureGamePause()
{
    return dynamic_cast<OvAdventureGamePause*>(g_pPauseManagerSlot);
}

bool OvIsPauseShown()
{
    const OvAdventureGamePause* pPause = OvGetAdventureGamePause();
    return pPause && pPause->IsPauseShown();
}

void OvPauseGameSounds(bool bPause)
{
    if (OvAudioManager* pAudio = OvAudioManager::Get())
    {
        if (bPause)
            pAudio->PauseAll();
        else
            pAudio->ResumeAll();
    }
}
