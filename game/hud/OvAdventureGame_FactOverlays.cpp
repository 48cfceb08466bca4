/*
 * Takes one pop-up through opening, waiting for the button, playing out and hiding, driven by
 * flags. ShowFact and ShowCard fill in the texts and call Open, which takes hold of the game clock
 * and the HUD. HandleInput turns a press into m_bCloseRequested; Update waits for the button's
 * animation, plays the pop-up out under m_bClosing and hides it once that has ended. m_bPopupOpen
 * stays set through the closing phase. Close and a blocking screen skip the animation, and these
 * routes too give the holds back through ReleaseHolds.
 */
#include "game/hud/OvAdventureGame_FactOverlays.h"

#include <string>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "platform/OvInputManager.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
// Hashes the full element path, for example COLLECTS\COLLECT_POPUP; a bare element name would give
// a different id.
uint32_t Id(const char* pcElement)
{
    return StringIdHash((std::string(OV_FACTS_SCENE) + "\\" + pcElement).c_str());
}

const uint32_t kPopup = Id("COLLECT_POPUP");
const uint32_t kFactsInfo = Id("FACTS_INFO");
const uint32_t kFactsTitle = Id("FACTS_TITLE");
const uint32_t kFactsDesc = Id("FACTS_DESC");
const uint32_t kCardsInfo = Id("CARDS_INFO");
const uint32_t kCardsTitle = Id("CARDS_TITLE");
const uint32_t kCardsDesc = Id("CARDS_DESC");
const uint32_t kCardImage = Id("CARD_IMG");
const uint32_t kButtons[2] = {Id("COLLECT_BTN01"), Id("COLLECT_BTN02")};
const uint32_t kCollectionsScene = StringIdHash("COLLECTIONS");
const uint32_t kEmpty = StringIdHash("EMPTY");
const uint32_t kAnimInStart = StringIdHash("ANIMIN_START");
const uint32_t kAnimInEnd = StringIdHash("ANIMIN_END");
const uint32_t kLoopStart = StringIdHash("LOOP_START");
const uint32_t kLoopEnd = StringIdHash("LOOP_END");
const uint32_t kPressStart = StringIdHash("PRESS_START");
const uint32_t kPressEnd = StringIdHash("PRESS_END");
const uint32_t kOn = StringIdHash("ON");
const uint32_t kOff = StringIdHash("OFF");

constexpr float kButtonX[2] = {342.0f, 915.0f};
constexpr float kButtonY = 480.0f;
constexpr int32_t kSoundOpen = 7, kSoundMove = 6, kSoundPress = 8;
constexpr int32_t kLinear = 0, kEased = 1;

SceneManager& Scenes()
{
    return SceneManager::Get();
}

void ClearInput()
{
    if (OvInputManager* pInput = OvInputManager::Get())
        pInput->ClearDeviceStates();
}
}  // namespace

OvAdventureGame_FactOverlays::~OvAdventureGame_FactOverlays()
{
    // Called here because the override is still reachable; once this destructor has finished, a
    // virtual call goes to the base version.
    Shutdown();
    DestructBase();
}

void OvAdventureGame_FactOverlays::Init()
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (!pGame || pGame->GetEpisode() < 1)
        return;
    m_bPopupOpen = m_bCloseRequested = m_bClosing = 0;
    m_iSelected = m_iPrevSelected = -1;
    m_sLayoutPath = std::string(pGame->GetEpisodeDataFolder(pGame->GetEpisode()).GetCString()) + OV_FACTS_LAYOUT;
    m_uiSceneId = StringIdHash(OV_FACTS_SCENE);
    AllocControls(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        UI_Button* pButton = new UI_Button(kButtons[i]);
        pButton->m_uiLabelA = kPressStart;
        pButton->m_uiLabelC = kPressEnd;
        pButton->m_fPosX = kButtonX[i];
        pButton->m_fPosY = kButtonY;
        // The second button, centred on (915, 480), therefore reacts from 862.5 to 967.5 across
        // and from 460 to 500 down.
        pButton->SetRectBound(OV_FACTS_BUTTON_HALF_WIDTH, OV_FACTS_BUTTON_HALF_HEIGHT);
        pButton->m_bEnabled = 0;
        m_ppControls[i] = pButton;
    }
    OvAdventureGame_VelaBase::Init();
}

void OvAdventureGame_FactOverlays::Shutdown()
{
    // Close initialises an uninitialised object, so an unguarded call could set the layout up
    // again in the middle of a shutdown.
    if (m_bInitialised)
        Close();
    ReleaseHolds();
    m_sLayoutPath.clear();
    OvAdventureGame_VelaBase::Shutdown();
}

