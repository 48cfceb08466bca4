#include "game/frontend/Starwake_DisplayScreen.h"

#include <cstdio>

#include "core/OvStringIdHash.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
using DS = Starwake_DisplayScreen;

constexpr int32_t kLabelOk = 0;   // the pop-up's "OK" button
constexpr uint32_t kTitleCues[] = {51, 63, 71, 79, 87};
constexpr int32_t kIntroCount = 16;
constexpr int32_t kLists = 4;
// By list: its head; its two arrows and four lines follow it.
constexpr int32_t kListHeads[kLists] = {DS::RESOLUTION_LIST, DS::QUALITY_LIST, DS::CHOICE5_LIST, DS::CHOICE6_LIST};
// By list: the heads its open lines lie over, taken out while it is open (the
// resolution list's first two lines cover the quality's row).
constexpr int32_t kCoveredHeads[kLists][2] = {{DS::QUALITY_LIST, -1},
                                              {DS::CHOICE5_LIST, DS::CHOICE6_LIST},
                                              {DS::CHOICE6_LIST, -1},
                                              {-1, -1}};
// "OFF" .. "VERY_HIGH": quality q shows entry q + 1, a choice v entry v.
constexpr int32_t kLevelLabels = 5;

struct ControlLayout
{
    int32_t m_iIndex;
    const char* m_pcElement;
    float m_fHalfWidth, m_fHalfHeight, m_fX, m_fY;   // half width 0: no bound
};
// An open list hangs below its head (OvMenuListLineY), and the resolution
// list's scroll arrows drop with its lines.
constexpr float kResolutionY = 176.3f, kQualityY = 212.0f;
constexpr float ResolutionLineY(int32_t k)
{
    return OvMenuListLineY(kResolutionY, k);
}
constexpr float QualityLineY(int32_t k)
{
    return OvMenuListLineY(kQualityY, k);
}
// The controls with an element, the bars' apart (BarControl); every other
// control is an empty button.
constexpr ControlLayout kControls[] = {
    {0, "DISPLAY\\DROPDOWN_OPT01", 107.0f, 13.5f, 548.1f, kResolutionY},
    {1, "DISPLAY\\DD_ARROWDOWN_OPT01_ANIMS", 10.0f, 7.5f, 641.4f, ResolutionLineY(0) - 1.1f},
    {2, "DISPLAY\\DD_ARROWUP_OPT01_ANIMS", 10.0f, 7.5f, 641.4f, ResolutionLineY(3) - 8.0f},
    {3, "DISPLAY\\DD_STRING01L_OPT01", 105.0f, 12.0f, 548.1f, ResolutionLineY(0)},
    {4, "DISPLAY\\DD_STRING02L_OPT01", 105.0f, 12.0f, 548.1f, ResolutionLineY(1)},
    {5, "DISPLAY\\DD_STRING03L_OPT01", 105.0f, 12.0f, 548.1f, ResolutionLineY(2)},
    {6, "DISPLAY\\DD_STRING04L_OPT01", 105.0f, 12.0f, 548.1f, ResolutionLineY(3)},
    {21, "DISPLAY\\DROPDOWN_OPT04", 107.0f, 13.5f, 548.1f, kQualityY},
    {22, "DISPLAY\\DD_ARROWUP_OPT04_ANIMS", 0.0f, 0.0f, 0.0f, 0.0f},
    {23, "DISPLAY\\DD_ARROWDOWN_OPT04_ANIMS", 0.0f, 0.0f, 0.0f, 0.0f},
    {24, "DISPLAY\\DD_STRING01L_OPT04", 105.0f, 12.0f, 548.1f, QualityLineY(0)},
    {25, "DISPLAY\\DD_STRING02L_OPT04", 105.0f, 12.0f, 548.1f, QualityLineY(1)},
    {26, "DISPLAY\\DD_STRING03L_OPT04", 105.0f, 12.0f, 548.1f, QualityLineY(2)},
    {27, "DISPLAY\\DD_STRING04L_OPT04", 105.0f, 12.0f, 548.1f, QualityLineY(3)},
    {42, "DISPLAY\\OPT07", 56.0f, 11.0f, 244.8f, 254.8f},
    {43, "DISPLAY\\OPT08", 27.5f, 11.0f, 222.8f, 308.2f},
};

