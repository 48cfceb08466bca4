/*
 * Sets mouse inversion, mouse sensitivity and tutorials. The two inversions and the tutorials are
 * drop-down lists run by one set of code through a list number, 0 to 2, that indexes kListHeads
 * and the arrays by list in Ids; the sensitivity is a bar worth 0 to 5. Open reads the live
 * values, Activate writes them back as they change, and the Refresh methods draw them. At most one
 * list is open, held in m_iDropDown, and opening one switches off the controls its lines cover
 * until CloseDropDown gives them back.
 */
#include "game/frontend/Starwake_ControlScreen.h"

#include <cstdio>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameOverlay.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
constexpr uint32_t kTitleCues[] = {51, 63, 71, 79, 87, 95};
constexpr int32_t kIntroCount = 12;
constexpr int32_t kLists = 3;
// By list: its head control (the lines follow it).
constexpr int32_t kListHeads[kLists] = {0, 3, 13};

// Row i of kControls describes control i: its element, or null for a step of the bar, half its
// width and height, and its middle in layout pixels.
struct ControlLayout
{
    const char* m_pcElement;
    float m_fHalfWidth, m_fHalfHeight, m_fX, m_fY;
};
// The rows of the three lists' heads; each list's two lines hang below its head.
constexpr float kInvertYRow = 316.7f, kInvertXRow = 354.5f, kTutorialsRow = 426.7f;
// The order is the control index, so rows cannot move without kListHeads and the control
// constants. The invert-Y lines land at 342.2 and 366.2, over the invert-X head at 354.5; the
// invert-X lines land at 380 and 404, over the bar at 391.7. This overlap is why SetDropDown
// switches those controls off. The tutorials lines cover no other control.
constexpr ControlLayout kControls[OV_CONTROL_SCREEN_CONTROLS] = {
    {"CONTROLS\\DROPDOWN_OPT01", 107.0f, 13.5f, 549.0f, kInvertYRow},
    {"CONTROLS\\DD_STRING01L_OPT01", 105.0f, 12.0f, 549.0f, OvMenuListLineY(kInvertYRow, 0)},
    {"CONTROLS\\DD_STRING02L_OPT01", 105.0f, 12.0f, 549.0f, OvMenuListLineY(kInvertYRow, 1)},
    {"CONTROLS\\DROPDOWN_OPT02", 107.0f, 13.5f, 549.0f, kInvertXRow},
    {"CONTROLS\\DD_STRING01L_OPT02", 105.0f, 12.0f, 549.0f, OvMenuListLineY(kInvertXRow, 0)},
    {"CONTROLS\\DD_STRING02L_OPT02", 105.0f, 12.0f, 549.0f, OvMenuListLineY(kInvertXRow, 1)},
    {"CONTROLS\\SBAR_ARROWL_OPT03_ANIMS", 7.5f, 10.0f, 446.6f, 391.7f},
    {nullptr, 18.0f, 7.5f, 478.9f, 391.7f},
    {nullptr, 18.0f, 7.5f, 514.9f, 391.7f},
    {nullptr, 18.0f, 7.5f, 550.9f, 391.7f},
    {nullptr, 18.0f, 7.5f, 586.9f, 391.7f},
    {nullptr, 18.0f, 7.5f, 622.9f, 391.7f},
    {"CONTROLS\\SBAR_ARROWR_OPT03_ANIMS", 7.5f, 10.0f, 651.1f, 391.7f},
    {"CONTROLS\\DROPDOWN_OPT03", 107.0f, 13.5f, 549.0f, kTutorialsRow},
    {"CONTROLS\\DD_STRING01L_OPT03", 105.0f, 12.0f, 549.0f, OvMenuListLineY(kTutorialsRow, 0)},
    {"CONTROLS\\DD_STRING02L_OPT03", 105.0f, 12.0f, 549.0f, OvMenuListLineY(kTutorialsRow, 1)},
    // Back: on its label, which stands at x 181.9 like the menus' back entries.
    {"CONTROLS\\ANIM_OPT08", 27.5f, 11.0f, 221.9f, 498.0f},
};

