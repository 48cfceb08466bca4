/*
 * Runs the profile screen: choosing a profile, typing a new one, and confirming a quit, a deletion
 * or an id link. m_iMode says which panel is wanted. A change of mode sends the old panel out, and
 * the step for the new mode brings its own panel in once the others have stopped moving. m_Names
 * and m_NameMissing follow the manager's profile list index by index, and m_iHighlighted and
 * m_iFirstRow point into them. Selecting, creating, going back to the options and quitting all end
 * in the base's closing steps.
 */
#include "game/frontend/Starwake_ProfileScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "runtime/OvApp.h"
#include "runtime/Starwake_OvApp.h"
#include "script/OvSgLuaScriptNode.h"
#include "ui/CObjectEntry.h"
#include "ui/KeyFrame.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
constexpr int32_t kSoundHover = 6, kSoundSelect = 8, kSoundKey = 9;
constexpr int32_t kMenuMusic = 1;
// Usage codes of the keys the name entry reads.
constexpr uint32_t kKeyReturn = 40, kKeyBackspace = 42, kKeyCapsLock = 57, kKeyScrollLock = 71, kKeyNumLock = 83;
constexpr float kLayoutWidth = 1280.0f;

struct ControlLayout
{
    const char* m_pcElement;
    // True makes a UI_Button with press labels; false makes a plain control without them, as the
    // four profile rows use.
    bool m_bButton;
    // The hit shape covers the drawn face: a quad's rectangle (half width and
    // height), or for the id links a circle (radius in the half width) round
    // their 20 x 20 squares that reaches past the row they end.
    bool m_bCircle;
    float m_fHalfWidth;
    float m_fHalfHeight;
    float m_fX, m_fY;
};
// The row number is the control number: 0 is the help mark, 1 to 8 alternate between a profile row
// and its id link, and the other buttons follow. The arithmetic in RefreshRows and Activate and
// the literal lists in Update and HideSelectPanel rest on this order. Create and delete share one
// highlight element, which is moved to the right place before it plays.
constexpr ControlLayout kControls[OV_PROFILE_MENU_CONTROLS] = {
    {"PROFILES\\ORVID_QMARK", true, true, 20.0f, 0.0f, 632.0f, 168.0f},
    {"PROFILES\\PROFILE_SLOT01", false, false, 195.0f, 13.1f, 453.4f, 219.0f},
    {"PROFILES\\ORVID01", true, true, 20.0f, 0.0f, 632.0f, 218.0f},
    {"PROFILES\\PROFILE_SLOT02", false, false, 195.0f, 13.1f, 453.4f, 244.0f},
    {"PROFILES\\ORVID02", true, true, 20.0f, 0.0f, 632.0f, 241.0f},
    {"PROFILES\\PROFILE_SLOT03", false, false, 195.0f, 13.1f, 453.4f, 269.0f},
    {"PROFILES\\ORVID03", true, true, 20.0f, 0.0f, 632.0f, 264.0f},
    {"PROFILES\\PROFILE_SLOT04", false, false, 195.0f, 13.1f, 453.4f, 294.0f},
    {"PROFILES\\ORVID04", true, true, 20.0f, 0.0f, 632.0f, 287.0f},
    {"PROFILES\\SCROLLBTN_UP", true, false, 15.0f, 10.0f, 667.0f, 212.7f},
    {"PROFILES\\SCROLLBTN_DOWN", true, false, 15.0f, 10.0f, 667.0f, 292.3f},
    {"PROFILES\\SP_BTN02", true, false, 55.0f, 52.5f, 680.0f, 395.0f},
    {"PROFILES\\HILITE_CREATE", true, false, 117.0f, 11.5f, 388.1f, 321.0f},
    {"PROFILES\\HILITE_CREATE", true, false, 81.0f, 11.5f, 352.3f, 347.4f},
    {"PROFILES\\SP_BTN01", true, false, 55.0f, 52.5f, 230.0f, 395.0f},
    {"PROFILES\\NP_BTN02", true, false, 55.0f, 52.5f, 680.0f, 395.0f},
    {"PROFILES\\NP_BTN01", true, false, 55.0f, 52.5f, 230.0f, 395.0f},
    {"PROFILES\\PC_BTN02", true, false, 55.0f, 52.5f, 680.0f, 395.0f},
    {"PROFILES\\PC_BTN01", true, false, 55.0f, 52.5f, 230.0f, 395.0f},
};