// The brightness and contrast bars, by bar: its row, its arrows' elements;
// its five steps lie between them, 34.8 pixels apart like the level's lights.
constexpr float kBarYs[2] = {176.3f, 212.0f};
constexpr const char* kBarArrows[2][2] = {{"DISPLAY\\SBAR_ARROWL_OPT02_ANIMS", "DISPLAY\\SBAR_ARROWR_OPT02_ANIMS"},
                                          {"DISPLAY\\SBAR_ARROWL_OPT03_ANIMS", "DISPLAY\\SBAR_ARROWR_OPT03_ANIMS"}};

// Where control i of a bar stands (slot 0 the left arrow, 1..5 the steps, 6
// the right arrow); false for a control of no bar.
bool BarControl(int32_t i, ControlLayout& rLayout)
{
    const int32_t iBar = i >= DS::BAR3_LEFT ? 1 : 0;
    if (i < DS::BAR2_LEFT || i > DS::BAR3_LEFT + 6)
        return false;
    const int32_t iSlot = i - (iBar ? DS::BAR3_LEFT : DS::BAR2_LEFT);
    const bool bArrow = iSlot == 0 || iSlot == 6;
    rLayout = {i, bArrow ? kBarArrows[iBar][iSlot / 6] : nullptr, bArrow ? 7.5f : 17.0f, bArrow ? 10.0f : 7.5f,
               iSlot == 0 ? 868.0f : iSlot == 6 ? 1069.0f : 899.4f + 34.8f * float(iSlot - 1), kBarYs[iBar]};
    return true;
}

struct Ids
{
    // The title, the flashes and the fourteen intro elements.
    uint32_t m_auiIntros[kIntroCount] = {};
    uint32_t m_auiBoxes[kLists] = {};
    uint32_t m_auiLineHilites[kLists] = {};
    uint32_t m_auiLineHilitePos[kLists] = {};
    uint32_t m_auiHeadLabels[kLists] = {};
    uint32_t m_auiLineLabels[OV_DISPLAY_LIST_LINES] = {};
    // The plates under the resolution list's lines.
    uint32_t m_auiResolutionPlates[OV_DISPLAY_LIST_LINES] = {};
    uint32_t m_auiLevelLabels[kLevelLabels] = {};
    uint32_t m_auiBarLabels[6] = {};
    uint32_t m_auiLights[2] = {StringIdHash("DISPLAY\\SETTINGSBAR_OPT02_LIGHTSON"),
                               StringIdHash("DISPLAY\\SETTINGSBAR_OPT03_LIGHTSON")};
    uint32_t m_uiSelectedText = StringIdHash("DISPLAY\\DD_STRING_OPT01");
    uint32_t m_uiQualityText = StringIdHash("DISPLAY\\DD_STRING_OPT04");
    uint32_t m_auiChoiceTexts[2] = {StringIdHash("DISPLAY\\DD_STRING_OPT05"), StringIdHash("DISPLAY\\DD_STRING_OPT06")};
    uint32_t m_uiBoxHilite = StringIdHash("DISPLAY\\DROPBOX_HILITE");
    uint32_t m_uiBoxHilitePos = StringIdHash("DISPLAY\\DROPBOX_HILITE_POS");
    uint32_t m_uiOpt07 = StringIdHash("OPT07");
    uint32_t m_uiOpt08 = StringIdHash("OPT08");
    uint32_t m_uiOn = StringIdHash("ON");
    uint32_t m_uiOff = StringIdHash("OFF");
    uint32_t m_uiPressStart = StringIdHash("PRESS_START");
    uint32_t m_uiPressEnd = StringIdHash("PRESS_END");
    uint32_t m_uiHiliteStart = StringIdHash("HILITE_START");

