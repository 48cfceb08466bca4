/*
 * Wraps the engine's singletons for the mini-game screens; where a getter can return null, the
 * helper falls back to a neutral value instead.
 */
#include "game/minigames/Starwake_MiniGameSupport.h"

#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/minigames/OvAdventureGame_MiniGameBase.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "runtime/OvClockManager.h"
#include "ui/SceneManager.h"

namespace minigame
{
SceneManager& Scenes()
{
    return SceneManager::Get();
}

float FrameTime()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock ? pClock->GetScreenFrameTime() : 0.0f;
}

void SetCursor(int32_t iMode)
{
    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        pOverlay->SetCursorMode(iMode);
}

OvInputDevice* FirstMouse()
{
    OvInputManager* pInput = OvInputManager::Get();
    // The count is tested before the first slot is read.
    return pInput && pInput->m_uiMouseCount ? pInput->m_apMice[0] : nullptr;
}

std::string EpisodeFolder()
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    return pGame ? pGame->GetEpisodeDataFolder(pGame->GetEpisode()).GetCString() : "";
}

void PointerInLayout(float& rfX, float& rfY)
{
    float fX = 0.0f, fY = 0.0f;
    if (const auto* pMouse = dynamic_cast<const OvMouse*>(FirstMouse()))
        pMouse->GetPosition(&fX, &fY);
    // The scale takes 1000 on either axis to the layout's full extent: a mouse at (500, 250) gives
    // (640, 180). The zeros set above remain when the cast finds no OvMouse.
    rfX = fX * 1280.0f * 0.001f;
    rfY = fY * 720.0f * 0.001f;
}
}  // namespace minigame
