#include "game/frontend/OvFrontEndReach.h"

#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"

OvMenuNeighbours& OvFrontEndNeighbours()
{
    static OvMenuNeighbours s_Default;
    OvAdventureGame_MenuManager* pMenus = OvAdventureGame_MenuManager::Get();
    return pMenus ? pMenus->Neighbours() : s_Default;
}

OvAdventureGameEngine& OvFrontEndEngine()
{
    static OvAdventureGameEngine s_Default;
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    return pGame ? pGame->Engine() : s_Default;
}

bool OvFrontEndHoldsWorkspace()
{
    OvNodeBase* pWorkspace = OvFrontEndEngine().GetFrontEndCutscene();
    OvNodeBase::Release(pWorkspace);
    return pWorkspace != nullptr;
}