struct Ids
{
    uint32_t m_uiScene = StringIdHash("PROFILES");
    uint32_t m_auiControls[OV_PROFILE_MENU_CONTROLS] = {};
    // Indexed by PANEL_SELECT, PANEL_NAME and PANEL_CONFIRM, like the two flag arrays of the
    // class.
    uint32_t m_auiPanels[3] = {StringIdHash("PROFILES\\PROFILE_SELECT"), StringIdHash("PROFILES\\PROFILE_NEW"),
                               StringIdHash("PROFILES\\PROFILE_CONFIRM")};
    uint32_t m_uiHeader = StringIdHash("PROFILES\\PC_HEADER");
    uint32_t m_uiDescription = StringIdHash("PROFILES\\PC_DESC");
    uint32_t m_uiQuestion = StringIdHash("PROFILES\\PC_STRING");
    uint32_t m_uiHilite = StringIdHash("PROFILES\\HILITE");
    uint32_t m_uiHilitePos = StringIdHash("PROFILES\\HILITE_POS");
    uint32_t m_uiCreatePos = StringIdHash("PROFILES\\HILITE_CREATE_POS");
    uint32_t m_uiTextHilight = StringIdHash("PROFILES\\TEXT_HILIGHT");
    uint32_t m_uiDeleteOption = StringIdHash("PROFILES\\DELETE_OPT");
    uint32_t m_uiBackLabel = StringIdHash("PROFILES\\SP_STRING_BTN01");
    uint32_t m_uiSelectLamp = StringIdHash("PROFILES\\SP_BTN02_STATE");
    uint32_t m_uiBackLamp = StringIdHash("PROFILES\\SP_BTN01_STATE");
    uint32_t m_uiSelectAnim = StringIdHash("PROFILES\\SP_BTN02_ANIM");
    uint32_t m_auiRowTexts[OV_PROFILE_ROWS] = {
        StringIdHash("PROFILES\\PROFILE_STRING_01"), StringIdHash("PROFILES\\PROFILE_STRING_02"),
        StringIdHash("PROFILES\\PROFILE_STRING_03"), StringIdHash("PROFILES\\PROFILE_STRING_04")};
    uint32_t m_auiRowPositions[OV_PROFILE_ROWS] = {StringIdHash("POS01"), StringIdHash("POS02"),
                                                   StringIdHash("POS03"), StringIdHash("POS04")};
    // The name entry's.
    uint32_t m_uiNameText = StringIdHash("PROFILES\\NEWPROFILE_STRING");
    uint32_t m_uiNameBox = StringIdHash("PROFILES\\NEWPROFILE_BOX");
    uint32_t m_uiCursorPos = StringIdHash("PROFILES\\CURSOR_POS");
    uint32_t m_uiCursorGroup = StringIdHash("PROFILES\\CURSORGROUP");
    uint32_t m_uiNameBackLabel = StringIdHash("PROFILES\\NP_STRING_BTN01");
    uint32_t m_uiOkLamp = StringIdHash("PROFILES\\NP_BTN02_STATE");
    uint32_t m_uiNameBackLamp = StringIdHash("PROFILES\\NP_BTN01_STATE");
    uint32_t m_uiOkAnim = StringIdHash("PROFILES\\NP_BTN02_ANIM");
    // Labels.
    uint32_t m_uiAnimInStart = StringIdHash("ANIMIN_START");
    uint32_t m_uiAnimInEnd = StringIdHash("ANIMIN_END");
    uint32_t m_uiAnimOutStart = StringIdHash("ANIMOUT_START");
    uint32_t m_uiAnimOutEnd = StringIdHash("ANIMOUT_END");
    uint32_t m_uiAnimStart = StringIdHash("ANIM_START");
    uint32_t m_uiAnimEnd = StringIdHash("ANIM_END");
    uint32_t m_uiHiliteStart = StringIdHash("HILITE_START");
    uint32_t m_uiHiliteEnd = StringIdHash("HILITE_END");
    uint32_t m_uiHiliteLoopStart = StringIdHash("HILITELOOP_START");
    uint32_t m_uiHiliteLoopEnd = StringIdHash("HILITELOOP_END");
    uint32_t m_uiLoopStart = StringIdHash("LOOP_START");
    uint32_t m_uiLoopEnd = StringIdHash("LOOP_END");
    uint32_t m_uiPressStart = StringIdHash("PRESS_START");
    uint32_t m_uiPressEnd = StringIdHash("PRESS_END");
    uint32_t m_uiOn = StringIdHash("ON");
    uint32_t m_uiOff = StringIdHash("OFF");
    uint32_t m_uiPos05 = StringIdHash("POS05");
    uint32_t m_uiPosDelete = StringIdHash("POSDELETE");
    // Texts.
    uint32_t m_uiBack = StringIdHash("BACK");
    uint32_t m_uiQuit = StringIdHash("QUIT");
    uint32_t m_uiWarning = StringIdHash("WARNING");

    Ids()
    {
        for (int32_t i = 0; i < OV_PROFILE_MENU_CONTROLS; ++i)
            m_auiControls[i] = StringIdHash(kControls[i].m_pcElement);
    }
};
const Ids& I()
{
    static const Ids s_Ids;
    return s_Ids;
}

SceneManager& Scenes()
{
    return SceneManager::Get();
}

// Control 2k + 1 is visible row k and control 2k + 2 is that row's id link, so control 5 is row 2
// and control 6 its link.
bool IsRowControl(int32_t i)
{
    return i == 1 || i == 3 || i == 5 || i == 7;
}

bool IsIdLinkControl(int32_t i)
{
    return i == 2 || i == 4 || i == 6 || i == 8;
}

// The controls whose element loops while hovered and answers OFF/ON.
bool IsRoundButton(int32_t i)
{
    return i == Starwake_ProfileScreen::CONTROL_SELECT || i >= Starwake_ProfileScreen::CONTROL_BACK;
}

void Play(uint32_t uiId, uint32_t uiFrom, uint32_t uiTo)
{
    Scenes().PlayObjectLabels(uiId, uiFrom, uiTo, 0, false);
}

// Keeps a loop going when called every frame. Without the test the animation would be started
// again each time and never get past its beginning.
void RestartWhenDone(uint32_t uiId, uint32_t uiFrom, uint32_t uiTo)
{
    if (Scenes().IsObjectAnimationDone(uiId))
        Play(uiId, uiFrom, uiTo);
}

// A round button enabled again comes up whole: while it was disabled the
// screen held it at its faded look.
void EnableWhole(OvAdventureGame_VelaControl* pButton)
{
    // A button that is already on is left alone, so that a hover animation in progress is not cut
    // off.
    if (pButton->m_bEnabled)
        return;
    pButton->m_bEnabled = 1;
    OvAdventureGame_MenuBase::JumpToLabel(pButton->m_uiElementId, I().m_uiOff);
}

void Show(uint32_t uiId, bool bShow)
{
    if (bShow)
        Scenes().ShowObject(uiId, true);
    else
        Scenes().HideObject(uiId, true);
}

}  // namespace

// C++ destroys this class's own members, the generators among them, before the base's destructor
// runs. The base's teardown therefore has to be called from this body.
Starwake_ProfileScreen::~Starwake_ProfileScreen()
{
    // The text elements point at the generators: they let go first.
    DestructBase();
}

void Starwake_ProfileScreen::Init()
{
    OvAdventureGame_MenuBase::Init();
    m_iFirstRow = 0;
    m_iHighlighted = -1;
    m_iMode = MODE_SELECT;
    m_bOpenedFromOptions = 0;
    for (int32_t i = 0; i < 3; ++i)
        m_abPanelShown[i] = m_abPanelAnimating[i] = 0;
    m_bDuplicate = m_bPlaceholder = m_bEnterRequested = 0;
    m_TypedName.clear();
    m_Names.clear();
    m_NameMissing.clear();
    m_sLayoutPath = OV_PROFILE_MENU_LAYOUT_PATH;
    m_uiSceneId = I().m_uiScene;
    // The loop below fills every slot, and the rest of the class relies on that: most methods
    // index m_ppControls without a null test, so none of them may run before Init.
    AllocControls(OV_PROFILE_MENU_CONTROLS);
    for (int32_t i = 0; i < OV_PROFILE_MENU_CONTROLS; ++i)
    {
        const ControlLayout& r = kControls[i];
        OvAdventureGame_VelaControl* pControl = nullptr;
        if (r.m_bButton)
        {
            auto* pButton = new UI_Button(I().m_auiControls[i]);
            pButton->m_uiLabelA = I().m_uiPressStart;
            pButton->m_uiLabelC = I().m_uiPressEnd;
            pControl = pButton;
        }
        else
            pControl = new OvAdventureGame_VelaControl(I().m_auiControls[i]);
        if (r.m_bCircle)
            pControl->SetCircleBound(r.m_fHalfWidth);
        else
            pControl->SetRectBound(r.m_fHalfWidth, r.m_fHalfHeight);
        pControl->m_fPosX = r.m_fX;
        pControl->m_fPosY = r.m_fY;
        pControl->m_uiPriority = 0;
        m_ppControls[i] = pControl;
    }
}

