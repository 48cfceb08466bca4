/*
 * Offers the acts of one episode and hands the chosen act on to the load screen. Init builds the
 * row buttons, and Open then enables them from the reached act and the save game, or goes straight
 * to StartAct when there is nothing to choose. Activate starts the continue act, leaves, or raises
 * the overwrite question, whose answer OnActive polls while m_bConfirmPending is set. Both routes
 * to an act end in StartAct, which leaves the act in m_iAct and the target in m_iNextScreen;
 * OnClosing reads the latter to decide what it must wait for.
 */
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
constexpr uint32_t kTitleCues[] = {57, 67, 75, 83, 91, 99, 107};
constexpr int32_t kLabelYes = 2, kLabelNo = 3;
constexpr int32_t kIntroCount = 7;

// The entries' places; each is clicked on its whole highlight row.
constexpr float kEntryPlaces[OV_EPISODE_MENU_CONTROLS][2] = {
    {276.0f, 175.2f}, {236.9f, 216.2f}, {238.9f, 256.2f}, {248.8f, 295.9f}, {221.7f, 356.1f}};

// The three arrays are filled by the constructor body, after the single ids have been hashed. One
// instance is built on the first call of I() and shared from then on.
struct Ids
{
    uint32_t m_uiHeader = StringIdHash("EPISODE_PROGRESS\\SCREENHEADER");
    // The title, the flashes and the five entry intros.
    uint32_t m_auiIntros[kIntroCount] = {};
    uint32_t m_auiEntries[OV_EPISODE_MENU_CONTROLS] = {};
    uint32_t m_auiEntryLabels[OV_EPISODE_MENU_CONTROLS] = {};
    uint32_t m_uiKeyFrame0 = StringIdHash("KEYFRAME_0");
    uint32_t m_uiAvailable = StringIdHash("AVAILABLE");
    uint32_t m_uiUnavailable = StringIdHash("UNAVAILABLE");

    Ids()
    {
        OvNameEntryMenu("EPISODE_PROGRESS", "MENUOPT", OV_EPISODE_MENU_CONTROLS, m_auiIntros, m_auiEntries,
                        m_auiEntryLabels);
    }
};
const Ids& I()
{
    static const Ids s_Ids;
    return s_Ids;
}
}  // namespace

void Starwake_EpisodeMenu::Init()
{
    InitScreen(OV_EPISODE_MENU_LAYOUT_PATH, "EPISODE_PROGRESS", OV_EPISODE_MENU_CONTROLS, OV_MENU_MAIN);
    SetIntros(I().m_auiIntros, 2, kTitleCues);
    m_uiClosingHighlight = m_uiHighlightPos;
    m_bInputWaitsForTitle = true;
    m_iPosition = 0;
    m_iProgress = 0;
    m_iAct = 0;
    m_bConfirmPending = 0;
    // No press labels: a press only sets the element back to its first frame.
    for (int32_t i = 0; i < OV_EPISODE_MENU_CONTROLS; ++i)
        MakeRowButton(i, I().m_auiEntries[i], kEntryPlaces[i][0], kEntryPlaces[i][1]);
}

void Starwake_EpisodeMenu::Update()
{
    // The range test guards the lookup of m_auiEntryLabels below; off the entries, 0 is passed
    // instead of a label id.
    const bool bOnEntry =
        m_iState == STATE_ACTIVE && m_iSelection >= 0 && m_iSelection < OV_EPISODE_MENU_CONTROLS && IntrosDone();
    KeepEntryHighlight(bOnEntry, m_uiHighlightPos, m_uiHighlightStatus, m_uiHighlight,
                       bOnEntry ? I().m_auiEntryLabels[m_iSelection] : 0, I().m_uiKeyFrame0, 1, true);
    // The label follows m_bEnabled at each update, so code that changes an entry's availability
    // only has to set the flag.
    for (int32_t i = 0; i < OV_EPISODE_MENU_CONTROLS; ++i)
        JumpToLabel(I().m_auiEntries[i], m_ppControls[i]->m_bEnabled ? I().m_uiAvailable : I().m_uiUnavailable);
    OvAdventureGame_MenuBase::Update();
}

