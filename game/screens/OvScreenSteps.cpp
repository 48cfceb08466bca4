/*
 * Forwards small screen actions to the scene, game, HUD, narrative and clock managers. Each is
 * looked up again on each call, so no pointer is held that could outlive its manager.
 */
#include "game/screens/OvScreenSteps.h"

#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/screens/OvAdventureGame_NarrativeManager.h"
#include "runtime/OvClockManager.h"
#include "ui/SceneManager.h"

namespace OvScreenSteps
{
SceneManager& Scenes()
{
    return SceneManager::Get();
}

void Play(uint32_t uiElement, uint32_t uiFrom, uint32_t uiTo, int32_t iEase, bool bChildren)
{
    Scenes().PlayObjectLabels(uiElement, uiFrom, uiTo, iEase, bChildren);
}

void Jump(uint32_t uiElement, uint32_t uiLabel)
{
    // Start and end are the same label, which leaves no span to play; the element's children are
    // moved along with it.
    Scenes().PlayObjectLabels(uiElement, uiLabel, uiLabel, 0, true);
}

bool Done(uint32_t uiElement)
{
    return Scenes().IsObjectAnimationDone(uiElement);
}

void SetModal(void* pScreen, bool bAdd)
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->SetModalScreen(pScreen, bAdd ? 1 : 0);
}

void ShowHud(const void* pScreen, bool bShow)
{
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowHud(pScreen, bShow);
}

void HideSubtitles(const void* pScreen, bool bHide)
{
    if (OvAdventureGame_NarrativeManager* pNarrative = OvAdventureGame_NarrativeManager::Get())
        pNarrative->SetHideRequest(pScreen, !bHide);
}

float FrameTime()
{
    const OvClockManager* pClock = OvClockManager::Get();
    // Zero means no time has passed, so an animation that adds up this value stands still for the
    // frame.
    return pClock ? pClock->m_fRawFrameTime : 0.0f;
}
}  // namespace OvScreenSteps