// A keyboard set in m_pKeyboard wins over the input manager's first one. The result is null when
// there is no keyboard or the device is of another type, and both callers test for it.
OvBaseKeyboard* Starwake_ProfileScreen::GetKeyboard() const
{
    if (m_pKeyboard)
        return m_pKeyboard;
    const OvInputManager* pInput = OvInputManager::Get();
    if (!pInput || pInput->m_uiKeyboardCount == 0)
        return nullptr;
    return dynamic_cast<OvBaseKeyboard*>(pInput->m_apKeyboards[0]);
}

bool Starwake_ProfileScreen::AnyPanelAnimating() const
{
    return m_abPanelAnimating[PANEL_SELECT] || m_abPanelAnimating[PANEL_NAME] || m_abPanelAnimating[PANEL_CONFIRM];
}

// Starts a panel moving in, or out by playing the same labels backwards. The shown flag changes at
// once and says where the panel is heading; the animating flag stays set until StepPanelFlags sees
// the end. A panel is at rest in view only when it is shown and not animating.
void Starwake_ProfileScreen::StartPanel(int32_t iPanel, bool bIn)
{
    if (bIn)
        Play(I().m_auiPanels[iPanel], I().m_uiAnimInStart, I().m_uiAnimInEnd);
    else
        Play(I().m_auiPanels[iPanel], I().m_uiAnimInEnd, I().m_uiAnimInStart);
    m_abPanelAnimating[iPanel] = 1;
    m_abPanelShown[iPanel] = bIn ? 1 : 0;
}

void Starwake_ProfileScreen::StepPanelFlags()
{
    for (int32_t i = 0; i < 3; ++i)
        if (m_abPanelAnimating[i] && Scenes().IsObjectAnimationDone(I().m_auiPanels[i]))
            m_abPanelAnimating[i] = 0;
}

void Starwake_ProfileScreen::Update()
{
    if (m_ppControls)
    {
        for (int32_t i : {0, 2, 4, 6, 8})
            m_ppControls[i]->m_bEnabled = 0;
        // The shared create and delete highlight rests at POS05 and is moved again below when one
        // of the two is hovered.
        JumpToLabel(I().m_uiCreatePos, I().m_uiPos05);
        StepPanelFlags();
        Show(I().m_uiTextHilight, false);

        const int32_t iCount = int32_t(m_Names.size());
        const bool bUp = m_iFirstRow > 0;
        // Six names in four rows can start at row 0, 1 or 2, so scrolling down is offered while
        // the first row is below 2. With four names or fewer the limit is 0 or less and it stays
        // off.
        const bool bDown = m_iFirstRow < iCount - OV_PROFILE_ROWS;
        m_ppControls[CONTROL_SCROLL_UP]->m_bEnabled = bUp ? 1 : 0;
        Show(I().m_auiControls[CONTROL_SCROLL_UP], bUp);
        m_ppControls[CONTROL_SCROLL_DOWN]->m_bEnabled = bDown ? 1 : 0;
        Show(I().m_auiControls[CONTROL_SCROLL_DOWN], bDown);

        if (m_iSelection >= 0 && m_iSelection < OV_PROFILE_MENU_CONTROLS)
        {
            const uint32_t uiElement = I().m_auiControls[m_iSelection];
            if (IsRoundButton(m_iSelection))
                RestartWhenDone(uiElement, I().m_uiLoopStart, I().m_uiLoopEnd);
            else if (m_iSelection == CONTROL_CREATE || m_iSelection == CONTROL_DELETE)
            {
                JumpToLabel(I().m_uiCreatePos, m_iSelection == CONTROL_CREATE ? I().m_uiPos05 : I().m_uiPosDelete);
                RestartWhenDone(uiElement, I().m_uiHiliteLoopStart, I().m_uiHiliteLoopEnd);
            }
        }
        // A control that is off is held at its faded look once its own animation has ended.
        // EnableWhole exists to undo this look.
        for (int32_t i = 0; i < OV_PROFILE_MENU_CONTROLS; ++i)
            if (!m_ppControls[i]->m_bEnabled && Scenes().IsObjectAnimationDone(I().m_auiControls[i]))
                Scenes().SeekObjectBetweenLabels(I().m_auiControls[i], I().m_uiAnimOutStart, I().m_uiAnimOutEnd, 1.0f);

        const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
        // Deleting is offered only for a highlighted profile that is not the current one, and only
        // in the list as opened from the options. This is worked out anew on each pass, so a
        // change of mode or highlight takes the button away without further code.
        const bool bOffered = m_iHighlighted >= 0 && (!pGame || m_iHighlighted != pGame->m_iProfile) &&
                              m_bOpenedFromOptions && m_iMode == MODE_SELECT;
        m_ppControls[CONTROL_DELETE]->m_bEnabled = bOffered ? 1 : 0;
        Show(I().m_uiDeleteOption, bOffered);
    }
    OvAdventureGame_MenuBase::Update();
}

void Starwake_ProfileScreen::Open()
{
    OvAdventureGame_MenuBase::Open();
    m_iSelection = 0;
    m_iPrevSelection = 0;
    // Cleared per opening, so OnOpening asks for the music once even though it may run many times.
    m_bMusicAsked = 0;
    BeginModalInput();
}

