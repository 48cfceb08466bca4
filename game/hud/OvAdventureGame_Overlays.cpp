/*
 * Draws and drives the layer laid over the room: generic and tutorial pop-ups, the objective
 * notice, the save icon, letterbox bars, fade, title card, cursor and vehicle buttons. The show
 * and close methods mostly set flags and start scene animations; Update then reads input, finishes
 * closes, replays loops and brings back covers that had to wait. Both pop-up kinds share one
 * selection, one pressed result and one modal entry keyed by this object, so closing one has to
 * look at whether the other is open. Bars and fade each keep a shown flag and a requested flag,
 * and the requested one outlives a title, menu screen or mini-game that keeps the cover away.
 */
#include "game/hud/OvAdventureGame_Overlays.h"

#include <cmath>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameMiniGames.h"
#include "game/OvSgPropNode.h"
#include "game/hud/OvAdventureGame_HudManager.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "runtime/OvClockManager.h"
#include "ui/CLayoutView.h"
#include "ui/CObjectEntry.h"
#include "ui/KeyFrame.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

// The index is the label number that callers pass in and that comes back as the pressed result.
// The name doubles as the text's id once hashed, so reordering the table changes both the button
// texts and the meaning of every result.
const char* const g_apcOverlayLabelNames[OV_OVERLAY_LABELS] = {"OK", "CANCEL", "YES", "NO", "NEXT", "BACK"};

namespace
{
const uint32_t kScene = StringIdHash("POPUP");
// The second place SetObjectiveText looks for a text that the pop-up scene does not have.
const uint32_t kPauseScene = StringIdHash(OV_PAUSE_SCENE);

const uint32_t kPopupGeneric = StringIdHash("POPUP\\POPUP_GENERIC");
const uint32_t kHeaderGeneric = StringIdHash("POPUP\\HEADER_GENERIC");
const uint32_t kDescGeneric = StringIdHash("POPUP\\DESC_GENERIC");
const uint32_t kStringGeneric = StringIdHash("POPUP\\STRING_GENERIC");
const uint32_t kPcStringBtn01 = StringIdHash("POPUP\\PC_STRING_BTN01");
const uint32_t kStringBtn02Generic = StringIdHash("POPUP\\STRING_BTN02_GENERIC");
const uint32_t kBtn01Generic = StringIdHash("POPUP\\BTN01_GENERIC");
const uint32_t kBtn02Generic = StringIdHash("POPUP\\BTN02_GENERIC");
const uint32_t kPopupTuts = StringIdHash("POPUP\\POPUP_TUTS");
const uint32_t kHeaderTutorials = StringIdHash("POPUP\\HEADER_TUTORIALS");
const uint32_t kTutInfo = StringIdHash("POPUP\\TUT_INFO");
const uint32_t kEndInfo = StringIdHash("POPUP\\END_INFO");
const uint32_t kTutPanel[3] = {StringIdHash("POPUP\\TUT01_INFO"), StringIdHash("POPUP\\TUT02_INFO"),
                               StringIdHash("POPUP\\TUT03_INFO")};
const uint32_t kTutString[3] = {StringIdHash("POPUP\\STRING_TUT01"), StringIdHash("POPUP\\STRING_TUT02"),
                                StringIdHash("POPUP\\STRING_TUT03")};
const uint32_t kTutImage[3] = {StringIdHash("POPUP\\IMG_TUT01"), StringIdHash("POPUP\\IMG_TUT02"),
                               StringIdHash("POPUP\\IMG_TUT03")};
const uint32_t kBtn01Tutorials = StringIdHash("POPUP\\BTN01_TUTORIALS");
const uint32_t kBtn02Tutorials = StringIdHash("POPUP\\BTN02_TUTORIALS");
const uint32_t kStringBtn01Tutorials = StringIdHash("POPUP\\STRING_BTN01_TUTORIALS");
const uint32_t kStringBtn02Tutorials = StringIdHash("POPUP\\STRING_BTN02_TUTORIALS");
const uint32_t kStringEnd = StringIdHash("POPUP\\STRING_END");
const uint32_t kEndImage = StringIdHash("POPUP\\END_IMG");
const uint32_t kPopupObjectives = StringIdHash("POPUP\\POPUP_OBJECTIVES");
const uint32_t kStringObjectives = StringIdHash("POPUP\\STRING_OBJECTIVES");
const uint32_t kSaveAnim = StringIdHash("POPUP\\SAVE_ANIM");
const uint32_t kSaveIcon = StringIdHash("POPUP\\SAVE_ICON");
const uint32_t kFade = StringIdHash("POPUP\\FADE");
const uint32_t kLetterBox = StringIdHash("POPUP\\LETTERBOX");
const uint32_t kTempTitle = StringIdHash("POPUP\\TEMPTITLE");
const uint32_t kCursor = StringIdHash("POPUP\\CURSOR");
const uint32_t kVessixHud = StringIdHash("POPUP\\VESSIXHUD");
const uint32_t kVessixPos[3] = {StringIdHash("POPUP\\VESSIX_BTN01_POS"), StringIdHash("POPUP\\VESSIX_BTN02_POS"),
                                StringIdHash("POPUP\\VESSIX_BTN03_POS")};

// Labels on the scene objects' timelines. Playing from one to the other runs an animation,
// swapping the two runs it backwards, and giving the same label twice holds one pose.
const uint32_t kAnimInStart = StringIdHash("ANIMIN_START");
const uint32_t kAnimInEnd = StringIdHash("ANIMIN_END");
const uint32_t kAnimStart = StringIdHash("ANIM_START");
const uint32_t kAnimEnd = StringIdHash("ANIM_END");
const uint32_t kLoopStart = StringIdHash("LOOP_START");
const uint32_t kLoopEnd = StringIdHash("LOOP_END");
const uint32_t kPressStart = StringIdHash("PRESS_START");
const uint32_t kPressEnd = StringIdHash("PRESS_END");
const uint32_t kOn = StringIdHash("ON");
const uint32_t kOff = StringIdHash("OFF");
const uint32_t kKeyFrame0 = StringIdHash("KEYFRAME_0");
const uint32_t kArrow = StringIdHash("ARROW");
const uint32_t kHand = StringIdHash("HAND");
const uint32_t kNewObjective = StringIdHash("NEW_OBJECTIVE");
const uint32_t kEndDescription = StringIdHash("END_DESC");
const uint32_t kEndPicture = StringIdHash("finish_ep_img.tga");

constexpr int32_t kLinear = 0, kEased = 1;
constexpr int32_t kSoundSelect = 6, kSoundOpen = 7, kSoundPress = 8, kMenuSoundTitle = 3;

// Each button's face is a square quad 2 x half side across about its centre,
// and its hit rectangle is that square.
struct ControlRow
{
    const char* m_pcElement;
    float m_fX, m_fY, m_fHalfSide;
};
// Init puts row i in control slot i, so the rows must stay in the order of the OvOverlayControl
// values. Positions are in the 1280 by 720 space that SelectWithPointer converts to: the first
// button, centred on 344 with a half side of 52.5, spans 291.5 to 396.5 across.
const ControlRow kControls[OV_OVERLAY_CONTROLS] = {
    {"POPUP\\BTN01_GENERIC", 344.0f, 475.0f, 52.5f},   {"POPUP\\BTN02_GENERIC", 913.0f, 475.0f, 52.5f},
    {"POPUP\\BTN01_TUTORIALS", 269.0f, 475.0f, 52.5f}, {"POPUP\\BTN02_TUTORIALS", 992.0f, 475.0f, 52.5f},
    {"POPUP\\VESSIX_BTN01", 442.8f, 127.9f, 52.5f},    {"POPUP\\VESSIX_BTN02", 1006.0f, 123.0f, 36.25f},
    {"POPUP\\VESSIX_BTN03", 802.8f, 127.9f, 52.5f}};

SceneManager& Scenes()
{
    return SceneManager::Get();
}

// Start and end are the same label, so the element takes that pose at once instead of moving to
// it.
void JumpTo(uint32_t uiElement, uint32_t uiLabel, bool bWithChildren)
{
    Scenes().PlayObjectLabels(uiElement, uiLabel, uiLabel, kLinear, bWithChildren);
}

// A label outside the table, OV_OVERLAY_NONE for instance when it lies outside, gives text id 0
// rather than a read past the array.
uint32_t LabelText(int32_t iLabel)
{
    return iLabel >= 0 && iLabel < OV_OVERLAY_LABELS ? StringIdHash(g_apcOverlayLabelNames[iLabel]) : 0;
}

// The pointer serves as the key of the entry: what was added with one pointer must be removed with
// the same one. Without a game manager nothing is registered.
void SetModal(void* pScreen, bool bAdd)
{
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->SetModalScreen(pScreen, bAdd ? 1 : 0);
}

void ClearInput()
{
    if (OvInputManager* pInput = OvInputManager::Get())
        pInput->ClearDeviceStates();
}

const OvClockManager* Clock()
{
    return OvClockManager::Get();
}

// Null when there is no input manager, no mouse is counted, or the first device is not an OvMouse;
// callers have to test for it.
OvMouse* FirstMouse()
{
    OvInputManager* pInput = OvInputManager::Get();
    return pInput && pInput->m_uiMouseCount ? dynamic_cast<OvMouse*>(pInput->m_apMice[0]) : nullptr;
}
}  // namespace