// Element i here takes text i of kDescriptions, so the two lists have to keep one order.
constexpr const char* kDescriptionElements[7] = {
    "CONTROLS\\STRING_LOOK_CONTROLS",      "CONTROLS\\STRING_MOVE_CONTROLS",  "CONTROLS\\STRING_INTERACT_CONTROLS",
    "CONTROLS\\STRING_INVENTORY_CONTROLS", "CONTROLS\\STRING_PAUSE_CONTROLS", "CONTROLS\\STRING_COLLECTIBLES_CONTROLS",
    "CONTROLS\\STRING_DIALOGUE_CONTROLS"};
constexpr const char* kDescriptions[7] = {"MAC_LOOK",  "MAC_MOVE",         "MAC_INTERACT", "MAC_INVENTORY",
                                          "MAC_PAUSE", "MAC_COLLECTIBLES", "MAC_DIALOGUE"};

struct Ids
{
    // The title, the flashes and the ten intro elements.
    uint32_t m_auiIntros[kIntroCount] = {};
    uint32_t m_auiDescriptionElements[7] = {};
    uint32_t m_auiDescriptions[7] = {};
    // By list: invert Y, invert X, tutorials.
    uint32_t m_auiBoxes[kLists] = {StringIdHash("CONTROLS\\DROPDOWN_OPT01"), StringIdHash("CONTROLS\\DROPDOWN_OPT02"),
                                   StringIdHash("CONTROLS\\DROPDOWN_OPT04")};
    uint32_t m_auiArrowsDown[kLists] = {StringIdHash("CONTROLS\\DD_ARROWDOWN_OPT01_ANIMS"),
                                        StringIdHash("CONTROLS\\DD_ARROWDOWN_OPT02_ANIMS"),
                                        StringIdHash("CONTROLS\\DD_ARROWDOWN_OPT04_ANIMS")};
    uint32_t m_auiArrowsUp[kLists] = {StringIdHash("CONTROLS\\DD_ARROWUP_OPT01_ANIMS"),
                                      StringIdHash("CONTROLS\\DD_ARROWUP_OPT02_ANIMS"),
                                      StringIdHash("CONTROLS\\DD_ARROWUP_OPT04_ANIMS")};
    uint32_t m_auiShown[kLists] = {StringIdHash("CONTROLS\\DD_STRING_OPT01"), StringIdHash("CONTROLS\\DD_STRING_OPT02"),
                                   StringIdHash("CONTROLS\\DD_STRING_OPT04")};
    uint32_t m_auiTicks[kLists] = {StringIdHash("CONTROLS\\DD_TICK_OPT01"), StringIdHash("CONTROLS\\DD_TICK_OPT02"),
                                   StringIdHash("CONTROLS\\DD_TICK_OPT04")};
    uint32_t m_auiLineHilites[kLists] = {StringIdHash("CONTROLS\\DDHILITE01"), StringIdHash("CONTROLS\\DDHILITE02"),
                                         StringIdHash("CONTROLS\\DDHILITE04")};
    uint32_t m_auiLineHilitePos[kLists] = {StringIdHash("CONTROLS\\DDHILITE01_POS"),
                                           StringIdHash("CONTROLS\\DDHILITE02_POS"),
                                           StringIdHash("CONTROLS\\DDHILITE04_POS")};
    // Stops of the shared box highlight, which do not count as the lists do: list 1 rests at OPT04
    // and list 2 at OPT05.
    uint32_t m_auiHeadLabels[kLists] = {StringIdHash("OPT01"), StringIdHash("OPT04"), StringIdHash("OPT05")};
    uint32_t m_uiLights = StringIdHash("CONTROLS\\SETTINGSBAR_OPT03_LIGHTSON");
    // Indexed by the sensitivity itself, so RefreshSensitivityBar has to hold it to 0 to 5 first.
    uint32_t m_auiLightLabels[6] = {StringIdHash("0"), StringIdHash("1"), StringIdHash("2"),
                                    StringIdHash("3"), StringIdHash("4"), StringIdHash("5")};
    uint32_t m_uiBoxHilite = StringIdHash("CONTROLS\\DROPBOX_HILITE");
    uint32_t m_uiBoxHilitePos = StringIdHash("CONTROLS\\DROPBOX_HILITE_POS");
    uint32_t m_uiOn = StringIdHash("ON");
    uint32_t m_uiOff = StringIdHash("OFF");
    uint32_t m_uiOpt01 = StringIdHash("OPT01");
    uint32_t m_uiOpt02 = StringIdHash("OPT02");
    uint32_t m_uiOpt05 = StringIdHash("OPT05");

