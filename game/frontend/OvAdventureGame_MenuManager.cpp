/*
 * Runs the front end frame by frame: Update steps the current screen through StepCurrent, then
 * StepBackground opens or closes the logo background to match m_bWantsBackground. Screens and
 * manager talk through the screen's fields: a screen goes to closing with m_iNextScreen set,
 * StepCurrent takes over the background wish of that next screen, and once the state reads closed
 * ReadClosedScreen opens it through OpenScreen. Starting an episode takes a detour through the
 * adventure-game manager, which comes back in by OpenLoadScreen. The OvMenuNeighbours methods at
 * the top look up their manager on each call, so the front end also runs when one is absent.
 */
#include "game/frontend/OvAdventureGame_MenuManager.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameNarrative.h"
#include "game/frontend/Starwake_AudioScreen.h"
#include "game/frontend/Starwake_ControlScreen.h"
#include "game/frontend/Starwake_DisplayScreen.h"
#include "game/frontend/Starwake_EpisodeMenu.h"
#include "game/frontend/Starwake_HelpScreen.h"
#include "game/frontend/Starwake_LoadScreen.h"
#include "game/frontend/Starwake_MainMenu.h"
#include "game/frontend/Starwake_MenuBG.h"
#include "game/frontend/Starwake_OptionMenu.h"
#include "game/frontend/Starwake_ProfileScreen.h"
#include "game/frontend/Starwake_SplashScreen.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "core/OvfRGBA.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaNodeMethods.h"

// Filled through the class record below, which gets its address; nothing else here assigns it.
OvNodeBase* g_pMenuManagerSlot = nullptr;

OV_RTTI OvAdventureGame_MenuManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_MENU_MANAGER_CLASS, &OvManagerBase::s_Rtti,
                                            OvMakeClassId("MENU"), 0, sizeof(OvAdventureGame_MenuManager),
                                            &g_pMenuManagerSlot, &OvNewObject<OvAdventureGame_MenuManager>);

namespace
{
// Whether a background is wanted behind a screen table entry.
constexpr bool kWantsBackground[OV_MENU_SCREEN_COUNT] = {false, false, true, true, true, false,
                                                         true,  true,  true, true, true, true};

// A plain function, as the UI layer keeps only a function pointer. It looks the manager up on each
// call instead of holding one, so it answers false when the slot is empty.
bool MenuScreenCurrent()
{
    const OvAdventureGame_MenuManager* pMenus = OvAdventureGame_MenuManager::Get();
    return pMenus && pMenus->GetCurrentScreen() != nullptr;
}
}  // namespace

// --- Neighbours ------------------------------------------------------------------------------------

void OvMenuNeighbours::OpenCollections(bool bOpen, int32_t iMode)
{
    if (OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
        pCollectables->OpenCollections(bOpen, iMode);
}

void OvMenuNeighbours::ShowSubtitleBox(bool bShow)
{
    if (OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
        pNarrative->ShowSubtitleBox(bShow);
}

void OvMenuNeighbours::HideSubtitles(const void* pScreen, bool bHide)
{
    // SetHideRequest takes the opposite sense, true for showing, hence the negation. The screen
    // pointer names who is asking, so the release has to pass the same pointer as the request.
    if (OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
        pNarrative->SetHideRequest(pScreen, !bHide);
}

// The leading :: reaches the free function of the same name; without it the method would call
// itself without end.
void OvMenuNeighbours::PlayMenuSound(int32_t iIndex)
{
    ::PlayMenuSound(iIndex);
}

void OvMenuNeighbours::StopAllMenuSounds()
{
    ::StopAllMenuSounds();
}

void OvMenuNeighbours::PlayScreenSound(OvAdventureGame_VelaBase& rScreen, int32_t iIndex)
{
    rScreen.PlaySound(iIndex, 1);
}

void OvMenuNeighbours::LoadProfiles()
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->LoadProfiles();
}

int32_t OvMenuNeighbours::GetGraphicsQuality()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->GetCurrentGraphicsQuality() : 3;
}

void OvMenuNeighbours::LoadShaderCache()
{
    if (OvMaterialManager* pMaterials = OvMaterialManager::Get())
        pMaterials->LoadShaderCache();
}

void OvMenuNeighbours::ClearToBlack()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetDefaultWindow() : nullptr;
    // Without a window manager or a default window there is nothing to clear. Otherwise both
    // colour forms are written together so that they agree.
    if (!pWindow)
        return;
    pWindow->m_PackedClearColour = OvRGBA();
    pWindow->ClearColour = OvfRGBA();
}

