/*
 * Runs the pause screen as a set of step sequences over one scene. SetOpen only starts a sequence
 * by setting m_bBusy, m_iStep and m_bClosing; Update then advances the opening, the closing or the
 * quit to the main menu as their animations finish. Input is taken only when no sequence runs, and
 * a chosen entry leaves a flag or a pending question that later updates act on. Effects on sounds,
 * acts and workspaces go through m_pNeighbours, which can be replaced. Init must have run before
 * the scene is loaded.
 */
#include "game/screens/OvAdventureGame_PauseMenu.h"

#include <cstdio>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameMiniGames.h"
#include "game/OvAdventureGamePause.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/screens/OvAdventureGame_Collectables.h"
#include "game/screens/OvAdventureGame_NarrativeManager.h"
#include "game/screens/OvScreenSteps.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManagerBase.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
// Objects are addressed by the hash of scene name, backslash and element name, so an element is
// found only under this scene.
uint32_t Id(const char* pcElement)
{
    return StringIdHash((std::string(OV_PAUSE_SCENE) + "\\" + pcElement).c_str());
}

// Holds the hashes worked out once at start-up, so no strings are built while the screen runs.
struct Ids
{
    uint32_t m_uiBackground = Id("BACKGROUND");
    uint32_t m_uiFlashes = Id("ANIM_FLASHES");
    uint32_t m_uiObjectives = Id("OBJECTIVES");
    uint32_t m_uiOverall = Id("OBJECTIVES_OVERALL");
    uint32_t m_uiHilite = Id("HILITE");
    uint32_t m_uiHiliteStatus = Id("HILITE_STATUS");
    uint32_t m_uiHilitePos = Id("HILITE_POS");
    uint32_t m_uiLogo = Id("PAUSEOUT_LOGO");
    // Played in and out like the flashes (with children); the objectives group
    // follows them without its children.
    uint32_t m_auiEntryAnims[6] = {Id("ANIM_FLASHES"), Id("SCREENTITLE"), Id("ANIM_OPT01"),
                                   Id("ANIM_OPT02"),   Id("ANIM_OPT03"),  Id("ANIM_OPT04")};
    // Lines and ticks share an index: tick i belongs to line i.
    uint32_t m_auiLines[OV_PAUSE_LINES] = {Id("OBJECTIVE01"), Id("OBJECTIVE02"), Id("OBJECTIVE03"),
                                           Id("OBJECTIVE04"), Id("OBJECTIVE05")};
    uint32_t m_auiTicks[OV_PAUSE_LINES] = {Id("TICK_OBJ01"), Id("TICK_OBJ02"), Id("TICK_OBJ03"), Id("TICK_OBJ04"),
                                           Id("TICK_OBJ05")};
    // These are labels inside the highlight's animations, so they are hashed without the scene
    // name; the texts below are scene objects and need it.
    uint32_t m_auiEntryLabels[OV_PAUSE_ENTRIES] = {StringIdHash("OPT01"), StringIdHash("OPT02"),
                                                   StringIdHash("OPT03"), StringIdHash("OPT04")};
    uint32_t m_auiEntryTexts[OV_PAUSE_ENTRIES] = {Id("OPT01"), Id("OPT02"), Id("OPT03"), Id("OPT04")};
};
const Ids kIds;

// The closing plays the range between these two labels backwards, from end to start.
const uint32_t kAnimInStart = StringIdHash("ANIMIN_START");
const uint32_t kAnimInEnd = StringIdHash("ANIMIN_END");
const uint32_t kFullFade = StringIdHash("FULLFADE");
const uint32_t kAnimOutStart = StringIdHash("ANIMOUT_START");
const uint32_t kAnimOutEnd = StringIdHash("ANIMOUT_END");
const uint32_t kHiliteStart = StringIdHash("HILITE_START");
const uint32_t kHiliteEnd = StringIdHash("HILITE_END");
const uint32_t kHiliteLoopStart = StringIdHash("HILITELOOP_START");
const uint32_t kHiliteLoopEnd = StringIdHash("HILITELOOP_END");
const uint32_t kOpen = StringIdHash("OPEN");
const uint32_t kClosed = StringIdHash("CLOSED");
const uint32_t kOn = StringIdHash("ON");
const uint32_t kOff = StringIdHash("OFF");
const uint32_t kWarning = StringIdHash("WARNING");
const uint32_t kAboutToQuit = StringIdHash("ABOUTTOQUIT");
const uint32_t kAreYouSure = StringIdHash("ARE_YOU_SURE_QUIT");
// Quitting to the menu asks its own question: the two YES answers do different things.
const uint32_t kAboutToLeaveAct = StringIdHash("ABOUTTOLEAVEACT");
const uint32_t kAreYouSureLeaveAct = StringIdHash("ARE_YOU_SURE_LEAVE_ACT");