OvAdventureGame_Overlays::OvAdventureGame_Overlays()
{
    Init();
}

OvAdventureGame_Overlays::~OvAdventureGame_Overlays()
{
    DestructBase();
}

// Clears members only and touches no scene object, so it does not take down anything already
// drawn.
void OvAdventureGame_Overlays::ResetState()
{
    m_bSaveIconShown = m_bObjectiveShown = m_bPopupOpen = m_bPopupCloseRequested = 0;
    m_bTutorialCloseRequested = m_bLetterBoxShown = m_bLetterBoxRequested = 0;
    m_bFadeShown = m_bFadeRequested = m_bTitleShown = m_bHideOverlays = m_bTutorialOpen = 0;
    m_bVehicleMode = m_bPointerDriven = 0;
    m_iCursorMode = 0;
    m_iSelected = m_iPrevSelected = m_iPressedResult = OV_OVERLAY_NONE;
    m_iButton1Label = m_iButton2Label = OV_OVERLAY_NONE;
}

// The layout path, scene id and control slots are all filled in before the base class's Init runs
// at the end.
void OvAdventureGame_Overlays::Init()
{
    ResetState();
    m_sLayoutPath = OV_POPUP_LAYOUT_PATH;
    m_uiSceneId = kScene;
    AllocControls(OV_OVERLAY_CONTROLS);
    for (int32_t i = 0; i < OV_OVERLAY_CONTROLS; ++i)
    {
        auto* pButton = new UI_Button(StringIdHash(kControls[i].m_pcElement));
        pButton->m_uiLabelA = kPressStart;
        pButton->m_uiLabelC = kPressEnd;
        pButton->m_fPosX = kControls[i].m_fX;
        pButton->m_fPosY = kControls[i].m_fY;
        pButton->SetRectBound(kControls[i].m_fHalfSide, kControls[i].m_fHalfSide);
        // Buttons start disabled, and both selection methods skip disabled ones. Each service
        // enables just the buttons it offers and its close disables them again.
        pButton->m_bEnabled = 0;
        m_ppControls[i] = pButton;
    }
    OvAdventureGame_VelaBase::Init();
}

// --- Controls -------------------------------------------------------------------------------------

void OvAdventureGame_Overlays::SetControlEnabled(int32_t iIndex, bool bEnabled)
{
    // An index out of range or an empty slot is ignored, so callers need no test of their own.
    if (iIndex >= 0 && iIndex < m_iControlCount && m_ppControls[iIndex])
        m_ppControls[iIndex]->m_bEnabled = bEnabled ? 1 : 0;
}

