/*
 * Plays the help title in, shows the tutorial pop-up, and turns its pages by pointer until the
 * player leaves. Open disables the buttons and takes modal input, OnOpening waits for the layout
 * and starts the intros, and OnActive brings in the pop-up once they are done. From then on
 * Activate changes m_iPage and ShowPage redraws from it. Close undoes this in one place for the
 * back key, the back button and quitting, and OnClosing holds the screen until the title and
 * flashes have run back.
 */
#include "game/frontend/Starwake_HelpScreen.h"

#include <iterator>

#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "game/frontend/Starwake_HelpIds.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "platform/OvPointerMode.h"
#include "ui/CObjectEntry.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
namespace H = StarwakeHelp;

constexpr int32_t kSoundHover = 6, kSoundTitle = 7, kSoundSelect = 8;
constexpr uint32_t kOpeningCues[] = {51, 63};
// Tested against a title that runs backwards, so a cue counts when the frame falls to it or below.
constexpr uint32_t kClosingCues[] = {52, 64};
const uint32_t kIntros[2] = {H::SCREENTITLE, H::ANIM_FLASHES};

SceneManager& Scenes()
{
    return SceneManager::Get();
}

void PlayOnce(uint32_t uiId, uint32_t uiFrom, uint32_t uiTo)
{
    Scenes().PlayObjectLabels(uiId, uiFrom, uiTo, 0, true);
}

void SetEnabled(OvAdventureGame_VelaControl* pControl, bool bEnabled)
{
    if (pControl)
        pControl->m_bEnabled = bEnabled ? 1 : 0;
}
}  // namespace

Starwake_HelpScreen::Starwake_HelpScreen() : OvAdventureGame_MenuBase(OV_MENU_HELP)
{
    // A virtual call inside a constructor resolves to this class's own Init, so a class derived
    // from this one would not have its override run here.
    Init();
}

void Starwake_HelpScreen::Init()
{
    OvAdventureGame_MenuBase::Init();
    m_sLayoutPath = H::LAYOUT_PATH;
    m_uiSceneId = H::SCENE;
    m_iPage = 0;
    m_bPopupShown = 0;
    AllocControls(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const H::ButtonRecord& r = H::BUTTONS[i];
        auto* pButton = new UI_Button(r.m_uiElementId);
        pButton->SetRectBound(r.m_fHalfSide, r.m_fHalfSide);
        pButton->m_fPosX = r.m_fX;
        pButton->m_fPosY = r.m_fY;
        pButton->m_uiLabelA = H::PRESS_START;
        pButton->m_uiLabelC = H::PRESS_END;
        // The buttons stay disabled until ShowPage switches them on with the pop-up.
        pButton->m_bEnabled = 0;
        m_ppControls[i] = pButton;
    }
}

void Starwake_HelpScreen::Open()
{
    OvAdventureGame_MenuBase::Open();
    for (int32_t i = 0; i < m_iControlCount; ++i)
        SetEnabled(m_ppControls[i], false);
    m_iSelection = -1;
    m_iPrevSelection = -1;
    BeginModalInput();
}

void Starwake_HelpScreen::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    // Until the layout is loaded the state is left alone, so nothing is played on a scene that is
    // not there yet.
    if (!m_bLoaded)
        return;
    ShowScene();
    m_iNextScreen = 0;
    PlayIntros(kIntros, 2, 2);
    m_iState = STATE_ACTIVE;
}

void Starwake_HelpScreen::OnActive()
{
    if (StepTitleCues(H::SCREENTITLE, kOpeningCues, std::size(kOpeningCues), kSoundTitle))
        return;
    if (!AreAnimationsDone(kIntros, 2))
        return;
    // Passed once per opening: ShowPopup sets m_bPopupShown, so the next call goes on to the
    // button highlights and the base.
    if (!m_bPopupShown)
    {
        ShowPopup(true);
        return;
    }
    // The loop is made by starting the segment again each time the button's animation has ended,
    // which also lets the fade-in from OnSelect finish first. The range test protects the index
    // into BUTTONS.
    if (m_iPrevSelection >= 0 && m_iPrevSelection < m_iControlCount &&
        Scenes().IsObjectAnimationDone(H::BUTTONS[m_iPrevSelection].m_uiElementId))
        PlayOnce(H::BUTTONS[m_iPrevSelection].m_uiElementId, H::LOOP_START, H::LOOP_END);
    OvAdventureGame_MenuBase::OnActive();
}

