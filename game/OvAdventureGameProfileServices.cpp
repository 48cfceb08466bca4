/*
 * Answers the profile and save code by passing each request to the manager that owns the value,
 * looked up anew on each call so that managers may come and go in between. Settings fall back to
 * members of this object while their manager is missing; inventory, card and save-icon requests
 * then do nothing or answer empty. Objectives need no manager and go straight to the actor's list.
 * Nothing here copies a fallback value into a manager that appears later.
 */
#include "game/OvAdventureGameProfileServices.h"

#include "actor/OvActorScreens.h"
#include "actor/OvSgActorNode.h"
#include "audio/OvAudioManager.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OvSgNode.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameInventory.h"
#include "game/OvAdventureGameNarrative.h"
#include "game/OvAdventureGameOverlay.h"

void OvAdventureGameProfileServices::ShowSaveIcon(int32_t bShow)
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->ShowSaveIcon(bShow != 0);
}

int32_t OvAdventureGameProfileServices::GetSubtitleType()
{
    const OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative();
    return pNarrative ? pNarrative->GetSubtitleType() : m_iSubtitleType;
}

// Kept here even when the manager takes it, unlike the tutorial flags: if the narrative manager
// goes away, GetSubtitleType still answers the last type set through this method.
void OvAdventureGameProfileServices::SetSubtitleType(int32_t iType)
{
    m_iSubtitleType = iType;
    if (OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
        pNarrative->SetSubtitleType(iType);
}

uint32_t OvAdventureGameProfileServices::GetTutorialsOn()
{
    const OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay();
    return pOverlay ? pOverlay->GetTutorialsOn() : m_bTutorialsOn;
}

// Writes to one place only. With an overlay the member stays as it was, so after SetTutorialsOn(0)
// went to the overlay, a later read without one still gives the member's old value, 1 at the
// start.
void OvAdventureGameProfileServices::SetTutorialsOn(uint32_t bOn)
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->SetTutorialsOn(bOn);
    else
        m_bTutorialsOn = bOn;
}

uint32_t OvAdventureGameProfileServices::GetTutorialsOnManualControl()
{
    const OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay();
    return pOverlay ? pOverlay->GetTutorialsOnManualControl() : m_bTutorialsOnManualControl;
}

void OvAdventureGameProfileServices::SetTutorialsOnManualControl(uint32_t bOn)
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->SetTutorialsOnManualControl(bOn);
    else
        m_bTutorialsOnManualControl = bOn;
}

float OvAdventureGameProfileServices::GetUserVolume(uint32_t uiGroup)
{
    // Two limits because two arrays are indexed: the audio manager's by its own count, the
    // fallback by its four entries. Group 4 thus reads as 0 whatever the count is.
    if (uiGroup >= OV_AUDIO_USER_VOLUME_COUNT || uiGroup >= 4)
        return 0.0f;
    if (OvAudioManager* pAudio = OvAudioManager::Get())
        return pAudio->m_afUserVolume[uiGroup];
    return m_afUserVolume[uiGroup];
}

// An out-of-range group is dropped without notice; fVolume is passed on or stored as it comes,
// with no clamp here.
void OvAdventureGameProfileServices::SetUserVolume(uint32_t uiGroup, float fVolume)
{
    if (uiGroup >= OV_AUDIO_USER_VOLUME_COUNT || uiGroup >= 4)
        return;
    if (OvAudioManager* pAudio = OvAudioManager::Get())
        pAudio->SetUserVolume(uiGroup, fVolume);
    else
        m_afUserVolume[uiGroup] = fVolume;
}

// Null at each missing step: no audio manager, no music node, or a definition that is not an
// OvDefAudioNode.
OvDefAudioNode* OvAdventureGameProfileServices::GetCurrentMusicDefinition()
{
    OvAudioManager* pAudio = OvAudioManager::Get();
    OvSgAudioNode* pMusic = pAudio ? pAudio->GetMusicNode() : nullptr;
    return pMusic ? dynamic_cast<OvDefAudioNode*>(pMusic->GetDefinition()) : nullptr;
}

std::string OvAdventureGameProfileServices::GetItemName(OvSgNode* pItem)
{
    const OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables();
    return pCollectables ? pCollectables->GetItemName(pItem) : "";
}

void OvAdventureGameProfileServices::LoadCollectables()
{
    if (OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
        pCollectables->LoadCollectables();
}

void OvAdventureGameProfileServices::MarkCollected(const char* pcCard, bool bNew)
{
    // The flag is inverted on the way: bNew true reaches the manager as false.
    if (OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
        pCollectables->MarkCollected(pcCard, !bNew);
}

// Without a collectables manager rOut is left as it came, with the entries it already had.
void OvAdventureGameProfileServices::ListCardNames(std::vector<std::string>& rOut)
{
    if (const OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
        pCollectables->ListCardNames(rOut);
}

void OvAdventureGameProfileServices::SetHadCollectedCards(uint32_t bHad)
{
    if (OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
        pCollectables->SetHadCollectedCards(bHad);
}

bool OvAdventureGameProfileServices::HasInventory(OvSgActorNode* pActor)
{
    OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory();
    return pInventory && pInventory->HasItems(pActor);
}

void OvAdventureGameProfileServices::SaveInventory(OvSgActorNode* pActor, OvAttribute* pGroup)
{
    if (OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory())
        pInventory->SaveItems(pActor, pGroup);
}

void OvAdventureGameProfileServices::LoadInventory(OvSgActorNode* pActor, OvAttribute* pGroup)
{
    if (OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory())
        pInventory->LoadItems(pActor, pGroup);
}

bool OvAdventureGameProfileServices::HasObjectives(OvSgActorNode* pActor)
{
    return pActor && pActor->m_Objectives && !pActor->m_Objectives->IsEmpty();
}

// Saves an empty list too; a caller that wants no group for one asks HasObjectives first.
void OvAdventureGameProfileServices::SaveObjectives(OvSgActorNode* pActor, OvAttribute* pGroup)
{
    if (pActor && pActor->m_Objectives)
        pActor->m_Objectives->Save(pGroup);
}

void OvAdventureGameProfileServices::LoadObjectives(OvSgActorNode* pActor, OvAttribute* pGroup)
{
    if (pActor && pActor->m_Objectives)
        pActor->m_Objectives->Load(pGroup);
}