bool OvAdventureGame_Overlays::IsControlEnabled(int32_t iIndex) const
{
    return iIndex >= 0 && iIndex < m_iControlCount && m_ppControls[iIndex] && m_ppControls[iIndex]->m_bEnabled;
}

bool OvAdventureGame_Overlays::IsControlDone(int32_t iIndex) const
{
    // A control that does not exist counts as done; otherwise a close waiting for its animation
    // would never finish.
    if (iIndex < 0 || iIndex >= m_iControlCount || !m_ppControls[iIndex])
        return true;
    return Scenes().IsObjectAnimationDone(m_ppControls[iIndex]->m_uiElementId);
}

// --- Generic pop-up ---------------------------------------------------------------------------------

void OvAdventureGame_Overlays::ShowPopupFrame()
{
    // A pop-up opens over whatever screen is up (the pause screen's question,
    // a game's card).
    RaiseScene();
    Scenes().ShowObject(kPopupGeneric, true);
    Scenes().PlayObjectLabels(kPopupGeneric, kAnimInStart, kAnimInEnd, kLinear, true);
}

// The common start of ShowPopup and ShowMessage, which test m_bPopupOpen first so that modal input
// is not begun twice for one pop-up. The texts are set before the frame starts to open.
void OvAdventureGame_Overlays::OpenPopupFrame(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString)
{
    PlaySound(kSoundOpen, 1);
    m_iSelected = m_iPrevSelected = OV_OVERLAY_NONE;
    SetModal(this, true);
    m_bPopupOpen = 1;
    // Marks the press that may have opened the pop-up, so that HandleInput does not take it as a
    // press that cuts the opening short. Update clears it at its end.
    m_bJustOpened = 1;
    Scenes().SetObjectTextId(kHeaderGeneric, uiHeader);
    Scenes().SetObjectTextId(kDescGeneric, uiDescription);
    Scenes().SetObjectTextId(kStringGeneric, uiString);
    ShowPopupFrame();
    BeginModalInput();
}

void OvAdventureGame_Overlays::SetButton2Label(int32_t iLabel)
{
    // Text and stored label change together, because the stored label is what OnControlPressed
    // reports for this button.
    Scenes().SetObjectTextId(kStringBtn02Generic, LabelText(iLabel));
    m_iButton2Label = iLabel;
}

void OvAdventureGame_Overlays::ShowPopup(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString,
                                         int32_t iLabel1, int32_t iLabel2)
{
    // A request made while a pop-up is up is dropped, not queued. A pop-up that has been asked to
    // close still counts as open until FinishClose clears the flag.
    if (m_bPopupOpen)
        return;
    OpenPopupFrame(uiHeader, uiDescription, uiString);
    Scenes().SetObjectTextId(kPcStringBtn01, LabelText(iLabel1));
    m_iButton1Label = iLabel1;
    Scenes().ShowObject(kBtn02Generic, true);
    SetButton2Label(iLabel2);
    SetControlEnabled(OvOverlayControl_PopupButton1, true);
    SetControlEnabled(OvOverlayControl_PopupButton2, true);
}

void OvAdventureGame_Overlays::ShowMessage(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString,
                                           int32_t iLabel)
{
    if (m_bPopupOpen)
        return;
    OpenPopupFrame(uiHeader, uiDescription, uiString);
    // Has to follow OpenPopupFrame, which shows the whole frame again. A message has only button
    // 2; button 1 also stays disabled, so its old label cannot be reported.
    Scenes().HideObject(kBtn01Generic, true);
    SetButton2Label(iLabel);
    SetControlEnabled(OvOverlayControl_PopupButton2, true);
}

// Takes plain strings instead of text ids and plays no opening sound; otherwise it sets the same
// state as a message with one button.
void OvAdventureGame_Overlays::ShowCardText(const char* pcHeader, const char* pcDescription, const char* pcString,
                                            int32_t iLabel)
{
    m_iSelected = m_iPrevSelected = OV_OVERLAY_NONE;
    SetModal(this, true);
    m_bPopupOpen = 1;
    m_bJustOpened = 1;
    // The generators store at most 1023 characters, whatever the caller hands in.
    m_HeaderText.SetText(pcHeader);
    m_DescriptionText.SetText(pcDescription);
    m_StringText.SetText(pcString);
    // The scene is handed the addresses of this object's own generators, not of the caller's
    // strings, so the strings need not outlive the call.
    Scenes().SetTextObjectGenerator(kHeaderGeneric, &m_HeaderText);
    Scenes().SetTextObjectGenerator(kDescGeneric, &m_DescriptionText);
    Scenes().SetTextObjectGenerator(kStringGeneric, &m_StringText);
    ShowPopupFrame();
    Scenes().HideObject(kBtn01Generic, true);
    SetButton2Label(iLabel);
    SetControlEnabled(OvOverlayControl_PopupButton2, true);
    BeginModalInput();
}

void OvAdventureGame_Overlays::PutAway(uint32_t uiFrame)
{
    // In its closed pose, clear, as a played close leaves it: hidden alone it
    // would come back whole, drawn open over the room with its buttons dead,
    // as soon as the scene is shown again (the pause screen hides it and shows
    // it again as it closes).
    JumpTo(uiFrame, kAnimInStart, true);
    Scenes().HideObject(uiFrame, true);
}

// An instant close finishes everything here. A played close only raises the request, and
// StepClosing later plays the frame out and clears the open flag. Does nothing when no pop-up is
// open.
void OvAdventureGame_Overlays::ClosePopup(bool bInstant)
{
    if (!m_bPopupOpen)
        return;
    if (bInstant)
    {
        // Both pop-up kinds register under the same pointer, so the modal entry must stay while a
        // tutorial is still up.
        if (!m_bTutorialOpen)
            SetModal(this, false);
        PutAway(kPopupGeneric);
        if (!m_bTutorialOpen)
            PutAway(kPopupTuts);
        m_bPopupOpen = 0;
        m_bPopupCloseRequested = 0;
    }
    else
        m_bPopupCloseRequested = 1;
    if (!m_bVehicleMode)
        EndModalInput();
    // Disabled at once even for a played close, so the buttons cannot be selected again while the
    // frame goes away. m_iSelected is left alone because FinishClose waits on that button's
    // animation.
    SetControlEnabled(OvOverlayControl_PopupButton1, false);
    SetControlEnabled(OvOverlayControl_PopupButton2, false);
}

