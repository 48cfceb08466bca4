/*
 * Decides when the embedded pause screen opens and closes, and steps it once per update. Requests
 * come from the pause input read in Update, from SetOpen and from OpenForActor; each must pass the
 * pause guard before anything changes. The objective list is chosen before the screen is told to
 * open, because opening fills the panel from it. The pausing actor is held from OpenForActor until
 * the screen is no longer shown, as the list on display may belong to it.
 */
#include "game/screens/OvAdventureGame_PauseManager.h"

#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/screens/OvAdventureGame_ObjectivesManager.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "runtime/OvApp.h"

OV_RTTI OvAdventureGame_PauseManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_PAUSE_MANAGER_NAME, &OvManagerBase::s_Rtti,
                                             OvMakeClassId("OAPM"), 0, sizeof(OvAdventureGame_PauseManager),
                                             &g_pPauseManagerSlot, &OvNewObject<OvAdventureGame_PauseManager>);

OvAdventureGame_PauseManager* OvAdventureGame_PauseManager::Get()
{
    return dynamic_cast<OvAdventureGame_PauseManager*>(g_pPauseManagerSlot);
}

OvAdventureGame_PauseManager::OvAdventureGame_PauseManager()
{
    m_iPriority = 200;
    SetName(OV_PAUSE_MANAGER_NAME);
}

OvAdventureGame_PauseManager::~OvAdventureGame_PauseManager()
{
    // Gives back the counted reference if the manager goes while an actor is still set.
    SetPausingActor(nullptr);
}

void OvAdventureGame_PauseManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
    // Without a root only the class record's icons and category are set.
    if (pRoot)
        pRoot->AddAttribute("ForceShowOn", MakeAttributeType(ATTR_TYPE_U32 | ATTR_NOT_SAVED, 0, 0x7FFFFFFFu),
                            &ForceShowOn);
}

int OvAdventureGame_PauseManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_PauseManager::Open()
{
    // The flag is set only after a real join, so a second Open does not join twice, and an Open
    // made before the application exists can be followed by one that joins.
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    return 1;
}

void OvAdventureGame_PauseManager::SetPausingActor(OvSgActorNode* pActor)
{
    if (pActor == m_pPausingActor)
        return;
    // The new actor is counted before the old one is released, and the member already names the
    // new one when the release runs.
    if (pActor)
        pActor->AddRef();
    OvSgActorNode* pOld = m_pPausingActor;
    m_pPausingActor = pActor;
    OvNodeBase::Release(pOld);
}

void OvAdventureGame_PauseManager::ChooseList()
{
    OvAdventureGame_ObjectivesManager* pObjectives = OvAdventureGame_ObjectivesManager::Get();
    ObjectiveList* pList = pObjectives ? &pObjectives->m_GlobalObjectives : nullptr;
    // The actor's own list is used only when an actor is set and the global list is switched off.
    // The cast gives null when the actor has no such list, and the panel then stays empty. The
    // menu borrows the pointer and owns nothing.
    if (m_pPausingActor && pObjectives && !pObjectives->m_bUseGlobalObjectives)
        pList = dynamic_cast<ObjectiveList*>(m_pPausingActor->m_Objectives.get());
    m_Menu.m_pObjectives = pList;
}

void OvAdventureGame_PauseManager::SetOpen(bool bOpen, bool bAnimateBackground)
{
    // The animation flag doubles as the guard's collections test: a request without background
    // animation passes even while the collections screen is shown.
    if (!OvPauseGuardHolds(bAnimateBackground))
        return;
    if (bOpen)
        ChooseList();
    m_Menu.m_bAnimateBackground = bAnimateBackground ? 1 : 0;
    m_Menu.SetOpen(bOpen);
}

void OvAdventureGame_PauseManager::OpenForActor(bool bOpen, OvSgActorNode* pActor)
{
    // The guard comes before the actor is changed, so a refused request keeps the present pausing
    // actor. The actor is then set before ChooseList, which reads it.
    if (!OvPauseGuardHolds(true))
        return;
    SetPausingActor(pActor);
    if (bOpen)
        ChooseList();
    m_Menu.m_bAnimateBackground = 1;
    m_Menu.SetOpen(bOpen);
}

bool OvAdventureGame_PauseManager::PauseKeyFired()
{
    // The refusals come first and the devices are read last, so a press made while one of them
    // applies does not count here.
    const OvApp* pApp = OvGetApp();
    if (IsUiMenuScreenOpen() || (pApp && pApp->m_bCountdownFlag) || OvAdventureGame_OverlayManager::IsInGameScreenRefused())
        return false;
    if (const OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
        if (pCollectables->IsCollectionsShown())
            return false;
    // The player control reads the pause input itself and calls OpenForActor.
    if (const OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        if (const OvSgActorNode* pPlayer = pGame->GetPlayerActorNode())
            if (pPlayer->m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
                return false;
    OvInputManager* pInput = OvInputManager::Get();
    if (!pInput)
        return false;
    // Either device is enough; a missing keyboard just leaves the decision to the first pad.
    if (OvInputDevice* pKeyboard = pInput->m_apKeyboards[0])
        if (pKeyboard->WasPressed(OV_PAUSE_KEY))
            return true;
    OvInputDevice* pPad = pInput->GetGamepad(0);
    return pPad && pPad->WasPressed(OV_PAUSE_PAD_BUTTON);
}

void OvAdventureGame_PauseManager::Update()
{
    // A screen that was never initialised (no episode yet) or was shut down has nothing to load.
    if (!m_Menu.m_bLoaded && m_Menu.m_bInitialised)
        m_Menu.Start();
    // Tested again after Start, so a screen that has just loaded is stepped in this same update.
    if (m_Menu.m_bLoaded)
        m_Menu.Update();

    // The input is read after the menu's step, so a transition started here takes its first step
    // in the next update.
    if (PauseKeyFired() && OvPauseGuardHolds(true))
    {
        if (!m_Menu.IsShown())
            ChooseList();
        m_Menu.m_bAnimateBackground = 1;
        m_Menu.SetOpen(!m_Menu.IsShown());
    }
    if (m_Menu.IsShown())
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
            if (pOverlay->m_Overlays.m_iCursorMode != 0)
                pOverlay->SetCursorMode(0);
    // The reference is dropped only once the screen is down, because until then the menu may point
    // into the actor's list.
    if (m_pPausingActor && !m_Menu.IsShown())
        SetPausingActor(nullptr);
}

int OvAdventureGame_PauseManager::Reset(OvMessage* pMessage)
{
    OvManagerBase::Reset(pMessage);
    // An animated close would be undone by the state reset below, which leaves
    // no closing to finish: the screen goes down at once, whatever holds it.
    m_Menu.CloseAtOnce();
    if (!m_Menu.m_bInitialised)
        m_Menu.Init();
    // Clears the menu's list pointer before the actor that may own the list is released. Init
    // returns early without an episode, so this also runs on a screen that is not initialised.
    m_Menu.ResetState();
    SetPausingActor(nullptr);
    return 1;
}
