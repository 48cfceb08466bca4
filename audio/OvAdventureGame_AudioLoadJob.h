#pragma once
// OvAdventureGame_AudioLoadJob: the load job of the game's sound bank, and the
// bank's table of 77 sounds (slot, node name, file under "Data\Common\Audio\",
// settings).
//
// Run goes on the file manager's loader thread and touches no node: for every
// entry in table order it finds its file (".ogg" before ".wav"), measures it and
// reads the whole data of the sounds that are not streamed into buffers the job
// owns, then publishes its finished flag (release order) as its last write. The
// main thread builds the definitions and instances from what it prepared
// (OvAdventureGame_AudioManager::PollLoaded).
//
// Ownership: embedded in the bank; owns the prepared sounds until the bank has
// taken them. Thread: Run on the loader thread; the rest on the main thread.
// Errors: a missing or unreadable file leaves that entry unloaded; none is reported.
#include <atomic>
#include <cstdint>

#include "audio/OvAudioManager.h"
#include "runtime/OvAsyncFileJob.h"

class OvAdventureGame_AudioManager;

inline constexpr uint32_t OV_SOUND_BANK_SLOTS = 78;   // slot 0 stays empty
inline constexpr uint32_t OV_SOUND_BANK_SOUNDS = 77;

// Settings of a table entry; an entry without any is a "UI" sound, neither
// streamed, looped nor retriggered.
inline constexpr uint32_t OV_BANK_MUSIC = 0x1u;          // Category "MUSIC" instead of "UI"
inline constexpr uint32_t OV_BANK_STREAMING = 0x2u;
inline constexpr uint32_t OV_BANK_LOOPED = 0x4u;
inline constexpr uint32_t OV_BANK_AUTO_RETRIGGER = 0x8u;
inline constexpr uint32_t OV_BANK_LEAD_IN = 0x10u;       // LeadInTime 1.0
inline constexpr uint32_t OV_BANK_LEAD_OUT = 0x20u;      // LeadOutTime 1.0
inline constexpr uint32_t OV_BANK_IGNORE_PAUSE = 0x40u;  // IgnorePause 1

struct OvSoundBankEntry
{
    uint32_t m_uiSlot;
    const char* m_pcName;
    const char* m_pcFile;   // below "Data\Common\Audio\"
    uint32_t m_uiSettings;
};

// The 77 entries in slot order.
const OvSoundBankEntry* OvGetSoundBankTable();
// "Data\Common\Audio\" followed by the entry's file.
OvString OvSoundBankPath(const OvSoundBankEntry& rEntry);

class OvAdventureGame_AudioLoadJob : public OvUserAsyncFileJob
{
public:
    OvAdventureGame_AudioLoadJob() = default;
    ~OvAdventureGame_AudioLoadJob() override = default;

    void Run() override;

    // Whether Run has prepared every entry (acquire order: its data is complete).
    bool IsFinished() const { return m_bFinished.load(std::memory_order_acquire) != 0; }
    void ClearFinished() { m_bFinished.store(0, std::memory_order_relaxed); }
    // The prepared sound of a table entry (0 to 76).
    OvAudioPreparedSound& GetPrepared(uint32_t uiEntry) { return m_aPrepared[uiEntry]; }
    // Frees the prepared data once the bank has taken it.
    void ReleasePrepared();

    OvAdventureGame_AudioManager* m_pOwner = nullptr;

private:
    std::atomic<uint32_t> m_bFinished{0};
    OvAudioPreparedSound m_aPrepared[OV_SOUND_BANK_SOUNDS];
};