    Ids()
    {
        OvNameIntros("DISPLAY", 8, m_auiIntros);
        char acName[64];
        const char* const apcListNumbers[kLists] = {"01", "04", "05", "06"};
        for (int i = 0; i < kLists; ++i)
        {
            std::snprintf(acName, sizeof(acName), "DISPLAY\\DROPDOWN_OPT%s_ANIMS", apcListNumbers[i]);
            m_auiIntros[10 + i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "DISPLAY\\DROPDOWN_OPT%s", apcListNumbers[i]);
            m_auiBoxes[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "DISPLAY\\DDHILITE%s", apcListNumbers[i]);
            m_auiLineHilites[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "DISPLAY\\DDHILITE%s_POS", apcListNumbers[i]);
            m_auiLineHilitePos[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "OPT%s", apcListNumbers[i]);
            m_auiHeadLabels[i] = StringIdHash(acName);
        }
        m_auiIntros[14] = StringIdHash("DISPLAY\\SETTINGSBAR_OPT02_ANIMS");
        m_auiIntros[15] = StringIdHash("DISPLAY\\SETTINGSBAR_OPT03_ANIMS");
        for (int i = 0; i < OV_DISPLAY_LIST_LINES; ++i)
        {
            std::snprintf(acName, sizeof(acName), "OPT%02d", i + 1);
            m_auiLineLabels[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "DISPLAY\\DD_LIST%02dL_OPT01", i + 1);
            m_auiResolutionPlates[i] = StringIdHash(acName);
        }
        const char* const apcLevels[kLevelLabels] = {"OFF", "LOW", "MEDIUM", "HIGH", "VERY_HIGH"};
        for (int i = 0; i < kLevelLabels; ++i)
            m_auiLevelLabels[i] = StringIdHash(apcLevels[i]);
        for (int i = 0; i < 6; ++i)
        {
            std::snprintf(acName, sizeof(acName), "%d", i);
            m_auiBarLabels[i] = StringIdHash(acName);
        }
    }
};
const Ids& I()
{
    static const Ids s_Ids;
    return s_Ids;
}

// The list a head, arrow or line belongs to, or -1.
int32_t ListOf(int32_t iIndex)
{
    for (int32_t iList = 0; iList < kLists; ++iList)
        if (iIndex >= kListHeads[iList] && iIndex <= kListHeads[iList] + 2 + OV_DISPLAY_LIST_LINES)
            return iList;
    return -1;
}

uint32_t LevelLabel(int32_t iEntry)
{
    return I().m_auiLevelLabels[iEntry < 0 ? 0 : iEntry >= kLevelLabels ? kLevelLabels - 1 : iEntry];
}

OvApp* App()
{
    return OvGetApp();
}

// The window manager the application saves the settings of.
OvWindowManagerBase* Windows()
{
    OvApp* pApp = App();
    return pApp ? dynamic_cast<OvWindowManagerBase*>(pApp->m_apCachedManagers[OvCached_Window]) : nullptr;
}

void ShowOrHide(uint32_t uiElement, bool bShow)
{
    if (!uiElement)
        return;
    if (bShow)
        SceneManager::Get().ShowObject(uiElement, true);
    else
        SceneManager::Get().HideObject(uiElement, true);
}
}  // namespace

Starwake_DisplayScreen::Starwake_DisplayScreen() : OvFrontEndScreen(OV_MENU_DISPLAY) {}

Starwake_DisplayScreen::~Starwake_DisplayScreen()
{
    // The text elements point at the generators: they let go first.
    DestructBase();
}

