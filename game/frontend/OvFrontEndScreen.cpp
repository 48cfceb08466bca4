/*
 * Takes a front-end screen through opening, running and closing, from the layout, intros and
 * options its derived class sets in Init. Opening waits for the layout, then starts the intros;
 * once they end, OnActive keeps the hovered control's highlight looping, and HandleInput turns
 * back and pointer clicks into Leave, CloseDropDown or an activation. Derived screens answer
 * through ShowValues and PositionHighlight; the hover flashes and the idle loop both go through
 * the latter. InitScreen has to run before the elements it names are used.
 */
#include "game/frontend/OvFrontEndScreen.h"

#include <cstdio>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "platform/OvPointerMode.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
struct Labels
{
    uint32_t m_uiPressStart = StringIdHash("PRESS_START");
    uint32_t m_uiPressEnd = StringIdHash("PRESS_END");
    uint32_t m_uiHiliteStart = StringIdHash("HILITE_START");
    uint32_t m_uiHiliteEnd = StringIdHash("HILITE_END");
    uint32_t m_uiLoopStart = StringIdHash("LOOP_START");
    uint32_t m_uiLoopEnd = StringIdHash("LOOP_END");
    uint32_t m_uiHiliteLoopStart = StringIdHash("HILITELOOP_START");
    uint32_t m_uiHiliteLoopEnd = StringIdHash("HILITELOOP_END");
};
// The labels are hashed on the first call and kept, so later flashes cost no hashing.
const Labels& L()
{
    static const Labels s_Labels;
    return s_Labels;
}
}  // namespace

// Slots 0 and 1 are fixed and the options follow, so five options fill puiIntros[0] to [6], the
// last from "ANIM_OPT05". The buffer holds 63 characters; a longer composed name would be cut and
// hash as another name.
void OvNameIntros(const char* pcScene, int32_t iOptions, uint32_t* puiIntros)
{
    char acName[64];
    std::snprintf(acName, sizeof(acName), "%s\\SCREENTITLE", pcScene);
    puiIntros[0] = StringIdHash(acName);
    std::snprintf(acName, sizeof(acName), "%s\\ANIM_FLASHES", pcScene);
    puiIntros[1] = StringIdHash(acName);
    for (int32_t i = 0; i < iOptions; ++i)
    {
        std::snprintf(acName, sizeof(acName), "%s\\ANIM_OPT%02d", pcScene, int(i + 1));
        puiIntros[2 + i] = StringIdHash(acName);
    }
}

void OvNameEntryMenu(const char* pcScene, const char* pcEntry, int32_t iEntries, uint32_t* puiIntros,
                     uint32_t* puiEntries, uint32_t* puiEntryLabels)
{
    OvNameIntros(pcScene, iEntries, puiIntros);
    char acName[64];
    for (int32_t i = 0; i < iEntries; ++i)
    {
        // Entry i counts from 01 as its intro does, so puiEntries[i], puiEntryLabels[i] and
        // puiIntros[2 + i] belong to one option.
        std::snprintf(acName, sizeof(acName), "%s\\%s%02d", pcScene, pcEntry, int(i + 1));
        puiEntries[i] = StringIdHash(acName);
        std::snprintf(acName, sizeof(acName), "OPT%02d", int(i + 1));
        puiEntryLabels[i] = StringIdHash(acName);
    }
}

void OvFrontEndScreen::InitScreen(const char* pcLayoutPath, const char* pcScene, int32_t iControls,
                                  int32_t iBackScreen)
{
    OvAdventureGame_MenuBase::Init();
    m_sLayoutPath = pcLayoutPath;
    m_uiSceneId = StringIdHash(pcScene);
    m_iBackScreen = iBackScreen;
    char acName[64];
    std::snprintf(acName, sizeof(acName), "%s\\HILITE", pcScene);
    m_uiHighlight = StringIdHash(acName);
    std::snprintf(acName, sizeof(acName), "%s\\HILITE_POS", pcScene);
    m_uiHighlightPos = StringIdHash(acName);
    std::snprintf(acName, sizeof(acName), "%s\\HILITE_STATUS", pcScene);
    m_uiHighlightStatus = StringIdHash(acName);
    AllocControls(iControls);
}

bool OvFrontEndScreen::IntrosDone() const
{
    return AreAnimationsDone(m_puiIntros, m_uiIntroCount);
}

void OvFrontEndScreen::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    // Until the layout is loaded the state stays as the base left it, and the steps below wait for
    // a later call.
    if (!m_bLoaded)
        return;
    ShowScene();
    // Drops the target a former Leave or OnQuitting left here.
    m_iNextScreen = 0;
    PlayIntros(m_puiIntros, m_uiIntroCount, m_uiIntrosWithChildren);
    ShowValues();
    m_iState = STATE_ACTIVE;
}

void OvFrontEndScreen::OnClosing()
{
    if (IntrosDone())
        m_iState = STATE_CLOSED;
}

void OvFrontEndScreen::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
    EndModalInput();
}

void OvFrontEndScreen::OnQuitting()
{
    // Close runs first so that the -1 written after it is what stands; Leave keeps the same order.
    Close();
    m_iNextScreen = -1;
}

void OvFrontEndScreen::Open()
{
    OvAdventureGame_MenuBase::Open();
    m_iSelection = -1;
    m_iPrevSelection = -1;
    BeginModalInput();
}

