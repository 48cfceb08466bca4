/*
 * Answers questions about the current mini game through one global slot, giving false or an empty
 * name when the slot holds no mini-game manager.
 */
#include "game/OvAdventureGameMiniGames.h"

#include "core/OvNodeBase.h"

OvNodeBase* g_pMiniGameManagerSlot = nullptr;

OvAdventureGameMiniGames* OvGetAdventureGameMiniGames()
{
    // An empty slot or a node of another type gives null.
    return dynamic_cast<OvAdventureGameMiniGames*>(g_pMiniGameManagerSlot);
}

bool OvIsMiniGameRunning()
{
    const OvAdventureGameMiniGames* pGames = OvGetAdventureGameMiniGames();
    return pGames && pGames->IsRunning();
}

bool OvIsMiniGameShowingResult()
{
    const OvAdventureGameMiniGames* pGames = OvGetAdventureGameMiniGames();
    return pGames && pGames->IsShowingResult();
}

std::string OvGetMiniGameName()
{
    const OvAdventureGameMiniGames* pGames = OvGetAdventureGameMiniGames();
    return pGames ? pGames->GetMiniGameName() : std::string();
}