// --- Tutorial pop-up --------------------------------------------------------------------------------

void OvAdventureGame_Overlays::OpenTutorial(uint32_t uiTitle)
{
    PlaySound(kSoundOpen, 1);
    m_iSelected = m_iPrevSelected = OV_OVERLAY_NONE;
    SetModal(this, true);
    BeginModalInput();
    m_bTutorialOpen = 1;
    m_bJustOpened = 1;
    // Title 0 comes from ShowEpisodeComplete and leaves the header and the button texts as they
    // are.
    if (uiTitle)
        Scenes().SetObjectTextId(kHeaderTutorials, uiTitle);
    Scenes().ShowObject(kPopupTuts, true);
    Scenes().PlayObjectLabels(kPopupTuts, kAnimInStart, kAnimInEnd, kLinear, false);
    // The tutorial frame is worked by button 2 alone; button 1 is both disabled and hidden.
    SetControlEnabled(OvOverlayControl_TutorialButton2, true);
    SetControlEnabled(OvOverlayControl_TutorialButton1, false);
    Scenes().ShowObject(kBtn02Tutorials, true);
    Scenes().HideObject(kBtn01Tutorials, true);
    // The frame holds two bodies, hints and episode end. Hints are the default here, and
    // ShowEpisodeComplete swaps them afterwards.
    Scenes().ShowObject(kTutInfo, true);
    Scenes().HideObject(kEndInfo, true);
    // Label 0 is OK, so closing a tutorial or the episode-complete pop-up with button 2 reports 0.
    m_iButton2Label = 0;
    if (uiTitle)
    {
        Scenes().SetObjectTextId(kStringBtn01Tutorials, LabelText(0));
        Scenes().SetObjectTextId(kStringBtn02Tutorials, LabelText(0));
    }
}

// iPanel must be 0 to 2; it indexes three tables without a check.
void OvAdventureGame_Overlays::SetPanel(int32_t iPanel, uint32_t uiHint, uint32_t uiPicture)
{
    Scenes().ShowObject(kTutPanel[iPanel], true);
    Scenes().SetObjectTextId(kTutString[iPanel], uiHint);
    Scenes().SetObjectTexture(kTutImage[iPanel], uiPicture);
}

// The base of the tutorial chain. ShowTutorial3 calls ShowTutorial2, which calls this: it opens
// the frame, fills panel 0 and hides panels 1 and 2, then each caller on the way back shows and
// fills its own panel. Filling a later panel before this call would hide it again.
void OvAdventureGame_Overlays::ShowTutorial1(uint32_t uiTitle, uint32_t uiHint1, uint32_t uiPicture1)
{
    DropObjectiveNotice();
    OpenTutorial(uiTitle);
    SetPanel(0, uiHint1, uiPicture1);
    Scenes().HideObject(kTutPanel[1], true);
    Scenes().HideObject(kTutPanel[2], true);
}

void OvAdventureGame_Overlays::ShowTutorial2(uint32_t uiTitle, uint32_t uiHint1, uint32_t uiPicture1,
                                             uint32_t uiHint2, uint32_t uiPicture2)
{
    ShowTutorial1(uiTitle, uiHint1, uiPicture1);
    SetPanel(1, uiHint2, uiPicture2);
}

void OvAdventureGame_Overlays::ShowTutorial3(uint32_t uiTitle, uint32_t uiHint1, uint32_t uiPicture1,
                                             uint32_t uiHint2, uint32_t uiPicture2, uint32_t uiHint3,
                                             uint32_t uiPicture3)
{
    ShowTutorial2(uiTitle, uiHint1, uiPicture1, uiHint2, uiPicture2);
    SetPanel(2, uiHint3, uiPicture3);
}

void OvAdventureGame_Overlays::CloseTutorial(bool bInstant)
{
    if (!m_bTutorialOpen)
        return;
    // Modal input is ended only when no generic pop-up is open beneath or above, since that one
    // still needs it.
    if (!m_bPopupOpen)
        EndModalInput();
    if (bInstant)
    {
        if (!m_bPopupOpen)
            SetModal(this, false);
        PutAway(kPopupTuts);
        m_bTutorialOpen = 0;
        m_bTutorialCloseRequested = 0;
    }
    else
        m_bTutorialCloseRequested = 1;
    SetControlEnabled(OvOverlayControl_TutorialButton1, false);
    SetControlEnabled(OvOverlayControl_TutorialButton2, false);
}

// Borrows the tutorial frame, so it counts as an open tutorial: the same button closes it, and
// CloseTutorial takes it down.
void OvAdventureGame_Overlays::ShowEpisodeComplete()
{
    OpenTutorial(0);
    Scenes().ShowObject(kEndInfo, true);
    Scenes().HideObject(kTutInfo, true);
    Scenes().SetObjectTexture(kEndImage, kEndPicture);
    Scenes().SetObjectTextId(kStringEnd, kEndDescription);
}

// --- Objective notice and save icon ------------------------------------------------------------------

void OvAdventureGame_Overlays::SetObjectiveText(uint32_t uiText)
{
    // Cleared first so that both early returns leave nothing to retry. Passing 0 also ends with
    // nothing pending, whichever way the lookups go.
    m_uiPendingObjectiveText = 0;
    // The lookup goes from the pop-up scene to the pause scene and then to the general
    // new-objective text, which stands in until a retry succeeds.
    if (Scenes().SetObjectTextId(kStringObjectives, uiText))
        return;
    if (Scenes().SetObjectTextIdFromScene(kStringObjectives, uiText, kPauseScene))
        return;
    Scenes().SetObjectTextId(kStringObjectives, kNewObjective);
    // The pause package, which holds the objectives' titles, may still be
    // loading (the first frames of a resumed act).
    m_uiPendingObjectiveText = uiText;
}

