#include "game/hud/OvAdventureGame_HudManager.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvStringIdHash.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/hud/OvScreenPackageWait.h"
#include "ui/OvVelaToolManager.h"
#include "ui/SceneManager.h"

OV_RTTI OvAdventureGame_HudManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_HUD_MANAGER_NAME, &OvManagerBase::s_Rtti,
                                           OvMakeClassId("OIHM"), 0, sizeof(OvAdventureGame_HudManager),
                                           &g_pHudManagerSlot, &OvNewObject<OvAdventureGame_HudManager>);

OvAdventureGame_HudManager* OvAdventureGame_HudManager::Get()
{
    return dynamic_cast<OvAdventureGame_HudManager*>(g_pHudManagerSlot);
}

OvAdventureGame_HudManager::OvAdventureGame_HudManager()
{
    m_Hud.Init();
    GrowArrayInit(&m_HideRequesters);
    m_HideRequesters.m_uiGrowStep = 1;
    m_iPriority = 200;
    SetName(OV_HUD_MANAGER_NAME);
}

OvAdventureGame_HudManager::~OvAdventureGame_HudManager()
{
    if (m_HideRequesters.OwnsStorage())
        GrowArrayFree(&m_HideRequesters);
    m_Hud.Shutdown();
}

void OvAdventureGame_HudManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
}

int OvAdventureGame_HudManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_HudManager::Open()
{
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    return 1;
}

void OvAdventureGame_HudManager::Update()
{
    if (!m_bStarted)
    {
        if (m_Hud.m_bInitialised && m_Hud.m_bLoaded)
        {
            m_Hud.m_bKeepHidden = 0;
            m_bStarted = 1;
        }
        else if (m_Hud.m_bInitialised && !m_Hud.m_bLoaded && !m_Hud.m_bLoadPending && !m_bPackageRefused)
            m_Hud.Start();
    }
    m_RoomGate.Step(OvAdventureGame_OverlayManager::IsRoomCovered());
    if (!m_RoomGate.IsOpen())
    {
        m_Hud.m_bKeepHidden = 1;
        m_bHeldForRoom = true;
    }
    else if (m_bHeldForRoom)
    {
        m_bHeldForRoom = false;
        if (m_HideRequesters.GetCount() == 0)
            m_Hud.m_bKeepHidden = 0;
    }
    m_Hud.Update();
    OvWaitForScreenPackage(m_Hud);
    DropUnrequestedIcons();
    if (m_Hud.m_bLoaded && !m_bPackageRefused &&
        !OvVelaToolManager::GetSceneManager().FindScene(m_Hud.m_uiSceneId))
        RefusePackage();
}

void OvAdventureGame_HudManager::RefusePackage()
{
    std::fprintf(stderr, "OvAdventureGame_HudManager: the HUD package \"%s\" is missing or refused; the HUD stays off\n",
                 m_Hud.m_sLayoutPath.c_str());
    m_bPackageRefused = true;
    m_Hud.Unload();
}

void OvAdventureGame_HudManager::DropUnrequestedIcons()
{
    // A request to hide made while the scene was not shown (an act loading, a
    // reset with the scene already gone) left the screen as it was: the prompt
    // would come back with the scene and stay there, since its caller no longer
    // asks for anything. Off at once, before the scene is drawn again.
    if (!m_Hud.m_bSceneShown)
        return;
    if (m_Hud.m_bInteractShown && !(m_uiRequests & (REQUEST_INTERACT | REQUEST_CLIMB)))
        m_Hud.ShowInteractIcon(false, true);
    if (m_Hud.m_bStealthShown && !(m_uiRequests & REQUEST_STEALTH))
        m_Hud.ShowStealthIcon(false, true);
}

void OvAdventureGame_HudManager::SetRequest(uint32_t uiBit, bool bOn)
{
    if (bOn)
        m_uiRequests |= uiBit;
    else
        m_uiRequests &= ~uiBit;
}

void OvAdventureGame_HudManager::ShowInteractIcon(bool bShow)
{
    SetRequest(REQUEST_INTERACT, bShow);
    m_Hud.ShowInteractIcon(bShow, false);
}

void OvAdventureGame_HudManager::ShowClimbIcon(bool bShow)
{
    SetRequest(REQUEST_CLIMB, bShow);
    m_Hud.ShowClimbIcon(bShow, false);
}

void OvAdventureGame_HudManager::ShowStealthIcon(bool bShow)
{
    SetRequest(REQUEST_STEALTH, bShow);
    m_Hud.ShowStealthIcon(bShow, false);
}

void OvAdventureGame_HudManager::ShowHud(const void* pRequester, bool bShow)
{
    int32_t iFound = -1;
    for (uint32_t i = 0; i < m_HideRequesters.GetCount(); ++i)
        if (m_HideRequesters.Get(i) == pRequester)
            iFound = int32_t(i);
    if (!bShow && iFound < 0)
        m_HideRequesters.Append(const_cast<void*>(pRequester));
    else if (bShow && iFound >= 0)
        m_HideRequesters.RemoveAt(uint32_t(iFound));

    if (m_HideRequesters.GetCount() != 0 && m_Hud.m_bSceneShown)
    {
        // Off at once; the request bits stay for the callers' next requests.
        m_Hud.ShowInteractIcon(false, true);
        m_Hud.ShowStealthIcon(false, true);
        m_Hud.ShowClimbIcon(false, true);
        m_Hud.m_bKeepHidden = 1;
    }
    else if (m_HideRequesters.GetCount() == 0 && m_RoomGate.IsOpen())
        m_Hud.m_bKeepHidden = 0;   // also when hidden and released before an update hid the scene
}

int OvAdventureGame_HudManager::Reset(OvMessage* pMessage)
{
    GrowArrayFree(&m_HideRequesters);
    m_HideRequesters.m_uiGrowStep = 1;
    SetRequest(REQUEST_INTERACT | REQUEST_STEALTH, false);
    m_Hud.ShowInteractIcon(false, false);
    m_Hud.ShowStealthIcon(false, false);
    // The next act starts calm: its player's first frames show the icon before
    // they set a level, and an ended act's alarm is not the new act's.
    m_Hud.m_iStealthLevel = 0;
    m_Hud.HideScene();
    // With no requester left only the room keeps it hidden: it shows once the
    // next act's room has been seen.
    m_RoomGate.Close();
    m_Hud.m_bKeepHidden = 1;
    m_Hud.SetInteractPosition(false);
    return 1;
}
