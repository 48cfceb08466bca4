#pragma once
// OvAudioTimelineServices: what the audio and dialogue timeline events of logic/
// reach of the audio manager and its nodes (OvTimelineAudio): play positions,
// pause and resume with the auto-resume flag, volume, direct and queued play, and
// speech definitions measured from their files. The audio manager owns it and
// installs it while it is open.
//
// Ownership: owned by the audio manager; answers instances without references
// and new definitions with one. Thread: main thread (Pause and Resume take the
// node's own lock). Errors: nodes of other classes are passed over (false, null
// or 0).
#include "logic/OvTimelineServices.h"

class OvAudioManager;

class OvAudioTimelineServices : public OvTimelineAudio
{
public:
    explicit OvAudioTimelineServices(OvAudioManager& rManager) : m_rManager(rManager) {}

    bool GetPlayState(OvNodeBase* pSound, uint32_t& ruiPosition, uint32_t& ruiSize, float& rfDuration) override;
    void Pause(OvNodeBase* pSound) override;
    void Resume(OvNodeBase* pSound) override;
    void Stop(OvNodeBase* pSound) override;
    void SetAutoResume(OvNodeBase* pSound, uint32_t uiOn) override;
    void SetVolumeMul(OvNodeBase* pSound, float fMul) override;
    OvSgNode* PlayAudioNode(OvNodeBase* pDefinition, const OvVector3& position) override;
    OvSgNode* QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position, uint32_t uiQueue,
                             uint32_t uiBehaviour, float fFadeIn, float fFadeOut, float fPlayTime) override;
    OvNodeBase* CreateAudioDefinition() override;
    void LoadFile(OvNodeBase* pDefinition, const char* pcFileName) override;
    float GetDuration(OvNodeBase* pDefinition) override;
    bool IsLooped(OvNodeBase* pDefinition) override;

private:
    OvAudioManager& m_rManager;
};