// Only the last line leaves the opening state, so an early return means another try on a later
// call. Whatever stands before a return has to bear repeating: the list is read again and the
// highlight set again each time.
void Starwake_ProfileScreen::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    if (!m_bLoaded)
        return;
    Scenes().SetObjectTextId(I().m_uiBackLabel, I().m_uiQuit);
    // Once per opening: the steps below repeat while the start-up script is not ready.
    if (!m_bOpenedFromOptions && !m_bMusicAsked)
    {
        OvFrontEndNeighbours().PlayMenuSound(kMenuMusic);
        m_bMusicAsked = 1;
    }
    ShowScene();
    m_iNextScreen = 0;
    ReloadProfileList();
    // The current profile (at the start the last one played) stands
    // highlighted, so CONTINUE takes it without a click on its row; its row
    // reads as chosen from the options too, where CONTINUE dimmed under it
    // looked broken.
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (pGame && pGame->m_iProfile >= 0 && pGame->m_iProfile < int32_t(m_Names.size()))
    {
        // This has to follow ReloadProfileList, which drops the highlight to -1. Profile index 5
        // gives first row 2 and so stands on the last of rows 2 to 5; index 2 gives -1, which is
        // raised to 0.
        m_iHighlighted = pGame->m_iProfile;
        m_iFirstRow = std::max(0, m_iHighlighted - (OV_PROFILE_ROWS - 1));
        RefreshRows();
    }
    if (!OvFrontEndHoldsWorkspace())
        return;
    const OvAdventureGame_MenuManager* pMenus = OvAdventureGame_MenuManager::Get();
    if (!pMenus || pMenus->GetFEAnimation() == 0)
    {
        OvSgLuaScriptNode* pScript = OvFindFrontEndScript();
        // The script must be there and idle before it is called. Until then the screen stays in
        // its opening state, and both ways out of this block give the node back.
        if (!pScript || pScript->GetRunState() != OV_SCRIPT_STATE_IDLE)
        {
            OvNodeBase::Release(pScript);
            return;
        }
        pScript->CallScriptFunction("ExitHalcyx", 1);
        OvNodeBase::Release(pScript);
    }
    // With no profile there is nothing to choose from, so the screen starts with typing a name.
    // The panel that is not wanted is hidden outright, as it has no way out to play.
    if (!m_Names.empty())
    {
        CancelToSelect();
        Show(I().m_auiPanels[PANEL_NAME], false);
    }
    else
    {
        StartNameEntry();
        Show(I().m_auiPanels[PANEL_SELECT], false);
    }
    Show(I().m_auiPanels[PANEL_CONFIRM], false);
    m_iState = STATE_ACTIVE;
}

// The base's step may have changed the state, for example by closing the screen, so the state is
// tested again before the mode's own step runs. The question panel waits here until both other
// panels have stopped moving and is then brought in once.
void Starwake_ProfileScreen::OnActive()
{
    OvAdventureGame_MenuBase::OnActive();
    if (m_iState != STATE_ACTIVE)
        return;
    if (m_iMode == MODE_SELECT)
        UpdateSelect();
    else if (m_iMode == MODE_NAME)
        StepNameEntry();
    else if (!m_abPanelAnimating[PANEL_SELECT] && !m_abPanelAnimating[PANEL_NAME] && !m_abPanelShown[PANEL_CONFIRM])
        ShowConfirmPanel();
}

void Starwake_ProfileScreen::OnClosing()
{
    OvAdventureGame_MenuBase::OnClosing();
    // Close has only started the panels on their way out; the screen counts as closed after the
    // last of them has finished.
    if (AnyPanelAnimating())
        return;
    // Quitting waits for the "EnterHalcyx" animation of the front-end scene.
    if (m_iNextScreen == -1 && OvFrontEndAnimating())
        return;
    m_iState = STATE_CLOSED;
}

void Starwake_ProfileScreen::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
    EndModalInput();
}

void Starwake_ProfileScreen::OnQuitting()
{
    OvAdventureGame_MenuBase::OnQuitting();
    m_iNextScreen = -1;
}

// Sends out whichever panel is in view. Each helper starts an animation only for a panel marked as
// shown, so it does not matter which mode the screen is closed from. Init must have made the
// controls.
void Starwake_ProfileScreen::Close()
{
    m_ppControls[CONTROL_YES]->m_bEnabled = 0;
    m_ppControls[CONTROL_NO]->m_bEnabled = 0;
    if (m_abPanelShown[PANEL_CONFIRM])
        StartPanel(PANEL_CONFIRM, false);
    HideEntryPanel();
    HideSelectPanel();
    OvAdventureGame_MenuBase::Close();
    EndModalInput();
}

void Starwake_ProfileScreen::Quit()
{
    OvCallFrontEndScript("EnterHalcyx", false);
    m_iNextScreen = -1;
    OvAdventureGame_MenuBase::Quit();
}

// --- Panels ---------------------------------------------------------------------------------------

void Starwake_ProfileScreen::SetLamp(uint32_t uiLampId, int32_t iControl)
{
    JumpToLabel(uiLampId, m_ppControls[iControl]->m_bEnabled ? I().m_uiOn : I().m_uiOff);
}

// A lamp copies its control's enabled flag at the moment of the call, so this and SetEntryLamps
// have to run after the flags have been changed.
void Starwake_ProfileScreen::SetSelectLamps()
{
    SetLamp(I().m_uiSelectLamp, CONTROL_SELECT);
    SetLamp(I().m_uiBackLamp, CONTROL_BACK);
}

void Starwake_ProfileScreen::SetEntryLamps()
{
    SetLamp(I().m_uiOkLamp, CONTROL_NAME_OK);
    SetLamp(I().m_uiNameBackLamp, CONTROL_NAME_BACK);
}

void Starwake_ProfileScreen::ShowSelectPanel()
{
    // Both arrows start on; Update sets them by the length of the list on its next pass.
    m_ppControls[CONTROL_SCROLL_UP]->m_bEnabled = 1;
    m_ppControls[CONTROL_SCROLL_DOWN]->m_bEnabled = 1;
    // CONTINUE comes up whole once the list is in (UpdateSelect): turned on
    // here, as an earlier visit left it, it skipped that and stayed faded.
    m_ppControls[CONTROL_SELECT]->m_bEnabled = 0;
    Scenes().SetObjectTextId(I().m_uiBackLabel, m_bOpenedFromOptions ? I().m_uiBack : I().m_uiQuit);
    // This has to come before the loop, which sets the same flag. With the flag already on,
    // EnableWhole would return early and BACK would stay at its faded look.
    EnableWhole(m_ppControls[CONTROL_BACK]);
    for (int32_t i : {int32_t(CONTROL_CREATE), int32_t(CONTROL_BACK), 1, 3, 5, 7})
        m_ppControls[i]->m_bEnabled = 1;
    Show(I().m_auiPanels[PANEL_SELECT], true);
    if (!m_abPanelShown[PANEL_SELECT])
        StartPanel(PANEL_SELECT, true);
    SetSelectLamps();
    RefreshRows();
}

void Starwake_ProfileScreen::HideSelectPanel()
{
    for (int32_t i : {9, 10, 11, 12, 14, 1, 3, 5, 7, 13})
        m_ppControls[i]->m_bEnabled = 0;
    if (m_abPanelShown[PANEL_SELECT])
        StartPanel(PANEL_SELECT, false);
    // The list goes back to its top while m_iHighlighted keeps its value. Anyone who needs the
    // profile behind a visible row has to work it out before calling this.
    m_iFirstRow = 0;
    SetSelectLamps();
}

