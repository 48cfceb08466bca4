#include "game/frontend/Starwake_EpisodeMenu.h"

#include <cstdio>
#include <iterator>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "game/frontend/OvFrontEndReach.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
constexpr int32_t kSoundHover = 6, kSoundTitle = 7, kSoundSelect = 8;
constexpr uint32_t kTitleCues[] = {57, 67, 75, 83, 91, 99, 107};
constexpr int32_t kLabelYes = 2, kLabelNo = 3;
constexpr int32_t kIntroCount = 7;

struct ControlLayout
{
    float m_fHalfWidth, m_fHalfHeight, m_fX, m_fY;
};
constexpr ControlLayout kControls[OV_EPISODE_MENU_CONTROLS] = {
    {85.0f, 11.0f, 276.0f, 175.2f}, {44.0f, 11.0f, 236.9f, 216.2f}, {46.0f, 11.0f, 238.9f, 256.2f},
    {56.5f, 11.0f, 248.8f, 295.9f}, {28.5f, 11.0f, 221.7f, 356.1f},
};

struct Ids
{
    uint32_t m_uiScene = StringIdHash("EPISODE_PROGRESS");
    uint32_t m_uiTitle = StringIdHash("EPISODE_PROGRESS\\SCREENTITLE");
    uint32_t m_uiHeader = StringIdHash("EPISODE_PROGRESS\\SCREENHEADER");
    uint32_t m_uiFlashes = StringIdHash("EPISODE_PROGRESS\\ANIM_FLASHES");
    uint32_t m_uiHilite = StringIdHash("EPISODE_PROGRESS\\HILITE");
    uint32_t m_uiHilitePos = StringIdHash("EPISODE_PROGRESS\\HILITE_POS");
    uint32_t m_uiHiliteStatus = StringIdHash("EPISODE_PROGRESS\\HILITE_STATUS");
    // The title, the flashes and the five entry intros.
    uint32_t m_auiIntros[kIntroCount] = {};
    uint32_t m_auiEntries[OV_EPISODE_MENU_CONTROLS] = {};
    uint32_t m_auiEntryLabels[OV_EPISODE_MENU_CONTROLS] = {};
    uint32_t m_uiHiliteStart = StringIdHash("HILITE_START");
    uint32_t m_uiHiliteEnd = StringIdHash("HILITE_END");
    uint32_t m_uiKeyFrame0 = StringIdHash("KEYFRAME_0");
    uint32_t m_uiAvailable = StringIdHash("AVAILABLE");
    uint32_t m_uiUnavailable = StringIdHash("UNAVAILABLE");