void OvMenuNeighbours::QueuePlayerViewCamera(OvSgCameraNode* pCamera)
{
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        pWindows->QueuePlayerViewCamera(pCamera);
}

// --- Manager --------------------------------------------------------------------------------------

OvAdventureGame_MenuManager* OvAdventureGame_MenuManager::Get()
{
    // The slot holds the node base type, so the cast gives null both for an empty slot and for a
    // node of another class.
    return dynamic_cast<OvAdventureGame_MenuManager*>(g_pMenuManagerSlot);
}

OvAdventureGame_MenuManager::OvAdventureGame_MenuManager()
{
    m_iPriority = 200;
    SetName(OV_MENU_MANAGER_CLASS);
    // Starts at 1: entry 0 stays null because a next screen of 0 means that nothing follows.
    for (int32_t i = 1; i < OV_MENU_SCREEN_COUNT; ++i)
    {
        if (i == OV_MENU_COLLECTIONS)
            continue;
        std::unique_ptr<OvAdventureGame_MenuBase> pScreen;
        if (i == OV_MENU_SPLASH)
            pScreen = std::make_unique<Starwake_SplashScreen>();
        else if (i == OV_MENU_MAIN)
            pScreen = std::make_unique<Starwake_MainMenu>();
        else if (i == OV_MENU_EPISODES)
            pScreen = std::make_unique<Starwake_EpisodeMenu>();
        else if (i == OV_MENU_LOADING)
            pScreen = std::make_unique<Starwake_LoadScreen>();
        else if (i == OV_MENU_PROFILES)
            pScreen = std::make_unique<Starwake_ProfileScreen>();
        else if (i == OV_MENU_OPTIONS)
            pScreen = std::make_unique<Starwake_OptionMenu>();
        else if (i == OV_MENU_AUDIO)
            pScreen = std::make_unique<Starwake_AudioScreen>();
        else if (i == OV_MENU_CONTROLS)
            pScreen = std::make_unique<Starwake_ControlScreen>();
        else if (i == OV_MENU_DISPLAY)
            pScreen = std::make_unique<Starwake_DisplayScreen>();
        else if (i == OV_MENU_HELP)
            pScreen = std::make_unique<Starwake_HelpScreen>();
        else
            continue;
        pScreen->Init();
        // Replaces the screen base's default of 1 with the table's value, so the load screen at
        // index 5 gets 0. SetScreen later copies this value to a replacement.
        pScreen->m_bWantsBackground = kWantsBackground[i] ? 1 : 0;
        m_apScreens[i] = std::move(pScreen);
    }
    // Kept outside the table, so the background can never become the current screen and is stepped
    // on its own in Update.
    m_pBackground = std::make_unique<Starwake_MenuBG>();
    m_pBackground->Init();
}

OvAdventureGame_MenuManager::~OvAdventureGame_MenuManager()
{
    Close();
}

void OvAdventureGame_MenuManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // These go into the static class record, so they hold for the class and not for this instance.
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
}

int OvAdventureGame_MenuManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_MenuManager::Open()
{
    // The flag is set only once the join has happened, so an Open without an application can be
    // repeated later. Close leaves it set, which keeps a second Open from joining twice.
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    SetUiMenuScreenOpenQuery(&MenuScreenCurrent);
    return 1;
}

void OvAdventureGame_MenuManager::Close()
{
    // The query is global, so only the manager in the slot may withdraw it; destroying another
    // instance must not cut off the live one. The destructor comes through here too.
    if (g_pMenuManagerSlot == this)
        SetUiMenuScreenOpenQuery(nullptr);
}