// The shortest time between two moves of the pad selection, also started after an accepted entry.
constexpr float kRepeatDelay = 0.5f;   // seconds
constexpr float kQuitHold = 1.0f;      // seconds
constexpr int32_t kLabelNo = 3;

// An entry is clicked anywhere on its row: from the hover marker beside its
// label to the right of the panel's text column, and up and down to halfway
// to the next row (a player aims at the line, not at the letters).
constexpr float kRowLeft = 170.0f, kRowRight = 540.0f, kRowHalfHeight = 19.0f;
// With a half height of 19 the first row covers 157.9 to 195.9 and the second 196.9 to 234.9; the
// lower two are further apart, so no point lies on two rows. A change to either value must keep
// that.
constexpr float kRowY[OV_PAUSE_ENTRIES] = {176.9f, 215.9f, 256.2f, 297.8f};

bool PopupOpen()
{
    const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    // No overlay manager counts as no pop-up.
    return pOverlay && pOverlay->m_Overlays.IsPopupOpen();
}
}  // namespace

using namespace OvScreenSteps;

// --- Neighbours ----------------------------------------------------------------------------------

void OvPauseNeighbours::PauseGameSounds(bool bPause)
{
    OvPauseGameSounds(bPause);
}

bool OvPauseNeighbours::IsMiniGameRunning()
{
    return OvIsMiniGameRunning();
}

std::string OvPauseNeighbours::GetMiniGameName()
{
    return OvGetMiniGameName();
}

void OvPauseNeighbours::OpenCollections()
{
    if (OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables())
        pCollectables->OpenCollections(true, OV_COLLECTIONS_FROM_PAUSE);
}

bool OvPauseNeighbours::HoldsFrontEndWorkspace()
{
    OvApp* pApp = OvGetApp();
    OvNodeBase* pWorkspace = pApp ? pApp->GetScreenNode() : nullptr;
    // The reference is given back at once; afterwards the pointer is only compared with null and
    // not followed.
    OvNodeBase::Release(pWorkspace);
    return pWorkspace != nullptr;
}

void OvPauseNeighbours::LoadFrontEndWorkspace()
{
    OvApp* pApp = OvGetApp();
    auto* pFiles = pApp ? dynamic_cast<OvFileManagerBase*>(pApp->GetCachedManager(OvCached_File)) : nullptr;
    OvNodeBase* pLoaded = pFiles ? pFiles->RequestFileLoad(OV_FRONT_END_WORKSPACE_PATH, 3, nullptr, nullptr, nullptr)
                                 : nullptr;
    // The application keeps its own reference; a load that yields nothing is tried next update.
    if (pLoaded)
        pApp->SetScreenNode(pLoaded);
    OvNodeBase::Release(pLoaded);
}

int32_t OvPauseNeighbours::GetGraphicsQuality()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // The fallback 3 is not 0, so without a window manager the quit sequence leaves the mirror
    // output alone.
    return pWindows ? pWindows->GetCurrentGraphicsQuality() : 3;
}

void OvPauseNeighbours::DisableMirrorOutput()
{
    OvApplicationInterface* pApp = OvGetApplication();
    OvNodeBase* pMirror = pApp ? pApp->FindNodeByName(OV_MIRROR_OUTPUT_NODE) : nullptr;
    // Only the enabled bit is cleared; the node stays, and the reference from the lookup is
    // released below.
    if (pMirror)
        pMirror->m_uiBaseFlags &= ~Bnf_Enabled;
    OvNodeBase::Release(pMirror);
}

void OvPauseNeighbours::EndAct()
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->EndAct(0);
}

bool OvPauseNeighbours::IsActEnding()
{
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // Without a game manager this is false, so the quit sequence goes on instead of waiting for an
    // act that cannot end.
    return pGame && pGame->m_bActEnding != 0;
}

void OvPauseNeighbours::ResetGameManagers()
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->ResetGameManagers();
}

void OvPauseNeighbours::OpenMainMenu()
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->Screens().SwitchMenuScreen(3);
}

void OvPauseNeighbours::RequestQuit()
{
    if (OvApp* pApp = OvGetApp())
        pApp->m_iRunState = OV_RUN_STATE_STOPPED;
}

