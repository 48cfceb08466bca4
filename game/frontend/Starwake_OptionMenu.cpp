#include "game/frontend/Starwake_OptionMenu.h"

#include <cstdio>
#include <iterator>

#include "core/OvStringIdHash.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "game/frontend/Starwake_ProfileScreen.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
constexpr int32_t kSoundHover = 6, kSoundTitle = 7, kSoundSelect = 8;
constexpr uint32_t kTitleCues[] = {57, 67, 75, 83, 91};
constexpr int32_t kIntroCount = 7;

struct ControlLayout
{
    float m_fHalfWidth, m_fHalfHeight, m_fX, m_fY;
    int32_t m_iNext;
};
constexpr ControlLayout kControls[OV_OPTION_MENU_CONTROLS] = {
    {56.0f, 11.0f, 248.8f, 176.1f, OV_MENU_CONTROLS}, {42.0f, 11.0f, 236.8f, 215.7f, OV_MENU_DISPLAY},
    {35.0f, 11.0f, 228.8f, 256.0f, OV_MENU_AUDIO},    {84.0f, 11.0f, 276.8f, 295.9f, OV_MENU_PROFILES},
    {27.5f, 11.0f, 221.7f, 356.2f, OV_MENU_MAIN},
};

struct Ids
{
    uint32_t m_uiScene = StringIdHash("OPTIONS");
    uint32_t m_uiTitle = StringIdHash("OPTIONS\\SCREENTITLE");
    uint32_t m_uiHilite = StringIdHash("OPTIONS\\HILITE");
    uint32_t m_uiHilitePos = StringIdHash("OPTIONS\\HILITE_POS");
    uint32_t m_uiHiliteStatus = StringIdHash("OPTIONS\\HILITE_STATUS");
    // The title, the flashes and the five entry intros.
    uint32_t m_auiIntros[kIntroCount] = {};
    uint32_t m_auiEntries[OV_OPTION_MENU_CONTROLS] = {};
    uint32_t m_auiEntryLabels[OV_OPTION_MENU_CONTROLS] = {};
    uint32_t m_uiPressStart = StringIdHash("PRESS_START");
    uint32_t m_uiPressEnd = StringIdHash("PRESS_END");
    uint32_t m_uiHiliteStart = StringIdHash("HILITE_START");
    uint32_t m_uiHiliteEnd = StringIdHash("HILITE_END");
    uint32_t m_uiLoopStart = StringIdHash("LOOP_START");
    uint32_t m_uiOff = StringIdHash("OFF");
    uint32_t m_uiKeyFrame0 = StringIdHash("KEYFRAME_0");

    Ids()
    {
        char acName[64];
        m_auiIntros[0] = m_uiTitle;
        m_auiIntros[1] = StringIdHash("OPTIONS\\ANIM_FLASHES");
        for (int i = 0; i < OV_OPTION_MENU_CONTROLS; ++i)
        {
            std::snprintf(acName, sizeof(acName), "OPTIONS\\ANIM_OPT%02d", i + 1);
            m_auiIntros[2 + i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "OPTIONS\\OPT%02d", i + 1);
            m_auiEntries[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "OPT%02d", i + 1);
            m_auiEntryLabels[i] = StringIdHash(acName);
        }
    }
};
const Ids& I()
{
    static const Ids s_Ids;
    return s_Ids;
}

bool IntrosDone()
{
    return OvAdventureGame_MenuBase::AreAnimationsDone(I().m_auiIntros, kIntroCount);
}
}  // namespace

void Starwake_OptionMenu::Init()
{
    OvAdventureGame_MenuBase::Init();
    m_sLayoutPath = OV_OPTION_MENU_LAYOUT_PATH;
    m_uiSceneId = I().m_uiScene;
    m_iUnused = 0;
    AllocControls(OV_OPTION_MENU_CONTROLS);
    for (int32_t i = 0; i < OV_OPTION_MENU_CONTROLS; ++i)
    {
        const ControlLayout& r = kControls[i];
        UI_Button* pButton = MakeRectButton(i, I().m_auiEntries[i], r.m_fHalfWidth, r.m_fHalfHeight, r.m_fX, r.m_fY);
        pButton->m_uiLabelA = I().m_uiPressStart;
        pButton->m_uiLabelC = I().m_uiPressEnd;
    }
}