    Ids()
    {
        // OvNameIntros could not give these: the control info, box and bar elements stand among
        // the options, and the numbers jump from 04 to 08. The title stays first, since the cue
        // sounds and the input wait follow intro 0.
        const char* const apcIntros[kIntroCount] = {
            "CONTROLS\\SCREENTITLE",      "CONTROLS\\ANIM_FLASHES",          "CONTROLS\\CONTROL_INFO",
            "CONTROLS\\ANIM_OPT01",       "CONTROLS\\DROPDOWN_OPT01_ANIMS", "CONTROLS\\ANIM_OPT02",
            "CONTROLS\\DROPDOWN_OPT02_ANIMS", "CONTROLS\\ANIM_OPT03",       "CONTROLS\\SETTINGSBAR_OPT03_ANIMS",
            "CONTROLS\\ANIM_OPT04",       "CONTROLS\\DROPDOWN_OPT04_ANIMS", "CONTROLS\\ANIM_OPT08"};
        for (int i = 0; i < kIntroCount; ++i)
            m_auiIntros[i] = StringIdHash(apcIntros[i]);
        for (int i = 0; i < 7; ++i)
        {
            m_auiDescriptionElements[i] = StringIdHash(kDescriptionElements[i]);
            m_auiDescriptions[i] = StringIdHash(kDescriptions[i]);
        }
    }
};
const Ids& I()
{
    static const Ids s_Ids;
    return s_Ids;
}

// The list a head or line control belongs to, or -1.
int32_t ListOf(int32_t iIndex)
{
    // A list owns three indices in a row, so these are 0 to 2, 3 to 5 and 13 to 15. The bar, back
    // and the -1 of no selection belong to none.
    for (int32_t iList = 0; iList < kLists; ++iList)
        if (iIndex >= kListHeads[iList] && iIndex <= kListHeads[iList] + 2)
            return iList;
    return -1;
}
}  // namespace

void Starwake_ControlScreen::Init()
{
    InitScreen(OV_CONTROL_SCREEN_LAYOUT_PATH, "CONTROLS", OV_CONTROL_SCREEN_CONTROLS, OV_MENU_OPTIONS);
    SetIntros(I().m_auiIntros, kIntroCount, kTitleCues);
    m_uiClosingHighlight = m_uiHighlight;
    m_bSavesProfile = true;
    m_bHighlightWithChildren = true;
    // These hold until Open finds the managers, and stay in force where one is missing.
    m_bInvertX = 0;
    m_bInvertY = 0;
    m_bTutorials = 1;
    m_iSensitivity = 0;
    for (int32_t i = 0; i < OV_CONTROL_SCREEN_CONTROLS; ++i)
    {
        const ControlLayout& r = kControls[i];
        MakePressButton(i, r.m_pcElement ? StringIdHash(r.m_pcElement) : 0, r.m_fHalfWidth, r.m_fHalfHeight, r.m_fX,
                        r.m_fY);
    }
}

