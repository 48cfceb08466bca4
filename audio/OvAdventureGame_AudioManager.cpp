/*
 * Turns what the load job prepared into audio definitions and instances, and plays, adjusts and
 * stops them. PollLoaded, called directly or from Update, waits for the job's flag and lets
 * BuildFromJob run once per load; m_bLoaded then opens the playing operations. The two slot arrays
 * change only through Store, which keeps their reference counts right.
 */
#include "audio/OvAdventureGame_AudioManager.h"

#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "audio/OvAudioFiles.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvFileManagerBase.h"

namespace
{
// Takes the new reference before dropping the old one, so storing the node a place already holds
// is harmless: its count goes from 1 to 2 and back to 1. A null node empties the place.
template <class T>
void Store(T*& rpPlace, T* pNode)
{
    if (pNode)
        pNode->AddRef();
    T* pOld = rpPlace;
    rpPlace = pNode;
    OvNodeBase::Release(pOld);
}
}  // namespace

OvAdventureGame_AudioManager::~OvAdventureGame_AudioManager()
{
    // The test compares before it decrements, so the body sees 77 down to 0. With an unsigned
    // index, a condition of i >= 0 would never end the loop.
    for (uint32_t i = OV_SOUND_BANK_SLOTS; i-- > 0;)
        Store(m_apInstances[i], static_cast<OvSgAudioNode*>(nullptr));
    for (uint32_t i = OV_SOUND_BANK_SLOTS; i-- > 0;)
        Store(m_apDefs[i], static_cast<OvDefAudioNode*>(nullptr));
}

void OvAdventureGame_AudioManager::StartLoading()
{
    m_iLoadState = 1;
    m_Job.m_pOwner = this;
    // The queue's returned object is released at once because progress is followed through the
    // job's finished flag. The job is a member, so the bank must outlive a queued Run.
    if (OvFileManagerBase* pFiles = OvGetAudioFileManager())
        OvNodeBase::Release(pFiles->QueueLoad(&m_Job, "OvAdventureGame_AudioManager", 0));
}

int32_t OvAdventureGame_AudioManager::PollLoaded()
{
    if (!m_Job.IsFinished())
        return 0;
    if (!m_bLoaded)
    {
        BuildFromJob();
        m_iLoadState = 2;
        m_bLoaded = 1;
    }
    return 1;
}

void OvAdventureGame_AudioManager::BuildFromJob()
{
    OvAudioManager* pAudio = OvAudioManager::GetCurrent();
    if (!pAudio)
        return;
    const OvSoundBankEntry* pTable = OvGetSoundBankTable();
    for (uint32_t i = 0; i < OV_SOUND_BANK_SOUNDS; ++i)
    {
        const OvSoundBankEntry& rEntry = pTable[i];
        const uint32_t uiSettings = rEntry.m_uiSettings;
        OvDefAudioNode* pDef = pAudio->CreateAudioDefinition();
        Store(m_apDefs[rEntry.m_uiSlot], pDef);
        OvNodeBase::Release(pDef);   // the place keeps it
        // Writes the bit both ways, so the result does not depend on the flags a new definition
        // starts with.
        auto setFlag = [pDef](uint32_t uiFlag, bool bOn) {
            pDef->m_uiFlags = bOn ? (pDef->m_uiFlags | uiFlag) : (pDef->m_uiFlags & ~uiFlag);
        };
        // Uses the same bit Run passed on for this entry, so the definition and its prepared data
        // agree on streaming.
        setFlag(OV_AUDIO_DEF_STREAMING, (uiSettings & OV_BANK_STREAMING) != 0);
        pDef->SetAudioFilenamePrepared(OvSoundBankPath(rEntry).GetCString(), m_Job.GetPrepared(i));
        pDef->SetName(rEntry.m_pcName);
        setFlag(OV_AUDIO_DEF_PLAY_LOOPED, (uiSettings & OV_BANK_LOOPED) != 0);
        setFlag(OV_AUDIO_DEF_TRIGGER_IN_RANGE, false);
        setFlag(OV_AUDIO_DEF_PLAY3D, false);
        pDef->Category = (uiSettings & OV_BANK_MUSIC) ? 1u : 5u;
        // These three fields are written only when their bit is set; otherwise the definition
        // keeps its own values.
        if (uiSettings & OV_BANK_LEAD_IN)
            pDef->LeadInTime = 1.0f;
        if (uiSettings & OV_BANK_LEAD_OUT)
            pDef->LeadOutTime = 1.0f;
        if (uiSettings & OV_BANK_IGNORE_PAUSE)
            pDef->IgnorePause = 1;
        auto* pInstance = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
        Store(m_apInstances[rEntry.m_uiSlot], pInstance);
        OvNodeBase::Release(pInstance);
        // Still valid after the release above, because the slot holds its own reference.
        if (pInstance)
        {
            if (uiSettings & OV_BANK_AUTO_RETRIGGER)
                pInstance->SetFlags(OV_AUDIO_SG_AUTO_RETRIGGER);
            else
                pInstance->ClearFlags(OV_AUDIO_SG_AUTO_RETRIGGER);
        }
    }
    for (OvSgAudioNode* pInstance : m_apInstances)
    {
        if (pInstance)
            pInstance->m_uiBaseFlags &= ~Bnf_Enabled;
    }
    m_Job.ReleasePrepared();
}