bool OvPauseGuardHolds(bool bCollections)
{
    // An in-game refusal counts whatever the argument is. The argument only adds the collections
    // test: true refuses while that screen is shown, false lets the request through.
    if (OvAdventureGame_OverlayManager::IsInGameScreenRefused())
        return false;
    const OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables();
    return !bCollections || !pCollectables || !pCollectables->IsCollectionsShown();
}

// --- Lifecycle -----------------------------------------------------------------------------------

OvAdventureGame_PauseMenu::~OvAdventureGame_PauseMenu()
{
    // Release comes first, while the scene can still be hidden, and gives back modal input, the
    // HUD and the subtitles that an open screen holds. Only then is the package shut down.
    if (m_bSceneShown)
        Release();
    Shutdown();
    DestructBase();
}

void OvAdventureGame_PauseMenu::SetNeighbours(OvPauseNeighbours* pNeighbours)
{
    // Null brings the default neighbours back, so the pointer can be used without a test
    // elsewhere.
    m_pNeighbours = pNeighbours ? pNeighbours : &m_DefaultNeighbours;
}

// Leaves m_bBusy and the scene's visibility alone. With m_bClosing cleared, a closing in progress
// would be taken for an opening by UpdateTransition, so a shown screen must be closed before this
// is called.
void OvAdventureGame_PauseMenu::ResetState()
{
    m_iSelection = m_iPreviousSelection = -1;
    m_pObjectives = nullptr;
    m_iPendingQuestion = 0;
    m_fRepeatTimer = m_fHoldTimer = 0.0f;
    m_bClosing = 0;
    m_bKeepHidden = 1;
    m_bQuitToMenu = 0;
    m_bGoToCollections = 0;
    m_uiLastFlashFrame = 0;
    m_iStep = 0;
    m_bAnimateBackground = 1;
}

void OvAdventureGame_PauseMenu::Init()
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // Without an episode there is no data folder to build the layout path from. m_bInitialised is
    // left as it was, so a later reset can try again.
    if (!pGame || pGame->GetEpisode() < 1)
        return;
    m_bInitialised = 1;
    ResetState();
    m_sLayoutPath = std::string(pGame->GetEpisodeDataFolder(pGame->GetEpisode()).GetCString()) + OV_PAUSE_LAYOUT_SUBPATH;
    m_uiSceneId = StringIdHash(OV_PAUSE_SCENE);
    AllocControls(OV_PAUSE_ENTRIES);
    for (int32_t i = 0; i < OV_PAUSE_ENTRIES; ++i)
    {
        auto* pButton = new UI_Button(StringIdHash(""));
        // The button is placed by its centre and sized by half extents: x is (170 + 540) / 2 = 355
        // and the half width (540 - 170) / 2 = 185.
        pButton->m_fPosX = 0.5f * (kRowLeft + kRowRight);
        pButton->m_fPosY = kRowY[i];
        pButton->SetRectBound(0.5f * (kRowRight - kRowLeft), kRowHalfHeight);
        m_ppControls[i] = pButton;
    }
}

void OvAdventureGame_PauseMenu::Shutdown()
{
    // The notice may show a string of this package, which is about to go.
    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        pOverlay->ResetObjectiveText();
    m_sLayoutPath.clear();
    OvAdventureGame_VelaBase::Shutdown();
}

// --- Opening and closing -------------------------------------------------------------------------

void OvAdventureGame_PauseMenu::SetOverlayFlags(bool bOn)
{
    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
    {
        // Both flags are written together, so the overlays are hidden and kept hidden for the same
        // span.
        pOverlay->m_Overlays.m_bHideOverlays = bOn ? 1 : 0;
        pOverlay->m_Overlays.m_bKeepHidden = bOn ? 1 : 0;
    }
}

