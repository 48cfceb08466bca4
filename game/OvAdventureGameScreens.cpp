#include "game/OvAdventureGameScreens.h"

#include "game/OvAdventureGameHud.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvSgLightNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvGameNeighbours.h"
#include "script/OvScriptGameServices.h"

void OvAdventureGameScreens::ResetScreenManager(OvGameScreenManager eWhich)
{
    if (eWhich == OvGameScreen_Hud)
        if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
            pHud->ResetHud();
}

void OvAdventureGameScreens::SwitchMenuScreen(int32_t iScreen)
{
    OvApp* pApp = OvGetApp();
    auto* pMenus = pApp ? dynamic_cast<OvMenuScreenInterface*>(pApp->FindManager(OV_MENU_MANAGER_NAME)) : nullptr;
    if (pMenus)
        pMenus->SwitchToScreen(iScreen);
}

void OvAdventureGameScreens::Fade(int32_t bOut)
{
    if (OvScriptOverlay* pOverlay = OvGetScriptGameServices().m_pOverlay)
        pOverlay->Fade(bOut);
}

void OvAdventureGameScreens::SetLetterBox(uint32_t uiOn)
{
    if (OvScriptOverlay* pOverlay = OvGetScriptGameServices().m_pOverlay)
        pOverlay->SetLetterBox(uiOn);
}

void OvAdventureGameScreens::CutLetterBox(int32_t bOn)
{
    if (OvScriptOverlay* pOverlay = OvGetScriptGameServices().m_pOverlay)
        pOverlay->CutLetterBox(bOn);
}

void OvAdventureGameScreens::FinishAllLines()
{
    if (OvScriptNarrative* pNarrative = OvGetScriptGameServices().m_pNarrative)
        pNarrative->FinishAllLines();
}

void OvAdventureGameLights::ListLights(std::vector<OvDangerLight>& rOut)
{
    OvLightManager* pLights = OvLightManager::Get();
    if (!pLights)
        return;
    for (OvSgNode* pNode = pLights->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        if (auto* pLight = dynamic_cast<OvSgLightNode*>(pNode))
            rOut.push_back({pLight, pLight->GetDefinitionLightFlags()});
    }
}