void Starwake_HelpScreen::ShowPopup(bool bShown)
{
    // Lets Close ask for the pop-up to go out even when it never came in. A real change in either
    // direction also resets the page to 0.
    if ((m_bPopupShown != 0) == bShown)
        return;
    m_iSelection = -1;
    m_iPrevSelection = -1;
    m_iPage = 0;
    m_bPopupShown = bShown ? 1 : 0;
    SceneManager& rScenes = Scenes();
    rScenes.ShowObject(H::POPUP_TUTS, true);
    rScenes.ShowObject(H::TUT_INFO, true);
    rScenes.HideObject(H::END_INFO, true);
    if (bShown)
    {
        rScenes.PlayObjectLabels(H::POPUP_TUTS, H::ANIMIN_START, H::ANIMIN_END, 0, false);
        ShowPage();
    }
    else
        rScenes.PlayObjectLabels(H::POPUP_TUTS, H::ANIMIN_END, H::ANIMIN_START, 0, false);
    // Set on the way out as well as in, so the captions hold while the group plays its labels in
    // reverse.
    rScenes.SetObjectTextId(H::STRING_BTN_TUTORIALS[CONTROL_BACK], H::CAPTION_BACK);
    rScenes.SetObjectTextId(H::STRING_BTN_TUTORIALS[CONTROL_NEXT], H::CAPTION_TUT_NEXT);
}

void Starwake_HelpScreen::ShowPage()
{
    SceneManager& rScenes = Scenes();
    SetEnabled(m_ppControls[CONTROL_BACK], true);
    rScenes.ShowObject(H::BTN_TUTORIALS[CONTROL_BACK], true);
    // With the last page at 6, page 5 still offers next and page 6 does not.
    const bool bLast = m_iPage > OV_HELP_LAST_PAGE - 1;
    SetEnabled(m_ppControls[CONTROL_NEXT], !bLast);
    if (bLast)
        rScenes.HideObject(H::BTN_TUTORIALS[CONTROL_NEXT], true);
    else
        rScenes.ShowObject(H::BTN_TUTORIALS[CONTROL_NEXT], true);
    // All panels go first, because the new page may have fewer items than the one before it.
    for (uint32_t uiGroup : H::TUT_INFO_PANELS)
        rScenes.HideObject(uiGroup, true);

    const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    if (!pOverlay || m_iPage < 0 || m_iPage >= OV_TUTORIAL_TOPICS)
        return;
    const OvTutorialTopic& rRecord = pOverlay->m_aTopics[m_iPage];
    // The panel, text and picture arrays hold three elements each, so a count outside 1..3 is not
    // drawn. A count of 2 shows panel 1, then panel 0, and panel 2 stays hidden.
    if (rRecord.m_iPages < 1 || rRecord.m_iPages > 3)
        return;
    // The last item first, as the pop-up's groups stack.
    for (int32_t i = rRecord.m_iPages - 1; i >= 0; --i)
    {
        rScenes.ShowObject(H::TUT_INFO_PANELS[i], true);
        rScenes.SetObjectTextId(H::STRING_TUT[i], rRecord.m_auiHints[i]);
        rScenes.SetObjectTexture(H::IMG_TUT[i], rRecord.m_auiPictures[i]);
    }
    rScenes.SetObjectTextId(H::HEADER_TUTORIALS, rRecord.m_uiTitle);
}

void Starwake_HelpScreen::HandleInput()
{
    // Returns before the pointer is read, so a click in the same frame cannot activate a button of
    // a screen that is already closing.
    if (IsBackPressed())
    {
        Close();
        m_iNextScreen = OV_MENU_MAIN;
        return;
    }
    // A pad cannot reach the buttons: only the back key answers it.
    SelectAndActivateWithPointer();
}

