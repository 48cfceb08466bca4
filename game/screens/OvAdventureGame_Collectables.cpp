/*
 * Runs the collectable-card screen: five tabs choose a card set, two arrows turn a carousel of
 * cards and a back button closes it. SetOpen starts an opening or a close, and UpdateTransition
 * carries it through its phases in later Updates, with m_bBetweenStates set meanwhile. Once open,
 * Update reads input, steps m_iCardState through the card animations and places the highlight.
 * Activate changes m_iCurrentSet or m_iCarousel, and RefreshCards turns those two into textures
 * and texts. Scene elements are addressed by hashed ids and animated by playing between named
 * frames.
 */
#include "game/screens/OvAdventureGame_Collectables.h"

#include <string>

#include "core/OvApplicationInterface.h"
#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGamePause.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/screens/OvAdventureGame_NarrativeManager.h"
#include "game/screens/OvScreenSteps.h"
#include "runtime/OvClockManager.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
uint32_t Id(const char* pcElement)
{
    // An element's id is the hash of its full path: the scene name, a backslash and the element's
    // own name.
    return StringIdHash((std::string(OV_COLLECTIONS_SCENE) + "\\" + pcElement).c_str());
}

struct Ids
{
    uint32_t m_uiBackground = Id("BACKGROUND");
    uint32_t m_uiFlashes = Id("ANIM_FLASHES");
    uint32_t m_uiInfoStrings = Id("INFO_STRINGS");
    uint32_t m_uiHilite = Id("HILITE");
    uint32_t m_uiHiliteStatus = Id("HILITE_STATUS");
    uint32_t m_uiHilitePos = Id("HILITE_POS");
    uint32_t m_uiCardName = Id("STRING_CARDNAME");
    uint32_t m_uiCardDesc = Id("STRING_CARDDESC");
    uint32_t m_uiSetName = Id("STRING_SETNAME");
    uint32_t m_uiCardMove = Id("CARD_MOVE");
    uint32_t m_uiCardSwap = Id("CARD_SWAP");
    uint32_t m_auiOpenElements[11] = {};
    uint32_t m_auiTabs[5] = {};
    uint32_t m_auiCards[OV_COLLECTIONS_PLACES] = {};
    uint32_t m_auiReflections[OV_COLLECTIONS_PLACES] = {};
    uint32_t m_auiNew[OV_COLLECTIONS_PLACES] = {};
    uint32_t m_auiControls[OV_COLLECTIONS_CONTROLS] = {};
    uint32_t m_auiSetKeys[OV_CARD_SETS] = {};
    uint32_t m_auiFocusLabels[OV_COLLECTIONS_CONTROLS] = {};

    // The default member initialisers have already run, so the body fills in just the arrays.
    // m_auiControls must be filled before the loop that copies its first five ids into m_auiTabs.
    Ids()
    {
        const char* const apcOpen[11] = {"SCREENTITLE", "LOGO",       "ANIM_FLASHES", "CARD_ASSETS",
                                         "ANIM_OPT01",  "ANIM_OPT02", "ANIM_OPT03",   "ANIM_OPT04",
                                         "ANIM_OPT05",  "ANIM_OPT06", "HILITE"};
        for (int32_t i = 0; i < 11; ++i)
            m_auiOpenElements[i] = Id(apcOpen[i]);
        for (int32_t i = 0; i < OV_COLLECTIONS_PLACES; ++i)
        {
            // The leading zero is fixed, so the names have two digits up to place 9: i = 0 yields
            // CARD01, CARD01_REFLECTION and NEW01.
            const std::string number = "0" + std::to_string(i + 1);
            m_auiCards[i] = Id(("CARD" + number).c_str());
            m_auiReflections[i] = Id(("CARD" + number + "_REFLECTION").c_str());
            m_auiNew[i] = Id(("NEW" + number).c_str());
        }
        for (int32_t i = 0; i < 6; ++i)
            m_auiControls[i] = Id(("OPT0" + std::to_string(i + 1)).c_str());
        // Both arrows share one id, so they are told apart by control index and rectangle, not by
        // id.
        m_auiControls[OV_COLLECTIONS_PREVIOUS] = m_auiControls[OV_COLLECTIONS_NEXT] = StringIdHash("");
        for (int32_t i = 0; i < 5; ++i)
            m_auiTabs[i] = m_auiControls[i];
        const char* const apcKeys[OV_CARD_SETS] = {"ROVANS", "COMPANIONS", "FRIENDS", "ENEMIES", "TREATS"};
        for (int32_t i = 0; i < OV_CARD_SETS; ++i)
            m_auiSetKeys[i] = StringIdHash(apcKeys[i]);
        // Hashed without the scene prefix, because these are frame labels passed to Jump and not
        // scene elements.
        const char* const apcFocus[OV_COLLECTIONS_CONTROLS] = {"OPT01", "OPT02", "OPT03", "OPT04",
                                                               "OPT05", "OPT06", "OPTPREV", "OPTNEXT"};
        for (int32_t i = 0; i < OV_COLLECTIONS_CONTROLS; ++i)
            m_auiFocusLabels[i] = StringIdHash(apcFocus[i]);
    }
    static constexpr int32_t OpenElementCount() { return 11; }
};
const Ids kIds;

