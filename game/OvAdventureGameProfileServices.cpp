#include "game/OvAdventureGameProfileServices.h"

#include "audio/OvAudioManager.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OvSgNode.h"

float OvAdventureGameProfileServices::GetUserVolume(uint32_t uiGroup)
{
    if (uiGroup >= OV_AUDIO_USER_VOLUME_COUNT || uiGroup >= 4)
        return 0.0f;
    if (OvAudioManager* pAudio = OvAudioManager::Get())
        return pAudio->m_afUserVolume[uiGroup];
    return m_afUserVolume[uiGroup];
}

void OvAdventureGameProfileServices::SetUserVolume(uint32_t uiGroup, float fVolume)
{
    if (uiGroup >= OV_AUDIO_USER_VOLUME_COUNT || uiGroup >= 4)
        return;
    if (OvAudioManager* pAudio = OvAudioManager::Get())
        pAudio->SetUserVolume(uiGroup, fVolume);
    else
        m_afUserVolume[uiGroup] = fVolume;
}

OvDefAudioNode* OvAdventureGameProfileServices::GetCurrentMusicDefinition()
{
    OvAudioManager* pAudio = OvAudioManager::Get();
    OvSgAudioNode* pMusic = pAudio ? pAudio->GetMusicNode() : nullptr;
    return pMusic ? dynamic_cast<OvDefAudioNode*>(pMusic->GetDefinition()) : nullptr;
}

std::string OvAdventureGameProfileServices::GetItemName(OvSgNode* pItem)
{
    // Stand-in: the collectable item node's item name comes with the HUD screens;
    // until then a card is named after its node.
    return pItem ? pItem->GetNameOrDefault() : "NoName";
}
