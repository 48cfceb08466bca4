/*
 * Stateless helpers over the adventure game, overlay and scene managers, each manager being looked
 * up again on every call.
 */
#include "game/minigames/OvMiniGameScreenSupport.h"

#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "runtime/OvGameNeighbours.h"
#include "ui/SceneManager.h"

std::string OvMiniGameLayoutPath(const char* pcSubPath)
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // An episode number must be above 0 to be used: 3 stays 3, while 0 or a missing manager gives
    // 1.
    const int32_t iEpisode = pGame && pGame->GetEpisode() > 0 ? pGame->GetEpisode() : 1;
    const OvString folder = pGame ? pGame->GetEpisodeDataFolder(iEpisode) : OvDefaultEpisodeDataFolder(iEpisode);
    return std::string(folder.GetCString()) + pcSubPath;
}

void OvMiniGameSetCursor(bool bHand)
{
    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        pOverlay->SetCursorMode(bHand ? 1 : 0);
}

void OvMiniGamePlayOnce(uint32_t uiId, uint32_t uiFrom, uint32_t uiTo)
{
    SceneManager::Get().PlayObjectLabels(uiId, uiFrom, uiTo, 0, true);
}