void OvAdventureGame_FactOverlays::ReleaseHolds()
{
    EndModalInput();
    if (!m_bHolding)
        return;
    // Cleared before the calls out, so a second release, from whichever route, stops at the check
    // above.
    m_bHolding = 0;
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->SetModalScreen(this, 0);
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowHud(this, true);
}

bool OvAdventureGame_FactOverlays::IsBlocked() const
{
    // With no owner the pause and collections tests are skipped and only the front-end menus can
    // block.
    return (m_pOwner && (m_pOwner->Neighbours().IsPauseShown() || m_pOwner->Neighbours().IsCollectionsShown())) ||
           IsUiMenuScreenOpen();
}

// --- Opening -------------------------------------------------------------------------------------

void OvAdventureGame_FactOverlays::Open(int32_t iKind)
{
    m_iKind = iKind;
    m_bPopupOpen = 1;
    m_bCloseRequested = 0;
    m_iSelected = m_iPrevSelected = -1;
    // A screen that never initialised (before episode 1) has nothing to show:
    // its flags change, but it holds neither the game clock nor the HUD.
    if (!m_bInitialised)
        return;
    PlaySound(kSoundOpen, 1);
    BeginModalInput();
    RaiseScene();
    Scenes().ShowObject(kPopup, true);
    ShowPanel();
    Scenes().PlayObjectLabels(kPopup, kAnimInStart, kAnimInEnd, kEased, false);
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->SetModalScreen(this, 1);
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowHud(this, false);
    m_bHolding = 1;
    if (m_ppControls)
        m_ppControls[1]->m_bEnabled = 1;
}

void OvAdventureGame_FactOverlays::ShowPanel()
{
    const bool bCard = m_iKind == OV_FACT_KIND_CARD;
    Scenes().ShowObject(bCard ? kCardsInfo : kFactsInfo, true);
    Scenes().HideObject(bCard ? kFactsInfo : kCardsInfo, true);
}

void OvAdventureGame_FactOverlays::ShowFact(uint32_t uiTitle, uint32_t uiDescription)
{
    Scenes().SetObjectTextId(kFactsTitle, uiTitle);
    Scenes().SetObjectTextId(kFactsDesc, uiDescription);
    Open(OV_FACT_KIND_FACT);
}

void OvAdventureGame_FactOverlays::ShowCard(uint32_t uiTitle, uint32_t uiDescription, uint32_t uiPicture)
{
    SceneManager& rScenes = Scenes();
    // A text the collections package lacks becomes EMPTY; otherwise the card would appear with the
    // previous card's wording.
    if (!rScenes.SetObjectTextIdFromScene(kCardsTitle, uiTitle, kCollectionsScene))
        rScenes.SetObjectTextId(kCardsTitle, kEmpty);
    if (!rScenes.SetObjectTextIdFromScene(kCardsDesc, uiDescription, kCollectionsScene))
        rScenes.SetObjectTextId(kCardsDesc, kEmpty);
    // A picture the collections package lacks leaves the previous one.
    rScenes.SetObjectTextureFromScene(kCardImage, uiPicture, kCollectionsScene);
    Open(OV_FACT_KIND_CARD);
}

// --- Closing -------------------------------------------------------------------------------------

void OvAdventureGame_FactOverlays::RequestClose()
{
    EndModalInput();
    if (!m_bPopupOpen)
        return;
    // Only a request: m_iSelected is kept so that Update can wait for that button's press
    // animation before the pop-up plays out.
    m_bCloseRequested = 1;
    if (m_ppControls)
        m_ppControls[1]->m_bEnabled = 0;
}

void OvAdventureGame_FactOverlays::Close()
{
    // An Init that gets through clears the open flags, so the call then ends at the check below
    // with nothing to hide.
    if (!m_bInitialised)
        Init();
    EndModalInput();
    if (!m_bPopupOpen && !m_bClosing)
        return;
    Scenes().HideObject(kPopup, true);
    m_bPopupOpen = m_bClosing = m_bCloseRequested = 0;
    if (m_ppControls)
        m_ppControls[1]->m_bEnabled = 0;
    // Closed at once, the pop-up no longer holds the game clock or the HUD.
    ReleaseHolds();
}

// --- Per frame -----------------------------------------------------------------------------------