void Starwake_DisplayScreen::Init()
{
    InitScreen(OV_DISPLAY_SCREEN_LAYOUT_PATH, "DISPLAY", OV_DISPLAY_SCREEN_CONTROLS, OV_MENU_OPTIONS);
    SetIntros(I().m_auiIntros, kIntroCount, kTitleCues);
    m_uiClosingHighlight = m_uiHighlight;
    m_bHighestWins = true;
    m_bHighlightWithChildren = true;
    m_bChangesMade = 0;
    for (int32_t i = 0; i < OV_DISPLAY_SCREEN_CONTROLS; ++i)
    {
        ControlLayout bar = {};
        const ControlLayout* pLayout = BarControl(i, bar) ? &bar : nullptr;
        for (const ControlLayout& r : kControls)
            if (r.m_iIndex == i)
                pLayout = &r;
        const uint32_t uiElement = pLayout && pLayout->m_pcElement ? StringIdHash(pLayout->m_pcElement) : 0;
        // Without a bound the pointer never finds the control.
        UI_Button* pButton = pLayout && pLayout->m_fHalfWidth > 0.0f
                                 ? MakeRectButton(i, uiElement, pLayout->m_fHalfWidth, pLayout->m_fHalfHeight,
                                                  pLayout->m_fX, pLayout->m_fY)
                                 : new UI_Button(uiElement);
        m_ppControls[i] = pButton;
        pButton->m_uiLabelA = I().m_uiPressStart;
        pButton->m_uiLabelC = I().m_uiPressEnd;
    }
    // The scroll controls lie over the list's lines and win there.
    m_ppControls[SCROLL_UP]->m_uiPriority = 1;
    m_ppControls[SCROLL_DOWN]->m_uiPriority = 1;
}

void Starwake_DisplayScreen::LoadDisplaySettings()
{
    m_Modes.clear();
    const OvWindowManagerBase* pWindows = Windows();
    const uint32_t uiCount = pWindows ? pWindows->GetDisplayModeCount() : 0;
    char acLabel[32];
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const OvWindowManagerBase::DisplayMode* pMode = pWindows->GetDisplayMode(i);
        if (!pMode)
            continue;
        std::snprintf(acLabel, sizeof(acLabel), "%u x %u", pMode->m_uiWidth, pMode->m_uiHeight);
        m_Modes.push_back(Mode{pMode->m_uiWidth, pMode->m_uiHeight, OvString(acLabel)});
    }
    m_iSelectedResolution = pWindows ? pWindows->m_iCurrentDisplayMode : 0;
    if (m_iSelectedResolution < 0 || m_iSelectedResolution >= int32_t(m_Modes.size()))
        m_iSelectedResolution = 0;
    if (pWindows)
    {
        m_iGraphicsQuality = pWindows->GetPendingGraphicsQuality();
        m_aiBars[0] = pWindows->GetPictureLevels().m_iBrightness;
        m_aiBars[1] = pWindows->GetPictureLevels().m_iContrast;
    }
    m_aiChoices[0] = 0;
    // The window opened at its mode and keeps it; the quality chosen earlier
    // may wait for the next start, so the running one is asked for.
    m_iRunningResolution = m_iSelectedResolution;
    m_iRunningQuality = pWindows ? pWindows->GetCurrentGraphicsQuality() : m_iGraphicsQuality;
}

void Starwake_DisplayScreen::NoteChanges()
{
    m_bChangesMade =
        m_iSelectedResolution != m_iRunningResolution || m_iGraphicsQuality != m_iRunningQuality ? 1 : 0;
}

void Starwake_DisplayScreen::Open()
{
    OvFrontEndScreen::Open();
    m_bChangesMade = 0;
    LoadDisplaySettings();
    for (int32_t i = 0; i < OV_DISPLAY_SCREEN_CONTROLS; ++i)
        m_ppControls[i]->m_bEnabled = 0;
    for (int32_t i : {int32_t(CHOICE6_LIST), int32_t(QUALITY_LIST), int32_t(RESOLUTION_LIST), int32_t(CHOICE5_LIST),
                      int32_t(DEFAULTS), int32_t(BACK)})
        m_ppControls[i]->m_bEnabled = 1;
    for (int32_t i = 1; i <= 5; ++i)
    {
        m_ppControls[BAR2_LEFT + i]->m_bEnabled = 1;
        m_ppControls[BAR3_LEFT + i]->m_bEnabled = 1;
    }
    m_iDropDown = -1;
    m_iFirstVisible = 0;
}

void Starwake_DisplayScreen::ShowValues()
{
    RefreshLabels();
}