const uint32_t kAnimInStart = StringIdHash("ANIMIN_START");
const uint32_t kAnimInEnd = StringIdHash("ANIMIN_END");
const uint32_t kInGameStart = StringIdHash("INGAME_ANIMIN_START");
const uint32_t kInGameEnd = StringIdHash("INGAME_ANIMIN_END");
const uint32_t kAnimStart = StringIdHash("ANIM_START");
const uint32_t kAnimEnd = StringIdHash("ANIM_END");
const uint32_t kSelected = StringIdHash("SELECTED");
const uint32_t kUnselected = StringIdHash("UNSELECTED");
const uint32_t kHiliteStart = StringIdHash("HILITE_START");
const uint32_t kHiliteEnd = StringIdHash("HILITE_END");
const uint32_t kHiliteLoopStart = StringIdHash("HILITELOOP_START");
const uint32_t kHiliteLoopEnd = StringIdHash("HILITELOOP_END");
const uint32_t kSwapStart = StringIdHash("01_ANIM_START");
const uint32_t kSwap = StringIdHash("01_SWAP");
const uint32_t kCardBack = StringIdHash("card_back.tga");

// Flash cues of "ANIM_FLASHES": passed upward while opening, downward while closing.
constexpr uint32_t kOpenCues[] = {51, 63, 71, 79, 87, 95, 103};
// One frame above the opening cues, to suit the reversed comparison: opening fires on going from
// 51 to 52, closing on going from 53 to 52.
constexpr uint32_t kCloseCues[] = {52, 64, 72, 80, 88, 96, 104};
constexpr float kRepeatDelay = 0.5f;   // seconds

struct ControlRect
{
    float m_fX, m_fY, m_fHalfWidth, m_fHalfHeight;
};
// Centre and half extents, indexed by control: five tabs, back, previous, next. The first tab
// spans x from 192.7 to 292.7 and y from 165.4 to 187.4. The order must match the ids and focus
// labels in Ids.
constexpr ControlRect kControls[OV_COLLECTIONS_CONTROLS] = {
    {242.7f, 176.4f, 50.0f, 11.0f},  {261.6f, 213.4f, 69.0f, 11.0f}, {237.8f, 251.4f, 44.5f, 11.0f},
    {238.8f, 289.4f, 45.5f, 11.0f},  {264.0f, 330.0f, 71.0f, 11.0f}, {221.8f, 390.0f, 27.5f, 11.0f},
    {690.7f, 183.0f, 39.0f, 9.0f},   {842.9f, 183.0f, 21.5f, 9.0f}};

}  // namespace

using namespace OvScreenSteps;

void OvCollectionsNeighbours::PauseGameSounds(bool bPause)
{
    OvPauseGameSounds(bPause);
}

void OvCollectionsNeighbours::ReopenPauseScreen()
{
    if (OvAdventureGamePause* pPause = OvGetAdventureGamePause())
        pPause->SetOpen(true, false);
}

void OvCollectionsNeighbours::OpenMenuScreen(int32_t iScreen)
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->Screens().SwitchMenuScreen(iScreen);
}

