#pragma once
// Stand-in: the profile tree, the profile and save-game operations and the
// progress report of the adventure-game manager, until the issue of profiles,
// options, save games and checkpoints replaces this file and
// OvAdventureGameManager_ProfileStandIns.cpp. A profile is an in-memory map of
// entry names to value texts ("EPISODE_%i" among them); every operation that
// the manager calls is recorded (RecordStandIn), and the save
// queries answer what OvAdventureGameSaveStandIn holds.
//
// Ownership: plain values. Thread: main thread. Errors: none.
#include <cstdint>
#include <map>
#include <string>

class ProfileTree
{
public:
    void Clear() { m_Entries.clear(); }
    // The integer value of the entry (read as "%i" reads it); false when missing.
    bool FindInt(const char* pcName, int32_t& riValue) const;
    void SetInt(const char* pcName, int32_t iValue);

    std::map<std::string, std::string> m_Entries;
};

// What the save operations answer.
struct OvAdventureGameSaveStandIn
{
    bool m_bSaveExists = false;       // SaveGameExists
    bool m_bLoadSucceeds = true;      // LoadSaveGame
    bool m_bRestoreComplete = true;   // IsRestoreComplete
};