// Returns 1 when a transition starts and 0 when the request is refused or already met.
int32_t OvAdventureGame_PauseMenu::SetOpen(bool bOpen)
{
    // The scene stays shown until a closing has finished, so an open request during a closing ends
    // here with 0.
    if (bOpen == (m_bSceneShown != 0))
        return 0;
    if (m_bBusy)
    {
        // The entries are readable from the opening's first frame: a close asked
        // for during it ends the opening now rather than being lost.
        if (bOpen || m_bClosing)
            return 0;
        // This clears m_bBusy and starts modal input; the code below sets the one again and ends
        // the other for the closing.
        FinishOpening();
    }
    m_bBusy = 1;
    m_iStep = 0;
    if (bOpen)
    {
        HideSubtitles(this, true);
        SetModal(this, true);
        ShowHud(this, false);
        RaiseScene();
        ShowScene();
        m_bKeepHidden = 0;
        // The highlight waits for a selection and the logo for the quit sequence, so neither may
        // show at the opening.
        Scenes().HideObject(kIds.m_uiHilite, true);
        Scenes().HideObject(kIds.m_uiLogo, true);
        // The previous closing hid these texts one by one, and showing the scene is not relied on
        // to bring them back.
        for (uint32_t uiText : kIds.m_auiEntryTexts)
            Scenes().ShowObject(uiText, true);
        RefreshObjectivesPanel();
        SetOverlayFlags(true);
        return 1;
    }
    // A closing only stops the input and drops the selection here. The scene, the HUD and the
    // subtitles are restored by Release when the sequence ends.
    EndModalInput();
    m_iSelection = m_iPreviousSelection = -1;
    m_bClosing = 1;
    return 1;
}

// Undoes what SetOpen took at the opening. The overlay flags and the paused sounds are not
// restored here, because their timing depends on where the closing leads; each caller sees to
// them.
void OvAdventureGame_PauseMenu::Release()
{
    SetModal(this, false);
    ShowHud(this, true);
    EndModalInput();
    HideScene();
    m_bKeepHidden = 1;
    m_bClosing = 0;
    HideSubtitles(this, false);
}

void OvAdventureGame_PauseMenu::CloseAtOnce()
{
    if (!m_bSceneShown)
        return;
    // Drops a running sequence without finishing its steps, then restores the overlays, the scene
    // and the sounds in one go. The pending question and the destination flags stay; ResetState
    // clears them.
    m_bBusy = 0;
    SetOverlayFlags(false);
    Release();
    m_pNeighbours->PauseGameSounds(false);
    m_iSelection = m_iPreviousSelection = -1;
}

void OvAdventureGame_PauseMenu::HideEntryTexts()
{
    // The entries' words and the objective lines play no animation of their
    // own: once the entries have played out they go, before the panel goes
    // (or turns black on the way to the menu), not with the scene after it.
    SceneManager& rScenes = Scenes();
    for (uint32_t uiText : kIds.m_auiEntryTexts)
        rScenes.HideObject(uiText, true);
    // RefreshObjectivesPanel brings back the lines and ticks that apply at the next opening.
    rScenes.HideObject(kIds.m_uiOverall, true);
    for (int32_t i = 0; i < OV_PAUSE_LINES; ++i)
    {
        rScenes.HideObject(kIds.m_auiLines[i], true);
        rScenes.HideObject(kIds.m_auiTicks[i], true);
    }
}

void OvAdventureGame_PauseMenu::PlayEntryAnimations(bool bIn)
{
    // Swapping the two ends plays the same range backwards, so the way out mirrors the way in.
    const uint32_t uiFrom = bIn ? kAnimInStart : kAnimInEnd, uiTo = bIn ? kAnimInEnd : kAnimInStart;
    for (uint32_t uiElement : kIds.m_auiEntryAnims)
        Play(uiElement, uiFrom, uiTo);
    Play(kIds.m_uiObjectives, uiFrom, uiTo, 0, false);
    PlaySound(OV_PAUSE_SOUND_FLASH, 1);
}

// One flash sound when the flashes' frame passed a cue since the last update.
void OvAdventureGame_PauseMenu::FlashCue(bool bOpening)
{
    const CObjectEntry* pFlashes = Scenes().FindObject(kIds.m_uiFlashes);
    if (!pFlashes)
        return;
    const uint32_t uiFrame = pFlashes->m_uiFrame;
    // The cue test needs the frame of the previous update as well as this one, since a slow update
    // can step over a cue frame. The direction is passed because the closing runs through the
    // frames backwards.
    if (OvCollectionsFlashCuePassed(m_uiLastFlashFrame, uiFrame, bOpening, OV_PAUSE_FLASH_CUES))
        PlaySound(OV_PAUSE_SOUND_FLASH, 1);
    m_uiLastFlashFrame = uiFrame;
}

int32_t OvAdventureGame_PauseMenu::UpdateTransition()
{
    // The result tells Update whether to go on: 1 continues to the input and highlight part, 0
    // ends the update. Some steps return 1 while m_bBusy is still set, and HandleInput tests that
    // flag itself.
    if (!m_bBusy)
        return 1;
    m_iSelection = m_iPreviousSelection = -1;
    if (!m_bClosing)
        return UpdateOpening();
    // m_bQuitToMenu must be set before the closing takes its first step, since it picks the
    // sequence and both count their steps in m_iStep.
    return m_bQuitToMenu ? UpdateQuitting() : UpdateClosing();
}

