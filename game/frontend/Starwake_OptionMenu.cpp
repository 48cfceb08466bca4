/*
 * Runs the options hub, whose five entries each lead to another screen. Init builds one button per
 * row of kControls, and the same row later gives Activate the screen to go to, so the table's
 * order has to match the Entry values. Until IntroOver says so, OnActive does not pass on to the
 * base's step.
 */
#include "game/frontend/Starwake_OptionMenu.h"

#include "core/OvStringIdHash.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/Starwake_ProfileScreen.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
constexpr uint32_t kTitleCues[] = {57, 67, 75, 83, 91};
// Two shared intros plus one for each entry: 2 + 5 = 7. It has to change together with
// OV_OPTION_MENU_CONTROLS.
constexpr int32_t kIntroCount = 7;

struct ControlLayout
{
    float m_fX, m_fY;
    int32_t m_iNext;
};
// The entries' places; each is clicked on its whole highlight row.
constexpr ControlLayout kControls[OV_OPTION_MENU_CONTROLS] = {
    {248.8f, 176.1f, OV_MENU_CONTROLS}, {236.8f, 215.7f, OV_MENU_DISPLAY}, {228.8f, 256.0f, OV_MENU_AUDIO},
    {276.8f, 295.9f, OV_MENU_PROFILES}, {221.7f, 356.2f, OV_MENU_MAIN},
};

struct Ids
{
    // The title, the flashes and the five entry intros.
    uint32_t m_auiIntros[kIntroCount] = {};
    uint32_t m_auiEntries[OV_OPTION_MENU_CONTROLS] = {};
    uint32_t m_auiEntryLabels[OV_OPTION_MENU_CONTROLS] = {};
    uint32_t m_uiLoopStart = StringIdHash("LOOP_START");
    uint32_t m_uiOff = StringIdHash("OFF");
    uint32_t m_uiKeyFrame0 = StringIdHash("KEYFRAME_0");

    Ids() { OvNameEntryMenu("OPTIONS", "OPT", OV_OPTION_MENU_CONTROLS, m_auiIntros, m_auiEntries, m_auiEntryLabels); }
};
const Ids& I()
{
    static const Ids s_Ids;
    return s_Ids;
}
}  // namespace

void Starwake_OptionMenu::Init()
{
    InitScreen(OV_OPTION_MENU_LAYOUT_PATH, "OPTIONS", OV_OPTION_MENU_CONTROLS, OV_MENU_MAIN);
    SetIntros(I().m_auiIntros, 2, kTitleCues);
    m_uiClosingHighlight = m_uiHighlightPos;
    m_bInputWaitsForTitle = true;
    m_iUnused = 0;
    for (int32_t i = 0; i < OV_OPTION_MENU_CONTROLS; ++i)
    {
        const ControlLayout& r = kControls[i];
        MakePressButton(MakeRowButton(i, I().m_auiEntries[i], r.m_fX, r.m_fY));
    }
}

void Starwake_OptionMenu::Update()
{
    const bool bOnEntry =
        m_iState == STATE_ACTIVE && m_iSelection >= 0 && m_iSelection < OV_OPTION_MENU_CONTROLS && IntrosDone();
    // The label is looked up only when an entry is hovered, because m_iSelection may be -1 and
    // would then index outside the array.
    KeepEntryHighlight(bOnEntry, m_uiHighlightPos, m_uiHighlightStatus, m_uiHighlight,
                       bOnEntry ? I().m_auiEntryLabels[m_iSelection] : 0, I().m_uiKeyFrame0, 0, false);
    OvAdventureGame_MenuBase::Update();
}

void Starwake_OptionMenu::OnActive()
{
    if (IntroOver())
        OvAdventureGame_MenuBase::OnActive();
}

uint32_t Starwake_OptionMenu::PositionHighlight(int32_t iIndex, bool& rbEntry) const
{
    return iIndex >= 0 && iIndex < OV_OPTION_MENU_CONTROLS
               ? PlaceEntryHighlight(I().m_auiEntryLabels[iIndex], false, rbEntry)
               : 0;
}

// An index outside the entries, such as -1 for no selection, is ignored.
void Starwake_OptionMenu::OnDeselect(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_OPTION_MENU_CONTROLS)
        return;
    SceneManager::Get().PlayObjectLabels(I().m_auiEntries[iIndex], I().m_uiLoopStart, I().m_uiOff, 0, false);
}

void Starwake_OptionMenu::Activate(int32_t iIndex)
{
    // PressControl decides whether the press counts; when it refuses, the screen stays open and no
    // target is set.
    if (!PressControl(iIndex))
        return;
    Close();
    m_iNextScreen = kControls[iIndex].m_iNext;
    if (iIndex == ENTRY_PROFILES)
    {
        const OvAdventureGame_MenuManager* pMenus = OvAdventureGame_MenuManager::Get();
        // The profile screen cannot tell by itself where it was opened from, so it is told before
        // it opens. The cast gives null when the manager or that screen is absent, and the flag is
        // then skipped.
        if (auto* pProfiles = pMenus ? dynamic_cast<Starwake_ProfileScreen*>(pMenus->GetScreen(OV_MENU_PROFILES)) : nullptr)
            pProfiles->m_bOpenedFromOptions = 1;
    }
}