void OvFrontEndScreen::Close()
{
    OvAdventureGame_MenuBase::Close();
    EndModalInput();
    // OnClosing waits on these same intros, so snapping them lets the screen reach STATE_CLOSED
    // without a closing animation.
    SnapIntrosToStart(m_puiIntros, m_uiIntroCount);
    if (m_uiClosingHighlight)
        SceneManager::Get().HideObject(m_uiClosingHighlight, true);
    if (m_bSavesProfile)
        if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
            pGame->SaveCurrentProfile();
}

void OvFrontEndScreen::OnActive()
{
    // IntroOver is tested first because it also steps the title's cue sounds, which go on in
    // whatever state the screen is.
    if (!IntroOver() || m_iState != STATE_ACTIVE)
        return;
    KeepHighlightFlashing();
    OvAdventureGame_MenuBase::OnActive();
}

void OvFrontEndScreen::OnSelect(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= m_iControlCount)
        return;
    OvFrontEndNeighbours().PlayScreenSound(*this, SOUND_HOVER);
    PlaceHighlight(iIndex, true);
}

void OvFrontEndScreen::OnDeselect(int32_t iIndex)
{
    if (iIndex >= 0 && iIndex < m_iControlCount)
        PlaceHighlight(iIndex, false);
}

void OvFrontEndScreen::HandleInput()
{
    // The count is tested before m_puiIntros[0] is read, as the list is null until SetIntros.
    if (m_bInputWaitsForTitle && m_uiIntroCount &&
        !IntrosLetInputThrough(m_puiIntros[0], m_puiIntros, m_uiIntroCount))
        return;
    if (IsBackPressed())
    {
        // As a click beside it: the list goes and nothing changes.
        if (m_iDropDown >= 0)
            CloseDropDown();
        else
            Leave();
        return;
    }
    // A click away from an open list, on no control, closes it and chooses
    // nothing; a click on another control closes it and takes that control.
    if (m_iDropDown >= 0 && g_bPointerMode && IsAcceptPressed(false) && PickControlAtPointer(m_bHighestWins) < 0)
    {
        CloseDropDown();
        return;
    }
    SelectAndActivateWithPointer(m_bHighestWins);
}

uint32_t OvFrontEndScreen::PositionHighlight(int32_t, bool& rbEntry) const
{
    // 0 makes PlaceHighlight and KeepHighlightFlashing play nothing, for a screen that places no
    // highlight.
    rbEntry = false;
    return 0;
}

uint32_t OvFrontEndScreen::PlaceEntryHighlight(uint32_t uiLabel, bool bStatus, bool& rbEntry) const
{
    SceneManager::Get().ShowObject(m_uiHighlightPos, true);
    JumpToLabel(m_uiHighlightPos, uiLabel);
    if (bStatus)
        JumpToLabel(m_uiHighlightStatus, uiLabel);
    rbEntry = true;
    return m_uiHighlight;
}

void OvFrontEndScreen::PlaceHighlight(int32_t iIndex, bool bIn)
{
    // Leaving a control plays the same two labels in reverse, from HILITE_END back to
    // HILITE_START. PositionHighlight runs for that too, so it is asked about the control being
    // left, even after that control's list has closed.
    bool bEntry = false;
    if (const uint32_t uiFlash = PositionHighlight(iIndex, bEntry))
        SceneManager::Get().PlayObjectLabels(uiFlash, bIn ? L().m_uiHiliteStart : L().m_uiHiliteEnd,
                                             bIn ? L().m_uiHiliteEnd : L().m_uiHiliteStart, 0,
                                             m_bHighlightWithChildren);
}

void OvFrontEndScreen::KeepHighlightFlashing()
{
    bool bEntry = false;
    // The selection is -1 after Open, so PositionHighlight has to accept an index that is no
    // control and return 0 for it. The highlight is placed on each pass, but the loop restarts
    // only when the element has come to rest.
    const uint32_t uiFlash = PositionHighlight(m_iSelection, bEntry);
    SceneManager& rScenes = SceneManager::Get();
    if (uiFlash && rScenes.IsObjectAnimationDone(uiFlash))
        rScenes.PlayObjectLabels(uiFlash, bEntry ? L().m_uiHiliteLoopStart : L().m_uiLoopStart,
                                 bEntry ? L().m_uiHiliteLoopEnd : L().m_uiLoopEnd, 0, m_bHighlightWithChildren);
}

bool OvFrontEndScreen::IntroOver()
{
    if (m_uiIntroCount && StepTitleCues(m_puiIntros[0], m_puiTitleCues, m_uiTitleCueCount, SOUND_TITLE))
        return false;
    return IntrosDone();
}

bool OvFrontEndScreen::PressControl(int32_t iIndex)
{
    // A false return lets Activate stop before it changes a value for an index with no control
    // behind it.
    if (iIndex < 0 || iIndex >= m_iControlCount)
        return false;
    OvFrontEndNeighbours().PlayScreenSound(*this, SOUND_SELECT);
    m_ppControls[iIndex]->PlayFull();
    return true;
}

void OvFrontEndScreen::Leave()
{
    Close();
    m_iNextScreen = m_iBackScreen;
}

UI_Button* OvFrontEndScreen::MakePressButton(int32_t i, uint32_t uiElementId, float fHalfWidth, float fHalfHeight,
                                             float fX, float fY)
{
    return MakePressButton(MakeRectButton(i, uiElementId, fHalfWidth, fHalfHeight, fX, fY));
}

UI_Button* OvFrontEndScreen::MakePressButton(UI_Button* pButton)
{
    pButton->m_uiLabelA = L().m_uiPressStart;
    pButton->m_uiLabelC = L().m_uiPressEnd;
    return pButton;
}
