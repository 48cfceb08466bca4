/*
 * Lets the player set three volumes and the subtitle choice, each applied as it is clicked. Open
 * copies the live values into the screen's own fields, ShowValues draws them once the layout is
 * up, and Activate changes a field, hands it to its manager and redraws that part. Control indices
 * carry the meaning: 0 to 20 are three runs of seven, one per bar, followed by the drop-down, its
 * two lines and back. A bar's number also gives its audio category, which is one higher.
 */
#include "game/frontend/Starwake_AudioScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "audio/OvAudioManager.h"
#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameNarrative.h"
#include "game/frontend/OvAdventureGame_MenuManager.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
constexpr uint32_t kTitleCues[] = {51, 63, 71, 79, 87};
constexpr int32_t kIntroCount = 11;
// Index / 7 gives the bar and index % 7 the slot, so 16 is bar 2, slot 2: the voice bar's second
// step.
constexpr int32_t kBarControls = 7;   // left arrow, five steps, right arrow
constexpr float kStepXs[5] = {479.0f, 515.1f, 549.8f, 584.9f, 619.9f};
constexpr float kBarYs[3] = {177.0f, 214.8f, 252.0f};
// The subtitles' head; its list's two lines hang below it.
constexpr float kSubtitlesRow = 287.0f;

bool IsArrow(int32_t iIndex)
{
    // The bound matters: 21, the drop-down's head, also divides by 7 and would pass for a left
    // arrow.
    return iIndex < 3 * kBarControls && (iIndex % kBarControls == 0 || iIndex % kBarControls == kBarControls - 1);
}

struct Ids
{
    // The title and the ten other intros.
    uint32_t m_auiIntros[kIntroCount] = {};
    uint32_t m_auiLights[3] = {};
    uint32_t m_auiLeftArrows[3] = {};
    uint32_t m_auiRightArrows[3] = {};
    uint32_t m_uiSubtitleText = StringIdHash("AUDIO\\DD_STRING_OPT04");
    uint32_t m_uiDropDown = StringIdHash("AUDIO\\DROPDOWN_OPT04");
    uint32_t m_uiSubtitleTick = StringIdHash("AUDIO\\DD_TICK_OPT04");
    uint32_t m_uiEntryOn = StringIdHash("AUDIO\\DD_STRING01L_OPT04");
    uint32_t m_uiEntryOff = StringIdHash("AUDIO\\DD_STRING02L_OPT04");
    uint32_t m_uiArrowDown = StringIdHash("AUDIO\\DD_ARROWDOWN_OPT04_ANIMS");
    uint32_t m_uiArrowUp = StringIdHash("AUDIO\\DD_ARROWUP_OPT04_ANIMS");
    uint32_t m_uiBoxHilite = StringIdHash("AUDIO\\DROPBOX_HILITE");
    uint32_t m_uiBoxHilitePos = StringIdHash("AUDIO\\DROPBOX_HILITE_POS");
    uint32_t m_uiEntryHilite = StringIdHash("AUDIO\\DDHILITE04");
    uint32_t m_uiEntryHilitePos = StringIdHash("AUDIO\\DDHILITE04_POS");
    uint32_t m_uiOn = StringIdHash("ON");
    uint32_t m_uiOff = StringIdHash("OFF");
    uint32_t m_uiLights0 = StringIdHash("0");
    uint32_t m_uiLights5 = StringIdHash("5");
    uint32_t m_uiOpt01 = StringIdHash("OPT01");
    uint32_t m_uiOpt02 = StringIdHash("OPT02");
    uint32_t m_uiOpt04 = StringIdHash("OPT04");
    uint32_t m_uiOpt05 = StringIdHash("OPT05");

    // OvNameIntros fills slots 0 to 6 for five options, the bars take 7 to 9 and the drop-down 10,
    // which makes the eleven of kIntroCount. The title has to stay at 0, where the cue sounds and
    // the input wait look for it.
    Ids()
    {
        OvNameIntros("AUDIO", 5, m_auiIntros);
        char acName[64];
        for (int i = 0; i < 3; ++i)
        {
            std::snprintf(acName, sizeof(acName), "AUDIO\\SETTINGSBAR_OPT%02d_ANIMS", i + 1);
            m_auiIntros[7 + i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "AUDIO\\SETTINGSBAR_OPT%02d_LIGHTSON", i + 1);
            m_auiLights[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "AUDIO\\SBAR_ARROWL_OPT%02d_ANIMS", i + 1);
            m_auiLeftArrows[i] = StringIdHash(acName);
            std::snprintf(acName, sizeof(acName), "AUDIO\\SBAR_ARROWR_OPT%02d_ANIMS", i + 1);
            m_auiRightArrows[i] = StringIdHash(acName);
        }
        m_auiIntros[10] = StringIdHash("AUDIO\\DROPDOWN_OPT04_ANIMS");
    }
};
const Ids& I()
{
    static const Ids s_Ids;
    return s_Ids;
}

