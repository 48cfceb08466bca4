#pragma once
// OvAdventureGame_AudioManager: the game's sound bank, 77 sounds addressed by slot
// (1 to 77) for the menus, the inventory, the warnings, the mini-games and the
// player's death. It is loaded once in the background: StartLoading queues the
// load job on the file manager's loader thread, which prepares the sounds; the
// first PollLoaded (or Update) on the main thread that sees the job finished makes
// the 77 audio definitions and their instances through the audio manager (where
// other code finds them by name, "ROVAN_DIE", "MINIGAME_SUCCESS"), clears the
// instances' Enabled flags and marks the bank loaded. Until then every playing
// operation is inert.
//
// Ownership: the adventure-game manager owns the bank. Each filled place holds one
// counted reference on its node; PlaySound hands out nodes without a reference.
// Thread: main thread, except the job's Run. Errors: none reported; a missing file
// leaves its slot without sound and the bank still loads.
#include <cstdint>

#include "audio/OvAdventureGame_AudioLoadJob.h"

class OvDefAudioNode;
class OvSgAudioNode;

class OvAdventureGame_AudioManager
{
public:
    OvAdventureGame_AudioManager() = default;
    // Empties the instance places from slot 77 down, then the definition places.
    virtual ~OvAdventureGame_AudioManager();
    OvAdventureGame_AudioManager(const OvAdventureGame_AudioManager&) = delete;
    OvAdventureGame_AudioManager& operator=(const OvAdventureGame_AudioManager&) = delete;

    // Load state 1; queues the job (tag "OvAdventureGame_AudioManager", priority 0).
    void StartLoading();
    // The job's finished flag; the first call that sees it builds the bank.
    int32_t PollLoaded();
    // Starts the slot's sound; with allowOverlap 0 nothing while any instance of
    // its definition plays. The started node (no reference), or null. Virtual so
    // that a listener can hear which sounds the screens ask for.
    virtual OvSgAudioNode* PlaySound(int32_t iIndex, int32_t bAllowOverlap);
    // Once loaded: VolumeMul / PitchMul of the node. 0. Virtual, as PlaySound,
    // so that a listener hears what the screens set.
    virtual int32_t SetSoundVolume(OvSgAudioNode* pNode, float fVolume);
    virtual int32_t SetSoundPitch(OvSgAudioNode* pNode, float fPitch);
    // Once loaded: clears the node's Enabled flag, and stops it while it plays. 0.
    virtual int32_t StopSound(OvSgAudioNode* pNode);
    // Every place emptied; idle again, ready for a new load.
    void ReleaseAll();
    // Polls while not loaded; once loaded updates the enabled instances.
    virtual void Update();

    OvDefAudioNode* GetDefinition(uint32_t uiSlot) const { return uiSlot < OV_SOUND_BANK_SLOTS ? m_apDefs[uiSlot] : nullptr; }
    OvSgAudioNode* GetInstance(uint32_t uiSlot) const { return uiSlot < OV_SOUND_BANK_SLOTS ? m_apInstances[uiSlot] : nullptr; }
    int32_t GetLoadState() const { return m_iLoadState; }
    bool IsLoaded() const { return m_bLoaded != 0; }
    OvAdventureGame_AudioLoadJob& GetJob() { return m_Job; }

private:
    // Steps 1 to 9 for every entry from what the job prepared, then the instances disabled.
    void BuildFromJob();

    OvDefAudioNode* m_apDefs[OV_SOUND_BANK_SLOTS] = {};          // counted
    OvSgAudioNode* m_apInstances[OV_SOUND_BANK_SLOTS] = {};      // counted
    OvAdventureGame_AudioLoadJob m_Job;
    int32_t m_bLoaded = 0;
    int32_t m_iLoadState = 0;   // 0 idle, 1 loading, 2 loaded
};
