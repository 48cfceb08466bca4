/*
 * Drives the main menu: seven options with their highlight, the state of the four episodes and two
 * questions. ComputeEpisodeStates fills m_aiEpisodeStates at the opening, Update turns the states
 * into animations and enabled buttons, and Activate reads them to choose between the episode menu
 * and a download offer. A question is noted in m_iPrompt when it is shown, and OnActive picks up
 * the popup's answer. Leaving goes through Close, after which OnClosing decides when the screen
 * counts as closed.
 */
#include "game/frontend/Starwake_MainMenu.h"

#include <cstdio>
#include <iterator>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "game/hud/OvAdventureGame_Overlays.h"
#include "runtime/Starwake_OvApp.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
constexpr int32_t kSoundHover = 6, kSoundTitle = 7, kSoundSelect = 8;
constexpr uint32_t kTitleCues[] = {51, 63, 71, 79, 87, 95, 103};
constexpr int32_t kOptionOptions = 4, kOptionHelp = 5, kOptionQuit = 6;
// These numbers are handed to the popup as its two choices and come back as its result, so
// OnActive compares against the same values that Activate and AskToQuit passed in.
constexpr int32_t kLabelOk = 0, kLabelCancel = 1, kLabelYes = 2, kLabelNo = 3;

// The table below is indexed by the option number used throughout this screen. Rows 0 to 3 are the
// episodes, and rows 4 to 6 have to stay in the order of kOptionOptions, kOptionHelp and
// kOptionQuit.
struct ControlLayout
{
    const char* m_pcElement;
    float m_fHalfHeight, m_fX, m_fY;
};
// The episode options press their status texts; options, help and quit their
// own elements. An episode's row holds its title and its status, two lines.
constexpr ControlLayout kControls[OV_MAIN_MENU_CONTROLS] = {
    {"MAIN_MENU\\OPT01", 25.0f, 347.0f, 169.2f}, {"MAIN_MENU\\OPT02", 25.0f, 370.1f, 228.5f},
    {"MAIN_MENU\\OPT03", 25.0f, 317.3f, 288.7f}, {"MAIN_MENU\\OPT04", 25.0f, 366.1f, 350.0f},
    {"MAIN_MENU\\OPT05", 11.0f, 237.7f, 402.8f}, {"MAIN_MENU\\OPT06", 11.0f, 219.9f, 451.2f},
    {"MAIN_MENU\\OPT07", 11.0f, 219.9f, 499.5f},
};
// By menu position 1..4.
constexpr const char* kPictures[4] = {"bubble_vorkan.tga", "bubble_skarn.tga", "bubble_entity.tga",
                                      "bubble_umbrel.tga"};

// Members with an initialiser are set before the constructor body runs, which is why the body can
// copy m_uiTitle and m_uiFlashes into the intro list.
struct Ids
{
    uint32_t m_uiScene = StringIdHash("MAIN_MENU");
    uint32_t m_uiTitle = StringIdHash("MAIN_MENU\\SCREENTITLE");
    uint32_t m_uiFlashes = StringIdHash("MAIN_MENU\\ANIM_FLASHES");
    uint32_t m_uiHilite = StringIdHash("MAIN_MENU\\HILITE");
    uint32_t m_uiHilitePos = StringIdHash("MAIN_MENU\\HILITE_POS");
    uint32_t m_uiHiliteStatus = StringIdHash("MAIN_MENU\\HILITE_STATUS");
    // The title, the flashes and the seven option intros.
    uint32_t m_auiIntros[9] = {};
    uint32_t m_auiStateAnims[4] = {};
    uint32_t m_auiTitles[4] = {};
    uint32_t m_auiPictures[4] = {};
    uint32_t m_auiOptionLabels[OV_MAIN_MENU_CONTROLS] = {};
    uint32_t m_uiPressStart = StringIdHash("PRESS_START");
    uint32_t m_uiPressEnd = StringIdHash("PRESS_END");
    uint32_t m_uiCheckingStart = StringIdHash("CHECKING_START");
    uint32_t m_uiCheckingEnd = StringIdHash("CHECKING_END");
    uint32_t m_uiUnavailable = StringIdHash("UNAVAILABLE");
    uint32_t m_uiDownload = StringIdHash("DOWNLOAD");
    uint32_t m_uiAvailable = StringIdHash("AVAILABLE");
    uint32_t m_uiComingSoon = StringIdHash("COMING_SOON");
    uint32_t m_uiPlay = StringIdHash("PLAY");
    uint32_t m_uiHiliteStart = StringIdHash("HILITE_START");
    uint32_t m_uiHiliteEnd = StringIdHash("HILITE_END");
    uint32_t m_uiLoopStart = StringIdHash("HILITELOOP_START");
    uint32_t m_uiLoopEnd = StringIdHash("HILITELOOP_END");
    uint32_t m_uiOff = StringIdHash("OFF");
    uint32_t m_uiStatusDownload = StringIdHash("DL");
    uint32_t m_uiStatusOptions = StringIdHash("OPTIONS");
    uint32_t m_uiStatusQuit = StringIdHash("QUIT");
    uint32_t m_uiLocked = StringIdHash("bubble_locked.tga");