// Above 1 becomes 1 and below 0.2 becomes 0. A value a rounding error off a
// step of 0.2 lands on it, so repeated arrow clicks cannot drift between steps.
float ClampVolume(float fValue)
{
    // 0.8 is four steps, so a click that gives 0.7999999 becomes 0.8, while 0.5 lies 0.1 from the
    // step it rounds to and stays 0.5.
    const float fStep = std::round(fValue * 5.0f) / 5.0f;
    if (std::fabs(fValue - fStep) < 1e-4f)
        fValue = fStep;
    // The snap has to come first: 0.1999999 would otherwise fall below 0.2 and mute the bar one
    // step early.
    return fValue < 0.2f ? 0.0f : std::min(1.0f, fValue);
}
}  // namespace

void Starwake_AudioScreen::Init()
{
    InitScreen(OV_AUDIO_SCREEN_LAYOUT_PATH, "AUDIO", OV_AUDIO_SCREEN_CONTROLS, OV_MENU_OPTIONS);
    SetIntros(I().m_auiIntros, 2, kTitleCues);
    // Taken after InitScreen, which names the highlight; before it this would be 0 and Close would
    // hide nothing.
    m_uiClosingHighlight = m_uiHighlight;
    m_bSavesProfile = true;
    std::fill(std::begin(m_afVolumes), std::end(m_afVolumes), 0.0f);
    for (int32_t iBar = 0; iBar < 3; ++iBar)
    {
        const int32_t iFirst = iBar * kBarControls;
        MakePressButton(iFirst, I().m_auiLeftArrows[iBar], 7.5f, 10.0f, 447.8f, kBarYs[iBar]);
        for (int32_t iStep = 0; iStep < 5; ++iStep)
            MakePressButton(iFirst + 1 + iStep, 0, 18.0f, 7.5f, kStepXs[iStep], kBarYs[iBar]);
        MakePressButton(iFirst + kBarControls - 1, I().m_auiRightArrows[iBar], 7.5f, 10.0f, 651.7f, kBarYs[iBar]);
    }
    MakePressButton(DROPDOWN, I().m_uiDropDown, 107.0f, 13.5f, 549.0f, kSubtitlesRow);
    MakePressButton(SUBTITLES_ON, I().m_uiEntryOn, 105.0f, 12.0f, 549.0f, OvMenuListLineY(kSubtitlesRow, 0));
    MakePressButton(SUBTITLES_OFF, I().m_uiEntryOff, 105.0f, 12.0f, 549.0f, OvMenuListLineY(kSubtitlesRow, 1));
    // Back: on its label, which stands at x 181.9 like the menus' back entries.
    MakePressButton(BACK, 0, 27.5f, 11.0f, 221.9f, 355.6f);
}