void Starwake_DisplayScreen::ShowSelectedResolution()
{
    const bool bKnown = m_iSelectedResolution >= 0 && m_iSelectedResolution < int32_t(m_Modes.size());
    m_SelectedText.SetText(bKnown ? m_Modes[size_t(m_iSelectedResolution)].m_Label.GetCString() : "");
    SceneManager::Get().SetTextObjectGenerator(I().m_uiSelectedText, &m_SelectedText);
}

void Starwake_DisplayScreen::RefreshLabels()
{
    ShowSelectedResolution();
    RefreshBar2();
    RefreshBar3();
    SceneManager& rScenes = SceneManager::Get();
    rScenes.SetObjectTextId(I().m_uiQualityText, LevelLabel(m_iGraphicsQuality + 1));
    rScenes.SetObjectTextId(I().m_auiChoiceTexts[0], LevelLabel(m_aiChoices[0]));
    rScenes.SetObjectTextId(I().m_auiChoiceTexts[1], LevelLabel(m_aiChoices[1]));
}

void Starwake_DisplayScreen::RefreshBar(int32_t iBar)
{
    int32_t& riValue = m_aiBars[iBar];
    if (iBar == 1 && riValue < 0)
        riValue = 0;
    const int32_t iShown = riValue < 0 ? 0 : riValue > 5 ? 5 : riValue;
    JumpWithChildren(I().m_auiLights[iBar], I().m_auiBarLabels[iShown]);
    const int32_t iLeft = iBar == 0 ? BAR2_LEFT : BAR3_LEFT;
    OvAdventureGame_VelaControl* pLeft = m_ppControls[iLeft];
    OvAdventureGame_VelaControl* pRight = m_ppControls[iLeft + 6];
    pLeft->m_bEnabled = riValue != 0 ? 1 : 0;
    pRight->m_bEnabled = riValue <= 4 ? 1 : 0;
    ShowOrHide(pLeft->m_uiElementId, pLeft->m_bEnabled != 0);
    ShowOrHide(pRight->m_uiElementId, pRight->m_bEnabled != 0);
}

void Starwake_DisplayScreen::RefreshResolutionList()
{
    SceneManager& rScenes = SceneManager::Get();
    const int32_t iCount = int32_t(m_Modes.size());
    for (int32_t k = 0; k < OV_DISPLAY_LIST_LINES; ++k)
    {
        const int32_t iMode = m_iFirstVisible + k;
        const bool bShown = iMode >= 0 && iMode < iCount;
        m_aLineTexts[k].SetText(bShown ? m_Modes[size_t(iMode)].m_Label.GetCString() : "");
        m_ppControls[RESOLUTION_LINE + k]->m_bEnabled = bShown ? 1 : 0;
        rScenes.SetTextObjectGenerator(m_ppControls[RESOLUTION_LINE + k]->m_uiElementId, &m_aLineTexts[k]);
        // A line without a mode has no plate: the rows under it stay in view.
        ShowOrHide(I().m_auiResolutionPlates[k], bShown);
    }
    OvAdventureGame_VelaControl* pUp = m_ppControls[SCROLL_UP];
    OvAdventureGame_VelaControl* pDown = m_ppControls[SCROLL_DOWN];
    pUp->m_bEnabled = m_iFirstVisible > 0 ? 1 : 0;
    pDown->m_bEnabled = m_iFirstVisible < iCount - OV_DISPLAY_LIST_LINES ? 1 : 0;
    ShowOrHide(pUp->m_uiElementId, pUp->m_bEnabled != 0);
    ShowOrHide(pDown->m_uiElementId, pDown->m_bEnabled != 0);
}