void OvAdventureGame_PauseMenu::FinishOpening()
{
    // In step 0 the opening has not yet paused the sounds or hidden the overlays, so it is done
    // here; from step 1 on it already has been.
    if (m_iStep == 0)
    {
        m_pNeighbours->PauseGameSounds(true);
        SetOverlayFlags(true);
    }
    if (m_bAnimateBackground)
        Jump(kIds.m_uiBackground, kAnimInEnd);
    for (uint32_t uiElement : kIds.m_auiEntryAnims)
        Jump(uiElement, kAnimInEnd);
    // The same label at both ends puts the group on its last frame while still leaving its
    // children out, as the normal opening does.
    Play(kIds.m_uiObjectives, kAnimInEnd, kAnimInEnd, 0, false);
    BeginModalInput();
    m_bBusy = 0;
}

int32_t OvAdventureGame_PauseMenu::UpdateOpening()
{
    // A click during the opening is on entries the player can already read:
    // the opening ends at once and the click is taken in this update.
    if (IsAcceptPressed(false))
    {
        // Clearing m_bBusy and returning 1 lets HandleInput see the same press in this update.
        FinishOpening();
        return 1;
    }
    switch (m_iStep)
    {
    case 0:
        m_pNeighbours->PauseGameSounds(true);
        SetOverlayFlags(true);
        if (m_bAnimateBackground)
            Play(kIds.m_uiBackground, kAnimInStart, kAnimInEnd);
        m_iStep = 1;
        return 0;
    case 1:
        // The entries wait for the background to finish coming in.
        if (!Done(kIds.m_uiBackground))
            return 1;
        PlayEntryAnimations(true);
        m_iStep = 2;
        return 0;
    default:
        // The flashes stand for all the entry animations: once they are done, modal input starts
        // and the screen accepts choices.
        if (Done(kIds.m_uiFlashes))
        {
            BeginModalInput();
            m_bBusy = 0;
            return 1;
        }
        FlashCue(true);
        return 0;
    }
}

int32_t OvAdventureGame_PauseMenu::UpdateClosing()
{
    switch (m_iStep)
    {
    case 0:
        PlayEntryAnimations(false);
        m_iStep = 1;
        return 0;
    case 1:
        // The panel stays until the entries have played out, with the flash cues sounding on the
        // way.
        if (!Done(kIds.m_uiFlashes))
        {
            FlashCue(false);
            return 0;
        }
        HideEntryTexts();
        SetOverlayFlags(false);
        // For the collections screen the background is not played out, and that screen is asked to
        // open while the pause scene is still up. Release follows in a later update.
        if (m_bGoToCollections)
            m_pNeighbours->OpenCollections();
        else
            Play(kIds.m_uiBackground, kAnimInEnd, kAnimInStart);
        m_iStep = 2;
        return 1;
    default:
        if (!Done(kIds.m_uiBackground))
            return 0;
        m_bBusy = 0;
        Release();
        m_iPendingQuestion = 0;
        // Going to the collections screen, the sounds stay paused for it: it
        // resumes them when it returns to the game.
        if (!m_bGoToCollections)
            m_pNeighbours->PauseGameSounds(false);
        // Cleared once used, so that the next resume goes back to the game.
        m_bGoToCollections = 0;
        return 1;
    }
}

