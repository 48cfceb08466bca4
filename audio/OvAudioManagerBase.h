#pragma once
// OvAudioManagerBase ('OAUB'): the platform-independent model of the audio
// manager: the 16 sound categories with their current, final and target volumes,
// the four user volumes, the list of audio instances that play (the active list),
// the music queue, the pool of instances made on request, the listener and the
// audio thread that fades category volumes and feeds playing sounds.
//
// Category volumes are read by the main thread while the audio thread writes them:
// every access is atomic (whole floats). The active list is changed only under its
// lock; walks (the audio tick, PauseAll, ResumeAll, StopAll) take a snapshot of
// counted references under the lock and act outside it, so a stop may take its
// instance out of the list meanwhile. Category indices outside 0..15 read as
// "DEFAULT" (0) and are ignored by setters, as are user-volume indices above 3.
//
// Ownership: the class record (or a test) owns the manager. The active list and
// the pool each hold one reference per entry; the listeners are owned.
// Thread: main thread, except Run and what it calls (AudioTick) on the audio thread.
// Errors: none reported; see each operation.
#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "audio/Ov_TEventQueue.h"
#include "audio/OvSgAudioNode.h"
#include "core/Ov_TLinkedList.h"
#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvSpinLock.h"
#include "core/OvVector3.h"
#include "runtime/OvThreadBase.h"

class OvAudioListenerBase;
class OvClockManagerBase;
class OvDefAudioNode;
class OvSgNode;

inline constexpr uint32_t OV_AUDIO_CATEGORY_COUNT = 16;
inline constexpr uint32_t OV_AUDIO_USER_VOLUME_COUNT = 4;
inline constexpr uint32_t OV_AUDIO_CATEGORY_SPEECH = 3;
// Open priority of the audio manager.
inline constexpr int32_t OV_AUDIO_MANAGER_PRIORITY = -900;
// The audio thread's sleep per tick.
inline constexpr uint32_t OV_AUDIO_TICK_MICROSECONDS = 16666;

// How many started sounds the audio manager remembers.
inline constexpr size_t OV_AUDIO_STARTED_RECORD = 64;