void Starwake_HelpScreen::OnSelect(int32_t iIndex)
{
    if (iIndex < 0)
        return;
    OvMenuNeighbours& rNeighbours = OvFrontEndNeighbours();
    rNeighbours.PlayScreenSound(*this, kSoundHover);
    // The fade-in starts only when the button is at rest, so it does not cut into an animation
    // still running; OnDeselect does not wait in this way.
    if ((iIndex == CONTROL_BACK || iIndex == CONTROL_NEXT) &&
        Scenes().IsObjectAnimationDone(H::BUTTONS[iIndex].m_uiElementId))
        PlayOnce(H::BUTTONS[iIndex].m_uiElementId, H::OFF, H::ON);
    // The second play is the screen's own (the sounds overlap), not a slip.
    rNeighbours.PlayScreenSound(*this, kSoundHover);
}

void Starwake_HelpScreen::OnDeselect(int32_t iIndex)
{
    if (iIndex == CONTROL_BACK || iIndex == CONTROL_NEXT)
        PlayOnce(H::BUTTONS[iIndex].m_uiElementId, H::ON, H::OFF);
}

void Starwake_HelpScreen::Activate(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= m_iControlCount)
        return;
    OvMenuNeighbours& rNeighbours = OvFrontEndNeighbours();
    rNeighbours.PlayScreenSound(*this, kSoundSelect);
    m_ppControls[iIndex]->PlayFull();
    // Again, as on hover: the screen plays its press twice.
    rNeighbours.PlayScreenSound(*this, kSoundSelect);
    m_ppControls[iIndex]->PlayFull();
    if (iIndex == CONTROL_BACK)
    {
        // From page 2 back goes to page 1; only on page 0 does it leave. Both cases return, so the
        // code below the block runs for the next button alone.
        if (m_iPage > 0)
        {
            --m_iPage;
            ShowPage();
            return;
        }
        Close();
        m_iNextScreen = OV_MENU_MAIN;
        m_iSelection = -1;
        return;
    }
    if (m_iPage < OV_HELP_LAST_PAGE)
    {
        ++m_iPage;
        ShowPage();
    }
}

void Starwake_HelpScreen::Close()
{
    OvAdventureGame_MenuBase::Close();
    EndModalInput();
    // Also puts m_iPage back to 0, so the next opening begins at the first page.
    ShowPopup(false);
    // The title and the flashes play back to their start; the closing state
    // hears the title's cues on the way.
    for (uint32_t uiId : kIntros)
        if (CObjectEntry* pObject = Scenes().FindObject(uiId))
            pObject->PlayToLabel(H::ANIMIN_START, 0);
    Scenes().HideObject(H::HILITE, true);
}

void Starwake_HelpScreen::OnClosing()
{
    const SceneManager& rScenes = Scenes();
    if (!rScenes.IsObjectAnimationDone(H::SCREENTITLE))
    {
        const CObjectEntry* pTitle = rScenes.FindObject(H::SCREENTITLE);
        const uint32_t uiFrame = pTitle ? pTitle->m_uiFrame : 0;
        // A cue sounds when the frame drops past it between two calls: from 70 to 60 crosses 64,
        // and from 60 to 50 crosses 52. The break allows one sound per call, so a jump from 70 to
        // 50 is heard once.
        for (uint32_t uiCue : kClosingCues)
            if (m_uiLastFrame > uiCue && uiFrame <= uiCue)
            {
                OvFrontEndNeighbours().PlayScreenSound(*this, kSoundTitle);
                break;
            }
        m_uiLastFrame = uiFrame;
        return;
    }
    // The title has finished by now, but the flashes may still be running back, and the screen
    // closes only when both are done.
    if (AreAnimationsDone(kIntros, 2))
        m_iState = STATE_CLOSED;
}

void Starwake_HelpScreen::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
    EndModalInput();
}

void Starwake_HelpScreen::OnQuitting()
{
    Close();
    // Written after Close, as on the other ways out, but with -1 in place of the main menu.
    m_iNextScreen = -1;
}