// Takes the screen down while the act ends behind it: entries out, fade to full, logo up and act
// ended, a hold, then the front end loaded and the main menu opened. Each step runs in its own
// update, and a step that has to wait returns without changing m_iStep.
int32_t OvAdventureGame_PauseMenu::UpdateQuitting()
{
    switch (m_iStep)
    {
    case 0:
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
            pOverlay->Reset(nullptr);
        PlayEntryAnimations(false);
        m_iStep = 1;
        return 0;
    case 1:
        if (!Done(kIds.m_uiFlashes))
        {
            FlashCue(false);
            return 0;
        }
        HideEntryTexts();
        Play(kIds.m_uiBackground, kAnimInEnd, kFullFade);
        m_iStep = 2;
        return 1;
    case 2:
        // The act is ended only after the full fade is reached, so its end is not seen.
        if (!Done(kIds.m_uiBackground))
            return 0;
        Play(kIds.m_uiBackground, kFullFade, kAnimInStart);
        Scenes().ShowObject(kIds.m_uiLogo, true);
        Jump(kIds.m_uiLogo, kAnimOutStart);
        m_pNeighbours->EndAct();
        m_iStep = 3;
        m_fHoldTimer = kQuitHold;
        return 0;
    case 3:
        // The timer starts to count only after the act has ended, so the logo holds for a further
        // second: about 60 updates at 60 frames a second.
        if (m_pNeighbours->IsActEnding())
            return 0;
        if (m_fHoldTimer > 0.0f)
        {
            m_fHoldTimer -= FrameTime();
            return 0;
        }
        m_iStep = 4;
        m_fHoldTimer = kQuitHold;
        return 0;
    default:
        // Loading is requested only while no workspace is held, and the logo's way out starts
        // along with the request.
        if (!m_pNeighbours->HoldsFrontEndWorkspace())
        {
            m_pNeighbours->LoadFrontEndWorkspace();
            Play(kIds.m_uiLogo, kAnimOutStart, kAnimOutEnd);
        }
        // Both must be true: the logo has played out and the application holds the workspace.
        // Otherwise the next update comes back to this step.
        if (!Done(kIds.m_uiLogo) || !m_pNeighbours->HoldsFrontEndWorkspace())
            return 0;
        if (m_pNeighbours->GetGraphicsQuality() == 0)
            m_pNeighbours->DisableMirrorOutput();
        // The scene is released while its package is still loaded, the managers are reset before
        // the main menu opens, and Shutdown comes last because the steps before it still use this
        // screen.
        m_bBusy = 0;
        Release();
        m_bQuitToMenu = 0;
        m_pNeighbours->ResetGameManagers();
        m_pNeighbours->OpenMainMenu();
        m_iPendingQuestion = 0;
        Shutdown();
        return 0;
    }
}

// --- The objectives panel ------------------------------------------------------------------------

void OvAdventureGame_PauseMenu::RefreshObjectivesPanel()
{
    SceneManager& rScenes = Scenes();
    // Everything is hidden first, so the early returns below leave an empty panel and no lines
    // from an earlier opening.
    rScenes.HideObject(kIds.m_uiOverall, true);
    for (int32_t i = 0; i < OV_PAUSE_LINES; ++i)
    {
        rScenes.HideObject(kIds.m_auiLines[i], true);
        rScenes.HideObject(kIds.m_auiTicks[i], true);
    }
    if (m_pNeighbours->IsMiniGameRunning())
    {
        const std::string name = m_pNeighbours->GetMiniGameName();
        // A running mini-game without a name shows nothing; the objectives are not used in its
        // place.
        if (name.empty())
            return;
        rScenes.SetObjectTextId(kIds.m_uiOverall, StringIdHash((name + "_TITLE").c_str()));
        rScenes.ShowObject(kIds.m_uiOverall, true);
        for (int32_t i = 0; i < OV_PAUSE_LINES; ++i)
        {
            char acKey[300];
            std::snprintf(acKey, sizeof(acKey), "%s_STRING0%i", name.c_str(), i);
            // The text is set only when the scene has the string. A missing one leaves its own
            // line hidden, and the later lines do not move up.
            if (!rScenes.GetSceneString(m_uiSceneId, StringIdHash(acKey)) ||
                !rScenes.SetObjectTextId(kIds.m_auiLines[i], StringIdHash(acKey)))
                continue;
            rScenes.ShowObject(kIds.m_auiLines[i], true);
            Jump(kIds.m_auiLines[i], kOpen);
        }
        return;
    }
    if (!m_pObjectives || m_pObjectives->IsEmpty())
        return;
    const Objective* pShown = nullptr;
    // Searches from the newest record and stops at the first active one: for active, active,
    // complete it shows index 1.
    for (uint32_t i = m_pObjectives->GetCount(); i-- > 0 && !pShown;)
        if ((*m_pObjectives)[i].m_uiState == OV_OBJECTIVE_ACTIVE)
            pShown = &(*m_pObjectives)[i];
    if (!pShown)
        return;
    rScenes.SetObjectTextId(kIds.m_uiOverall, pShown->m_uiTitle);
    rScenes.ShowObject(kIds.m_uiOverall, true);

    const ObjectiveList& rSubs = pShown->m_SubObjectives;
    uint32_t uiNext = 0;
    for (int32_t iLine = 0; iLine < OV_PAUSE_LINES; ++iLine)
    {
        // SECRET (or any other word) is skipped: the same line takes the next one.
        const Objective* pSub = nullptr;
        while (uiNext < rSubs.GetCount() && !pSub)
        {
            const uint32_t uiState = rSubs[uiNext].m_uiState;
            // The range test depends on the numbering of the states; a new state placed between
            // these two would be shown as well.
            if (uiState >= OV_OBJECTIVE_LOCKED && uiState <= OV_OBJECTIVE_FAILED)
                pSub = &rSubs[uiNext];
            ++uiNext;
        }
        const uint32_t uiLine = kIds.m_auiLines[iLine], uiTick = kIds.m_auiTicks[iLine];
        if (!pSub)
            continue;   // stays hidden
        rScenes.SetObjectTextId(uiLine, pSub->m_uiTitle);
        switch (pSub->m_uiState)
        {
        case OV_OBJECTIVE_ACTIVE:
            Jump(uiLine, kOpen);
            Jump(uiTick, kOff);
            break;
        case OV_OBJECTIVE_LOCKED:
            Jump(uiLine, kClosed);
            Jump(uiTick, kOff);
            break;
        case OV_OBJECTIVE_COMPLETE:
            // The tick is made visible only for a complete sub-objective; the other cases leave it
            // hidden as set at the top.
            rScenes.ShowObject(uiTick, true);
            Jump(uiLine, kClosed);
            Jump(uiTick, kOn);
            break;
        default:   // FAILED keeps the label it had
            break;
        }
        rScenes.ShowObject(uiLine, true);
    }
}