// Tells whether a cue lies between the frames of two updates. Comparing both ends of the step
// catches cues that a slow frame jumps over: opening from 50 to 66 passes 51 and 63, and the first
// match returns, so the caller plays one sound. A frame that has not moved crosses nothing.
bool OvCollectionsFlashCuePassed(uint32_t uiLastFrame, uint32_t uiFrame, bool bOpening, int32_t iCues)
{
    // iCues limits how many cues count; 7 is the length of both tables.
    for (int32_t i = 0; i < iCues && i < 7; ++i)
    {
        if (bOpening && uiLastFrame <= kOpenCues[i] && uiFrame > kOpenCues[i])
            return true;
        if (!bOpening && uiLastFrame > kCloseCues[i] && uiFrame <= kCloseCues[i])
            return true;
    }
    return false;
}

bool OvIsCollectionsBlocked()
{
    return OvAdventureGame_OverlayManager::IsInGameScreenRefused();
}

OvAdventureGame_Collectables::OvAdventureGame_Collectables()
{
    Init();
}

OvAdventureGame_Collectables::~OvAdventureGame_Collectables()
{
    // The close must be immediate: an animated one needs further Updates, which an object being
    // destroyed will not get.
    if (IsUp())
        SetOpen(false, true);
    Shutdown();
    DestructBase();
}

void OvAdventureGame_Collectables::SetNeighbours(OvCollectionsNeighbours* pNeighbours)
{
    // Null restores the built-in default, so calls through m_pNeighbours need no check. The object
    // passed in is not copied and must stay valid until it is replaced or the destructor has run,
    // whose close may still call it.
    m_pNeighbours = pNeighbours ? pNeighbours : &m_DefaultNeighbours;
}

// Sets up the closed state, with the first set and card current, and builds the buttons. The
// base's Init comes last, when the layout path, scene id and controls are in place.
void OvAdventureGame_Collectables::Init()
{
    m_bClosing = 0;
    m_iSelection = m_iPreviousSelection = 0;
    m_iCurrentSet = m_iCarousel = 0;
    m_iPhase = m_iCardState = 0;
    m_uiFlashFrame = 0;
    m_bKeepHidden = 1;
    m_sLayoutPath = OV_COLLECTIONS_LAYOUT_PATH;
    m_uiSceneId = StringIdHash(OV_COLLECTIONS_SCENE);
    AllocControls(OV_COLLECTIONS_CONTROLS);
    for (int32_t i = 0; i < OV_COLLECTIONS_CONTROLS; ++i)
    {
        // Button i takes its id and rectangle from the same index, which is also the index
        // Activate expects.
        UI_Button* pButton = new UI_Button(kIds.m_auiControls[i]);
        pButton->m_fPosX = kControls[i].m_fX;
        pButton->m_fPosY = kControls[i].m_fY;
        pButton->SetRectBound(kControls[i].m_fHalfWidth, kControls[i].m_fHalfHeight);
        m_ppControls[i] = pButton;
    }
    OvAdventureGame_VelaBase::Init();
}

// --- Opening and closing -------------------------------------------------------------------------

void OvAdventureGame_Collectables::SetOverlayFlags(bool bOn)
{
    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
    {
        pOverlay->m_Overlays.m_bHideOverlays = bOn ? 1 : 0;
        pOverlay->m_Overlays.m_bKeepHidden = bOn ? 1 : 0;
    }
}

// The end of a close: hidden, and the modal list, the HUD and the subtitles given back.
void OvAdventureGame_Collectables::Release()
{
    // The overlay flags are not touched here: an animated close clears them one phase earlier, an
    // immediate one right after this call.
    HideScene();
    m_bKeepHidden = 1;
    SetModal(this, false);
    ShowHud(this, true);
    HideSubtitles(this, false);
}