void Starwake_ProfileScreen::ShowConfirmPanel()
{
    EnableWhole(m_ppControls[CONTROL_YES]);
    EnableWhole(m_ppControls[CONTROL_NO]);
    Show(I().m_auiPanels[PANEL_CONFIRM], true);
    if (!m_abPanelShown[PANEL_CONFIRM])
        StartPanel(PANEL_CONFIRM, true);
}

void Starwake_ProfileScreen::HideConfirmForPanel()
{
    m_ppControls[CONTROL_YES]->m_bEnabled = 0;
    m_ppControls[CONTROL_NO]->m_bEnabled = 0;
    if (m_abPanelShown[PANEL_CONFIRM])
        StartPanel(PANEL_CONFIRM, false);
}

// Only sends the other panels out and changes the mode. The list itself comes in later, when
// UpdateSelect finds them at rest.
void Starwake_ProfileScreen::CancelToSelect()
{
    HideEntryPanel();
    HideConfirmForPanel();
    m_iMode = MODE_SELECT;
}

// Fills the four visible rows from m_Names, starting at m_iFirstRow. It has to be called after any
// change to either, because the text elements show what the generators hold and would otherwise
// keep the old names. Rows past the end of the list are hidden.
void Starwake_ProfileScreen::RefreshRows()
{
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    const int32_t iCurrent = pGame ? pGame->m_iProfile : -1;
    for (int32_t k = 0; k < OV_PROFILE_ROWS; ++k)
    {
        const int32_t i = m_iFirstRow + k;
        const uint32_t uiText = I().m_auiRowTexts[k];
        // Row 3 has its link at control 8. Generators 2 to 5 serve the rows, since 0 holds the
        // typed name and 1 the deletion question.
        OvAdventureGame_VelaControl* pLink = m_ppControls[2 + 2 * k];
        if (i >= 0 && i < int32_t(m_Names.size()))
        {
            // Names read from profile files may be long: the generator cuts them.
            m_aGenerators[2 + k].SetText(m_Names[size_t(i)].c_str());
            Show(uiText, true);
            Scenes().SetTextObjectGenerator(uiText, &m_aGenerators[2 + k]);
            // ON marks the manager's current profile, which need not be the highlighted one.
            JumpToLabel(uiText, i == iCurrent ? I().m_uiOn : I().m_uiOff);
            Show(pLink->m_uiElementId, true);
            pLink->m_bEnabled = 1;
        }
        else
        {
            Show(uiText, false);
            Show(pLink->m_uiElementId, false);
            pLink->m_bEnabled = 0;
        }
    }
}

// Copies the names from the manager. A profile without a name entry still gets an empty string and
// a set missing flag, so that an index here stays the manager's index; deletion and the id hash
// refuse such a profile. The highlight is dropped because the old index may now mean another
// profile.
void Starwake_ProfileScreen::ReloadProfileList()
{
    m_Names.clear();
    m_NameMissing.clear();
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        for (const ProfileTree& rTree : pGame->m_Profiles)
        {
            const ProfileEntry* pName = rTree.FindEntry("Name", true);
            m_Names.emplace_back(pName && pName->m_sValue.GetCString() ? pName->m_sValue.GetCString() : "");
            m_NameMissing.push_back(pName == nullptr);
        }
    m_iHighlighted = -1;
    RefreshRows();
}

// The list's step while it is the wanted panel: it waits for the other panels to leave, brings its
// own in, waits for that too, and then keeps the highlight and the CONTINUE button in line with
// m_iHighlighted.
void Starwake_ProfileScreen::UpdateSelect()
{
    if (m_abPanelAnimating[PANEL_NAME] || m_abPanelAnimating[PANEL_CONFIRM])
        return;
    if (!m_abPanelShown[PANEL_SELECT])
        ShowSelectPanel();
    if (m_abPanelAnimating[PANEL_SELECT])
        return;
    int32_t iRow = m_iHighlighted - m_iFirstRow;
    // Keeps the label index valid when the highlighted profile is scrolled out of view. Highlight
    // 1 with first row 3 gives -2 and becomes 0; the element is hidden further down in that case.
    iRow = iRow < 0 ? 0 : iRow > OV_PROFILE_ROWS - 1 ? OV_PROFILE_ROWS - 1 : iRow;
    JumpToLabel(I().m_uiHilitePos, I().m_auiRowPositions[iRow]);
    OvAdventureGame_VelaControl* pSelect = m_ppControls[CONTROL_SELECT];
    if (m_iHighlighted < 0)
    {
        Show(I().m_uiHilitePos, false);
        // Only the change from on to off plays the fade. Starting it on each call would hold it at
        // its beginning.
        if (pSelect->m_bEnabled)
        {
            pSelect->m_bEnabled = 0;
            Play(I().m_uiSelectAnim, I().m_uiAnimOutStart, I().m_uiAnimOutEnd);
            SetSelectLamps();
        }
        return;
    }
    const bool bVisible = m_iHighlighted >= m_iFirstRow && m_iHighlighted < m_iFirstRow + OV_PROFILE_ROWS;
    Show(I().m_uiHilitePos, bVisible);
    RestartWhenDone(I().m_uiHilite, I().m_uiHiliteLoopStart, I().m_uiHiliteLoopEnd);
    // Turns CONTINUE on once a profile is highlighted, by the fade's labels in reverse. The
    // element is also set to OFF, because Update has held it faded while it was disabled.
    if (!pSelect->m_bEnabled)
    {
        pSelect->m_bEnabled = 1;
        Play(I().m_uiSelectAnim, I().m_uiAnimOutEnd, I().m_uiAnimOutStart);
        JumpToLabel(pSelect->m_uiElementId, I().m_uiOff);
        SetSelectLamps();
    }
}

// --- Input ----------------------------------------------------------------------------------------

void Starwake_ProfileScreen::HandleInput()
{
    if (IsBackPressed())
    {
        // Escape goes back one step: a question is answered no, and the list
        // goes back to the screen behind it. Only the profile screen of a start,
        // with nothing behind it, asks to quit.
        switch (m_iMode)
        {
        case MODE_SELECT:
            if (m_bOpenedFromOptions)
                Activate(CONTROL_BACK);
            else
                ShowQuitConfirm();
            break;
        case MODE_NAME: Back(); break;
        case MODE_QUIT:
        case MODE_ID_LINK:
            // With an empty list there is nothing to go back to, so the question returns to typing
            // a name.
            if (!m_Names.empty())
                CancelToSelect();
            else
                StartNameEntry();
            break;
        case MODE_DELETE: CancelToSelect(); break;
        default: break;
        }
        return;
    }
    SelectAndActivateWithPointer();
}

