/*
 * Carries the adventure-game manager's requests to the screen managers, each looked up at the
 * moment of the call and skipped when absent, so these methods need no set-up of their own. Slot
 * getters find the managers, except for objectives and menus, which are found by name in the
 * application. Questions about a missing manager answer false. Integer flags from the caller
 * become bool on the way, and the light list is read from the light manager's own instances.
 */
#include "game/OvAdventureGameScreens.h"

#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameInventory.h"
#include "game/OvAdventureGameNarrative.h"
#include "game/OvAdventureGameOverlay.h"
#include "game/OvAdventureGameMiniGames.h"
#include "game/OvAdventureGamePause.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvSgLightNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvGameNeighbours.h"

// Resets the one manager that eWhich names. The values exclude each other, so at most one branch
// acts, and OvGameScreen_Count or an unknown value does nothing. The order of a full reset is
// therefore set by the caller's calls, not by the order of these tests.
void OvAdventureGameScreens::ResetScreenManager(OvGameScreenManager eWhich)
{
    if (eWhich == OvGameScreen_MiniGame)
        if (OvAdventureGameMiniGames* pGames = OvGetAdventureGameMiniGames())
            pGames->ResetMiniGames();
    if (eWhich == OvGameScreen_Collectables)
        if (OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
            pCollectables->ResetCollectables();
    if (eWhich == OvGameScreen_Hud)
        if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
            pHud->ResetHud();
    if (eWhich == OvGameScreen_Inventory)
        if (OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory())
            pInventory->ResetInventory();
    if (eWhich == OvGameScreen_Overlay)
        if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
            pOverlay->ResetOverlay();
    if (eWhich == OvGameScreen_Narrative)
        if (OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
            pNarrative->ResetNarrative();
    if (eWhich == OvGameScreen_Decision)
        if (OvAdventureGameDecision* pDecision = OvGetAdventureGameDecision())
            pDecision->ResetDecision();
    // The objectives manager is looked up by name instead of through a slot getter, and reset
    // through OvManagerBase with no message.
    if (eWhich == OvGameScreen_Objectives)
        if (OvApp* pApp = OvGetApp())
            if (OvManagerBase* pObjectives = pApp->FindManager(OV_OBJECTIVES_MANAGER_NAME))
                pObjectives->Reset(nullptr);
    if (eWhich == OvGameScreen_Pause)
        if (OvAdventureGamePause* pPause = OvGetAdventureGamePause())
            pPause->ResetPause();
}

void OvAdventureGameScreens::ShutdownPauseMenu()
{
    if (OvAdventureGamePause* pPause = OvGetAdventureGamePause())
        pPause->ShutdownMenu();
}

bool OvAdventureGameScreens::IsPauseShown()
{
    return OvIsPauseShown();
}

bool OvAdventureGameScreens::IsMiniGameShowingResult()
{
    return OvIsMiniGameShowingResult();
}

void OvAdventureGameScreens::ShutdownDecision()
{
    if (OvAdventureGameDecision* pDecision = OvGetAdventureGameDecision())
        pDecision->ShutdownUi();
}

void OvAdventureGameScreens::ShutdownSubtitles()
{
    if (OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
        pNarrative->ShutdownDisplay();
}

void OvAdventureGameScreens::ShutdownFacts()
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->ShutdownFacts();
}

bool OvAdventureGameScreens::IsPopupShown()
{
    const OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay();
    return pOverlay && pOverlay->IsPopupShown();
}

void OvAdventureGameScreens::ShowEpisodeComplete()
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->ShowEpisodeComplete();
}

namespace
{
// Null without an application, without a manager of that name, or when that manager does not
// implement OvMenuScreenInterface. The result is not kept, so a menu manager made or removed later
// is noticed at the next call.
OvMenuScreenInterface* MenuManager()
{
    OvApp* pApp = OvGetApp();
    return pApp ? dynamic_cast<OvMenuScreenInterface*>(pApp->FindManager(OV_MENU_MANAGER_NAME)) : nullptr;
}
}  // namespace

void OvAdventureGameScreens::OpenLoadScreen(int32_t iEpisode)
{
    if (OvMenuScreenInterface* pMenus = MenuManager())
        pMenus->OpenLoadScreenFor(iEpisode);
}

void OvAdventureGameScreens::SwitchMenuScreen(int32_t iScreen)
{
    if (OvMenuScreenInterface* pMenus = MenuManager())
        pMenus->SwitchToScreen(iScreen);
}

bool OvAdventureGameScreens::IsMenuScreenOpen()
{
    const OvMenuScreenInterface* pMenus = MenuManager();
    return pMenus && pMenus->IsScreenCurrent();
}

// Any nonzero value counts as true, so Fade(2) acts like Fade(1).
void OvAdventureGameScreens::Fade(int32_t bOut)
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->Fade(bOut != 0);
}

void OvAdventureGameScreens::SetLetterBox(uint32_t uiOn)
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->SetLetterBox(uiOn != 0);
}

void OvAdventureGameScreens::CutLetterBox(int32_t bOn)
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->CutLetterBox(bOn != 0);
}

void OvAdventureGameScreens::FinishAllLines()
{
    if (OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
        pNarrative->FinishAllLines();
}

// Appends to rOut without clearing it, so a caller that reuses a vector must empty it first or get
// duplicates. The entries are plain pointers with no reference taken and hold good only while the
// light nodes live.
void OvAdventureGameLights::ListLights(std::vector<OvDangerLight>& rOut)
{
    OvLightManager* pLights = OvLightManager::Get();
    if (!pLights)
        return;
    for (OvSgNode* pNode = pLights->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        // Instances of other classes in the list are skipped.
        if (auto* pLight = dynamic_cast<OvSgLightNode*>(pNode))
            rOut.push_back({pLight, pLight->GetDefinitionLightFlags()});
    }
}