int32_t OvAdventureGame_Collectables::SetOpen(bool bOpen, bool bImmediate)
{
    // An immediate close also ends a transition that is still running: its
    // callers (a reset) expect the screen closed afterwards.
    const bool bForceClose = !bOpen && bImmediate && m_bBetweenStates;
    // Returns 0 and changes nothing when the screen is already in the wanted state or a transition
    // is running. A normal close requested during the opening is therefore dropped, not queued.
    if (!bForceClose && (bOpen == (m_bActive != 0) || m_bBetweenStates))
        return 0;
    m_bBetweenStates = 1;
    // Both directions count their phases from 0 in this field; m_bClosing tells UpdateTransition
    // which sequence the number belongs to.
    m_iPhase = 0;
    // bImmediate has no effect on opening, which runs through its phases either way.
    if (bOpen)
    {
        m_bClosing = 0;
        Scenes().SetObjectTextId(kIds.m_uiSetName, kIds.m_auiSetKeys[m_iCurrentSet]);
        HideSubtitles(this, true);
        SetModal(this, true);
        ShowHud(this, false);
        RaiseScene();
        ShowScene();
        m_bKeepHidden = 0;
        Scenes().HideObject(kIds.m_uiHilite, true);
        RefreshCards();
        SetOverlayFlags(true);
        return 1;
    }
    // Input and m_bActive go first, so the controls stop responding while the closing animation
    // still plays.
    EndModalInput();
    m_bActive = 0;
    m_iSelection = m_iPreviousSelection = -1;
    if (!bImmediate)
    {
        // UpdateTransition does the rest over the next frames and clears m_bBetweenStates after
        // its own Release.
        m_bClosing = 1;
        return 1;
    }
    Release();
    SetOverlayFlags(false);
    // Sounds resume here whatever m_iSource is; the animated close does this just for source 0.
    m_pNeighbours->PauseGameSounds(false);
    m_bBetweenStates = 0;
    m_bClosing = 0;
    m_iCardState = 0;
    return 1;
}

void OvAdventureGame_Collectables::PlayOpenElements(bool bOpen)
{
    // Closing plays between the same labels in the opposite order, so the frames count down, which
    // the closing side of FlashCue relies on.
    for (int32_t i = 0; i < kIds.OpenElementCount(); ++i)
        Play(kIds.m_auiOpenElements[i], bOpen ? kAnimInStart : kAnimInEnd, bOpen ? kAnimInEnd : kAnimInStart);
}

bool OvAdventureGame_Collectables::OpenElementsDone() const
{
    for (int32_t i = 0; i < kIds.OpenElementCount(); ++i)
        if (!Done(kIds.m_auiOpenElements[i]))
            return false;
    return true;
}

// One flash sound when the flashes' frame passed a cue since the last update.
void OvAdventureGame_Collectables::FlashCue(bool bOpening)
{
    // After the flashes end, the remembered frame stays at the last one read, and the next
    // transition compares against it.
    if (Done(kIds.m_uiFlashes))
        return;
    const CObjectEntry* pFlashes = Scenes().FindObject(kIds.m_uiFlashes);
    if (!pFlashes)
        return;
    const uint32_t uiFrame = pFlashes->m_uiFrame;
    if (OvCollectionsFlashCuePassed(m_uiFlashFrame, uiFrame, bOpening))
        PlaySound(OV_COLLECTIONS_SOUND_FLASH, 1);
    m_uiFlashFrame = uiFrame;
}