void OvAdventureGame_FactOverlays::Update()
{
    if (!m_bInitialised)
    {
        // Nothing can show it or answer it: an open request lapses.
        m_bPopupOpen = m_bClosing = m_bCloseRequested = 0;
        return;
    }
    OvAdventureGame_VelaBase::Update();
    // Input comes before the closing steps, so a back press, which leaves no button selected, can
    // start the closing animation in this same update.
    HandleInput();
    const bool bBlocked = IsBlocked();
    if (bBlocked || (!m_bPopupOpen && Scenes().IsObjectAnimationDone(kPopup)))
    {
        Scenes().HideObject(kPopup, true);
        if (bBlocked && (m_bPopupOpen || m_bClosing))
        {
            // Hidden by a blocking screen, it does not come back: the modal
            // list (the game clock) and the HUD are given back now.
            m_bCloseRequested = 0;
            if (m_ppControls)
                m_ppControls[1]->m_bEnabled = 0;
            ReleaseHolds();
        }
        m_bPopupOpen = m_bClosing = 0;
    }
    else if (m_bPopupOpen)
    {
        Scenes().ShowObject(kPopup, true);
        ShowPanel();
    }

    if (m_bClosing)
    {
        // Device states are wiped while the pop-up plays out, so a press made now is not left
        // standing for code that reads them later.
        ClearInput();
        ShowPanel();
        if (Scenes().IsObjectAnimationDone(kPopup))
        {
            Scenes().HideObject(kPopup, true);
            m_bPopupOpen = m_bClosing = 0;
            ReleaseHolds();
        }
    }
    if (m_bPopupOpen && !m_bClosing && !m_bCloseRequested)
    {
        for (int32_t i = 0; i < 2; ++i)
        {
            // Each button finishes its current transition first; restarting here every frame would
            // cut the on, off or press animation short.
            if (!Scenes().IsObjectAnimationDone(kButtons[i]))
                continue;
            if (i == m_iSelected)
                Scenes().PlayObjectLabels(kButtons[i], kLoopStart, kLoopEnd, kLinear, true);
            else
                Scenes().PlayObjectLabels(kButtons[i], kOff, kOff, kLinear, true);
        }
    }
    if (m_bPopupOpen && m_bCloseRequested)
    {
        ClearInput();
        // With button 1 pressed this waits until its press animation ends; after a back press the
        // selection is -1 and there is nothing to wait for. The m_bClosing step lies above, so the
        // end of the closing animation is first looked for in the next update.
        if (m_iSelected < 0 || Scenes().IsObjectAnimationDone(kButtons[m_iSelected]))
        {
            Scenes().PlayObjectLabels(kPopup, kAnimInEnd, kAnimInStart, kEased, false);
            m_bClosing = 1;
            m_bCloseRequested = 0;
            m_iSelected = m_iPrevSelected = -1;
        }
    }
}

// Returning on an unchanged index keeps a resting pointer from replaying the animation and sound
// each frame. Moving from -1 to 1 plays button 1 on with the sound; moving from 1 to -1 plays it
// off silently.
void OvAdventureGame_FactOverlays::SetSelection(int32_t iSelected)
{
    if (iSelected == m_iSelected)
        return;
    const int32_t iPrevious = m_iSelected;
    m_iSelected = iSelected;
    if (iSelected >= 0)
    {
        Scenes().PlayObjectLabels(kButtons[iSelected], kOn, kOn, kLinear, true);
        Scenes().PlayObjectLabels(kButtons[iSelected], kOff, kOn, kLinear, true);
        PlaySound(kSoundMove, 1);
    }
    if (iPrevious >= 0)
        Scenes().PlayObjectLabels(kButtons[iPrevious], kOn, kOff, kLinear, true);
}

void OvAdventureGame_FactOverlays::HandleInput()
{
    // Nothing is read until the entry animation is over, nor once a close is pending, so one
    // pop-up cannot be answered twice.
    if (!m_bPopupOpen || m_bCloseRequested || m_bClosing || !m_ppControls ||
        !Scenes().IsObjectAnimationDone(kPopup))
        return;
    m_iPrevSelected = m_iSelected;
    if (IsBackPressed())
    {
        m_iSelected = -1;
        RequestClose();
        return;
    }
    // Pointer mode follows the pointer and may select nothing. Otherwise some button has to be
    // selected; Init disables both and Open enables only index 1, so the default comes out as 1.
    if (g_bPointerMode)
        SetSelection(FindControlUnderPointer());
    else if (m_iSelected == -1)
        SetSelection(m_ppControls[0]->m_bEnabled ? 0 : 1);
    if (!IsAcceptPressed(false))
        return;
    // The accept press is consumed even when no button is selected, such as a click beside the
    // button.
    ClearInput();
    if (m_iSelected < 0)
        return;
    PlaySound(kSoundPress, 1);
    m_ppControls[m_iSelected]->PlayFull();
    RequestClose();
}