void Starwake_ProfileScreen::OnSelect(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_PROFILE_MENU_CONTROLS)
        return;
    const uint32_t uiElement = I().m_auiControls[iIndex];
    if (IsRowControl(iIndex))
    {
        // Hovering a row plays the highlight only while no profile is chosen. Afterwards the
        // highlight belongs to the chosen row, and moving over others leaves it alone.
        if (m_iHighlighted < 0)
            Play(I().m_uiHilite, I().m_uiHiliteStart, I().m_uiHiliteEnd);
        return;
    }
    if (IsIdLinkControl(iIndex) || iIndex == CONTROL_HELP)
        return;
    if (IsRoundButton(iIndex))
        Play(uiElement, I().m_uiOff, I().m_uiOn);
    else
    {
        // The shared element has to stand at the hovered entry before its animation starts, or it
        // would light up at the other one.
        if (iIndex == CONTROL_CREATE || iIndex == CONTROL_DELETE)
            JumpToLabel(I().m_uiCreatePos, iIndex == CONTROL_CREATE ? I().m_uiPos05 : I().m_uiPosDelete);
        Play(uiElement, I().m_uiHiliteStart, I().m_uiHiliteEnd);
    }
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundHover);
}

// Undoes what OnSelect played by running the same labels the other way. Rows, id links and the
// help mark have nothing to undo here.
void Starwake_ProfileScreen::OnDeselect(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_PROFILE_MENU_CONTROLS)
        return;
    const uint32_t uiElement = I().m_auiControls[iIndex];
    if (IsRoundButton(iIndex))
        Play(uiElement, I().m_uiOn, I().m_uiOff);
    else if (iIndex >= CONTROL_SCROLL_UP && iIndex <= CONTROL_DELETE && iIndex != CONTROL_SELECT)
        Play(uiElement, I().m_uiHiliteEnd, I().m_uiHiliteStart);
}

void Starwake_ProfileScreen::Activate(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_PROFILE_MENU_CONTROLS)
        return;
    // Handled ahead of the common part, because Create plays the sound and the press animation
    // itself, and only when the name was accepted.
    if (iIndex == CONTROL_NAME_OK)
    {
        Create();
        return;
    }
    if (IsRowControl(iIndex))
    {
        // Control 5 with first row 3 is profile 3 + 2 = 5. A row with no profile behind it, or the
        // one already highlighted, is ignored without a sound.
        const int32_t iProfile = m_iFirstRow + (iIndex - 1) / 2;
        if (iProfile == m_iHighlighted || iProfile >= int32_t(m_Names.size()))
            return;
        m_iHighlighted = iProfile;
        Play(I().m_uiHilite, I().m_uiHiliteStart, I().m_uiHiliteEnd);
        OvFrontEndNeighbours().PlayScreenSound(*this, kSoundSelect);
        return;
    }
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundSelect);
    if ((iIndex >= CONTROL_SCROLL_UP && iIndex <= CONTROL_CREATE) || iIndex >= CONTROL_BACK)
        m_ppControls[iIndex]->PlayFull();
    switch (iIndex)
    {
    case CONTROL_HELP: OvShowFrontEndMessage("ORV_HELP_HEADER", "ORV_HELP_DESC", "ORV_HELP_TEXT", 0); break;
    case 2:
    case 4:
    case 6:
    case 8:
        // Worked out before the question is shown, since that sets m_iFirstRow back to 0. Link
        // control 6 with first row 2 means profile 2 + 2 = 4; afterwards it would come out as 2.
        m_iHighlighted = m_iFirstRow + (iIndex - 2) / 2;
        ShowIdLinkConfirm();
        break;
    case CONTROL_SCROLL_UP:
        // Neither scroll step tests the range. They rely on Update, which leaves an arrow enabled
        // only while there is a row to move to.
        --m_iFirstRow;
        RefreshRows();
        break;
    case CONTROL_SCROLL_DOWN:
        ++m_iFirstRow;
        RefreshRows();
        break;
    case CONTROL_SELECT:
        // Closing resets the first row but not the highlight, so m_iHighlighted still names the
        // chosen profile in the call that follows.
        Close();
        if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
            pGame->SelectProfile(m_iHighlighted);
        m_iNextScreen = OV_MENU_MAIN;
        break;
    case CONTROL_CREATE: StartNameEntry(); break;
    case CONTROL_DELETE: ShowDeleteConfirm(); break;
    case CONTROL_BACK:
        if (m_bOpenedFromOptions)
        {
            m_iNextScreen = OV_MENU_OPTIONS;
            Close();
        }
        else
            ShowQuitConfirm();
        break;
    case CONTROL_NAME_BACK: Back(); break;
    case CONTROL_YES:
        if (m_iMode == MODE_QUIT)
            Quit();
        else if (m_iMode == MODE_ID_LINK)
        {
            // The id goes to the application's request pair; nothing reads kind 2 yet.
            if (auto* pApp = dynamic_cast<Starwake_OvApp*>(OvGetApp()))
                *pApp->GetWebPageRequestPair() = Starwake_WebPageRequest{2, int32_t(GetProfileIdHash(m_iHighlighted))};
            Quit();
        }
        else if (m_iMode == MODE_DELETE)
        {
            // The list is read again right after the deletion, since every later profile may have
            // moved up by one. Nothing is highlighted then, so CONTINUE stays off until a row is
            // picked.
            DeleteHighlightedProfile();
            ReloadProfileList();
            m_iHighlighted = -1;
            RefreshRows();
            if (!m_Names.empty())
                CancelToSelect();
            else
                StartNameEntry();
        }
        break;
    case CONTROL_NO:
        if (!m_Names.empty())
            CancelToSelect();
        else
            StartNameEntry();
        break;
    default: break;
    }
}

// --- Confirmations ----------------------------------------------------------------------------------

void Starwake_ProfileScreen::SetConfirmTexts(const char* pcDescription)
{
    // The common start of all three questions. The panels in view are sent out here; the caller
    // then sets m_iMode, and OnActive brings the question panel in when they are gone.
    HideSelectPanel();
    HideEntryPanel();
    Scenes().SetObjectTextId(I().m_uiHeader, I().m_uiWarning);
    Scenes().SetObjectTextId(I().m_uiDescription, StringIdHash(pcDescription));
}