OvSgAudioNode* OvAdventureGame_AudioManager::PlaySound(int32_t iIndex, int32_t bAllowOverlap)
{
    // Slots 1 to 77 pass; 0 and 78 give null.
    if (!m_bLoaded || iIndex < 1 || iIndex >= int32_t(OV_SOUND_BANK_SLOTS))
        return nullptr;
    OvDefAudioNode* pDef = m_apDefs[iIndex];
    OvAudioManager* pAudio = OvAudioManager::GetCurrent();
    if (!pDef || !pAudio)
        return nullptr;
    if (!bAllowOverlap)
    {
        // Looks at all of the definition's instances, not just the one kept in the slot.
        for (uint32_t i = 0; i < pDef->GetInstanceCount(); ++i)
        {
            auto* pInstance = dynamic_cast<OvSgAudioNode*>(pDef->GetInstance(i));
            if (pInstance && pInstance->IsPlaying())
                return nullptr;
        }
    }
    return pAudio->PlayAudioNode(pDef, OvVector3(0.0f, 0.0f, 0.0f));
}

int32_t OvAdventureGame_AudioManager::SetSoundVolume(OvSgAudioNode* pNode, float fVolume)
{
    if (m_bLoaded && pNode)
        pNode->VolumeMul = fVolume;
    return 0;
}

int32_t OvAdventureGame_AudioManager::SetSoundPitch(OvSgAudioNode* pNode, float fPitch)
{
    if (m_bLoaded && pNode)
        pNode->PitchMul = fPitch;
    return 0;
}

int32_t OvAdventureGame_AudioManager::StopSound(OvSgAudioNode* pNode)
{
    if (!m_bLoaded || !pNode)
        return 0;
    // Cleared even when the node is not playing, so Update skips a bank instance from then on.
    pNode->m_uiBaseFlags &= ~Bnf_Enabled;
    if (pNode->IsPlaying())
        pNode->Stop();
    return 0;
}

void OvAdventureGame_AudioManager::ReleaseAll()
{
    for (uint32_t i = 0; i < OV_SOUND_BANK_SLOTS; ++i)
    {
        Store(m_apInstances[i], static_cast<OvSgAudioNode*>(nullptr));
        Store(m_apDefs[i], static_cast<OvDefAudioNode*>(nullptr));
    }
    m_iLoadState = 0;
    m_bLoaded = 0;
    // Left set, the old flag would make the next PollLoaded build at once from emptied data.
    m_Job.ClearFinished();
}

void OvAdventureGame_AudioManager::Update()
{
    if (!m_bLoaded)
    {
        PollLoaded();
        return;
    }
    for (OvSgAudioNode* pInstance : m_apInstances)
    {
        if (pInstance && (pInstance->m_uiBaseFlags & Bnf_Enabled))
            pInstance->Update();
    }
}