// Can be called again and again: it returns at once when nothing is pending or the notice is down,
// and SetObjectiveText marks the text pending again if it still cannot be found.
void OvAdventureGame_Overlays::RetryObjectiveText()
{
    if (m_uiPendingObjectiveText && m_bObjectiveShown)
        SetObjectiveText(m_uiPendingObjectiveText);
}

void OvAdventureGame_Overlays::ShowObjectiveNotice(uint32_t uiText)
{
    SetObjectiveText(uiText);
    // A notice that is already up only changes its text; playing the entry again would make it
    // slide in twice.
    if (!m_bObjectiveShown)
    {
        Scenes().PlayObjectLabels(kPopupObjectives, kAnimInStart, kAnimInEnd, kEased, true);
        Scenes().ShowObject(kPopupObjectives, true);
    }
    m_bObjectiveShown = 1;
}

void OvAdventureGame_Overlays::DropObjectiveNotice()
{
    if (!m_bObjectiveShown)
        return;
    // Plays the entry backwards and drops the flag at once, so a new notice may start before this
    // one has left the screen.
    Scenes().PlayObjectLabels(kPopupObjectives, kAnimInEnd, kAnimInStart, kEased, true);
    m_bObjectiveShown = 0;
}

void OvAdventureGame_Overlays::ShowSaveIcon(bool bShow)
{
    // Repeating the current state is ignored, so calling this every frame does not restart the
    // animation.
    if (bShow == (m_bSaveIconShown != 0))
        return;
    m_bSaveIconShown = bShow ? 1 : 0;
    if (bShow)
        Scenes().PlayObjectLabels(kSaveAnim, kAnimInStart, kAnimInEnd, kLinear, false);
    else
        Scenes().PlayObjectLabels(kSaveAnim, kAnimInEnd, kAnimInStart, kLinear, false);
}

// --- Letterbox, fade, title card ---------------------------------------------------------------------

void OvAdventureGame_Overlays::ShowLetterBox()
{
    // The request is recorded before any test, so it survives when the bars cannot show yet.
    m_bLetterBoxRequested = 1;
    // The animated entry is used only under a menu screen. In play this returns with the request
    // standing, and Update brings the bars in by CutLetterBox.
    if (m_bLetterBoxShown || m_bTitleShown || !IsUiMenuScreenOpen())
        return;   // in play the next update cuts the bars in
    DropObjectiveNotice();
    m_bLetterBoxShown = 1;
    Scenes().ShowObject(kLetterBox, true);
    Scenes().PlayObjectLabels(kLetterBox, kAnimStart, kAnimEnd, kEased, true);
}

void OvAdventureGame_Overlays::CutLetterBox(bool bOn)
{
    if (bOn)
    {
        // Kept even when the test below refuses: a title, menu screen or running mini-game only
        // delays the bars until Update finds none of them.
        m_bLetterBoxRequested = 1;
        if (m_bLetterBoxShown || m_bTitleShown || IsUiMenuScreenOpen() || OvIsMiniGameRunning())
            return;
        DropObjectiveNotice();
        m_bLetterBoxShown = 1;
        Scenes().ShowObject(kLetterBox, true);
        JumpTo(kLetterBox, kAnimEnd, false);
        return;
    }
    // Turning the bars off also withdraws a waiting request; left standing, it would bring them
    // back in a later update.
    m_bLetterBoxRequested = 0;
    if (!m_bLetterBoxShown)
        return;
    m_bLetterBoxShown = 0;
    Scenes().ShowObject(kLetterBox, true);
    JumpTo(kLetterBox, kAnimStart, false);
}

// The fade's timeline runs the other way from the bars': its start label is the covered pose and
// its end label the clear one, while the bars are in at their end label.
void OvAdventureGame_Overlays::CutFade(bool bOn)
{
    if (bOn)
    {
        m_bFadeRequested = 1;
        if (m_bFadeShown || m_bTitleShown || IsUiMenuScreenOpen() || OvIsMiniGameRunning())
            return;
        m_bFadeShown = 1;
        JumpTo(kFade, kAnimStart, false);
        return;
    }
    m_bFadeRequested = 0;
    if (!m_bFadeShown)
        return;
    m_bFadeShown = 0;
    JumpTo(kFade, kAnimEnd, false);
}

void OvAdventureGame_Overlays::PutCoverAside()
{
    if (m_bFadeShown)
    {
        CutFade(false);
        // Must come after CutFade(false), which clears the request. With the fade up, shown and
        // requested go from 1 and any value to 0 and 0, then to 0 and 1, which is what Update
        // looks for. The bars below work the same way.
        m_bFadeRequested = 1;
    }
    if (m_bLetterBoxShown)
    {
        CutLetterBox(false);
        m_bLetterBoxRequested = 1;
    }
}

void OvAdventureGame_Overlays::ShowTitles()
{
    if (m_bTitleShown)
        return;
    // Covers step aside so the title is visible, but stay requested; Update restores them once the
    // title has gone.
    PutCoverAside();
    // Has to precede PlayMenuSound, or the title's own sound would be stopped too.
    StopAllMenuSounds();
    m_bTitleShown = 1;
    PlayMenuSound(kMenuSoundTitle);
    Scenes().ShowObject(kTempTitle, true);
    Scenes().PlayObjectLabels(kTempTitle, kAnimStart, kAnimEnd, kLinear, true);
}

// Reached both from an accept press and from the end of the title's animation; the first test
// makes the second call harmless.
void OvAdventureGame_Overlays::HideTitle()
{
    if (!m_bTitleShown)
        return;
    m_bTitleShown = 0;
    StopMenuSoundByIndex(kMenuSoundTitle, false);
    JumpTo(kTempTitle, kKeyFrame0, false);
    Scenes().HideObject(kTempTitle, true);
}