void Starwake_DisplayScreen::SetDropDown(int32_t iList)
{
    if (iList < 0 || iList >= kLists)
        return;
    m_iDropDown = iList;
    JumpWithChildren(I().m_auiBoxes[iList], I().m_uiOn);
    SceneManager::Get().SeekObjectBetweenLabels(I().m_auiLineHilitePos[iList], I().m_uiHiliteStart,
                                                I().m_uiHiliteStart, 1.0f);
    const int32_t iHead = kListHeads[iList];
    m_ppControls[iHead]->m_bEnabled = 0;
    for (int32_t iCovered : kCoveredHeads[iList])
        if (iCovered >= 0)
            m_ppControls[iCovered]->m_bEnabled = 0;
    for (int32_t k = 0; k < OV_DISPLAY_LIST_LINES; ++k)
        m_ppControls[iHead + 3 + k]->m_bEnabled = 1;
    if (iList == 0)
    {
        RefreshResolutionList();
        return;
    }
    // Only the resolution list scrolls: the others' arrows go.
    for (int32_t iArrow : {iHead + 1, iHead + 2})
    {
        m_ppControls[iArrow]->m_bEnabled = 0;
        ShowOrHide(m_ppControls[iArrow]->m_uiElementId, false);
    }
}

void Starwake_DisplayScreen::CloseDropDown()
{
    if (m_iDropDown < 0 || m_iDropDown >= kLists)
        return;
    JumpWithChildren(I().m_auiBoxes[m_iDropDown], I().m_uiOff);
    // The lines' highlight goes with them: it stayed where a line was last hovered.
    SceneManager::Get().HideObject(I().m_auiLineHilitePos[m_iDropDown], true);
    const int32_t iHead = kListHeads[m_iDropDown];
    m_ppControls[iHead]->m_bEnabled = 1;
    for (int32_t iCovered : kCoveredHeads[m_iDropDown])
        if (iCovered >= 0)
            m_ppControls[iCovered]->m_bEnabled = 1;
    for (int32_t k = 0; k < OV_DISPLAY_LIST_LINES; ++k)
        m_ppControls[iHead + 3 + k]->m_bEnabled = 0;
    m_ppControls[iHead + 1]->m_bEnabled = 0;
    m_ppControls[iHead + 2]->m_bEnabled = 0;
    // A closed list's head shows its arrows again; the resolution list's are
    // its scroll controls, which close with it.
    if (m_iDropDown != 0)
        for (int32_t iArrow : {iHead + 1, iHead + 2})
            ShowOrHide(m_ppControls[iArrow]->m_uiElementId, true);
    m_iDropDown = -1;
}

void Starwake_DisplayScreen::SaveSettings()
{
    if (OvApp* pApp = App())
        pApp->SaveSettings();
}

void Starwake_DisplayScreen::Activate(int32_t iIndex)
{
    if (!PressControl(iIndex))
        return;
    OvWindowManagerBase* pWindows = Windows();
    const int32_t iCount = int32_t(m_Modes.size());
    if (iIndex == RESOLUTION_LIST)
    {
        CloseDropDown();
        SetDropDown(0);
    }
    else if (iIndex == SCROLL_UP)
    {
        if (m_iFirstVisible > 0)
            --m_iFirstVisible;
        RefreshResolutionList();
    }
    else if (iIndex == SCROLL_DOWN)
    {
        if (m_iFirstVisible < iCount - OV_DISPLAY_LIST_LINES)
            ++m_iFirstVisible;
        RefreshResolutionList();
    }
    else if (iIndex >= RESOLUTION_LINE && iIndex < RESOLUTION_LINE + OV_DISPLAY_LIST_LINES)
    {
        const int32_t iMode = m_iFirstVisible + (iIndex - RESOLUTION_LINE);
        if (iMode >= 0 && iMode < iCount)
        {
            m_iSelectedResolution = iMode;
            // The running display keeps its mode: the size is for the next start.
            if (OvApp* pApp = App())
            {
                pApp->m_iWidth = int32_t(m_Modes[size_t(iMode)].m_uiWidth);
                pApp->m_iHeight = int32_t(m_Modes[size_t(iMode)].m_uiHeight);
            }
            SaveSettings();
            ShowSelectedResolution();
            NoteChanges();
        }
        CloseDropDown();
    }
    else if (iIndex == QUALITY_LIST)
    {
        CloseDropDown();
        SetDropDown(1);
    }
    else if (iIndex >= QUALITY_LINE && iIndex < QUALITY_LINE + OV_DISPLAY_LIST_LINES)
    {
        // The window manager lowers a level the OpenGL version cannot draw;
        // what it keeps is what is saved and shown.
        if (pWindows)
        {
            pWindows->SetPendingGraphicsQuality(iIndex - QUALITY_LINE);
            m_iGraphicsQuality = pWindows->GetPendingGraphicsQuality();
        }
        SaveSettings();
        SceneManager::Get().SetObjectTextId(I().m_uiQualityText, LevelLabel(m_iGraphicsQuality + 1));
        CloseDropDown();
        NoteChanges();
    }
    else if (iIndex == DEFAULTS)
    {
        CloseDropDown();
        if (OvApp* pApp = App())
            pApp->SetDefaultQuality(1);
        if (pWindows)
            m_iGraphicsQuality = pWindows->GetPendingGraphicsQuality();
        SaveSettings();
        RefreshLabels();
        NoteChanges();
    }
    else if (iIndex == BACK)
        Leave();
    else if (ControlLayout bar = {}; BarControl(iIndex, bar))
    {
        CloseDropDown();
        const int32_t iBar = iIndex >= BAR3_LEFT ? 1 : 0;
        const int32_t iSlot = iIndex - (iBar ? BAR3_LEFT : BAR2_LEFT);
        int32_t& riValue = m_aiBars[iBar];
        // The arrows step one level; step k of the five lights the bar to level k.
        riValue = iSlot == 0 ? riValue - 1 : iSlot == 6 ? riValue + 1 : iSlot;
        riValue = riValue < 0 ? 0 : riValue > 5 ? 5 : riValue;
        RefreshBar(iBar);
        // The picture follows at once, from the next frame on.
        if (OvWindowManagerBase* pWindows = Windows())
            pWindows->SetPictureLevels(m_aiBars[0], m_aiBars[1]);
    }
}