void Starwake_OptionMenu::Update()
{
    const bool bOnEntry =
        m_iState == STATE_ACTIVE && m_iSelection >= 0 && m_iSelection < OV_OPTION_MENU_CONTROLS && IntrosDone();
    KeepEntryHighlight(bOnEntry, I().m_uiHilitePos, I().m_uiHiliteStatus, I().m_uiHilite,
                       bOnEntry ? I().m_auiEntryLabels[m_iSelection] : 0, I().m_uiKeyFrame0, 0, false);
    OvAdventureGame_MenuBase::Update();
}

void Starwake_OptionMenu::Open()
{
    OvAdventureGame_MenuBase::Open();
    m_iSelection = -1;
    m_iPrevSelection = -1;
    BeginModalInput();
}

void Starwake_OptionMenu::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    if (!m_bLoaded)
        return;
    ShowScene();
    PlayIntros(I().m_auiIntros, kIntroCount, 2);
    m_iNextScreen = 0;
    m_iState = STATE_ACTIVE;
}

void Starwake_OptionMenu::OnActive()
{
    if (StepTitleCues(I().m_uiTitle, kTitleCues, std::size(kTitleCues), kSoundTitle))
        return;
    if (IntrosDone())
        OvAdventureGame_MenuBase::OnActive();
}

void Starwake_OptionMenu::HandleInput()
{
    if (!IntrosLetInputThrough(I().m_uiTitle, I().m_auiIntros, kIntroCount))
        return;
    if (IsBackPressed())
    {
        Close();
        m_iNextScreen = OV_MENU_MAIN;
        return;
    }
    SelectAndActivateWithPointer();
}

void Starwake_OptionMenu::OnSelect(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_OPTION_MENU_CONTROLS)
        return;
    SceneManager& rScenes = SceneManager::Get();
    JumpToLabel(I().m_uiHilitePos, I().m_auiEntryLabels[iIndex]);
    rScenes.PlayObjectLabels(I().m_uiHilite, I().m_uiHiliteStart, I().m_uiHiliteEnd, 0, false);
    rScenes.ShowObject(I().m_uiHilitePos, true);
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundHover);
}

void Starwake_OptionMenu::OnDeselect(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_OPTION_MENU_CONTROLS)
        return;
    SceneManager::Get().PlayObjectLabels(I().m_auiEntries[iIndex], I().m_uiLoopStart, I().m_uiOff, 0, false);
}

void Starwake_OptionMenu::Activate(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_OPTION_MENU_CONTROLS)
        return;
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundSelect);
    m_ppControls[iIndex]->PlayFull();
    Close();
    m_iNextScreen = kControls[iIndex].m_iNext;
    if (iIndex == ENTRY_PROFILES)
    {
        const OvAdventureGame_MenuManager* pMenus = OvAdventureGame_MenuManager::Get();
        if (auto* pProfiles = pMenus ? dynamic_cast<Starwake_ProfileScreen*>(pMenus->GetScreen(OV_MENU_PROFILES)) : nullptr)
            pProfiles->m_bOpenedFromOptions = 1;
    }
}

void Starwake_OptionMenu::OnClosing()
{
    if (IntrosDone())
        m_iState = STATE_CLOSED;
}

void Starwake_OptionMenu::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
    EndModalInput();
}

void Starwake_OptionMenu::OnQuitting()
{
    Close();
    m_iNextScreen = -1;
}

void Starwake_OptionMenu::Close()
{
    OvAdventureGame_MenuBase::Close();
    EndModalInput();
    SnapIntrosToStart(I().m_auiIntros, kIntroCount);
    SceneManager::Get().HideObject(I().m_uiHilitePos, true);
}
