// The adventure-game manager's HUD and inventory-item answers to the actors.
#include "core/OvNodeBase.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameInventory.h"
#include "game/OvAdventureGameNarrative.h"
#include "game/OvAdventureGameMiniGames.h"
#include "game/OvAdventureGamePause.h"
#include "game/OvInventoryItemName.h"

// Passes the actors' HUD, inventory, pause and dialogue requests on to the screen object that owns
// each one. Most methods fetch that object afresh through its getter on each call and keep no
// pointer to it, so a screen may be absent at any time. When it is, commands do nothing and
// queries give a neutral answer: false, null or -1. A caller therefore can't tell from such an
// answer alone whether the screen is missing or merely closed.
void OvAdventureGameManager::ShowInteractIcon(bool bOn)
{
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowInteractIcon(bOn);
}

bool OvAdventureGameManager::IsInteractIconShown()
{
    // No HUD reads the same as a hidden icon.
    const OvAdventureGameHud* pHud = OvGetAdventureGameHud();
    return pHud && pHud->IsInteractIconShown();
}

void OvAdventureGameManager::SetInteractType(uint32_t uiType)
{
    // Types 0 to 9 pass through unchanged and anything larger becomes -1, so 9 stays 9 while 10
    // and 0xFFFFFFFF both reach the HUD as -1. The check must come before the cast, since it works
    // on the unsigned value.
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->SetInteractType(uiType > 9 ? -1 : int32_t(uiType));
}

void OvAdventureGameManager::ShowClimbIcon(bool bOn)
{
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowClimbIcon(bOn);
}

bool OvAdventureGameManager::IsClimbIconShown()
{
    const OvAdventureGameHud* pHud = OvGetAdventureGameHud();
    return pHud && pHud->IsClimbIconShown();
}

void OvAdventureGameManager::ShowStealthIcon(bool bOn)
{
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowStealthIcon(bOn);
}

void OvAdventureGameManager::SetStealthLevel(uint32_t uiLevel)
{
    // The HUD takes a signed level, so larger values stop at the signed maximum. Without the
    // clamp, 0x80000000 would turn into a negative level.
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->SetStealthLevel(uiLevel > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(uiLevel));
}

const char* OvAdventureGameManager::GetInventoryItemName(OvNodeBase* pItem)
{
    // The cast finds out at run time whether the node carries an item name. It gives null both for
    // a null pItem and for a node of another kind, so either may be passed in.
    const auto* pNamed = dynamic_cast<const OvInventoryItemName*>(pItem);
    // An unnamed item gives an empty string, not null, so the result can be used as text without a
    // check.
    return pNamed ? pNamed->GetItemName().GetCString() : "";
}

bool OvAdventureGameManager::IsCollectionsOpen()
{
    const OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables();
    return pCollectables && pCollectables->IsCollectionsShown();
}