// --- Per frame -----------------------------------------------------------------------------------

void OvAdventureGame_PauseMenu::Update()
{
    OvAdventureGame_VelaBase::Update();
    // Hidden at the start of each update and shown again only at the end with an entry selected,
    // so the early returns below leave no highlight behind.
    Scenes().HideObject(kIds.m_uiHilite, true);
    if (!UpdateTransition())
    {
        m_iSelection = m_iPreviousSelection = -1;
        return;
    }
    HandleInput();
    // The last closing step returns 1 after Release, so the scene may already be gone here.
    if (!m_bSceneShown)
        return;
    if (m_fRepeatTimer > 0.0f)
        m_fRepeatTimer -= FrameTime();
    // The highlight starts only when the selection changes, not on each update an entry stays
    // selected.
    if (m_iSelection != m_iPreviousSelection)
    {
        OnHighlight(m_iSelection);
        m_iPreviousSelection = m_iSelection;
    }

    // The answer is read only after the pop-up has closed. With any answer but YES nothing
    // happens, and the question stays until the next one replaces it.
    if (m_iPendingQuestion != 0 && !PopupOpen())
    {
        const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
        if (pOverlay && pOverlay->m_Overlays.GetPressedResult() == OV_PAUSE_ANSWER_YES)
        {
            if (m_iPendingQuestion == 1)
            {
                // The actor's reference is given up before the quit sequence ends the act.
                if (OvAdventureGamePause* pManager = OvGetAdventureGamePause())
                    pManager->ReleasePausingActor();
                // Set before SetOpen, so that the closing it starts is run by UpdateQuitting.
                m_bQuitToMenu = 1;
                SetOpen(false);
            }
            else
            {
                m_pNeighbours->RequestQuit();
                m_iPendingQuestion = 0;
            }
        }
    }

    if (m_iSelection == -1)
    {
        Scenes().HideObject(kIds.m_uiHilite, true);
        return;
    }
    Scenes().ShowObject(kIds.m_uiHilite, true);
    // Start and end are the same label, so the status and position objects rest on the frame for
    // the selected entry.
    Scenes().PlayObjectLabels(kIds.m_uiHiliteStatus, kIds.m_auiEntryLabels[m_iSelection],
                              kIds.m_auiEntryLabels[m_iSelection], 0, false);
    Scenes().PlayObjectLabels(kIds.m_uiHilitePos, kIds.m_auiEntryLabels[m_iSelection],
                              kIds.m_auiEntryLabels[m_iSelection], 0, false);
    // When the highlight's first range has ended, the loop range takes over.
    if (Done(kIds.m_uiHilite))
        Play(kIds.m_uiHilite, kHiliteLoopStart, kHiliteLoopEnd, 1);
}

// --- Input ---------------------------------------------------------------------------------------

