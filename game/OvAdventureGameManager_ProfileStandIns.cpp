// Stand-in: the adventure-game manager's profile, save-game and report
// operations, until the issue of profiles, options, save games and checkpoints
// replaces this file. Each records its call in m_StandInCalls; the save
// queries answer what m_SaveStandIn holds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameProfileStandIns.h"

namespace
{
// Builds the text of one call for the record: SaveProfile with 2 and 0 becomes "SaveProfile(2,0)",
// without spaces. An empty list gives "Name()".
std::string Call(const char* pcName, std::initializer_list<int32_t> arguments)
{
    std::string text = std::string(pcName) + "(";
    bool bFirst = true;
    for (int32_t iValue : arguments)
    {
        text += (bFirst ? "" : ",") + std::to_string(iValue);
        bFirst = false;
    }
    return text + ")";
}
}  // namespace

bool ProfileTree::FindInt(const char* pcName, int32_t& riValue) const
{
    // A missing key leaves riValue as it was, so callers can preset a default.
    auto it = m_Entries.find(pcName);
    if (it == m_Entries.end())
        return false;
    // Base 0 lets the text choose its base: "0x10" reads as 16 and "010" as 8. Text without a
    // number reads as 0 and still counts as found. SetInt writes plain decimal, which reads back
    // unchanged.
    riValue = int32_t(std::strtol(it->second.c_str(), nullptr, 0));
    return true;
}

void ProfileTree::SetInt(const char* pcName, int32_t iValue)
{
    m_Entries[pcName] = std::to_string(iValue);
}

ProfileTree& OvAdventureGameManager::GetCurrentProfile()
{
    // The sign is tested before the cast, because -1 as a size_t would be huge. With two profiles,
    // 0 and 1 pick a profile, while -1 and 2 fall back to the default one.
    if (m_iProfile >= 0 && size_t(m_iProfile) < m_Profiles.size())
        return m_Profiles[size_t(m_iProfile)];
    return m_DefaultProfile;
}

void OvAdventureGameManager::SetEpisodeProgress(ProfileTree& rProfile, int32_t iEpisode, int32_t iAct)
{
    RecordStandIn(Call("SetEpisodeProgress", {iEpisode, iAct}));
    char acName[32];
    // The longest int takes 11 characters, so the name always fits in the 32 bytes.
    std::snprintf(acName, sizeof(acName), "EPISODE_%i", iEpisode);
    int32_t iRecorded = 0;
    // Progress never goes back: with act 3 stored, act 2 changes nothing and act 4 replaces it. A
    // missing key is written whatever the act is.
    if (!rProfile.FindInt(acName, iRecorded) || iRecorded < iAct)
        rProfile.SetInt(acName, iAct);
}

void OvAdventureGameManager::RecordActProgress(ProfileTree& rProfile, int32_t iEpisode, int32_t iAct,
                                               int32_t bCompleted)
{
    RecordStandIn(Call("RecordActProgress", {iEpisode, iAct, bCompleted}));
    // Restarts the act clock, so the next act doesn't inherit this one's time.
    m_fActTime = 0.0f;
}

void OvAdventureGameManager::SaveProfile(int32_t iProfile, int32_t bSkipFolderCheck)
{
    RecordStandIn(Call("SaveProfile", {iProfile, bSkipFolderCheck}));
}

void OvAdventureGameManager::SaveAllProfiles()
{
    RecordStandIn("SaveAllProfiles()");
}

void OvAdventureGameManager::UploadStats(int32_t iProfile)
{
    RecordStandIn(Call("UploadStats", {iProfile}));
}

void OvAdventureGameManager::RestoreCollectedCards()
{
    RecordStandIn("RestoreCollectedCards()");
}

bool OvAdventureGameManager::SaveGameExists(int32_t iProfile, int32_t iEpisode)
{
    RecordStandIn(Call("SaveGameExists", {iProfile, iEpisode}));
    return m_SaveStandIn.m_bSaveExists;
}

bool OvAdventureGameManager::LoadSaveGame(int32_t iProfile, int32_t iEpisode)
{
    RecordStandIn(Call("LoadSaveGame", {iProfile, iEpisode}));
    // Both flags must be set: a load can't succeed where SaveGameExists answers false.
    return m_SaveStandIn.m_bSaveExists && m_SaveStandIn.m_bLoadSucceeds;
}

void OvAdventureGameManager::RestoreCheckpoint(OvAttribute* pSave)
{
    RecordStandIn("RestoreCheckpoint()");
}

bool OvAdventureGameManager::IsRestoreComplete()
{
    // Unlike its neighbours, this query leaves no entry in the record, so polling it repeatedly
    // doesn't fill the list.
    return m_SaveStandIn.m_bRestoreComplete;
}

void OvAdventureGameManager::EndRestore()
{
    RecordStandIn("EndRestore()");
}

int OvAdventureGameManager::WriteSaveGame()
{
    RecordStandIn("WriteSaveGame()");
    return 1;
}