void OvAdventureGame_MenuManager::SetNeighbours(OvMenuNeighbours* pNeighbours)
{
    // m_pNeighbours is never null, which lets the rest of the class call it unchecked. The caller
    // keeps ownership and must keep the object alive until it is replaced.
    m_pNeighbours = pNeighbours ? pNeighbours : &m_DefaultNeighbours;
}

void OvAdventureGame_MenuManager::SetScreen(int32_t iIndex, std::unique_ptr<OvAdventureGame_MenuBase> pScreen)
{
    // Only a filled entry can be replaced, and never by null, so the entries filled by the
    // constructor stay filled. OpenScreen and OpenLoadScreen rely on this when they use the load
    // screen unchecked.
    if (iIndex <= 0 || iIndex >= OV_MENU_SCREEN_COUNT || !m_apScreens[iIndex] || !pScreen)
        return;
    // The assignment below destroys the old screen, so a current pointer to it has to go first.
    // The replacement does not become current by itself.
    if (m_pCurrent == m_apScreens[iIndex].get())
        m_pCurrent = nullptr;
    pScreen->m_bWantsBackground = m_apScreens[iIndex]->m_bWantsBackground;
    m_apScreens[iIndex] = std::move(pScreen);
}

OvAdventureGame_MenuBase* OvAdventureGame_MenuManager::GetScreen(int32_t iIndex) const
{
    return iIndex >= 0 && iIndex < OV_MENU_SCREEN_COUNT ? m_apScreens[iIndex].get() : nullptr;
}

void OvAdventureGame_MenuManager::OpenScreen(int32_t iIndex)
{
    OvAdventureGame_MenuBase* pScreen = GetScreen(iIndex);
    if (!pScreen)
        return;
    // Set here as well as in StepCurrent, because a screen opened directly, with no closing screen
    // before it, must also bring its own background wish.
    m_bWantsBackground = pScreen->m_bWantsBackground;
    m_pCurrent = pScreen;
    pScreen->Open();
    // The screens an episode starts from read the load screen's package ahead,
    // so it shows in the frame after the click rather than frames later.
    if (iIndex == OV_MENU_MAIN || iIndex == OV_MENU_EPISODES)
        m_apScreens[OV_MENU_LOADING]->Prefetch();
}

void OvAdventureGame_MenuManager::OpenLoadScreen(int32_t iEpisode)
{
    if (iEpisode == -1)
    {
        // Without an adventure-game manager the episode stays -1 and is passed on to the load
        // screen as such.
        const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
        iEpisode = pGame ? pGame->GetEpisode() : -1;
    }
    auto* pLoad = static_cast<Starwake_LoadScreen*>(m_apScreens[OV_MENU_LOADING].get());
    if (m_pCurrent)
    {
        // Returns before m_iEpisode is written, so a second request cannot change the episode of a
        // load already on screen.
        if (m_pCurrent == pLoad)
            return;
        // The screen being left is reset by hand, as it will not be read as closed any more. Back
        // at idle with no next screen, it carries no old hand-over into its next opening.
        m_pCurrent->m_iState = OvAdventureGame_MenuBase::STATE_IDLE;
        m_pCurrent->m_iNextScreen = 0;
    }
    pLoad->m_iEpisode = iEpisode;
    OpenScreen(OV_MENU_LOADING);
}

void OvAdventureGame_MenuManager::StopApplication()
{
    // Only the run state changes; the call returns and ReadClosedScreen still finishes its
    // clean-up.
    if (OvApp* pApp = OvGetApp())
        pApp->m_iRunState = OV_RUN_STATE_STOPPED;
}