// Returns 1 when no transition is running. It returns 0 even on the frame that finishes one, so
// input and card steps begin with the next Update.
int32_t OvAdventureGame_Collectables::UpdateTransition()
{
    if (!m_bBetweenStates)
        return 1;
    m_iSelection = m_iPreviousSelection = -1;
    if (!m_bClosing)
    {
        switch (m_iPhase)
        {
        case 0:
            // Source 2 plays the background in; for other sources it is put straight at its end
            // label.
            if (m_iSource == 2)
                Play(kIds.m_uiBackground, kInGameStart, kInGameEnd);
            else
                Jump(kIds.m_uiBackground, kInGameEnd);
            m_pNeighbours->PauseGameSounds(true);
            SetOverlayFlags(true);
            m_iPhase = 1;
            break;
        case 1:
            if (!Done(kIds.m_uiBackground))
                break;
            PlayOpenElements(true);
            PlaySound(OV_COLLECTIONS_SOUND_FLASH, 1);
            if (m_ppControls)
                m_ppControls[m_iCurrentSet]->m_bEnabled = 0;
            Jump(kIds.m_auiTabs[m_iCurrentSet], kUnselected);
            m_iPhase = 2;
            break;
        default:
            // Update has marked this tab selected earlier in the same frame. Jumping it back keeps
            // it looking unselected until the opening is over.
            Jump(kIds.m_auiTabs[m_iCurrentSet], kUnselected);
            FlashCue(true);
            if (!Done(kIds.m_uiFlashes) || !OpenElementsDone())
                break;
            Play(kIds.m_uiInfoStrings, kAnimStart, kAnimEnd);
            // The controls go live after the last opening animation; until m_bActive is set,
            // HandleInput returns at once.
            BeginModalInput();
            m_bBetweenStates = 0;
            m_bActive = 1;
            break;
        }
        return 0;
    }
    switch (m_iPhase)
    {
    case 0:
        PlayOpenElements(false);
        Play(kIds.m_uiInfoStrings, kAnimEnd, kAnimStart);
        PlaySound(OV_COLLECTIONS_SOUND_FLASH, 1);
        m_iPhase = 1;
        break;
    case 1:
        FlashCue(false);
        // The info strings are checked separately because they are not among the open elements.
        if (!OpenElementsDone() || !Done(kIds.m_uiInfoStrings))
            break;
        // The flags are dropped before the pause or menu screen is opened, so this clear comes
        // ahead of anything that screen does to them.
        SetOverlayFlags(false);
        // Source 0 opens nothing and animates the background out. Source 1 reopens the pause
        // screen and other values open menu screen 3, both with the background cut to its start
        // label.
        if (m_iSource == 0)
            Play(kIds.m_uiBackground, kInGameEnd, kInGameStart);
        else
        {
            if (m_iSource == 1)
                m_pNeighbours->ReopenPauseScreen();
            else
                m_pNeighbours->OpenMenuScreen(3);
            Jump(kIds.m_uiBackground, kInGameStart);
        }
        m_iPhase = 2;
        break;
    default:
        if (!Done(kIds.m_uiBackground))
            break;
        Release();
        m_bBetweenStates = 0;
        m_bClosing = 0;
        // For other sources the sounds are left as they are, since another screen has just been
        // opened.
        if (m_iSource == 0)
            m_pNeighbours->PauseGameSounds(false);
        break;
    }
    return 0;
}

// --- Per frame -----------------------------------------------------------------------------------

void OvAdventureGame_Collectables::SetTab(int32_t iSet, bool bSelected)
{
    Jump(kIds.m_auiTabs[iSet], bSelected ? kSelected : kUnselected);
}

void OvAdventureGame_Collectables::Update()
{
    OvAdventureGame_VelaBase::Update();
    // Hidden first and shown again near the end, so each early return below leaves the highlight
    // off.
    Scenes().HideObject(kIds.m_uiHilite, true);
    for (int32_t i = 0; i < 5; ++i)
    {
        // The current set's tab is disabled, so SelectWithPad skips it. Repeating this per frame
        // lets MarkCardCollected and Reset change m_iCurrentSet without touching the tabs.
        if (m_ppControls)
            m_ppControls[i]->m_bEnabled = i != m_iCurrentSet ? 1 : 0;
        SetTab(i, i == m_iCurrentSet);
    }
    if (!UpdateTransition())
        return;
    HandleInput();
    // HandleInput may have activated the back button, and SetOpen then cleared m_bActive. The card
    // and highlight steps must not run on a closing screen.
    if (!m_bActive)
        return;

    // State 0 is at rest and accepts input. A step to the next card runs 1, 2, 0, a step back 3,
    // 4, 0, and a change of set 5, 6, 0. Activate starts the animation and sets the first number;
    // this switch waits for the end and moves on.
    switch (m_iCardState)
    {
    case 1:
    case 3:
        if (Done(kIds.m_uiCardMove))
            ++m_iCardState;
        break;
    case 2:
    case 4:
        // The strip snaps back to its start and the faces move on by one place in the same frame,
        // so the jump does not show. Going from card 7 to 8, place 5 holds card 8 during the move
        // and place 4 holds it afterwards. After a step back the faces are already right and the
        // strip is already at its start.
        Jump(kIds.m_uiCardMove, kAnimStart);
        RefreshCards();
        m_iCardState = 0;
        break;
    case 5:
        if (!Done(kIds.m_uiCardSwap))
            break;
        // The new cards and set name go in at the turning point, after the animation has run out
        // and before it runs back.
        RefreshCards();
        Play(kIds.m_uiCardSwap, kSwap, kSwapStart);
        Scenes().SetObjectTextId(kIds.m_uiSetName, kIds.m_auiSetKeys[m_iCurrentSet]);
        m_iCardState = 6;
        break;
    case 6:
        if (Done(kIds.m_uiCardSwap))
            m_iCardState = 0;
        break;
    default:
        break;
    }

    if (m_fRepeatTimer > 0.0f)
        m_fRepeatTimer -= FrameTime();
    // Comparing with the previous selection plays the focus sound and intro once per change. A
    // change to -1 is recorded too, so coming back to the same control counts as new.
    if (m_iSelection != m_iPreviousSelection)
    {
        UpdateHighlight(m_iSelection);
        m_iPreviousSelection = m_iSelection;
    }
    if (m_iSelection == -1)
    {
        Scenes().HideObject(kIds.m_uiHilite, true);
        return;
    }
    Scenes().ShowObject(kIds.m_uiHilite, true);
    Jump(kIds.m_uiHiliteStatus, kIds.m_auiFocusLabels[m_iSelection]);
    Jump(kIds.m_uiHilitePos, kIds.m_auiFocusLabels[m_iSelection]);
    // This starts the loop once the intro has finished and starts it again whenever it runs out.
    if (Done(kIds.m_uiHilite))
        Play(kIds.m_uiHilite, kHiliteLoopStart, kHiliteLoopEnd);
}

