/*
 * Builds a layout path from the episode's data folder and a sub-path; an episode number of zero or
 * below counts as episode 1.
 */
#include "game/minigames/OvMiniGamePaths.h"

#include "game/OvAdventureGameManager.h"
#include "runtime/OvGameNeighbours.h"

std::string OvMiniGameLayoutPath(const char* pcSubPath)
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    const int32_t iEpisode = pGame && pGame->GetEpisode() > 0 ? pGame->GetEpisode() : 1;
    const OvString folder = pGame ? pGame->GetEpisodeDataFolder(iEpisode) : OvDefaultEpisodeDataFolder(iEpisode);
    return std::string(folder.GetCString()) + pcSubPath;
}
