/*
 * Lets front-end screens reach the menu manager, the engine, the front-end script and the popup
 * overlay without null checks of their own. Each function looks its manager up anew and falls back
 * to a default object, null, false or OV_OVERLAY_NONE. Popups work by polling: show one, then read
 * OvFrontEndPopupResult in later frames until it is no longer OV_OVERLAY_NONE.
 */
#include "game/frontend/OvFrontEndReach.h"

#include "core/OvApplicationInterface.h"
#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "script/OvSgLuaScriptNode.h"

OvMenuNeighbours& OvFrontEndNeighbours()
{
    // Built on the first call and shared by later ones. Fetch the reference anew for each use, as
    // SetNeighbours may swap the object behind it.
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
    // The getter hands out a reference that must be given back. After that the pointer is only
    // compared with null, never followed.
    OvNodeBase::Release(pWorkspace);
    return pWorkspace != nullptr;
}

OvSgLuaScriptNode* OvFindFrontEndScript()
{
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp || !OvFrontEndHoldsWorkspace())
        return nullptr;
    // The lookup also returns a reference. On success it passes to the caller, who must release
    // the script; a node of another type is released here.
    OvNodeBase* pFound = pApp->FindNodeByName(OV_FRONT_END_SCRIPT);
    if (auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(pFound))
        return pScript;
    OvNodeBase::Release(pFound);
    return nullptr;
}

void OvCallFrontEndScript(const char* pcFunction, bool bOnlyWhenIdle)
{
    OvSgLuaScriptNode* pScript = OvFindFrontEndScript();
    // With bOnlyWhenIdle a call to a busy script is dropped, not queued.
    if (pScript && (!bOnlyWhenIdle || pScript->GetRunState() == OV_SCRIPT_STATE_IDLE))
        pScript->CallScriptFunction(pcFunction, 1);
    OvNodeBase::Release(pScript);
}

bool OvFrontEndAnimating()
{
    const OvAdventureGame_MenuManager* pMenus = OvAdventureGame_MenuManager::Get();
    return pMenus && pMenus->GetFEAnimation() != 0 && OvFrontEndHoldsWorkspace();
}

void OvShowFrontEndPopup(const char* pcHeader, const char* pcDescription, const char* pcText, int32_t iLabel1,
                         int32_t iLabel2)
{
    OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    if (!pOverlay)
        return;
    // Cleared before showing, or the answer to the previous popup would be read as the answer to
    // this one.
    pOverlay->m_Overlays.m_iPressedResult = OV_OVERLAY_NONE;
    pOverlay->ShowPopup(StringIdHash(pcHeader), StringIdHash(pcDescription), StringIdHash(pcText), iLabel1, iLabel2);
}

void OvShowFrontEndMessage(const char* pcHeader, const char* pcDescription, const char* pcText, int32_t iLabel)
{
    OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    if (!pOverlay)
        return;
    pOverlay->m_Overlays.m_iPressedResult = OV_OVERLAY_NONE;
    pOverlay->ShowMessage(StringIdHash(pcHeader), StringIdHash(pcDescription), StringIdHash(pcText), iLabel);
}

int32_t OvFrontEndPopupResult()
{
    const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    return pOverlay ? pOverlay->m_Overlays.GetPressedResult() : OV_OVERLAY_NONE;
}

void OvSetFrontEndPopupResult(int32_t iResult)
{
    // Overwrites the answer that OvFrontEndPopupResult gives; passing OV_OVERLAY_NONE clears one
    // already dealt with.
    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        pOverlay->m_Overlays.m_iPressedResult = iResult;
}