    Ids()
    {
        char acName[64];
        m_auiIntros[0] = m_uiTitle;
        m_auiIntros[1] = m_uiFlashes;
        // Option 0 gives ANIM_OPT01 in slot 2 and option 6 gives ANIM_OPT07 in slot 8, so the nine
        // slots are filled exactly. Another option needs a larger array and a new count wherever 9
        // is passed.
        for (int i = 0; i < OV_MAIN_MENU_CONTROLS; ++i)
        {
            std::snprintf(acName, sizeof(acName), "MAIN_MENU\\ANIM_OPT%02d", i + 1);
            m_auiIntros[2 + i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "OPT%02d", i + 1);
            m_auiOptionLabels[i] = StringIdHash(acName);
        }
        for (int i = 0; i < 4; ++i)
        {
            std::snprintf(acName, sizeof(acName), "MAIN_MENU\\MENUOPT%02d", i + 1);
            m_auiStateAnims[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "MAIN_MENU\\OPTTITLE%02d", i + 1);
            m_auiTitles[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "MAIN_MENU\\BUBBLE_OPT%02d", i + 1);
            m_auiPictures[i] = StringIdHash(acName);
        }
    }
};
const Ids& I()
{
    // Hashed on the first call and kept from then on, so the calls made every frame cost no
    // hashing.
    static const Ids s_Ids;
    return s_Ids;
}

bool IntrosDone()
{
    return OvAdventureGame_MenuBase::AreAnimationsDone(I().m_auiIntros, 9);
}

// A checking episode would get the unavailable label here, but Update deals with that state before
// it asks.
uint32_t StateLabel(int32_t iState)
{
    return iState == Starwake_MainMenu::EPISODE_AVAILABLE  ? I().m_uiAvailable
           : iState == Starwake_MainMenu::EPISODE_DOWNLOAD ? I().m_uiDownload
                                                           : I().m_uiUnavailable;
}

uint32_t StatusText(int32_t iState)
{
    return iState == Starwake_MainMenu::EPISODE_AVAILABLE  ? I().m_uiPlay
           : iState == Starwake_MainMenu::EPISODE_DOWNLOAD ? I().m_uiDownload
                                                           : I().m_uiComingSoon;
}
}  // namespace

void Starwake_MainMenu::Init()
{
    OvAdventureGame_MenuBase::Init();
    m_iChosenEpisode = 0;
    m_iPrompt = PROMPT_NONE;
    m_sLayoutPath = OV_MAIN_MENU_LAYOUT_PATH;
    m_uiSceneId = I().m_uiScene;
    // Until ComputeEpisodeStates has run, every episode counts as checking, which keeps its button
    // off and its checking animation going in Update.
    m_aiEpisodeStates.fill(EPISODE_CHECKING);
    AllocControls(OV_MAIN_MENU_CONTROLS);
    for (int32_t i = 0; i < OV_MAIN_MENU_CONTROLS; ++i)
    {
        const ControlLayout& rLayout = kControls[i];
        UI_Button* pButton =
            MakeRowButton(i, StringIdHash(rLayout.m_pcElement), rLayout.m_fX, rLayout.m_fY, rLayout.m_fHalfHeight);
        pButton->m_uiLabelA = I().m_uiPressStart;
        pButton->m_uiLabelC = I().m_uiPressEnd;
        pButton->m_bEnabled = i >= kOptionOptions ? 1 : 0;
    }
}