void Starwake_ProfileScreen::ShowQuitConfirm()
{
    SetConfirmTexts("ABOUTTOQUIT");
    // The deletion question attaches a generator to this same element, so it is taken off before a
    // fixed text is set.
    Scenes().SetTextObjectGenerator(I().m_uiQuestion, nullptr);
    Scenes().SetObjectTextId(I().m_uiQuestion, StringIdHash("ARE_YOU_SURE_QUIT"));
    m_iMode = MODE_QUIT;
}

void Starwake_ProfileScreen::ShowIdLinkConfirm()
{
    SetConfirmTexts("ABOUTTOASSIGN");
    Scenes().SetTextObjectGenerator(I().m_uiQuestion, nullptr);
    Scenes().SetObjectTextId(I().m_uiQuestion, StringIdHash("ASSIGN_TEXT"));
    m_iMode = MODE_ID_LINK;
}

void Starwake_ProfileScreen::ShowDeleteConfirm()
{
    SetConfirmTexts("ABOUTTODELETE");
    const char* pcQuestion = Scenes().GetSceneString(I().m_uiScene, StringIdHash("ARE_YOU_SURE_DELETE"));
    const bool bNamed = m_iHighlighted >= 0 && m_iHighlighted < int32_t(m_Names.size());
    const char* pcName = bNamed ? m_Names[size_t(m_iHighlighted)].c_str() : "";
    // Bounded: a name read from a profile file may be any length.
    uint32_t uiCapacity = 0;
    // The text is written straight into the generator's own buffer, with its capacity as the limit
    // for snprintf, which cuts a long name and still ends the string. A profile called Rovan gives
    // the question on one line and "Rovan?" on the next.
    char* pcText = m_aGenerators[1].GetText(&uiCapacity);
    std::snprintf(pcText, uiCapacity, "%s\n%s?", pcQuestion ? pcQuestion : "", pcName);
    Scenes().SetTextObjectGenerator(I().m_uiQuestion, &m_aGenerators[1]);
    m_iMode = MODE_DELETE;
}

void Starwake_ProfileScreen::DeleteHighlightedProfile()
{
    if (m_iHighlighted < 0 || m_iHighlighted >= int32_t(m_Names.size()) || m_NameMissing[size_t(m_iHighlighted)])
        return;
    // The manager checks the name and removes only the files it wrote.
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->DeleteProfile(m_Names[size_t(m_iHighlighted)].c_str());
}

// Gives 0 for an index outside the list and for a profile without a name entry, so a caller can
// pass the highlight on unchecked.
uint32_t Starwake_ProfileScreen::GetProfileIdHash(int32_t iProfile) const
{
    if (iProfile < 0 || iProfile >= int32_t(m_Names.size()) || m_NameMissing[size_t(iProfile)])
        return 0;
    return StringIdHash(m_Names[size_t(iProfile)].c_str());
}

// --- Name entry ---------------------------------------------------------------------------------------

void Starwake_ProfileScreen::StartNameEntry()
{
    HideSelectPanel();
    HideConfirmForPanel();
    m_iMode = MODE_NAME;
    // The label has to agree with what Back does: with no profiles and no options screen behind
    // it, leaving means quitting.
    const bool bQuits = m_Names.empty() && !m_bOpenedFromOptions;
    Scenes().SetObjectTextId(I().m_uiNameBackLabel, bQuits ? I().m_uiQuit : I().m_uiBack);
    // The placeholder counts as the typed name in the tests of StepNameEntry, but m_bPlaceholder
    // lets the first key replace it as a whole.
    m_TypedName = OV_PROFILE_PLACEHOLDER;
    m_bDuplicate = 0;
    m_bPlaceholder = 1;
}

void Starwake_ProfileScreen::ShowEntryPanel()
{
    EnableWhole(m_ppControls[CONTROL_NAME_OK]);
    EnableWhole(m_ppControls[CONTROL_NAME_BACK]);
    Show(I().m_uiCursorPos, true);
    Show(I().m_auiPanels[PANEL_NAME], true);
    if (!m_abPanelShown[PANEL_NAME])
        StartPanel(PANEL_NAME, true);
    SetEntryLamps();
}

void Starwake_ProfileScreen::HideEntryPanel()
{
    // Both buttons go off even when the panel is not in view, so the pointer cannot press them
    // from another mode. SetEntryLamps comes last to show that.
    m_ppControls[CONTROL_NAME_OK]->m_bEnabled = 0;
    m_ppControls[CONTROL_NAME_BACK]->m_bEnabled = 0;
    Show(I().m_uiCursorPos, false);
    if (m_abPanelShown[PANEL_NAME])
        StartPanel(PANEL_NAME, false);
    SetEntryLamps();
}

// The three lock keys answer for as long as they are held. Any other key answers on its press, and
// also on repeated key-down records unless bIgnoreRepeat is set.
bool Starwake_ProfileScreen::IsKeyTyped(uint32_t uiKey, bool bIgnoreRepeat)
{
    OvBaseKeyboard* pKeyboard = GetKeyboard();
    if (!pKeyboard)
        return false;
    if (uiKey == kKeyCapsLock || uiKey == kKeyScrollLock || uiKey == kKeyNumLock)
        return pKeyboard->IsHeld(uiKey) != 0;
    // The system's key repeat sends further key-down records; the game adds none.
    return pKeyboard->WasPressed(uiKey) || (!bIgnoreRepeat && pKeyboard->GetKeyDownCount(uiKey) > 0);
}