// --- Cursor and vehicle buttons ----------------------------------------------------------------------

void OvAdventureGame_Overlays::SetCursorMode(int32_t iMode)
{
    // Mode 1 is the hand; any other value shows the arrow.
    m_iCursorMode = iMode;
    JumpTo(kCursor, iMode == 1 ? kHand : kArrow, false);
}

void OvAdventureGame_Overlays::ShowVehicleButtons(bool bShow, bool bInstant)
{
    OvAdventureGame_HudManager* pHud = OvAdventureGame_HudManager::Get();
    if (bShow)
    {
        if (bInstant)
            JumpTo(kVessixHud, kOn, true);
        else
            Scenes().PlayObjectLabels(kVessixHud, kOff, kOn, kLinear, true);
        for (int32_t i = 0; i < 3; ++i)
        {
            // A vehicle button exists only for a callback slot that holds a script. The rest are
            // hidden and disabled, so a press cannot reach an empty callback.
            const bool bUsable = m_aCallbacks[OvOverlayControl_Vehicle1 + i].m_Script.Get() != nullptr;
            SetControlEnabled(OvOverlayControl_Vehicle1 + i, bUsable);
            if (bUsable)
                Scenes().ShowObject(kVessixPos[i], true);
            else
                Scenes().HideObject(kVessixPos[i], true);
        }
        // Pointer-driven makes HandleInput select by pointer and PlaceCursor accept the pad, even
        // outside pointer mode.
        m_bVehicleMode = m_bPointerDriven = 1;
    }
    else
    {
        if (bInstant)
            JumpTo(kVessixHud, kOff, true);
        else
            Scenes().PlayObjectLabels(kVessixHud, kOn, kOff, kLinear, true);
        for (int32_t i = 0; i < 3; ++i)
        {
            Scenes().HideObject(kVessixPos[i], true);
            SetControlEnabled(OvOverlayControl_Vehicle1 + i, false);
        }
        m_bVehicleMode = m_bPointerDriven = 0;
    }
    if (pHud)
        pHud->m_Hud.SetInteractPosition(bShow);
}

// Plays the press, then acts by button kind. Pop-up and tutorial buttons ask for a played close
// and leave their label number in m_iPressedResult: after ShowPopup with labels 2 and 3, button 2
// reports 3, NO. The vehicle buttons fall to the default and fire their script callback.
void OvAdventureGame_Overlays::OnControlPressed(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_OVERLAY_CONTROLS || iIndex >= m_iControlCount)
        return;
    // The press is used up here, so nothing that reads the devices later in the frame acts on it
    // again.
    ClearInput();
    PlaySound(kSoundPress, 1);
    if (m_ppControls[iIndex])
        m_ppControls[iIndex]->PlayFull();
    switch (iIndex)
    {
    case OvOverlayControl_PopupButton1:
        ClosePopup(false);
        m_iPressedResult = m_iButton1Label;
        break;
    case OvOverlayControl_PopupButton2:
        ClosePopup(false);
        m_iPressedResult = m_iButton2Label;
        break;
    case OvOverlayControl_TutorialButton1:
        CloseTutorial(false);
        m_iPressedResult = m_iButton1Label;
        break;
    case OvOverlayControl_TutorialButton2:
        CloseTutorial(false);
        m_iPressedResult = m_iButton2Label;
        break;
    default:
        OvFirePropCallback(m_aCallbacks[iIndex].m_Script, m_aCallbacks[iIndex].m_Function);
        break;
    }
}

// --- Input ----------------------------------------------------------------------------------------------

bool OvAdventureGame_Overlays::ClockFrozen() const
{
    // Without a clock manager, time counts as running.
    const OvClockManager* pClock = Clock();
    return pClock && pClock->IsFrozen();
}

void OvAdventureGame_Overlays::SelectWithPointer()
{
    float fX = 0.0f, fY = 0.0f;
    if (const OvMouse* pMouse = FirstMouse())
        pMouse->GetPosition(&fX, &fY);
    // The pointer is in thousandths of the screen and the controls are in 1280 by 720. A pointer
    // at 269, 660 becomes about 344.3, 475.2, which is on the first generic button.
    fX *= 1.28f;
    fY *= 0.72f;
    int32_t iBest = OV_OVERLAY_NONE;
    for (int32_t i = 0; i < m_iControlCount; ++i)
    {
        const OvAdventureGame_VelaControl* pControl = m_ppControls[i];
        if (!pControl || !pControl->m_bEnabled || !pControl->HitTest(fX, fY))
            continue;
        // Where buttons overlap, the lowest m_uiPriority wins; on a tie the lower index stays,
        // because the comparison is strict.
        if (iBest == OV_OVERLAY_NONE || pControl->m_uiPriority < m_ppControls[iBest]->m_uiPriority)
            iBest = i;
    }
    // Stored even when nothing was hit, so a click beside the buttons presses none of them.
    m_iSelected = iBest;
}

void OvAdventureGame_Overlays::SelectWithPad()
{
    if (m_iSelected == OV_OVERLAY_NONE)
    {
        // With nothing selected, the pad starts on the first enabled control in slot order.
        for (int32_t i = 0; i < m_iControlCount && m_iSelected == OV_OVERLAY_NONE; ++i)
            if (IsControlEnabled(i))
                m_iSelected = i;
    }
    if (m_iSelected == OV_OVERLAY_NONE)
        return;
    if (IsPadRight())
    {
        // Right has one move, from generic button 1 to 2. Left walks down the slots to the nearest
        // enabled one and stays put when there is none.
        if (m_iSelected == OvOverlayControl_PopupButton1 && IsControlEnabled(OvOverlayControl_PopupButton2))
            m_iSelected = OvOverlayControl_PopupButton2;
    }
    else if (IsPadLeft())
    {
        for (int32_t i = m_iSelected - 1; i >= 0; --i)
            if (IsControlEnabled(i))
            {
                m_iSelected = i;
                break;
            }
    }
}