void OvAdventureGame_MenuManager::Update()
{
    OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    // Checked each frame, so a cursor mode set elsewhere does not last while a menu is current.
    if (m_pCurrent && pOverlay && pOverlay->m_Overlays.m_iCursorMode != 0)
        pOverlay->SetCursorMode(0);
    // Stands before the popup return below, so the background keeps moving while a popup or
    // tutorial holds the current screen still.
    m_pBackground->Update();
    // The act starts under the load screen: its first lines are spent there,
    // unseen, rather than drawn over the screen that covers it.
    const bool bLoading = m_pCurrent && m_pCurrent->m_iScreenId == OV_MENU_LOADING;
    // Acts only on a change, so one hide request is matched by one release. As this runs before
    // the screen is stepped, a load screen opened in this frame hides the subtitles from the next
    // one.
    if (bLoading != m_bSubtitlesHidden)
    {
        m_bSubtitlesHidden = bLoading;
        m_pNeighbours->HideSubtitles(m_apScreens[OV_MENU_LOADING].get(), bLoading);
    }
    // An open popup or tutorial gets the input to itself: the current screen is not updated, no
    // closed screen is read and the background is neither opened nor closed.
    if (pOverlay && (pOverlay->m_Overlays.IsPopupOpen() || pOverlay->m_Overlays.IsTutorialOpen()))
        return;

    OvAdventureGameHud* pHud = OvGetAdventureGameHud();
    if (!m_pCurrent)
    {
        if (pHud)
            pHud->ShowHud(this, true);
    }
    else
    {
        if (m_pCurrent->m_iScreenId != OV_MENU_LOADING)
            m_pNeighbours->ShowSubtitleBox(false);
        StepCurrent(pHud);
        // A screen that closes with nothing left to play hands over in the same
        // frame, so one click on an episode row shows the load screen at once
        // rather than a frame later for each screen passed on the way.
        for (int32_t iPass = 0; iPass < kSameFrameHandOvers && CanHandOverAtOnce(); ++iPass)
            StepCurrent(pHud);
    }
    StepBackground();
}

void OvAdventureGame_MenuManager::StepCurrent(OvAdventureGameHud* pHud)
{
    // A closed screen is read instead of updated. The state is tested at the start of a step, so a
    // screen that closes during its update is read by the next step, in this frame if
    // CanHandOverAtOnce allows it.
    if (m_pCurrent->m_iState == OvAdventureGame_MenuBase::STATE_CLOSED)
    {
        ReadClosedScreen();
        return;
    }
    m_pCurrent->Update();
    if (pHud)
        pHud->ShowHud(this, false);
    // The pointer is tested again because the update may have changed the current screen. Taking
    // the wish while the screen is still closing lets the background start early: from the splash
    // screen to the main menu it turns from 0 to 1 here.
    if (m_pCurrent && m_pCurrent->m_iState == OvAdventureGame_MenuBase::STATE_CLOSING)
    {
        const int32_t iNext = m_pCurrent->m_iNextScreen;
        if (iNext == -1 || iNext == 0)
            m_bWantsBackground = 0;
        else if (iNext == OV_MENU_COLLECTIONS)
            m_bWantsBackground = 1;
        else if (const OvAdventureGame_MenuBase* pNext = GetScreen(iNext))
            m_bWantsBackground = pNext->m_bWantsBackground;
    }
}

// Decides whether Update may step again in this frame. From the episode menu (4) to the load
// screen (5) the wish drops to 0, so the background test is skipped and the steps go on until the
// load screen is current and opening, which answers false. From the splash screen to the main menu
// the wish is 1 with the background still idle, so each step takes its own frame.
bool OvAdventureGame_MenuManager::CanHandOverAtOnce() const
{
    if (!m_pCurrent)
        return false;
    const int32_t iState = m_pCurrent->m_iState;
    // Only a screen on its way out goes on: one that is opening gets its first
    // update next frame, so the click that closed the last screen is not read
    // again by the one under it.
    if (iState != OvAdventureGame_MenuBase::STATE_CLOSING && iState != OvAdventureGame_MenuBase::STATE_CLOSED)
        return false;
    // Only a hand-over to another menu screen: stopping the game, leaving the
    // front end and asking for the collections screen keep their frame.
    if (iState == OvAdventureGame_MenuBase::STATE_CLOSED && !GetScreen(m_pCurrent->m_iNextScreen))
        return false;
    // The background coming up takes its frames (its music starts as it opens).
    if (m_bWantsBackground && m_pBackground->m_iState != OvAdventureGame_MenuBase::STATE_ACTIVE)
        return false;
    // Asked again after each step, since the step itself may have opened a popup.
    const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    return !pOverlay || (!pOverlay->m_Overlays.IsPopupOpen() && !pOverlay->m_Overlays.IsTutorialOpen());
}

