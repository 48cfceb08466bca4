#pragma once
// OvSgAudioNode ('OAUI'): one placed, playable copy of an audio definition. It owns
// the OpenAL source handle that plays the sound, sits in the audio manager's
// active list while it plays (its second base holds the links), and keeps the
// current volume and distance the handle reads.
//
// Stand-in: a two-state player (Trigger starts, the sound's end or Stop stops)
// with the owner fields the handle and the manager use, its lock, its active-list
// links and virtual Trigger, Stop, Pause, Resume and AudioStep that tests record;
// the audio instance issue replaces it with the full playback state machine.
//
// Ownership: a counted node; owns its handle. The active list holds a reference.
// Thread: Trigger, Stop, Pause and Resume on the main thread; AudioStep, Pause and
// Resume from the audio thread. m_Lock serialises the handle between them.
// Errors: a handle that does not open leaves the instance silent.
#include <atomic>
#include <cstdint>

#include "audio/Ov_TLinkedList.h"
#include "core/OvSgTransformNode.h"
#include "core/OvSpinLock.h"

class OvAudioStream;
class OvDefAudioNode;

// m_uiFlags of the instance.
inline constexpr uint32_t OV_AUDIO_SG_INITIALISED = 0x1u;
inline constexpr uint32_t OV_AUDIO_SG_FIRST_PLAY = 0x2u;
inline constexpr uint32_t OV_AUDIO_SG_PAUSED = 0x4u;
inline constexpr uint32_t OV_AUDIO_SG_PLAYING = 0x8u;

// Playback states (CurrentState).
enum OvSgAudioState : uint32_t
{
    Ov_SgAn_Suspended = 0,
    Ov_SgAn_WaitingToPlay = 1,
    Ov_SgAn_SetDelay = 2,
    Ov_SgAn_Initialise = 3,
    Ov_SgAn_TriggerCoinditionsNotMet = 4,
    Ov_SgAn_WaitingForDelay = 5,
    Ov_SgAn_LeadIn = 6,
    Ov_SgAn_LeadOut = 7,
    Ov_SgAn_Playing = 8,
    Ov_SgAn_Recalculate = 9,
    Ov_SgAn_Kill = 10,
    Ov_SgAn_Inactive = 11,
    Ov_SgAn_WaitingForAnimTrigger = 12,
};

class OvSgAudioNode : public OvSgTransformNode, public Ov_TLinkedList_Item<OvSgAudioNode>
{
    OV_DECLARE_NODE_CLASS(OvSgAudioNode)

public:
    OvSgAudioNode();
    ~OvSgAudioNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void Update() override;
    // Opens the handle when needed and starts the sound; returns 1.
    int Trigger(OvMessage* pMessage) override;
    void DeleteRuntimeData() override;

    // Stops the sound and leaves the active list.
    virtual int Stop();
    virtual int StopAndClearDelay() { return Stop(); }
    virtual void Pause();
    virtual void Resume();
    // The audio thread's step: keeps the handle fed and notices the sound's end.
    virtual void AudioStep(float fDelta);

    OvDefAudioNode* GetAudioDefinition() const;
    bool IsPlaying() const { return (m_uiFlags.load() & OV_AUDIO_SG_PLAYING) != 0; }
    bool IsPaused() const { return (m_uiFlags.load() & OV_AUDIO_SG_PAUSED) != 0; }
    OvAudioStream* GetHandle() const { return m_pHandle; }

    // --- Fields ----------------------------------------------------------------------
    std::atomic<uint32_t> m_uiFlags{0x10002u};
    std::atomic<uint32_t> m_uiSourcePlaying{0};   // written by the handle
    std::atomic<uint32_t> m_uiInActiveList{0};    // written by the manager
    std::atomic<float> CurrentPitch{0.0f};
    std::atomic<float> CurrentVolume{0.0f};       // the handle's gain
    std::atomic<float> CurrentMaxDist{0.0f};      // the handle's maximum distance
    std::atomic<uint32_t> CurrentState{Ov_SgAn_WaitingToPlay};
    float PitchMul = 1.0f;
    float VolumeMul = 1.0f;
    float MaxDistMul = 1.0f;
    OvAudioStream* m_pHandle = nullptr;           // owned
    OvSpinLock m_Lock;                            // guards the handle between the two threads
    uint32_t m_uiUpdateStamp = 0;                 // the manager's update count at the last Update
    std::atomic<uint32_t> m_uiResumeAfterPause{1};

protected:
    // Creates and opens the handle (3D or stereo as the definition says); false
    // when it does not open. The caller holds m_Lock.
    bool OpenHandleLocked();
    // Stop without taking m_Lock (the caller holds it).
    void StopLocked();
    void ComputeCurrentParameters();
};