class OvAudioManagerBase : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;

    OvAudioManagerBase();
    ~OvAudioManagerBase() override;

    // --- Node and manager operations replaced -----------------------------------
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvNodeBase* CreateNew() override { return nullptr; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Releases the pool, stops the audio thread, stops every active instance (and
    // takes out any its stop leaves in the list), deletes the listeners.
    void DeleteRuntimeData() override;
    // Update counter 0, the music queue flushed, the pool released, then the base.
    int Reset(OvMessage* pMessage) override;
    // The category table and the active instances, through the debug text.
    void DebugRender() override;
    // StopUnvisitedNodes, update counter + 1, the music queue's update.
    void Update() override;
    // The audio thread's loop.
    void Run(OvThreadBase* pThread) override;
    // Joins the post-update and update lists, creates the listener, sets the
    // volumes and starts the audio thread; 1.
    int Open() override;
    // The listener's update.
    void PostUpdate() override;

    // --- The audio manager's interface, in slot order --------------------------
    // Joins the node to the active list (a sound starting to play) and adds it
    // to the record of started sounds.
    virtual void AddActiveNode(OvSgAudioNode* pNode);
    virtual void RemoveActiveNode(OvSgAudioNode* pNode);
    virtual void PauseAll();
    virtual void ResumeAll();
    virtual void StopAll();
    virtual void SilenceAllCategories();
    // Starts or turns a category fade: direction 1 in, 0 out.
    virtual void FadeCategories(uint32_t uiDirection, float fDuration, uint32_t uiHold, uint32_t uiMask);
    virtual void SetNonSpeechScale(float fScale);
    virtual void OnUnpausedTick() {}
    virtual void SetMasterVolume(float fVolume);
    virtual float GetMasterVolume();
    virtual void SetCategoryUserVolumeIndex(uint32_t uiCategory, uint8_t uiIndex);
    virtual void SetUserVolume(uint32_t uiIndex, float fVolume);
    virtual void SetCategoryTargetVolume(uint32_t uiCategory, float fVolume);
    virtual void SetCategoryMuted(uint32_t uiCategory, uint32_t uiMuted);
    virtual void SetAllCategoriesMuted(uint32_t uiMuted);
    virtual float GetCategoryUserVolume(uint32_t uiCategory);
    // 0 when the muted word is 1, else the final volume.
    virtual float GetCategoryVolume(uint32_t uiCategory);
    // User volume 0 x MasterVolume x GetCategoryVolume x GetCategoryUserVolume.
    virtual float GetCategoryGain(uint32_t uiCategory);
    virtual const char* GetCategoryName(uint32_t uiIndex);
    // The table's name of a category ("DEFAULT" outside 0..15).
    static const char* GetCategoryNameOf(uint32_t uiIndex);
    // Exact, case-sensitive match in index order; -1 for none.
    virtual int32_t GetCategoryIndex(const char* pcName);
    virtual void SetAllCategoryTargets(const float afTargets[OV_AUDIO_CATEGORY_COUNT]);
    virtual float* GetCategoryTargets() { return m_afTargetVolume; }
    virtual void ReservedAudioHook1() {}
    virtual void ReservedAudioHook2() {}
    virtual void ReservedAudioHook3() {}
    virtual void ReservedAudioHook4() {}
    // A new definition named "AudioDef%d", listed; one reference for the caller.
    virtual OvDefAudioNode* CreateAudioDefinition();
    virtual void SetListenerNode(OvSgNode* pNode);
    virtual bool HasListenerNode();
    virtual OvAudioListenerBase* CreateListener();
    virtual OvAudioListenerBase* GetListener() { return m_pListener; }
    // Finds, measures and (when not streamed) loads the definition's file; 1 on success.
    virtual int32_t LoadAudioData(OvDefAudioNode* pDefinition) { return 0; }

    // --- The audio thread's tick ---------------------------------------------------
    // Step 2 of the tick: when the clock is not frozen, the delta since the last
    // unpaused tick (once a previous time is known) and the stored time.
    void UpdateAudioClock(float fNowSeconds);
    // Steps 3 to 5: advance the active instances, move the category volumes,
    // compute the final volumes.
    void AudioTick(float fDelta);
    // The clock is frozen or a pause request is pending.
    bool IsAudioPaused() const;

    // --- The rest of the playback interface -----------------------------------------
    void StopUnvisitedNodes();
    void ReleasePlayInstances();
    void FlushEventQueue() { m_MusicQueue.Flush(); }
    void UpdateEventQueue();
    uint32_t GetUpdateCount() const { return m_uiUpdateCount; }
    // Counted references to the active instances, taken under the list lock; the
    // caller releases them (ReleaseSnapshot).
    std::vector<OvSgAudioNode*> SnapshotActive();
    static void ReleaseSnapshot(std::vector<OvSgAudioNode*>& rNodes);
    uint32_t GetActiveCount();
    bool IsInActiveList(const OvSgAudioNode* pNode);

    OvClockManagerBase* GetClock() const;
    // Debug builds: a failed assertion unless called on the thread that made or last
    // opened the manager. Node creation checks it: nodes belong to the main thread.
    void AssertMainThread() const;
    // The listener matrix, copied under its lock (stereo sources read it on the
    // audio thread while the listener writes it on the main thread).
    OvMatrix44 GetListenerMatrix();
    void SetListenerMatrix(const OvMatrix44& m);
    const float* GetActiveListenerPosition() const { return m_afActiveListenerPosition; }
    // The active listener position, copied under its lock.
    OvVector3 GetListenerPosition();
    // Linked into the active list (its links, or it is the head), under the list lock.
    bool IsLinkedInActiveList(const OvSgAudioNode* pNode);

    // Atomic views of the shared volume fields.
    float LoadVolume(const float& rField) const;
    static void StoreVolume(float& rField, float fValue);

    // --- Fields, in the engine's order ---------------------------------------------
    float MasterVolume = 1.0f;
    float m_fFadeDuration = 0.0f;
    float m_fFadeElapsed = 0.0f;
    float m_afUserVolume[OV_AUDIO_USER_VOLUME_COUNT] = {};
    float m_afCurrentVolume[OV_AUDIO_CATEGORY_COUNT] = {};
    float m_afFinalVolume[OV_AUDIO_CATEGORY_COUNT] = {};
    float m_afTargetVolume[OV_AUDIO_CATEGORY_COUNT] = {};
    uint8_t m_auiUserVolumeIndex[OV_AUDIO_CATEGORY_COUNT] = {};
    uint32_t m_bFadeActive = 0;
    uint32_t m_bFadeHold = 0;
    uint32_t m_uiFadeDirection = 1;
    uint32_t m_bFadeApplied = 0;      // the running fade has set its level since it (re)started
    uint32_t m_auiMuted[OV_AUDIO_CATEGORY_COUNT] = {};
    uint32_t m_uiFadeMask = 0xFFFFu;
    float m_fNonSpeechScale = 1.0f;
    Ov_TLinkedList<OvSgAudioNode> m_ActiveList;
    OvSpinLock m_ActiveLock;
    // One sound started: the node's name and the clock's frame it started in.
    struct StartedSound
    {
        std::string m_Name;
        uint32_t m_uiFrame = 0;
    };
    // The most recent starts, oldest first (at most OV_AUDIO_STARTED_RECORD),
    // for the overlay and the tests; a copy taken under the active list's lock.
    std::vector<StartedSound> GetStartedSounds();
    std::deque<StartedSound> m_StartedSounds;   // under m_ActiveLock
    OvThreadBase m_Thread;
    OvMatrix44 m_ListenerMatrix;
    float m_afActiveListenerPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_bDSoundLocDeferOn = 1;
    uint32_t m_bDSoundLocForceSoftwareOn = 0;
    float m_fAudioDelta = 0.0f;       // seconds between the last two unpaused ticks
    float m_fAudioClock = 0.0f;       // seconds since the clock opened, at the last tick
    std::vector<OvAudioListenerBase*> m_Listeners;   // owned
    OvAudioListenerBase* m_pListener = nullptr;
    std::vector<OvSgAudioNode*> m_PlayPool;          // one reference each
    uint32_t m_uiIdCounter = 1;
    Ov_TEventQueue<OvSgAudioNode> m_MusicQueue;
    uint32_t m_uiUpdateCount = 0;

protected:
    // The category index, with an index outside the table read as "DEFAULT".
    static uint32_t CategoryOf(uint32_t uiCategory) { return uiCategory < OV_AUDIO_CATEGORY_COUNT ? uiCategory : 0; }
    void AppendToPool(OvSgAudioNode* pNode);
    // Removes the instance from the active list; the caller holds no list lock.
    void StopAndRemoveAll();

    OvSpinLock m_ListenerLock;   // guards m_ListenerMatrix and the active listener position
    std::thread::id m_MainThread = std::this_thread::get_id();
};