void Starwake_ControlScreen::Open()
{
    OvFrontEndScreen::Open();
    if (const OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
    {
        m_bInvertX = int32_t(pGame->m_bInvertMouseX);
        m_bInvertY = int32_t(pGame->m_bInvertMouseY);
        m_iSensitivity = pGame->m_uiMouseSensitivity;
    }
    if (const OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        m_bTutorials = int32_t(pOverlay->GetTutorialsOn());
    // Heads, the five steps and back start on. The lines wait for their list to open, and the two
    // arrows for RefreshSensitivityBar, which weighs them by the value when ShowValues runs.
    for (int32_t i = 0; i < OV_CONTROL_SCREEN_CONTROLS; ++i)
        m_ppControls[i]->m_bEnabled =
            i == INVERT_Y_LIST || i == INVERT_X_LIST || i == TUTORIALS_LIST || i == BACK ||
                    (i > SENSITIVITY_DOWN && i < SENSITIVITY_UP)
                ? 1
                : 0;
    m_iDropDown = -1;
}

void Starwake_ControlScreen::ShowValues()
{
    for (int i = 0; i < 7; ++i)
        SceneManager::Get().SetObjectTextId(I().m_auiDescriptionElements[i], I().m_auiDescriptions[i]);
    RefreshLabels();
}

void Starwake_ControlScreen::RefreshLabels()
{
    // The arrays go by list, invert Y first, so the X value belongs to 1 and the Y value to 0.
    ShowOnOff(I().m_auiShown[1], I().m_auiTicks[1], m_bInvertX);
    ShowOnOff(I().m_auiShown[0], I().m_auiTicks[0], m_bInvertY);
    ShowOnOff(I().m_auiShown[2], I().m_auiTicks[2], m_bTutorials);
    RefreshSensitivityBar();
}

void Starwake_ControlScreen::SetBarArrows()
{
    // At 0 the left arrow goes off and at 5 the right one. Activate steps the value without a
    // clamp of its own, so it relies on this to stay in range.
    m_ppControls[SENSITIVITY_DOWN]->m_bEnabled = m_iSensitivity != 0 ? 1 : 0;
    m_ppControls[SENSITIVITY_UP]->m_bEnabled = m_iSensitivity <= 4 ? 1 : 0;
}

void Starwake_ControlScreen::RefreshSensitivityBar()
{
    SceneManager& rScenes = SceneManager::Get();
    // Values from a profile outside 0..5 show the nearest end of the bar.
    const int32_t iShown = m_iSensitivity < 0 ? 0 : m_iSensitivity > 5 ? 5 : m_iSensitivity;
    // Only the drawing is held to the bar: a stored 9 shows label "5" while m_iSensitivity stays
    // 9.
    JumpToLabel(I().m_uiLights, I().m_auiLightLabels[iShown]);
    // Sets the flags the loop below reads, so an arrow is shown just when it can be used.
    SetBarArrows();
    for (int32_t iArrow : {int32_t(SENSITIVITY_DOWN), int32_t(SENSITIVITY_UP)})
    {
        const uint32_t uiElement = m_ppControls[iArrow]->m_uiElementId;
        if (m_ppControls[iArrow]->m_bEnabled)
            rScenes.ShowObject(uiElement, true);
        else
            rScenes.HideObject(uiElement, true);
    }
}

void Starwake_ControlScreen::SetDropDown(int32_t iList)
{
    if (iList < 0 || iList >= kLists)
        return;
    SceneManager& rScenes = SceneManager::Get();
    m_iDropDown = iList;
    JumpWithChildren(I().m_auiBoxes[iList], I().m_uiOn);
    const int32_t iHead = kListHeads[iList];
    m_ppControls[iHead]->m_bEnabled = 0;
    m_ppControls[iHead + 1]->m_bEnabled = 1;
    m_ppControls[iHead + 2]->m_bEnabled = 1;
    rScenes.HideObject(I().m_auiArrowsDown[iList], true);
    rScenes.HideObject(I().m_auiArrowsUp[iList], true);
    // What the open lines lie over is out of reach until they close: the
    // invert-Y list covers the invert-X head, the invert-X list the bar.
    if (iList == 0)
        m_ppControls[INVERT_X_LIST]->m_bEnabled = 0;
    // Seven controls go off but two have an element to hide, the arrows; the steps carry id 0.
    if (iList == 1)
        for (int32_t i = SENSITIVITY_DOWN; i <= SENSITIVITY_UP; ++i)
        {
            m_ppControls[i]->m_bEnabled = 0;
            if (const uint32_t uiElement = m_ppControls[i]->m_uiElementId)
                rScenes.HideObject(uiElement, true);
        }
}

void Starwake_ControlScreen::CloseDropDown()
{
    // Makes the call harmless when no list is open, which Activate relies on at each press.
    if (m_iDropDown < 0 || m_iDropDown >= kLists)
        return;
    JumpWithChildren(I().m_auiBoxes[m_iDropDown], I().m_uiOff);
    // The lines' highlight goes with them: it stayed where a line was last hovered.
    SceneManager::Get().HideObject(I().m_auiLineHilitePos[m_iDropDown], true);
    const int32_t iHead = kListHeads[m_iDropDown];
    m_ppControls[iHead]->m_bEnabled = 1;
    m_ppControls[iHead + 1]->m_bEnabled = 0;
    m_ppControls[iHead + 2]->m_bEnabled = 0;
    // Gives back what SetDropDown took away for this list and no more; the tutorials list took
    // nothing but its own head.
    if (m_iDropDown == 0)
        m_ppControls[INVERT_X_LIST]->m_bEnabled = 1;
    if (m_iDropDown == 1)
    {
        // The steps come back on outright, but the arrows are left to RefreshSensitivityBar, so at
        // 0 the left one stays hidden.
        for (int32_t i = SENSITIVITY_DOWN + 1; i < SENSITIVITY_UP; ++i)
            m_ppControls[i]->m_bEnabled = 1;
        RefreshSensitivityBar();
    }
    m_iDropDown = -1;
}

void Starwake_ControlScreen::Activate(int32_t iIndex)
{
    if (!PressControl(iIndex))
        return;
    // Closing first keeps two lists from being open at once, and it gives the bar back before a
    // press is handled. The choice of a line is read from iIndex, so it still counts after its
    // list has gone.
    CloseDropDown();
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    const int32_t iList = ListOf(iIndex);
    if (iList >= 0 && iIndex == kListHeads[iList])
    {
        SetDropDown(iList);
        return;
    }
    if (iList >= 0)
    {
        // The first line below a head is on and the second off, so 4 turns X inversion on and 5
        // turns it off.
        const int32_t bOn = iIndex == kListHeads[iList] + 1 ? 1 : 0;
        if (iList == 0)
        {
            m_bInvertY = bOn;
            // The screen's own value is kept even without a game manager, so the display still
            // follows the choice.
            if (pGame)
                pGame->m_bInvertMouseY = uint32_t(bOn);
        }
        else if (iList == 1)
        {
            m_bInvertX = bOn;
            if (pGame)
                pGame->m_bInvertMouseX = uint32_t(bOn);
        }
        else
        {
            m_bTutorials = bOn;
            if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
            {
                pOverlay->SetTutorialsOn(uint32_t(bOn));
                pOverlay->SetTutorialsOnManualControl(1);
            }
        }
        ShowOnOff(I().m_auiShown[iList], I().m_auiTicks[iList], bOn);
        return;
    }
    if (iIndex >= SENSITIVITY_DOWN && iIndex <= SENSITIVITY_UP)
    {
        // A step sets its value by its place: control 9 is three past the left arrow at 6 and
        // gives 3. The arrows move by one.
        if (iIndex == SENSITIVITY_DOWN)
            --m_iSensitivity;
        else if (iIndex == SENSITIVITY_UP)
            ++m_iSensitivity;
        else
            m_iSensitivity = iIndex - SENSITIVITY_DOWN;
        if (pGame)
            pGame->m_uiMouseSensitivity = m_iSensitivity;
        RefreshSensitivityBar();
        return;
    }
    if (iIndex == BACK)
        Leave();
}

uint32_t Starwake_ControlScreen::PositionHighlight(int32_t iIndex, bool& rbEntry) const
{
    SceneManager& rScenes = SceneManager::Get();
    rbEntry = false;
    const int32_t iList = ListOf(iIndex);
    // The heads share one highlight, moved by label, while each list has its own for its lines.
    if (iList >= 0 && iIndex == kListHeads[iList])
    {
        rScenes.ShowObject(I().m_uiBoxHilitePos, true);
        JumpToLabel(I().m_uiBoxHilitePos, I().m_auiHeadLabels[iList]);
        return I().m_uiBoxHilite;
    }
    if (iList >= 0)
    {
        // A line left after its choice closed the list: its strip would stand
        // over the rows below the head, which no longer hold the list.
        if (m_iDropDown != iList)
            return 0;
        rScenes.ShowObject(I().m_auiLineHilitePos[iList], true);
        JumpToLabel(I().m_auiLineHilitePos[iList], iIndex == kListHeads[iList] + 1 ? I().m_uiOpt01 : I().m_uiOpt02);
        return I().m_auiLineHilites[iList];
    }
    // An arrow flashes its own element. A step falls through to the last line and gets 0, so it
    // has no highlight.
    if (iIndex == SENSITIVITY_DOWN || iIndex == SENSITIVITY_UP)
        return m_ppControls[iIndex]->m_uiElementId;
    return iIndex == BACK ? PlaceEntryHighlight(I().m_uiOpt05, true, rbEntry) : 0;
}