void Starwake_DisplayScreen::Leave()
{
    CloseDropDown();
    OvFrontEndScreen::Leave();
    if (m_bChangesMade)
        OvShowFrontEndMessage("ATTENTION", "CHANGESMADE", "RESTARTCHANGES", kLabelOk);
}

uint32_t Starwake_DisplayScreen::PositionHighlight(int32_t iIndex, bool& rbEntry) const
{
    SceneManager& rScenes = SceneManager::Get();
    rbEntry = false;
    const int32_t iList = ListOf(iIndex);
    const int32_t iOffset = iList >= 0 ? iIndex - kListHeads[iList] : -1;
    if (iOffset == 0)
    {
        rScenes.ShowObject(I().m_uiBoxHilitePos, true);
        JumpToLabel(I().m_uiBoxHilitePos, I().m_auiHeadLabels[iList]);
        return I().m_uiBoxHilite;
    }
    if (iOffset >= 3)
    {
        // A line left after its choice closed the list: its strip would stand
        // over the row below the head, which no longer holds the list.
        if (m_iDropDown != iList)
            return 0;
        rScenes.ShowObject(I().m_auiLineHilitePos[iList], true);
        JumpToLabel(I().m_auiLineHilitePos[iList], I().m_auiLineLabels[iOffset - 3]);
        return I().m_auiLineHilites[iList];
    }
    // A list's arrows and the bars' arrows flash themselves (those of the held
    // lists and bars carry no element).
    if (iOffset > 0 || iIndex == BAR2_LEFT || iIndex == BAR2_LEFT + 6 || iIndex == BAR3_LEFT ||
        iIndex == BAR3_LEFT + 6)
        return m_ppControls[iIndex]->m_uiElementId;
    if (iIndex == DEFAULTS || iIndex == BACK)
        return PlaceEntryHighlight(iIndex == DEFAULTS ? I().m_uiOpt07 : I().m_uiOpt08, true, rbEntry);
    return 0;
}

void Starwake_DisplayScreen::Close()
{
    OvFrontEndScreen::Close();
    SceneManager& rScenes = SceneManager::Get();
    for (uint32_t uiPos : I().m_auiLineHilitePos)
        rScenes.HideObject(uiPos, true);
    rScenes.HideObject(I().m_uiBoxHilitePos, true);
}
