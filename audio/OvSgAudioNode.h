#pragma once
// OvSgAudioNode ('OAUI'): one placed, playable copy of an audio definition. It
// decides when its sound starts (Trigger, its trigger conditions, a random delay,
// an animator channel's pulse, its trigger limit), fades in and out, plays through
// the OpenAL source handle it owns, and keeps the current pitch, volume, pan and
// distances that the handle and the debug views read. Its second base links it
// into the audio manager's active list while it plays.
//
// Two threads drive it: the main thread (Update, Trigger, Play, Stop, Reset and
// game code) and the audio thread (AudioStep, Pause, Resume, Stop). Every state
// transition runs under the instance's spin lock, so the two never interleave;
// the lock is not re-entrant, so locked paths call the *Locked forms. Values the
// other thread reads without the lock (flags, state, current parameters, the
// source-playing and in-list words) are read and written atomically. Speech
// announcements are sent after the lock is released.
//
// Ownership: a counted node; owns its handle (made by OpenHandle, destroyed by
// DeleteRuntimeData or the destructor). The active list and the music queue each
// hold a reference while they keep it.
// Errors: a handle that does not open leaves the instance silent and retrying.
#include <atomic>
#include <cstdint>

#include "core/Ov_TLinkedList.h"
#include "core/OvSgTransformNode.h"
#include "core/OvSpinLock.h"

class OvAudioStream;
class OvBoundingBox;
class OvDefAudioNode;
class OvMatrix44;

// The range box of a node: the local box ±fRadius into vMin/vMax, and the
// axis-aligned box around it carried by the world matrix into vMin2/vMax2.
void OvAudioRangeBox(const OvMatrix44& world, float fRadius, OvBoundingBox& rBox);

// m_uiFlags of the instance.
inline constexpr uint32_t OV_AUDIO_SG_INITIALISED = 0x1u;
inline constexpr uint32_t OV_AUDIO_SG_FIRST_PLAY = 0x2u;
inline constexpr uint32_t OV_AUDIO_SG_PAUSED = 0x4u;
inline constexpr uint32_t OV_AUDIO_SG_PLAYING = 0x8u;
inline constexpr uint32_t OV_AUDIO_SG_LOADED = 0x40u;                  // a re-randomise request
inline constexpr uint32_t OV_AUDIO_SG_INIT_DELAY_FROM_DEF = 0x80u;
inline constexpr uint32_t OV_AUDIO_SG_INHERIT_VOLUME = 0x100u;
inline constexpr uint32_t OV_AUDIO_SG_INHERIT_PITCH = 0x200u;
inline constexpr uint32_t OV_AUDIO_SG_INHERIT_PAN = 0x400u;
inline constexpr uint32_t OV_AUDIO_SG_VOLUME_FROM_DEF = 0x800u;
inline constexpr uint32_t OV_AUDIO_SG_PAN_FROM_DEF = 0x1000u;
inline constexpr uint32_t OV_AUDIO_SG_PITCH_FROM_DEF = 0x2000u;
inline constexpr uint32_t OV_AUDIO_SG_DELAY_FROM_DEF = 0x4000u;
inline constexpr uint32_t OV_AUDIO_SG_AUTO_RETRIGGER = 0x8000u;
inline constexpr uint32_t OV_AUDIO_SG_RESET_LIMIT_WHEN_INACTIVE = 0x10000u;
inline constexpr uint32_t OV_AUDIO_SG_FADE_LOCKED = 0x80000u;
inline constexpr uint32_t OV_AUDIO_SG_DEFAULT_FLAGS = 0x10002u;
// Base flag: the trigger limit is used up while the instance waits for its conditions.
inline constexpr uint32_t OV_AUDIO_WAITING_FOR_RESET = 0x20000000u;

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
inline constexpr uint32_t OV_AUDIO_STATE_COUNT = 13;
// The value names of CurrentState, in order.
extern const char* const g_apcAudioStateNames[OV_AUDIO_STATE_COUNT];

class OvSgAudioNode : public OvSgTransformNode, public Ov_TLinkedList_Item<OvSgAudioNode>
{
    OV_DECLARE_NODE_CLASS(OvSgAudioNode)

public:
    OvSgAudioNode();
    ~OvSgAudioNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Destroys the handle, then the transform instance's part.
    void DeleteRuntimeData() override;
    // Stop, then the transform instance's RemoveFromTree.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // The attribute values; the playing marks are cleared without stopping.
    void ReadAttributes(OvAttribute* pTree) override;
    // Back to the start condition (an immediate stop first).
    int Reset(OvMessage* pMessage) override;
    // Recomputes the parameters while in view; draws nothing.
    void DebugRender() override;
    // The scene update: the update stamp and the waiting states.
    void Update() override;
    // Starts playback from the scene's point of view (run states 0, 3 and 7).
    int Trigger(OvMessage* pMessage) override;
    // Stop, then Enabled, ActiveRender and ActiveUpdate cleared.
    int StopTrigger(OvMessage* pMessage) override;
    // Stop, then no trigger delay left.
    virtual int StopAndClearDelay();
    // ±CurrentMaxDist: the local box, and the world box around it.
    int GetBoundingBox(OvBoundingBox& box) override;