void OvAdventureGame_Overlays::HandleInput()
{
    if (!m_bPopupOpen && !m_bTutorialOpen && !m_bTitleShown && !m_bVehicleMode)
    {
        // Both are cleared together, so Update sees no change and plays neither an animation nor
        // the selection sound.
        m_iSelected = m_iPrevSelected = OV_OVERLAY_NONE;
        return;
    }
    // Input waits during a played close, and the selection must not move: FinishClose reads it to
    // know whose animation to wait for.
    if (m_bPopupCloseRequested || m_bTutorialCloseRequested)
        return;
    // Both frames are tested, whichever is open, so one that is still closing also holds back
    // input.
    const auto framesDone = [] {
        return Scenes().IsObjectAnimationDone(kPopupGeneric) && Scenes().IsObjectAnimationDone(kPopupTuts);
    };
    if (!framesDone())
    {
        // The buttons are drawn from the opening's first frame: a press during
        // it (other than the one that opened it) ends the opening and counts.
        if (m_bJustOpened || !IsAcceptPressed(false))
            return;
        if (m_bPopupOpen)
            Scenes().PlayObjectLabels(kPopupGeneric, kAnimInEnd, kAnimInEnd, kLinear, true);
        if (m_bTutorialOpen)
            Scenes().PlayObjectLabels(kPopupTuts, kAnimInEnd, kAnimInEnd, kLinear, true);
        if (!framesDone())
            return;
    }
    // Update compares this with the new selection to play the highlight changes.
    m_iPrevSelected = m_iSelected;
    if (g_bPointerMode || m_bPointerDriven)
        SelectWithPointer();
    else
        SelectWithPad();
    // A frozen clock blocks the vehicle buttons only; pop-up buttons come earlier in the slots and
    // keep working.
    if (m_iSelected >= OvOverlayControl_Vehicle1 && ClockFrozen())
        m_iSelected = OV_OVERLAY_NONE;
    if (!IsAcceptPressed(false))
        return;
    // Any accept press skips the title, whether or not a button is selected.
    HideTitle();
    if (m_iSelected != OV_OVERLAY_NONE)
    {
        ClearInput();
        OnControlPressed(m_iSelected);
    }
}

// --- Update ---------------------------------------------------------------------------------------------

void OvAdventureGame_Overlays::PlaceCursor()
{
    OvMouse* pMouse = FirstMouse();
    if (m_bPointerDriven && pMouse)
    {
        // The pad drives the pointer too; the request does not move the system
        // pointer, so the real pointer leads again at its next motion.
        float fX = 0.0f, fY = 0.0f;
        if (OvInputDevice* pPad = OvInputManager::Get() ? OvInputManager::Get()->GetGamepad(0) : nullptr)
        {
            fX = pPad->GetAnalog(0);
            fY = pPad->GetAnalog(1);
            if (pPad->IsHeld(1))
                fY += 1.0f;
            if (pPad->IsHeld(2))
                fY -= 1.0f;
            if (pPad->IsHeld(4))
                fX -= 1.0f;
            if (pPad->IsHeld(8))
                fX += 1.0f;
            // The pointer's y grows the opposite way from the input's, so positive input moves it
            // towards smaller y.
            fY = -fY;
        }
        const float fLength = std::sqrt(fX * fX + fY * fY);
        // Below 0.4 the input is ignored as drift. Above it the direction is scaled to length 1,
        // so speed does not depend on deflection: 0.3, 0.4 has length 0.5 and becomes 0.6, 0.8,
        // and with a frame time of 0.02 the step is 10, moving the pointer by 6 and 8.
        if (fLength > 0.4f)
        {
            if (fLength > 1e-7f)
            {
                fX /= fLength;
                fY /= fLength;
            }
            // On the screens' time: the pointer moves over the pop-ups that hold the game.
            const OvClockManager* pClock = Clock();
            const float fStep = 500.0f * (pClock ? pClock->GetScreenFrameTime() : 0.0f);
            float fPX = 0.0f, fPY = 0.0f;
            pMouse->GetPosition(&fPX, &fPY);
            pMouse->SetPosition(fPX + fX * fStep, fPY + fY * fStep);
        }
    }
    float fPX = 0.0f, fPY = 0.0f;
    if (pMouse)
        pMouse->GetPosition(&fPX, &fPY);
    // A scale of zero or less is taken as 1, since the x position below is divided by it.
    const float s = GetUiScale() > 0.0f ? GetUiScale() : 1.0f;
    // Over every screen, whichever was raised after the pop-ups' scene: under
    // the pause screen's see-through panel it read as a dim square.
    Scenes().KeepObjectOnTop(kCursor);
    Scenes().ShowObject(kCursor, true);
    // The shape's middle is its hot spot, the point a click takes, whatever
    // the window's size and the UI's stretch: a player aims with the middle of
    // a square, and a square hanging left of and above its click point made
    // a click near a list line's lower edge take the line below. Half its size
    // (a share of the layout's) in thousandths of the screen.
    const CObjectEntry* pShape = Scenes().FindObject(kCursor);
    const float fHalfX = pShape ? 500.0f * pShape->GetWidth() : 0.0f;
    const float fHalfY = pShape ? 500.0f * pShape->GetHeight() : 0.0f;
    if (KeyFrame* pState = Scenes().EditObjectRenderState(kCursor))
    {
        // Undoes the horizontal UI scale about the screen's middle. With a scale of 2 and the
        // pointer at 500, 250 plus the 250 offset gives 500 again, less half the shape's width; at
        // scale 1 the offset is 0.
        pState->m_fX = (fPX / s - fHalfX + (1000.0f - 1000.0f / s) * 0.5f) * 0.001f;
        pState->m_fY = (fPY - fHalfY) * 0.001f;
    }
}