void Starwake_EpisodeMenu::Open()
{
    m_iNextScreen = 0;
    // Everything but back is switched off first, so that no act stays on offer from an episode
    // opened earlier.
    for (int32_t i = 0; i < OV_EPISODE_MENU_CONTROLS; ++i)
        m_ppControls[i]->m_bEnabled = i == ENTRY_BACK ? 1 : 0;
    const int32_t iEpisode = m_iPosition >= 0 && m_iPosition < OV_EPISODE_POSITIONS ? EpisodeOrderTable[m_iPosition] : 0;
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // The acts the current profile has reached; with none made (a start with
    // "-Episode"), the default profile's, which records what this run reached:
    // never acts the player has not seen.
    m_iProgress = pGame ? OvAdventureGameManager::ReachedActIn(pGame->GetCurrentProfile(), iEpisode) : 0;
    // There are three act entries, so progress 1 offers one act, 2 offers two, and both 3 and 4
    // offer three. Any other value, such as 0 or 5, offers none.
    const int32_t iActs = m_iProgress >= 1 && m_iProgress <= 4 ? (m_iProgress >= 3 ? 3 : m_iProgress) : 0;
    for (int32_t iAct = 1; iAct <= iActs; ++iAct)
        m_ppControls[iAct]->m_bEnabled = 1;
    // Without a save, progress 1 is lowered to 0, which starts act 1 at the end of this method.
    // Progress 2 without a save keeps its value, so the list stays up with acts 1 and 2 but no
    // continue.
    if (pGame && pGame->SaveGameExists(pGame->m_iProfile, iEpisode))
        m_ppControls[ENTRY_CONTINUE]->m_bEnabled = 1;
    else if (m_iProgress == 1)
        m_iProgress = 0;
    OvFrontEndScreen::Open();
    // StartAct closes the screen again, so it has to come after the base's Open.
    if (m_iProgress == 0)
        StartAct(0);
}

void Starwake_EpisodeMenu::ShowValues()
{
    char acHeader[16];
    // Position 2 gives "EP02_TITLE"; a position outside 0..4 falls back to "EP00_TITLE".
    std::snprintf(acHeader, sizeof(acHeader), "EP%02d_TITLE", m_iPosition >= 0 && m_iPosition <= 4 ? m_iPosition : 0);
    SceneManager::Get().SetObjectTextId(I().m_uiHeader, StringIdHash(acHeader));
}

void Starwake_EpisodeMenu::OnActive()
{
    if (!IntroOver())
        return;
    OvAdventureGame_MenuBase::OnActive();
    if (!m_bConfirmPending)
        return;
    // Only yes or no settles the question. Any other result leaves m_bConfirmPending set, and the
    // pop-up is asked again at the next call.
    const int32_t iResult = OvFrontEndPopupResult();
    if (iResult == kLabelYes)
    {
        m_bConfirmPending = 0;
        StartAct(m_iAct);
    }
    else if (iResult == kLabelNo)
        m_bConfirmPending = 0;
}

uint32_t Starwake_EpisodeMenu::PositionHighlight(int32_t iIndex, bool& rbEntry) const
{
    return iIndex >= 0 && iIndex < OV_EPISODE_MENU_CONTROLS
               ? PlaceEntryHighlight(I().m_auiEntryLabels[iIndex], false, rbEntry)
               : 0;
}

void Starwake_EpisodeMenu::Activate(int32_t iIndex)
{
    if (!PressControl(iIndex))
        return;
    if (iIndex == ENTRY_CONTINUE)
    {
        m_iAct = OV_ACT_CONTINUE;
        StartAct(OV_ACT_CONTINUE);
    }
    else if (iIndex == ENTRY_BACK)
        Leave();
    else
    {
        // Entries 1..3 become acts 0..2, so ENTRY_ACT2 stores 1. The act waits in m_iAct until
        // OnActive sees the yes.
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
    // This value also makes OnClosing wait for the animation started above; leaving by the back
    // entry does not wait for it.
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