void OvAdventureGame_Collectables::UpdateHighlight(int32_t iSelection)
{
    // A selection of -1, meaning none, ends here without sound or animation.
    if (iSelection < 0 || iSelection >= OV_COLLECTIONS_CONTROLS)
        return;
    Jump(kIds.m_uiHiliteStatus, kIds.m_auiFocusLabels[iSelection]);
    Jump(kIds.m_uiHilitePos, kIds.m_auiFocusLabels[iSelection]);
    Play(kIds.m_uiHilite, kHiliteStart, kHiliteEnd);
    PlaySound(OV_COLLECTIONS_SOUND_FOCUS, 1);
}

// Place 4 shows card m_iCarousel and the other places its neighbours, wrapping round the set. With
// m_iCarousel 0, place 1 gives -3 and becomes OV_CARD_PLACES - 3; with the last card in place 4,
// place 5 gives OV_CARD_PLACES and becomes 0.
int32_t OvAdventureGame_Collectables::CardAtPlace(int32_t iPlace) const
{
    int32_t iCard = m_iCarousel - 4 + iPlace;
    if (iCard < 0)
        iCard += OV_CARD_PLACES;
    if (iCard >= OV_CARD_PLACES)
        iCard -= OV_CARD_PLACES;
    return iCard;
}

// Draws from m_iCurrentSet and m_iCarousel, so both must be updated before the call. Places count
// from 1 and the id arrays from 0, hence p - 1.
void OvAdventureGame_Collectables::RefreshCards()
{
    for (int32_t p = 1; p <= OV_COLLECTIONS_PLACES; ++p)
    {
        Scenes().HideObject(kIds.m_auiNew[p - 1], true);
        const OvCollectableRecord& rCard = m_Cards.m_aSets[m_iCurrentSet][CardAtPlace(p)];
        const uint32_t uiTexture = rCard.m_bCollected ? rCard.m_uiImage : kCardBack;
        Scenes().SetObjectTexture(kIds.m_auiCards[p - 1], uiTexture);
        Scenes().SetObjectTexture(kIds.m_auiReflections[p - 1], uiTexture);
        // The name and description describe the card in place 4. They are hidden while that card
        // is uncollected, as its face is replaced by the card back.
        if (p != 4)
            continue;
        if (rCard.m_bCollected)
        {
            Scenes().SetObjectTextId(kIds.m_uiCardName, rCard.m_uiTitle);
            Scenes().SetObjectTextId(kIds.m_uiCardDesc, rCard.m_uiDescription);
            Scenes().ShowObject(kIds.m_uiCardName, true);
            Scenes().ShowObject(kIds.m_uiCardDesc, true);
        }
        else
        {
            Scenes().HideObject(kIds.m_uiCardName, true);
            Scenes().HideObject(kIds.m_uiCardDesc, true);
        }
    }
}