void Starwake_AudioScreen::Open()
{
    OvFrontEndScreen::Open();
    // With no narrative manager the mode stays as it last was, and the volumes below do the same
    // without an audio manager.
    if (const OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
        m_iSubtitleMode = pNarrative->GetSubtitleType();
    if (OvAudioManager* pAudio = OvAudioManager::Get())
        for (uint32_t uiBar = 0; uiBar < 3; ++uiBar)
            m_afVolumes[uiBar] = pAudio->GetCategoryUserVolume(uiBar + 1);
    // The arrows start off although their bars are live, since RefreshBar decides on them from the
    // value when ShowValues runs. The two subtitle lines stay off until SetDropDown opens the
    // list.
    for (int32_t i = 0; i < OV_AUDIO_SCREEN_CONTROLS; ++i)
        m_ppControls[i]->m_bEnabled = i == DROPDOWN || i == BACK || (i < 3 * kBarControls && !IsArrow(i)) ? 1 : 0;
    m_iDropDown = -1;
}

void Starwake_AudioScreen::ShowValues()
{
    // A mode other than 1 shows as off.
    ShowOnOff(I().m_uiSubtitleText, I().m_uiSubtitleTick, m_iSubtitleMode == 1 ? 1 : 0);
    RefreshMusicBar();
    RefreshVoiceBar();
    RefreshEffectsBar();
}
void Starwake_AudioScreen::RefreshBar(int32_t iBar)
{
    SceneManager& rScenes = SceneManager::Get();
    const float fValue = m_afVolumes[iBar];
    // The value is the fraction of the way from label "0" to label "5", so 0.4 rests two fifths
    // along.
    rScenes.SeekObjectBetweenLabels(I().m_auiLights[iBar], I().m_uiLights0, I().m_uiLights5, fValue);
    auto Offer = [&](int32_t iControl, uint32_t uiElement, bool bOffered) {
        m_ppControls[iControl]->m_bEnabled = bOffered ? 1 : 0;
        if (bOffered)
            rScenes.ShowObject(uiElement, true);
        else
            rScenes.HideObject(uiElement, true);
    };
    // After a click a value is 0 or at least 0.2, so 0.1 parts the two without an exact float
    // test. At 1 the right arrow goes, as ClampVolume would undo its step.
    Offer(iBar * kBarControls, I().m_auiLeftArrows[iBar], fValue > 0.1f);
    Offer(iBar * kBarControls + kBarControls - 1, I().m_auiRightArrows[iBar], fValue < 1.0f);
}

void Starwake_AudioScreen::SetDropDown(int32_t iState)
{
    m_iDropDown = iState;
    // Only 0 opens the list; another state is just recorded, with no element or control changed.
    if (iState != 0)
        return;
    SceneManager& rScenes = SceneManager::Get();
    JumpWithChildren(I().m_uiDropDown, I().m_uiOn);
    // Head and lines trade places: the head is off while its lines can be chosen, and
    // CloseDropDown turns this round.
    m_ppControls[DROPDOWN]->m_bEnabled = 0;
    m_ppControls[SUBTITLES_ON]->m_bEnabled = 1;
    m_ppControls[SUBTITLES_OFF]->m_bEnabled = 1;
    rScenes.HideObject(I().m_uiArrowDown, true);
    rScenes.HideObject(I().m_uiArrowUp, true);
}

void Starwake_AudioScreen::CloseDropDown()
{
    if (m_iDropDown == -1)
        return;
    JumpWithChildren(I().m_uiDropDown, I().m_uiOff);
    // The lines' highlight goes with them: it stayed where a line was last hovered.
    SceneManager::Get().HideObject(I().m_uiEntryHilitePos, true);
    if (m_iDropDown == 0)
    {
        m_ppControls[DROPDOWN]->m_bEnabled = 1;
        m_ppControls[SUBTITLES_ON]->m_bEnabled = 0;
        m_ppControls[SUBTITLES_OFF]->m_bEnabled = 0;
    }
    m_iDropDown = -1;
}

void Starwake_AudioScreen::Activate(int32_t iIndex)
{
    if (!PressControl(iIndex))
        return;
    // Closing comes before the choice is handled, so a press on a bar or on back also shuts the
    // list, and DROPDOWN can open it afresh below.
    CloseDropDown();
    if (iIndex < 3 * kBarControls)
    {
        const int32_t iBar = iIndex / kBarControls;
        const int32_t iSlot = iIndex % kBarControls;
        float& rValue = m_afVolumes[iBar];
        // The arrows move by one step and may overshoot until ClampVolume: 1.0 + 0.2 returns to 1.
        // Slot 3 sets 0.6 whatever the value was.
        if (iSlot == 0)
            rValue -= 0.2f;
        else if (iSlot == kBarControls - 1)
            rValue += 0.2f;
        else
            rValue = float(iSlot) * 0.2f;
        rValue = ClampVolume(rValue);
        if (OvAudioManager* pAudio = OvAudioManager::Get())
            pAudio->SetUserVolume(uint32_t(iBar + 1), rValue);
        RefreshBar(iBar);
        return;
    }
    switch (iIndex)
    {
    case DROPDOWN:
        SetDropDown(0);
        break;
    case SUBTITLES_ON:
    case SUBTITLES_OFF:
        m_iSubtitleMode = iIndex == SUBTITLES_ON ? 1 : 0;
        if (OvAdventureGameNarrative* pNarrative = OvGetAdventureGameNarrative())
            pNarrative->SetSubtitleType(m_iSubtitleMode);
        ShowOnOff(I().m_uiSubtitleText, I().m_uiSubtitleTick, m_iSubtitleMode);
        break;
    case BACK:
        Leave();
        break;
    default:
        break;
    }
}

uint32_t Starwake_AudioScreen::PositionHighlight(int32_t iIndex, bool& rbEntry) const
{
    SceneManager& rScenes = SceneManager::Get();
    rbEntry = false;
    // An arrow is its own highlight, so its element flashes and nothing is placed.
    if (iIndex >= 0 && IsArrow(iIndex))
        return m_ppControls[iIndex]->m_uiElementId;
    if (iIndex == DROPDOWN)
    {
        rScenes.ShowObject(I().m_uiBoxHilitePos, true);
        JumpToLabel(I().m_uiBoxHilitePos, I().m_uiOpt04);
        return I().m_uiBoxHilite;
    }
    // Not a line of a list its choice has closed: no strip below the head.
    if ((iIndex == SUBTITLES_ON || iIndex == SUBTITLES_OFF) && m_iDropDown == 0)
    {
        rScenes.ShowObject(I().m_uiEntryHilitePos, true);
        JumpToLabel(I().m_uiEntryHilitePos, iIndex == SUBTITLES_ON ? I().m_uiOpt01 : I().m_uiOpt02);
        return I().m_uiEntryHilite;
    }
    // A bar's step, a line of a closed list and -1 all end here with 0, so nothing flashes.
    return iIndex == BACK ? PlaceEntryHighlight(I().m_uiOpt05, true, rbEntry) : 0;
}