void Starwake_MainMenu::Update()
{
    SceneManager& rScenes = SceneManager::Get();
    for (int32_t i = 0; i < 4; ++i)
    {
        const int32_t iState = m_aiEpisodeStates[size_t(i)];
        const uint32_t uiAnim = I().m_auiStateAnims[i];
        // A state animation is touched only when its last move has ended. A new state therefore
        // shows after the running checking pass is through instead of cutting it short.
        if (rScenes.IsObjectAnimationDone(uiAnim))
        {
            if (iState != EPISODE_CHECKING)
                rScenes.SeekObjectBetweenLabels(uiAnim, I().m_uiUnavailable, StateLabel(iState), 1.0f);
            else
                rScenes.PlayObjectLabels(uiAnim, I().m_uiCheckingStart, I().m_uiCheckingEnd, 0, false);
        }
        // Episodes that are unavailable or still being checked cannot be pressed. The null tests
        // allow the animations above to run even when no controls exist.
        if (m_ppControls && m_ppControls[i])
            m_ppControls[i]->m_bEnabled = iState == EPISODE_DOWNLOAD || iState == EPISODE_AVAILABLE ? 1 : 0;
    }
    // The highlight needs a valid option and finished intros. In all other cases it is parked at
    // OFF, so it never shows over options that are still moving in.
    if (m_iState == STATE_ACTIVE && m_iSelection >= 0 && m_iSelection < OV_MAIN_MENU_CONTROLS && IntrosDone())
    {
        JumpToLabel(I().m_uiHilitePos, I().m_auiOptionLabels[m_iSelection]);
        uint32_t uiStatus = I().m_uiStatusQuit;
        if (m_iSelection < 4 && m_aiEpisodeStates[size_t(m_iSelection)] == EPISODE_DOWNLOAD)
            uiStatus = I().m_uiStatusDownload;
        else if (m_iSelection == kOptionOptions)
            uiStatus = I().m_uiStatusOptions;
        JumpToLabel(I().m_uiHiliteStatus, uiStatus);
        if (rScenes.IsObjectAnimationDone(I().m_uiHilite))
            rScenes.PlayObjectLabels(I().m_uiHilite, I().m_uiLoopStart, I().m_uiLoopEnd, 1, true);
    }
    else
        JumpToLabel(I().m_uiHilitePos, I().m_uiOff);
    OvAdventureGame_MenuBase::Update();
}

// Works out each episode's state and dresses its option to match. Init must have made the buttons,
// since their element ids are read here without a null test. Without a game manager all four
// episodes end up unavailable.
void Starwake_MainMenu::ComputeEpisodeStates()
{
    SceneManager& rScenes = SceneManager::Get();
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    char acName[32];
    for (int32_t iPosition = 1; iPosition <= 4; ++iPosition)
    {
        const size_t uiOption = size_t(iPosition - 1);
        int32_t iState = EPISODE_UNAVAILABLE;
        // Installed is asked with the number that EpisodeOrderTable gives for the position,
        // released with the position itself. The two arguments are not interchangeable.
        if (pGame && pGame->IsEpisodeInstalled(EpisodeOrderTable[iPosition]))
            iState = EPISODE_AVAILABLE;
        else if (pGame && pGame->IsEpisodeReleased(iPosition))
            iState = EPISODE_DOWNLOAD;
        m_aiEpisodeStates[uiOption] = iState;
        const bool bInstalled = iState == EPISODE_AVAILABLE;
        // Position 3, released but not installed, gets the title EPISODE_3UN, the locked picture
        // and the download text, all in array slot 2.
        std::snprintf(acName, sizeof(acName), bInstalled ? "EPISODE_%d" : "EPISODE_%dUN", iPosition);
        rScenes.SetObjectTextId(I().m_auiTitles[uiOption], StringIdHash(acName));
        rScenes.SetObjectTexture(I().m_auiPictures[uiOption],
                                 bInstalled ? StringIdHash(kPictures[uiOption]) : I().m_uiLocked);
        rScenes.SetObjectTextId(m_ppControls[uiOption]->m_uiElementId, StatusText(iState));
    }
}

void Starwake_MainMenu::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    if (!m_bLoaded)
        return;
    // The flag is cleared before the message is shown, so the notice appears once and not at every
    // return to this menu.
    if (OvApp* pApp = OvGetApp(); pApp && pApp->GetQualityNoticeFlag())
    {
        pApp->ClearQualityNoticeFlag();
        OvShowFrontEndMessage("ATTENTION", "GRAPHIC_DESC", "GRAPHIC_TEXT", kLabelOk);
    }
    ShowScene();
    PlayIntros(I().m_auiIntros, 9, 2);
    ComputeEpisodeStates();
    // Replaces the -1 left by the opening, which would be read as a request to stop the game.
    m_iNextScreen = 0;
    m_iState = STATE_ACTIVE;
}