void OvAdventureGame_PauseMenu::SelectWithPad()
{
    // The bounds are tested before the array is read, so -1 and an index past the end count as not
    // enabled.
    const auto enabled = [&](int32_t i) { return i >= 0 && i < OV_PAUSE_ENTRIES && m_ppControls[i]->m_bEnabled; };
    if (m_iSelection == -1)
    {
        for (int32_t i = 0; i < OV_PAUSE_ENTRIES && m_iSelection == -1; ++i)
            if (enabled(i))
                m_iSelection = i;
        OnHighlight(m_iSelection);
        // The highlight has just been played here, so the previous selection is brought level to
        // keep Update from playing it a second time.
        m_iPreviousSelection = m_iSelection;
    }
    if (m_iSelection != -1 && !enabled(m_iSelection))
    {
        // A selection that became disabled moves down to the next enabled entry. If there is none
        // it becomes -1, and the next update starts again from the top.
        int32_t iNext = -1;
        for (int32_t i = m_iSelection + 1; i < OV_PAUSE_ENTRIES && iNext == -1; ++i)
            if (enabled(i))
                iNext = i;
        m_iSelection = iNext;
    }
    if (m_fRepeatTimer > 0.0f)
        return;
    // The selection does not wrap: up on the first entry does nothing, and down on the last one
    // finds no further entry. Disabled entries are passed over in both directions.
    if (IsPadUp() && m_iSelection > 0)
    {
        m_fRepeatTimer = kRepeatDelay;
        for (int32_t i = m_iSelection - 1; i >= 0; --i)
            if (enabled(i))
            {
                m_iSelection = i;
                break;
            }
    }
    else if (IsPadDown() && m_iSelection <= OV_PAUSE_ENTRIES - 1)
    {
        m_fRepeatTimer = kRepeatDelay;
        for (int32_t i = m_iSelection + 1; i < OV_PAUSE_ENTRIES; ++i)
            if (enabled(i))
            {
                m_iSelection = i;
                break;
            }
    }
}

void OvAdventureGame_PauseMenu::HandleInput()
{
    // A pop-up or a running transition keeps the entries from reacting, so the press that answers
    // a question cannot also choose an entry while it is open.
    if (!m_bSceneShown || !m_ppControls || PopupOpen() || m_bBusy)
        return;
    // With the pointer the selection is taken anew on each update, so moving off the rows clears
    // it. With the pad the last entry stays selected.
    if (g_bPointerMode)
        m_iSelection = FindControlUnderPointer();
    else
        SelectWithPad();
    if (m_iSelection != -1 && IsAcceptPressed(false))
    {
        OnSelect(m_iSelection);
        m_fRepeatTimer = kRepeatDelay;
    }
}

void OvAdventureGame_PauseMenu::OnHighlight(int32_t iEntry)
{
    if (iEntry == -1)
        return;
    Play(kIds.m_uiHilite, kHiliteStart, kHiliteEnd, 1);
    PlaySound(OV_PAUSE_SOUND_HIGHLIGHT, 1);
}

void OvAdventureGame_PauseMenu::OnSelect(int32_t iEntry)
{
    PlaySound(OV_PAUSE_SOUND_SELECT, 1);
    switch (iEntry)
    {
    case OvPauseEntry_Resume:
        // The guard can refuse even though the screen is up, for example when the act begins to
        // end; the screen then stays open.
        if (OvPauseGuardHolds(true))
        {
            m_bAnimateBackground = 1;
            SetOpen(false);
        }
        break;
    case OvPauseEntry_Collections:
        m_bQuitToMenu = 0;
        // Only a closing that happens goes on to the collections screen: a
        // refused one must not send a later resume there.
        if (OvPauseGuardHolds(false))
        {
            m_bGoToCollections = 1;
            // The background is kept in place for the change to the collections screen, which is
            // also why the guard was asked without its collections test.
            m_bAnimateBackground = 0;
            SetOpen(false);
        }
        break;
    case OvPauseEntry_QuitToMenu:
    case OvPauseEntry_Exit:
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        {
            // An answer left from an earlier pop-up must not confirm this one.
            pOverlay->m_Overlays.m_iPressedResult = OV_OVERLAY_NONE;
            // Both entries use the same pop-up and the same YES value, and differ in the texts and
            // in the question recorded below.
            const bool bToMenu = iEntry == OvPauseEntry_QuitToMenu;
            pOverlay->ShowPopup(kWarning, bToMenu ? kAboutToLeaveAct : kAboutToQuit,
                                bToMenu ? kAreYouSureLeaveAct : kAreYouSure, kLabelNo, OV_PAUSE_ANSWER_YES);
        }
        // 1 makes Update start the quit sequence, 2 makes it stop the application. Without an
        // overlay manager the question has no effect, because Update needs one to read an answer.
        m_iPendingQuestion = iEntry == OvPauseEntry_QuitToMenu ? 1 : 2;
        break;
    default:
        break;
    }
}