    Ids()
    {
        char acName[64];
        m_auiIntros[0] = m_uiTitle;
        m_auiIntros[1] = m_uiFlashes;
        for (int i = 0; i < OV_EPISODE_MENU_CONTROLS; ++i)
        {
            std::snprintf(acName, sizeof(acName), "EPISODE_PROGRESS\\ANIM_OPT%02d", i + 1);
            m_auiIntros[2 + i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "EPISODE_PROGRESS\\MENUOPT%02d", i + 1);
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

void Starwake_EpisodeMenu::Init()
{
    OvAdventureGame_MenuBase::Init();
    m_sLayoutPath = OV_EPISODE_MENU_LAYOUT_PATH;
    m_uiSceneId = I().m_uiScene;
    m_iPosition = 0;
    m_iProgress = 0;
    m_iAct = 0;
    m_bConfirmPending = 0;
    AllocControls(OV_EPISODE_MENU_CONTROLS);
    // No press labels: a press only sets the element back to its first frame.
    for (int32_t i = 0; i < OV_EPISODE_MENU_CONTROLS; ++i)
        MakeRectButton(i, I().m_auiEntries[i], kControls[i].m_fHalfWidth, kControls[i].m_fHalfHeight, kControls[i].m_fX,
                       kControls[i].m_fY);
}

void Starwake_EpisodeMenu::Update()
{
    const bool bOnEntry =
        m_iState == STATE_ACTIVE && m_iSelection >= 0 && m_iSelection < OV_EPISODE_MENU_CONTROLS && IntrosDone();
    KeepEntryHighlight(bOnEntry, I().m_uiHilitePos, I().m_uiHiliteStatus, I().m_uiHilite,
                       bOnEntry ? I().m_auiEntryLabels[m_iSelection] : 0, I().m_uiKeyFrame0, 1, true);
    for (int32_t i = 0; i < OV_EPISODE_MENU_CONTROLS; ++i)
        JumpToLabel(I().m_auiEntries[i], m_ppControls[i]->m_bEnabled ? I().m_uiAvailable : I().m_uiUnavailable);
    OvAdventureGame_MenuBase::Update();
}

void Starwake_EpisodeMenu::Open()
{
    m_iNextScreen = 0;
    for (int32_t i = 0; i < OV_EPISODE_MENU_CONTROLS; ++i)
        m_ppControls[i]->m_bEnabled = i == ENTRY_BACK ? 1 : 0;
    const int32_t iEpisode = m_iPosition >= 0 && m_iPosition < OV_EPISODE_POSITIONS ? EpisodeOrderTable[m_iPosition] : 0;
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    m_iProgress = pGame ? pGame->GetEpisodeProgress(pGame->m_iProfile, iEpisode) : 0;
    const int32_t iActs = m_iProgress >= 1 && m_iProgress <= 4 ? (m_iProgress >= 3 ? 3 : m_iProgress) : 0;
    for (int32_t iAct = 1; iAct <= iActs; ++iAct)
        m_ppControls[iAct]->m_bEnabled = 1;
    if (pGame && pGame->SaveGameExists(pGame->m_iProfile, iEpisode))
        m_ppControls[ENTRY_CONTINUE]->m_bEnabled = 1;
    else if (m_iProgress == 1)
        m_iProgress = 0;
    OvAdventureGame_MenuBase::Open();
    m_iSelection = -1;
    m_iPrevSelection = -1;
    BeginModalInput();
    if (m_iProgress == 0)
        StartAct(0);
}

void Starwake_EpisodeMenu::OnOpening()
{
    OvAdventureGame_MenuBase::OnOpening();
    if (!m_bLoaded)
        return;
    ShowScene();
    char acHeader[16];
    std::snprintf(acHeader, sizeof(acHeader), "EP%02d_TITLE", m_iPosition >= 0 && m_iPosition <= 4 ? m_iPosition : 0);
    SceneManager::Get().SetObjectTextId(I().m_uiHeader, StringIdHash(acHeader));
    PlayIntros(I().m_auiIntros, kIntroCount, 2);
    m_iNextScreen = 0;
    m_iState = STATE_ACTIVE;
}

void Starwake_EpisodeMenu::OnActive()
{
    if (StepTitleCues(I().m_uiTitle, kTitleCues, std::size(kTitleCues), kSoundTitle))
        return;
    if (!IntrosDone())
        return;
    OvAdventureGame_MenuBase::OnActive();
    if (!m_bConfirmPending)
        return;
    const int32_t iResult = OvFrontEndPopupResult();
    if (iResult == kLabelYes)
    {
        m_bConfirmPending = 0;
        StartAct(m_iAct);
    }
    else if (iResult == kLabelNo)
        m_bConfirmPending = 0;
}

void Starwake_EpisodeMenu::HandleInput()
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

void Starwake_EpisodeMenu::OnSelect(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_EPISODE_MENU_CONTROLS)
        return;
    SceneManager& rScenes = SceneManager::Get();
    JumpToLabel(I().m_uiHilitePos, I().m_auiEntryLabels[iIndex]);
    rScenes.PlayObjectLabels(I().m_uiHilite, I().m_uiHiliteStart, I().m_uiHiliteEnd, 0, false);
    rScenes.ShowObject(I().m_uiHilitePos, true);
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundHover);
}

void Starwake_EpisodeMenu::Activate(int32_t iIndex)
{
    if (iIndex < 0 || iIndex >= OV_EPISODE_MENU_CONTROLS)
        return;
    OvFrontEndNeighbours().PlayScreenSound(*this, kSoundSelect);
    m_ppControls[iIndex]->PlayFull();
    if (iIndex == ENTRY_CONTINUE)
    {
        m_iAct = OV_ACT_CONTINUE;
        StartAct(OV_ACT_CONTINUE);
    }
    else if (iIndex == ENTRY_BACK)
    {
        Close();
        m_iNextScreen = OV_MENU_MAIN;
        m_iSelection = -1;
    }
    else
    {
        m_iAct = iIndex - 1;
        m_bConfirmPending = 1;
        OvShowFrontEndPopup("WARNING", "OVERWRITE_DESC", "OVERWRITE", kLabelNo, kLabelYes);
    }
}

void Starwake_EpisodeMenu::StartAct(int32_t iAct)
{
    OvCallFrontEndScript("EnterHalcyx", false);
    Close();
    m_iAct = iAct;
    m_iNextScreen = OV_MENU_LOADING;
}

void Starwake_EpisodeMenu::OnClosing()
{
    if (!IntrosDone())
        return;
    // The "EnterHalcyx" animation runs before the act loads.
    if (m_iNextScreen == OV_MENU_LOADING && OvFrontEndAnimating())
        return;
    m_iState = STATE_CLOSED;
}

void Starwake_EpisodeMenu::OnClosed()
{
    OvAdventureGame_MenuBase::OnClosed();
    EndModalInput();
}

void Starwake_EpisodeMenu::OnQuitting()
{
    Close();
    m_iNextScreen = -1;
}

void Starwake_EpisodeMenu::Close()
{
    OvAdventureGame_MenuBase::Close();
    EndModalInput();
    SnapIntrosToStart(I().m_auiIntros, kIntroCount);
    SceneManager::Get().HideObject(I().m_uiHilitePos, true);
}