// Searches set by set, and the first match wins. The result points into m_Cards, so the caller
// does not own it and sees later changes to the record.
const OvCollectableRecord* OvAdventureGame_Collectables::FindCard(const char* pcIdentifier) const
{
    for (const auto& rSet : m_Cards.m_aSets)
        for (const OvCollectableRecord& rCard : rSet)
            if (rCard.m_Identifier.IsEqualCString(pcIdentifier ? pcIdentifier : ""))
                return &rCard;
    return nullptr;
}

bool OvAdventureGame_Collectables::MarkCardCollected(const char* pcIdentifier, bool bViewed)
{
    for (int32_t iSet = 0; iSet < OV_CARD_SETS; ++iSet)
        for (int32_t iCard = 0; iCard < OV_CARD_PLACES; ++iCard)
        {
            OvCollectableRecord& rCard = m_Cards.m_aSets[iSet][iCard];
            if (!rCard.m_Identifier.IsEqualCString(pcIdentifier ? pcIdentifier : ""))
                continue;
            // The found card becomes the current one, so the next opening shows its set with the
            // card in place 4. Nothing is redrawn here; SetOpen does that through RefreshCards.
            m_iCurrentSet = iSet;
            m_iCarousel = iCard;
            rCard.m_bCollected = 1;
            rCard.m_bNew = bViewed ? 0 : 1;
            return true;
        }
    // An unknown identifier leaves the current set, the carousel and the records as they were.
    return false;
}

// --- Input ---------------------------------------------------------------------------------------

void OvAdventureGame_Collectables::SelectWithPad()
{
    // m_ppControls is used unchecked because HandleInput returns earlier when it is null. The
    // index must not be -1, hence the tests before the calls.
    const auto enabled = [&](int32_t i) { return m_ppControls[i] && m_ppControls[i]->m_bEnabled; };
    if (m_iSelection == -1)
    {
        // Picks the first enabled control up to the back button: with set 0 current, tab 0 is
        // disabled and tab 1 is chosen.
        for (int32_t i = 0; i <= OV_COLLECTIONS_BACK && m_iSelection == -1; ++i)
            if (enabled(i))
                m_iSelection = i;
        if (m_iSelection != -1)
        {
            UpdateHighlight(m_iSelection);
            // Without this, Update would see a change and play the focus sound a second time.
            m_iPreviousSelection = m_iSelection;
        }
    }
    // Choosing a tab disables it under the highlight, so the selection moves to the next enabled
    // control: from tab 2 to tab 3, or from tab 4 to an enabled back button.
    if (m_iSelection != -1 && !enabled(m_iSelection))
    {
        int32_t iNext = -1;
        for (int32_t i = m_iSelection + 1; i <= OV_COLLECTIONS_BACK && iNext == -1; ++i)
            if (enabled(i))
                iNext = i;
        m_iSelection = iNext;
    }
    // The delay holds back moves, not the corrections above.
    if (m_fRepeatTimer > 0.0f)
        return;
    const int32_t s = m_iSelection;
    int32_t iTarget = -1;
    // Upward means towards higher indices, which is down or right on the screen.
    bool bUpward = true;
    if (IsPadUp() && s >= 1 && s <= 5)
        iTarget = s - 1, bUpward = false;
    else if (IsPadDown() && s >= 0 && s <= 4)
        iTarget = s + 1;
    else if (IsPadRight() && s >= 0 && s <= 4)
        iTarget = OV_COLLECTIONS_PREVIOUS;
    else if (IsPadRight() && s == OV_COLLECTIONS_PREVIOUS)
        iTarget = OV_COLLECTIONS_NEXT;
    else if (IsPadLeft() && s == OV_COLLECTIONS_PREVIOUS)
        iTarget = 0, bUpward = false;
    else if (IsPadLeft() && s == OV_COLLECTIONS_NEXT)
        iTarget = OV_COLLECTIONS_PREVIOUS, bUpward = false;
    if (iTarget == -1)
        return;
    if (bUpward)
    {
        // Disabled controls are passed over: down from tab 1 with set 2 current aims at 2 and
        // lands on 3.
        for (int32_t i = iTarget; i < OV_COLLECTIONS_CONTROLS; ++i)
            if (enabled(i))
            {
                m_iSelection = i;
                break;
            }
    }
    else
    {
        // If the scan finds nothing enabled, the selection stays, as with up from tab 1 while set
        // 0 is current. The repeat delay starts all the same.
        for (int32_t i = iTarget; i >= 0; --i)
            if (enabled(i))
            {
                m_iSelection = i;
                break;
            }
    }
    m_fRepeatTimer = kRepeatDelay;
}