// Applies one frame of keys to m_TypedName: erasing first, then the typed characters, then Return.
// The request flag is cleared at the start, so a Return lasts for one call only and is gone when
// there is no keyboard.
void Starwake_ProfileScreen::ProcessNameKeys()
{
    m_bEnterRequested = 0;
    OvBaseKeyboard* pKeyboard = GetKeyboard();
    if (!pKeyboard)
        return;
    // Every Backspace record counts: a slow frame may hold several.
    uint32_t uiErase = pKeyboard->GetKeyDownCount(kKeyBackspace);
    // A press that left no key-down record still erases one character.
    if (uiErase == 0 && pKeyboard->WasPressed(kKeyBackspace))
        uiErase = 1;
    // Three records on a name of two characters erase both and stop, since pop_back on an empty
    // string is undefined.
    for (uint32_t i = 0; i < uiErase && !m_TypedName.empty(); ++i)
    {
        OvFrontEndNeighbours().PlayScreenSound(*this, kSoundKey);
        m_TypedName.pop_back();
        // One Backspace removes the whole placeholder, not just its last letter.
        if (m_bPlaceholder)
        {
            m_TypedName.clear();
            m_bPlaceholder = 0;
        }
    }
    // The typed characters, in order, as the system's text input gives them
    // (its layout, shift, caps lock and key repeat): a name can hold letters,
    // digits, space, "-" and "_".
    for (uint32_t uiCharacter : pKeyboard->GetTypedCharacters())
    {
        const bool bAllowed = (uiCharacter >= 'a' && uiCharacter <= 'z') || (uiCharacter >= 'A' && uiCharacter <= 'Z') ||
                              (uiCharacter >= '0' && uiCharacter <= '9') || uiCharacter == ' ' || uiCharacter == '-' ||
                              uiCharacter == '_';
        if (!bAllowed)
            continue;
        // Only an allowed character replaces the placeholder; a refused one has been skipped
        // above. This stands before the length test, so the placeholder's own length cannot keep
        // the first character out.
        if (m_bPlaceholder)
        {
            m_TypedName.clear();
            m_bPlaceholder = 0;
        }
        // A full name drops further characters without a sound, while the loop goes on to the end
        // of the input.
        if (m_TypedName.size() >= OV_PROFILE_NAME_MAX)
            continue;
        OvFrontEndNeighbours().PlayScreenSound(*this, kSoundKey);
        m_TypedName.push_back(char(uiCharacter));
    }
    // Return after the characters of its frame: the name they make is accepted.
    m_bEnterRequested = IsKeyTyped(kKeyReturn, false) ? 1 : 0;
}

// The name entry's step: it waits for the other panels, brings its own in, and once that is at
// rest reads the keys, updates the OK button, the shown text and the cursor, looks for a duplicate
// and last of all acts on Return. Keys are not read while a panel is moving.
void Starwake_ProfileScreen::StepNameEntry()
{
    if (m_abPanelAnimating[PANEL_SELECT] || m_abPanelAnimating[PANEL_CONFIRM])
        return;
    if (!m_abPanelShown[PANEL_NAME])
        ShowEntryPanel();
    if (m_abPanelAnimating[PANEL_NAME])
        return;
    ProcessNameKeys();

    OvAdventureGame_VelaControl* pOk = m_ppControls[CONTROL_NAME_OK];
    // m_bDuplicate still holds the previous call's finding here, as the comparison with the list
    // comes further down.
    const bool bAcceptable = !m_TypedName.empty() && !m_bDuplicate;
    if (bAcceptable && !pOk->m_bEnabled)
    {
        pOk->m_bEnabled = 1;
        JumpToLabel(pOk->m_uiElementId, I().m_uiOff);
        Play(I().m_uiOkAnim, I().m_uiAnimOutEnd, I().m_uiAnimOutStart);
    }
    else if (!bAcceptable && pOk->m_bEnabled)
    {
        pOk->m_bEnabled = 0;
        Play(I().m_uiOkAnim, I().m_uiAnimOutStart, I().m_uiAnimOutEnd);
    }

    const std::string shown = m_TypedName.substr(0, OV_PROFILE_NAME_MAX + 1);
    m_aGenerators[0].SetText(shown.c_str());
    Scenes().SetTextObjectGenerator(I().m_uiNameText, &m_aGenerators[0]);
    RestartWhenDone(I().m_uiCursorGroup, I().m_uiLoopStart, I().m_uiLoopEnd);
    if (CObjectEntry* pCursor = Scenes().FindObject(I().m_uiCursorPos))
        if (Scenes().FindObject(I().m_uiNameText))
            if (KeyFrame* pState = Scenes().EditObjectRenderState(I().m_uiCursorPos))
            {
                // The cursor follows the measured width of the text, shifted by 320 and scaled to
                // the layout width. A width of 320 gives 0 and a width of 480 gives 160 / 1280 =
                // 0.125.
                pState->m_fX = (float(Scenes().MeasureTextObject(I().m_uiNameText)) - 320.0f) / kLayoutWidth;
                // The place is a group that nothing plays: its children take the
                // new place only from its transform.
                pCursor->UpdateTransform();
            }

    // Case matters: "Rovan" and "rovan" are two names.
    bool bTaken = false;
    for (const std::string& name : m_Names)
        if (name == shown)
        {
            bTaken = true;
            break;
        }
    // The box animation plays only when the finding changes: forwards when the name becomes taken,
    // backwards when it is free again.
    if (bTaken && !m_bDuplicate)
    {
        Play(I().m_uiNameBox, I().m_uiAnimStart, I().m_uiAnimEnd);
        m_bDuplicate = 1;
    }
    else if (!bTaken && m_bDuplicate)
    {
        Play(I().m_uiNameBox, I().m_uiAnimEnd, I().m_uiAnimStart);
        m_bDuplicate = 0;
    }
    // The flag is tested again because the OK button was set before the comparison: a name that
    // became taken on this call still has its button on.
    if (m_bEnterRequested && pOk->m_bEnabled && !m_bDuplicate)
        Activate(CONTROL_NAME_OK);
}

// Adds a profile to the manager and then to the two local lists. They are extended only after the
// manager has accepted it, so a refusal leaves all of them as they were and the indices stay in
// step. False means a duplicate, no manager or a refused name.
bool Starwake_ProfileScreen::CreateProfile(const std::string& name)
{
    for (const std::string& listed : m_Names)
        if (listed == name)
            return false;
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    if (!pGame)
        return false;
    ProfileTree tree;
    tree.SetEntry("Name", PROFILE_STRING, name.c_str(), false);
    // The manager refuses names that cannot become a folder; the list follows it.
    if (!pGame->AddProfile(tree))
        return false;
    m_Names.push_back(name);
    m_NameMissing.push_back(false);
    return true;
}

void Starwake_ProfileScreen::Create()
{
    // On a refusal the screen stays as it is, with the typed name kept for correction.
    if (!CreateProfile(m_TypedName))
        return;
    const int32_t iCount = int32_t(m_Names.size());
    Close();
    // The new name was added at the end, so with two profiles before it the count is 3 and index 2
    // is selected.
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        pGame->SelectProfile(iCount - 1);
    m_iNextScreen = OV_MENU_MAIN;
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundSelect);
    m_ppControls[CONTROL_NAME_OK]->PlayFull();
}

// Leaves the name entry by the nearest way there is: to the list if it has profiles, else to the
// options screen if that opened this one, else to the quit question.
void Starwake_ProfileScreen::Back()
{
    if (!m_Names.empty())
        CancelToSelect();
    else if (m_bOpenedFromOptions)
        Activate(CONTROL_BACK);
    else
        ShowQuitConfirm();
}