void OvAdventureGameManager::OpenCollections(bool bOpen)
{
    // The origin is fixed here: opening and closing through the manager both count as coming from
    // the game.
    if (OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
        pCollectables->OpenCollections(bOpen, OV_COLLECTIONS_FROM_GAME);
}

bool OvAdventureGameManager::IsMiniGameRunning()
{
    // The answer comes from a free function, so there is no screen object to fetch or test here.
    return OvIsMiniGameRunning();
}

bool OvAdventureGameManager::IsPauseOpen()
{
    return OvIsPauseShown();
}

void OvAdventureGameManager::OpenPauseForActor(bool bOpen, OvSgActorNode* pActor)
{
    if (OvAdventureGamePause* pPause = OvGetAdventureGamePause())
        pPause->OpenForActor(bOpen, pActor);
}

OvSgActorNode* OvAdventureGameManager::GetPausingActor()
{
    const OvAdventureGamePause* pPause = OvGetAdventureGamePause();
    // Null has to be handled by the caller, as it is also the answer when there is no pause
    // object.
    return pPause ? pPause->GetPausingActor() : nullptr;
}

ActorInputSnapshot* OvAdventureGameManager::GetPauseInput()
{
    OvAdventureGamePause* pPause = OvGetAdventureGamePause();
    // The snapshot is handed out as a writable pointer, and it is null without a pause object, so
    // test it before reading.
    return pPause ? pPause->GetPauseInput() : nullptr;
}

bool OvAdventureGameManager::IsInventoryShown()
{
    const OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory();
    return pInventory && pInventory->IsInventoryShown();
}

void OvAdventureGameManager::SetInventoryActiveActor(bool bOpen, OvSgActorNode* pActor)
{
    if (OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory())
        pInventory->SetActiveActor(bOpen, pActor);
}

void OvAdventureGameManager::SetInventoryOpen(bool bOpen)
{
    // The second argument is always false on this path; callers of the manager can't choose it.
    if (OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory())
        pInventory->SetOpen(bOpen, false);
}

OvSgActorNode* OvAdventureGameManager::GetInventoryActiveActor()
{
    const OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory();
    return pInventory ? pInventory->GetActiveActor() : nullptr;
}

void OvAdventureGameManager::ReleaseInventoryActor(OvSgActorNode* pActor)
{
    if (OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory())
        pInventory->ReleaseActor(pActor);
}

bool OvAdventureGameManager::IsInventoryScreenInitialised(OvSgActorNode* pActor)
{
    // The three screen queries (initialised, loading, loaded) are asked per actor. With no
    // inventory object all three are false, so code that waits for a loaded screen can't take "not
    // loading" to mean that loading is done.
    OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory();
    return pInventory && pInventory->IsScreenInitialised(pActor);
}

bool OvAdventureGameManager::IsInventoryScreenLoading(OvSgActorNode* pActor)
{
    OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory();
    return pInventory && pInventory->IsScreenLoading(pActor);
}

bool OvAdventureGameManager::IsInventoryScreenLoaded(OvSgActorNode* pActor)
{
    OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory();
    return pInventory && pInventory->IsScreenLoaded(pActor);
}

void OvAdventureGameManager::StartInventoryScreen(OvSgActorNode* pActor)
{
    if (OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory())
        pInventory->StartScreen(pActor);
}

void OvAdventureGameManager::PollInventoryScreenLoad(OvSgActorNode* pActor)
{
    // A poll without an inventory object is simply skipped; nothing is kept for a later call.
    if (OvAdventureGameInventory* pInventory = OvGetAdventureGameInventory())
        pInventory->PollScreenLoad(pActor);
}

// --- Narrative and dialogue choice ----------------------------------------------------------------

int32_t OvAdventureGameManager::SayLine(const char* pcText, float fDuration, OvSgActorNode* pActor, bool bHasSound)
{
    OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative();
    // The 0.0f goes in ahead of the duration and can't be set by the caller. The result is the
    // line number that FinishLine and IsLineFinished take, or -1 when there is no narrative to say
    // the line.
    return pNarrative ? pNarrative->SayLine(pcText, 0.0f, fDuration, pActor, bHasSound) : -1;
}

void OvAdventureGameManager::FinishLine(int32_t iLine)
{
    if (OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
        pNarrative->FinishLine(iLine);
}

bool OvAdventureGameManager::IsLineFinished(int32_t iLine)
{
    const OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative();
    // Without a narrative this is false, not true. A caller that got -1 from SayLine for that
    // reason must not wait here for the line to finish.
    return pNarrative && pNarrative->IsLineFinished(iLine);
}

int32_t OvAdventureGameManager::GetShownLine()
{
    const OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative();
    return pNarrative ? pNarrative->GetShownLine() : -1;
}

bool OvAdventureGameManager::IsSpeechIdIgnored(int32_t iNumber)
{
    const OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative();
    // With no narrative, no speech number counts as ignored.
    return pNarrative && pNarrative->IsSpeechIdIgnored(iNumber);
}

bool OvAdventureGameManager::IsChoiceOpen()
{
    const OvAdventureGameDecision* pDecision = OvGetAdventureGameDecision();
    return pDecision && pDecision->IsChoiceOpen();
}

void OvAdventureGameManager::FeedChoiceInput(const ActorInputSnapshot& rInput)
{
    // Input that arrives while there is no decision object is dropped, not queued.
    if (OvAdventureGameDecision* pDecision = OvGetAdventureGameDecision())
        pDecision->FeedInput(rInput);
}