// The steps come in a fixed order: the scene's script is nudged while it is idle, then the title's
// cues and the intros must be over, and only then are the base's step and the popup's answer
// looked at. An answer therefore cannot act while the options are still coming in.
void Starwake_MainMenu::OnActive()
{
    const OvAdventureGame_MenuManager* pMenus = OvAdventureGame_MenuManager::Get();
    if (!pMenus || pMenus->GetFEAnimation() == 0)
        OvCallFrontEndScript("ExitHalcyx", true);
    if (StepTitleCues(I().m_uiTitle, kTitleCues, std::size(kTitleCues), kSoundTitle))
        return;
    if (!IntrosDone())
        return;
    OvAdventureGame_MenuBase::OnActive();
    const int32_t iResult = OvFrontEndPopupResult();
    if (m_iPrompt == PROMPT_QUIT)
    {
        // Only yes and no settle this question. Any other result leaves m_iPrompt as it is, and
        // the next call looks again.
        if (iResult == kLabelYes)
        {
            m_iPrompt = PROMPT_NONE;
            Quit();
        }
        else if (iResult == kLabelNo)
            m_iPrompt = PROMPT_NONE;
    }
    else if (m_iPrompt == PROMPT_DOWNLOAD)
    {
        if (iResult == kLabelCancel)
        {
            OvSetFrontEndPopupResult(kLabelOk);
            m_iPrompt = PROMPT_NONE;
        }
        else if (iResult != OV_OVERLAY_NONE)
        {
            // Once there is an answer, everything except cancel counts as consent to the download.
            m_iPrompt = PROMPT_NONE;
            m_iNextScreen = -1;
            // The request carries the option index, not the menu position: the third episode sends
            // {1, 2}. It is stored before Quit starts the way out.
            if (auto* pApp = dynamic_cast<Starwake_OvApp*>(OvGetApp()))
                *pApp->GetWebPageRequestPair() = Starwake_WebPageRequest{1, m_iPendingDownload};
            Quit();
        }
    }
}

void Starwake_MainMenu::HandleInput()
{
    if (!IntrosLetInputThrough(I().m_uiTitle, I().m_auiIntros, 9))
        return;
    if (IsBackPressed())
    {
        AskToQuit();
        return;
    }
    SelectAndActivateWithPointer();
}

void Starwake_MainMenu::AskToQuit()
{
    m_iPrompt = PROMPT_QUIT;
    OvShowFrontEndPopup("WARNING", "ABOUTTOQUIT", "ARE_YOU_SURE_QUIT", kLabelNo, kLabelYes);
    // With nothing selected, Update hides the highlight while the question is up.
    m_iSelection = -1;
}

// Sound and press animation come first for every valid option. An episode that is neither
// installed nor released then does nothing more.
void Starwake_MainMenu::Activate(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_MAIN_MENU_CONTROLS)
        return;
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundSelect);
    m_ppControls[iIndex]->PlayFull();
    if (iIndex < 4)
    {
        const int32_t iState = m_aiEpisodeStates[size_t(iIndex)];
        if (iState == EPISODE_DOWNLOAD)
        {
            m_iPrompt = PROMPT_DOWNLOAD;
            m_iPendingDownload = iIndex;
            OvShowFrontEndPopup("WARNING", "ABOUTTODL", "DOWNLOAD_TEXT", kLabelCancel, kLabelOk);
        }
        else if (iState == EPISODE_AVAILABLE)
        {
            Close();
            m_iNextScreen = OV_MENU_EPISODES;
            // Options count from 0 and menu positions from 1, so the second option stores 2.
            m_iChosenEpisode = iIndex + 1;
        }
        return;
    }
    if (iIndex == kOptionOptions || iIndex == kOptionHelp)
    {
        Close();
        m_iNextScreen = iIndex == kOptionOptions ? OV_MENU_OPTIONS : OV_MENU_HELP;
        return;
    }
    if (iIndex == kOptionQuit)
        AskToQuit();
}

void Starwake_MainMenu::OnSelect(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_MAIN_MENU_CONTROLS)
        return;
    SceneManager::Get().PlayObjectLabels(I().m_uiHilite, I().m_uiHiliteStart, I().m_uiHiliteEnd, 0, false);
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundHover);
}

void Starwake_MainMenu::OnClosing()
{
    if (!IntrosDone())
        return;
    // The "EnterHalcyx" animation runs before the game stops.
    if (m_iNextScreen == -1 && OvFrontEndAnimating())
        return;
    // Another screen as the target gets here as soon as the intros are done; only a quit, marked
    // by -1, has the extra wait above.
    m_iState = STATE_CLOSED;
}

void Starwake_MainMenu::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
    EndModalInput();
}

// The -1 marks this close as a quit, which is what OnClosing tests before it waits for the scene's
// animation.
void Starwake_MainMenu::OnQuitting()
{
    Close();
    m_iNextScreen = -1;
}

void Starwake_MainMenu::Open()
{
    OvAdventureGame_MenuBase::Open();
    m_iSelection = -1;
    m_iPrevSelection = -1;
    BeginModalInput();
}

// Putting the intros back to their start makes them count as done, so OnClosing is not held up
// when the menu is left early, and the next opening plays them afresh.
void Starwake_MainMenu::Close()
{
    OvAdventureGame_MenuBase::Close();
    EndModalInput();
    SnapIntrosToStart(I().m_auiIntros, 9);
}

// The animation started here is the one OnClosing waits for.
void Starwake_MainMenu::Quit()
{
    OvCallFrontEndScript("EnterHalcyx", false);
    OvAdventureGame_MenuBase::Quit();
}