void OvAdventureGame_MenuManager::ReadClosedScreen()
{
    OvAdventureGame_MenuBase* pClosed = m_pCurrent;
    // Read before OnClosed, so the branches below work from the value the screen closed with.
    const int32_t iNext = pClosed->m_iNextScreen;
    if (iNext == 0 || iNext == -1)
    {
        pClosed->OnClosed();
        pClosed->m_iState = OvAdventureGame_MenuBase::STATE_IDLE;
        if (iNext == -1)
        {
            // Both values leave no current screen, but only -1 also stops the application.
            StopApplication();
            m_bWantsBackground = 0;
        }
        m_pCurrent = nullptr;
        return;
    }
    pClosed->OnClosed();
    if (pClosed->m_iScreenId == OV_MENU_MAIN && iNext == OV_MENU_EPISODES)
    {
        // Has to happen before OpenScreen below, so the episode menu already knows the chosen
        // episode when it opens.
        auto* pMain = dynamic_cast<Starwake_MainMenu*>(pClosed);
        auto* pEpisodes = dynamic_cast<Starwake_EpisodeMenu*>(GetScreen(OV_MENU_EPISODES));
        if (pMain && pEpisodes)
            pEpisodes->m_iPosition = pMain->m_iChosenEpisode;
    }
    else if (pClosed->m_iScreenId == OV_MENU_EPISODES && iNext == OV_MENU_LOADING)
    {
        // The adventure-game manager opens the load screen through OpenLoadScreen.
        pClosed->m_iNextScreen = 0;
        // The screen stays current and closed during this call. If no load screen comes of it, the
        // next step reads next screen 0 and leaves the front end; had the index stayed at the load
        // screen, the episode would be started again.
        if (auto* pEpisodes = dynamic_cast<Starwake_EpisodeMenu*>(pClosed))
            if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
                pGame->StartEpisode(pEpisodes->m_iPosition, pEpisodes->m_iAct);
        return;
    }
    if (iNext == OV_MENU_COLLECTIONS)
        m_pNeighbours->OpenCollections(true, 2);
    else if (GetScreen(iNext))
    {
        // Idle comes before the open: for a screen that names itself as the next one, the other
        // order would wipe out the opening state just set.
        pClosed->m_iState = OvAdventureGame_MenuBase::STATE_IDLE;
        OpenScreen(iNext);
    }
}

void OvAdventureGame_MenuManager::StepBackground()
{
    Starwake_MenuBG& rBackground = *m_pBackground;
    const int32_t iState = rBackground.m_iState;
    if (m_bWantsBackground)
    {
        // A background still closing is left to finish; it is opened again in a later frame, once
        // it reads closed.
        if (iState == OvAdventureGame_MenuBase::STATE_IDLE || iState == OvAdventureGame_MenuBase::STATE_CLOSED)
            rBackground.Open();
        return;
    }
    // The background's closed state never stops the application: it always reads as next screen 0.
    if (iState == OvAdventureGame_MenuBase::STATE_IDLE || iState == OvAdventureGame_MenuBase::STATE_CLOSING ||
        iState == OvAdventureGame_MenuBase::STATE_CLOSED)
        return;
    rBackground.Close();
}

// --- Script methods ------------------------------------------------------------------------------------

namespace
{
void MenuSetFEAnimation(OvAdventureGame_MenuManager* pManager, uint32_t uiValue)
{
    // The script value arrives unsigned and is stored as signed, so 4294967295 becomes -1.
    // OvFrontEndAnimating counts every value but 0 as animating.
    pManager->SetFEAnimation(int32_t(uiValue));
}

void RegisterMenuManagerMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_MENU_MANAGER_CLASS>(pState, "SetFEAnimation", &MenuSetFEAnimation);
    OvLuaRegisterMethod(pState, "GetFEAnimation", &OvAdventureGame_MenuManager::GetFEAnimation);
}
// A static object, so the registration function is handed over during static initialisation,
// before a script can ask for the methods.
const OvLuaClassMethods g_MenuManagerMethods(OV_MENU_MANAGER_CLASS, &RegisterMenuManagerMethods);
}  // namespace