    virtual int OpenHandle();
    // Stops at once, or starts the fade-out.
    virtual int Stop();
    virtual int Pause();
    virtual int Resume();
    // The start attempt; a non-zero flag stops a playing instance first.
    virtual int Play(uint32_t uiRestart);
    virtual int IsPaused() const { return HasFlag(OV_AUDIO_SG_PAUSED) ? 1 : 0; }
    // The audio thread's step: fades, range tests, the sound's end, the refill.
    virtual void AudioStep(float fDelta);

    // The definition's settings taken by a new instance (CreateInstance).
    void InitFromDefinition(OvDefAudioNode& rDef);
    // One random draw for pitch, volume, pan and delay.
    void Randomise();
    void ComputeCurrentParameters();
    bool IsInTriggerConditions();

    OvDefAudioNode* GetAudioDefinition() const;
    bool IsPlaying() const { return HasFlag(OV_AUDIO_SG_PLAYING); }
    OvAudioStream* GetHandle() const { return m_pHandle; }
    uint32_t GetFlags() const { return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_uiFlags)).load(); }
    bool HasFlag(uint32_t uiFlag) const { return (GetFlags() & uiFlag) != 0; }
    void SetFlags(uint32_t uiFlags) { std::atomic_ref<uint32_t>(m_uiFlags).fetch_or(uiFlags); }
    void ClearFlags(uint32_t uiFlags) { std::atomic_ref<uint32_t>(m_uiFlags).fetch_and(~uiFlags); }
    uint32_t GetState() const { return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(CurrentState)).load(); }
    static float Load(const float& rf) { return std::atomic_ref<float>(const_cast<float&>(rf)).load(); }
    static void Store(float& rf, float f) { std::atomic_ref<float>(rf).store(f); }
    float GetCurrentVolume() const { return Load(CurrentVolume); }
    float GetCurrentPitch() const { return Load(CurrentPitch); }
    float GetCurrentMaxDist() const { return Load(CurrentMaxDist); }
    bool IsSourcePlaying() const { return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_uiSourcePlaying)).load(); }
    void SetSourcePlaying(uint32_t ui) { std::atomic_ref<uint32_t>(m_uiSourcePlaying).store(ui); }
    bool IsInActiveListWord() const { return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_uiInActiveList)).load(); }
    void SetInActiveListWord(uint32_t ui) { std::atomic_ref<uint32_t>(m_uiInActiveList).store(ui); }
    bool ResumesAfterPause() const
    {
        return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_uiResumeAfterPause)).load() != 0;
    }

    // --- Fields, in the engine's order ---------------------------------------------
    uint32_t m_uiFlags = OV_AUDIO_SG_DEFAULT_FLAGS;
    uint32_t m_uiSourcePlaying = 0;    // 1 while the handle's source plays; written by the handle
    uint32_t m_uiInActiveList = 0;     // written by the manager
    uint32_t InactiveCounter = 0;
    float CurrentPitch = 0.0f;         // Hz
    float CurrentVolume = 0.0f;        // the handle's gain
    float CurrentPan = 0.0f;
    float CurrentTriggerDelay = 0.0f;  // seconds
    float CurrentLeadTime = 0.0f;
    float CurrentMinDist = 0.0f;
    float CurrentMaxDist = 0.0f;       // the handle's maximum distance
    float CurrentLeadInTime = 0.0f;
    float CurrentLeadOutTime = 0.0f;
    uint32_t CurrentState = Ov_SgAn_WaitingToPlay;
    float PanBias = 0.0f;
    float PitchMul = 1.0f;
    float VolumeMul = 1.0f;            // the music queue's fades drive it
    float m_fLeadFade = 1.0f;
    float m_fDistanceFactor = 0.0f;
    float MinDistMul = 1.0f;
    float MaxDistMul = 1.0f;
    float LeadInMul = 1.0f;
    float LeadOutMul = 1.0f;
    float m_fPitchBase = 0.0f;
    float m_fPanBase = 0.0f;
    float m_fVolumeBase = 0.0f;
    uint32_t CurrentTriggerCount = 0;
    uint32_t TriggerLimit = 0;         // 0: no limit
    OvAudioStream* m_pHandle = nullptr;   // owned
    OvSpinLock m_Lock;                    // serialises the two threads
    uint32_t m_uiUpdateStamp = 0;         // the manager's update count at the last Update
    uint32_t m_uiResumeAfterPause = 1;

protected:
    int PlayLocked(uint32_t uiRestart);
    int StopLocked();
    int PauseLocked();
    int ResumeLocked();
    int OpenHandleLocked();
    // Update's work after its gate; true when an animation pulse started the sound.
    bool UpdateLocked();
    // Reads the bound channel: a value of 0 re-arms, the first non-zero value
    // after it starts the sound (true when it did).
    bool AnimationTriggerLocked();
    // Update's gate, then its work; true as UpdateLocked.
    bool UpdateCheckedLocked();
    void AudioStepLocked(float fDelta);
    // The listener is within CurrentMaxDist (strictly).
    bool IsListenerInRange() const;
    bool IsListenerInParent();
    // Announces a speech line to the narrative manager ('ONAM').
    void AnnounceSpeech();
};