// Carries out a requested close for either pop-up, with its flags passed by reference. While the
// pressed button is still animating it returns with both flags set, so the next update tries
// again.
void OvAdventureGame_Overlays::FinishClose(uint32_t uiFrame, int32_t& rbOpen, int32_t& rbCloseRequested,
                                           bool bReleaseModal)
{
    if (!rbOpen || !rbCloseRequested)
        return;
    ClearInput();
    // The frame goes once the pressed button's animation has played.
    if (m_iSelected != OV_OVERLAY_NONE && !IsControlDone(m_iSelected))
        return;
    Scenes().PlayObjectLabels(uiFrame, kAnimInEnd, kAnimInStart, kLinear, true);
    // Cleared as the closing animation starts, not when it ends; until the frame is done,
    // StepClosing keeps dropping input.
    rbOpen = 0;
    rbCloseRequested = 0;
    if (bReleaseModal)
        SetModal(this, false);
}

void OvAdventureGame_Overlays::StepClosing()
{
    // The generic pop-up gives up the shared modal entry only when no tutorial is open.
    FinishClose(kPopupGeneric, m_bPopupOpen, m_bPopupCloseRequested, !m_bTutorialOpen);
    if (!Scenes().IsObjectAnimationDone(kPopupGeneric) || !Scenes().IsObjectAnimationDone(kPopupTuts))
        ClearInput();
    FinishClose(kPopupTuts, m_bTutorialOpen, m_bTutorialCloseRequested, true);
}

// Only takes buttons away: when vehicle mode is off, or when a callback's script has gone since
// the buttons were shown. Enabling is left to ShowVehicleButtons.
void OvAdventureGame_Overlays::UpdateVehicleButtons()
{
    for (int32_t i = 0; i < 3; ++i)
        if (!m_bVehicleMode || !m_aCallbacks[OvOverlayControl_Vehicle1 + i].m_Script.Get())
        {
            SetControlEnabled(OvOverlayControl_Vehicle1 + i, false);
            Scenes().HideObject(kVessixPos[i], true);
        }
}

void OvAdventureGame_Overlays::Update()
{
    OvAdventureGame_VelaBase::Update();
    // Runs before StepClosing, so a close asked for by this frame's press is looked at in the same
    // update, and before the highlight code that needs the new selection.
    HandleInput();

    // The cursor needs both modal input and a pointer to follow; otherwise it is hidden and put
    // back to the arrow for its next use.
    if (g_iModalInputCount == 0 || (!g_bPointerMode && !m_bPointerDriven))
    {
        m_iCursorMode = 0;
        JumpTo(kCursor, kArrow, false);
        Scenes().HideObject(kCursor, true);
    }
    else
        PlaceCursor();

    StepClosing();

    // While a pop-up is up, all controls but the selected one are held in their off pose each
    // frame, and the selected one loops once its current animation has ended.
    if (m_bPopupOpen || m_bTutorialOpen)
        for (int32_t i = 0; i < m_iControlCount; ++i)
        {
            if (!m_ppControls[i])
                continue;
            const uint32_t uiElement = m_ppControls[i]->m_uiElementId;
            if (i != m_iSelected)
                JumpTo(uiElement, kOff, true);
            else if (Scenes().IsObjectAnimationDone(uiElement))
                Scenes().PlayObjectLabels(uiElement, kLoopStart, kLoopEnd, kLinear, true);
        }

    if (m_bSaveIconShown && Scenes().IsObjectAnimationDone(kSaveIcon))
        Scenes().PlayObjectLabels(kSaveIcon, kLoopStart, kLoopEnd, kLinear, true);

    // Tested before the covers below, so a fade or bars waiting on the title come back in the same
    // update that removes it.
    if (m_bTitleShown && Scenes().IsObjectAnimationDone(kTempTitle))
        HideTitle();

    // A terminal's game opened under the fade or between the bars (the act's
    // opening, whose script waits while the game holds the world) shows over
    // the room as always; the cover comes back once the game has gone, and the
    // opening goes on from there.
    if (OvIsMiniGameRunning())
        PutCoverAside();
    else if (!m_bTitleShown && !IsUiMenuScreenOpen())
    {
        if (m_bLetterBoxRequested && !m_bLetterBoxShown)
        {
            CutLetterBox(true);
            // The call above cannot be refused, because this branch has already ruled out a title,
            // menu screen and mini-game. The shown flag now carries the state, and PutCoverAside
            // turns it back into a request when needed.
            m_bLetterBoxRequested = 0;
        }
        if (m_bFadeRequested && !m_bFadeShown)
        {
            CutFade(true);
            m_bFadeRequested = 0;
        }
    }

    // The HUD is asked to hide while a pop-up, cover or title is up; the save icon and the
    // objective notice leave it alone.
    if (OvAdventureGameHud* pHud = OvGetAdventureGameHud())
        pHud->ShowHud(this, !(m_bPopupOpen || m_bTutorialOpen || m_bLetterBoxShown || m_bFadeShown || m_bTitleShown));

    // The application flag that would make a paused clock apply the letterbox
    // override has no meaning here: the bars stay as they are while paused.

    if (m_iSelected != m_iPrevSelected)
    {
        // The range tests also take care of having no selection, before or after the change.
        if (m_iPrevSelected >= 0 && m_iPrevSelected < m_iControlCount && m_ppControls[m_iPrevSelected])
            Scenes().PlayObjectLabels(m_ppControls[m_iPrevSelected]->m_uiElementId, kOn, kOff, kLinear, true);
        if (m_iSelected >= 0 && m_iSelected < m_iControlCount && m_ppControls[m_iSelected])
        {
            // If the new button is still animating, its highlight is not started over that, but
            // the sound plays all the same. Moving to no selection is silent.
            if (IsControlDone(m_iSelected))
                Scenes().PlayObjectLabels(m_ppControls[m_iSelected]->m_uiElementId, kOff, kOn, kLinear, true);
            PlaySound(kSoundSelect, 1);
        }
        // Acted on once: frames in which input waits (a closing pop-up) do not
        // replay the move and its sound.
        m_iPrevSelected = m_iSelected;
    }

    UpdateVehicleButtons();
    // Cleared last, after HandleInput has had the chance to see it, so from the next update on a
    // press can end the opening early.
    m_bJustOpened = 0;
}