void OvAdventureGame_Collectables::HandleInput()
{
    // Waiting for card state 0 keeps m_iCurrentSet and m_iCarousel from changing under a running
    // animation.
    if (!m_bActive || !m_ppControls || m_bBetweenStates || m_iCardState != 0)
        return;
    if (const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
        if (pOverlay->m_Overlays.IsPopupOpen())
            return;
    // Escape (or the pad's back button) is the back button, whoever opened the
    // screen: the pause screen's key must not strand the player here.
    if (IsBackPressed())
    {
        Activate(OV_COLLECTIONS_BACK);
        m_fRepeatTimer = kRepeatDelay;
        return;
    }
    // The pointer's choice is worked out afresh on each call, while the pad steps on from the
    // previous selection.
    if (g_bPointerMode)
        m_iSelection = FindControlUnderPointer();
    else
        SelectWithPad();
    if (IsAcceptPressed(false) && m_iSelection != -1)
    {
        Activate(m_iSelection);
        // Accepting does not consult this timer; setting it delays the next pad move.
        m_fRepeatTimer = kRepeatDelay;
    }
}

void OvAdventureGame_Collectables::Activate(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_COLLECTIONS_CONTROLS)
        return;
    if (iIndex < 5)
    {
        // The sound comes before the check, so a press is heard even when the swap animation makes
        // it ignored.
        PlaySound(OV_COLLECTIONS_SOUND_TAB, 1);
        if (!Done(kIds.m_uiCardSwap) || !m_ppControls)
            return;
        m_ppControls[m_iCurrentSet]->m_bEnabled = 1;
        m_ppControls[iIndex]->m_bEnabled = 0;
        Play(kIds.m_auiTabs[m_iCurrentSet], kSelected, kUnselected);
        Play(kIds.m_auiTabs[iIndex], kUnselected, kSelected);
        // The set changes now, but the old cards stay on screen until state 5 calls RefreshCards.
        // m_iCarousel is kept, so the new set appears at the same position.
        m_iCurrentSet = iIndex;
        Play(kIds.m_uiCardSwap, kSwapStart, kSwap);
        m_iCardState = 5;
        return;
    }
    if (iIndex == OV_COLLECTIONS_BACK)
    {
        PlaySound(OV_COLLECTIONS_SOUND_BACK, 1);
        // While the screen is blocked, the press sounds but the screen stays open.
        if (!OvIsCollectionsBlocked())
            SetOpen(false, false);
        return;
    }
    PlaySound(OV_COLLECTIONS_SOUND_ARROW, 1);
    if (!Done(kIds.m_uiCardMove))
        return;
    if (iIndex == OV_COLLECTIONS_PREVIOUS)
    {
        m_iCarousel = m_iCarousel == 0 ? OV_CARD_PLACES - 1 : m_iCarousel - 1;
        // Stepping back puts the new faces in first and runs the strip from its end to its start,
        // so it finishes at rest. Stepping forward does the reverse: the old faces move, and the
        // refresh follows in state 2.
        RefreshCards();
        Play(kIds.m_uiCardMove, kAnimEnd, kAnimStart);
        m_iCardState = 3;
    }
    else
    {
        m_iCarousel = m_iCarousel == OV_CARD_PLACES - 1 ? 0 : m_iCarousel + 1;
        Play(kIds.m_uiCardMove, kAnimStart, kAnimEnd);
        m_iCardState = 1;
    }
}

void OvAdventureGame_Collectables::Reset()
{
    SetOpen(false, false);
    m_iSelection = m_iPreviousSelection = 0;
    m_iCurrentSet = 0;
    // Just the two flags are cleared; identifiers, texts and images stay, so MarkCardCollected can
    // find the cards again.
    for (auto& rSet : m_Cards.m_aSets)
        for (OvCollectableRecord& rCard : rSet)
            rCard.m_bCollected = rCard.m_bNew = 0;
}
