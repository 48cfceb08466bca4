/*
 * Runs one attempt of the glyph game as a chain of states. Start deals the buttons and builds the
 * sequence, UpdateStarting puts them on the loaded layout, UpdatePlaying moves, judges and sends
 * glyphs, and End hands over to UpdateFinishing and UpdateResult. Input sets the selected button
 * and its rotation, which Judge compares with a glyph on arrival. UpdateProgress and
 * UpdateFinishing write m_fProgress; Update then lets UpdatePips compare it with m_fShownProgress
 * before copying it across.
 */
#include "game/minigames/Starwake_MiniHack.h"

#include <cstdio>
#include <string>

#include "core/OvStringIdHash.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/Starwake_MiniGameSupport.h"
#include "platform/OvInputDevice.h"
#include "ui/KeyFrame.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
using minigame::FirstMouse;
using minigame::FrameTime;
using minigame::Scenes;
using minigame::SetCursor;

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kInputDelay = 0.5f;   // the screens' shared repeat delay, seconds
constexpr uint32_t kMouseAccept = 32;
constexpr float kButtonX[OV_HACK_BUTTONS] = {417.76f, 548.0f, 684.0f, 823.0f, 483.59f, 615.94f, 753.92f};
constexpr float kButtonY[OV_HACK_BUTTONS] = {420.0f, 420.0f, 420.0f, 420.0f, 485.0f, 485.0f, 485.0f};

// Callers pass the layout's own numbering, which starts at 1. A name is cut at 63 characters,
// which would silently give another id; the names used here stay well below that.
uint32_t Hash(const char* pcFormat, int iNumber)
{
    char acName[64];
    std::snprintf(acName, sizeof(acName), pcFormat, iNumber);
    return StringIdHash(acName);
}

Starwake_MiniHackIds MakeIds()
{
    Starwake_MiniHackIds ids{};
    ids.m_uiScene = StringIdHash("MINIGAME_VORKAN_HACK");
    ids.m_uiHilitePos = StringIdHash("MINIGAME_VORKAN_HACK\\BTNHILITE_POS");
    for (int i = 0; i < 8; ++i)
        ids.m_auiPosLabels[i] = Hash("POS%02d", i + 1);
    for (int i = 0; i < 11; ++i)
        ids.m_auiGlyphTextures[i] = Hash("glyph_%02d.tga", i + 1);
    for (int i = 0; i < 11; ++i)
        ids.m_auiGlyphs[i] = Hash("MINIGAME_VORKAN_HACK\\GLYPH%02d", i + 1);
    for (int i = 0; i < 7; ++i)
        ids.m_auiButtonGlyphs[i] = Hash("MINIGAME_VORKAN_HACK\\BTNGLYPH%02d", i + 1);
    ids.m_uiCompletePips = StringIdHash("MINIGAME_VORKAN_HACK\\COMPLETEPIPS");
    // Start and end labels alternate, so pip k, counted from 1, starts at entry 2k - 2 and ends at
    // 2k - 1: "03_END" is entry 5. UpdatePips relies on this order.
    for (int i = 0; i < 10; ++i)
    {
        ids.m_auiPipLabels[2 * i] = Hash("%02d_START", i + 1);
        ids.m_auiPipLabels[2 * i + 1] = Hash("%02d_END", i + 1);
    }
    ids.m_uiTargetGlyph = StringIdHash("MINIGAME_VORKAN_HACK\\TARGETGLYPH");
    ids.m_uiKeyFrame1 = StringIdHash("KEYFRAME_1");
    ids.m_uiKeyFrame3 = StringIdHash("KEYFRAME_3");
    ids.m_uiTargetArea = StringIdHash("MINIGAME_VORKAN_HACK\\TARGETAREA");
    ids.m_uiWrongStart = StringIdHash("WRONG_START");
    ids.m_uiWrongEnd = StringIdHash("WRONG_END");
    ids.m_uiCorrectStart = StringIdHash("CORRECT_START");
    ids.m_uiCorrectEnd = StringIdHash("CORRECT_END");
    ids.m_uiLight = StringIdHash("MINIGAME_VORKAN_HACK\\LIGHT");
    ids.m_uiAlarmStart = StringIdHash("ALARM_START");
    ids.m_uiLoopStart = StringIdHash("LOOP_START");
    ids.m_uiLoopEnd = StringIdHash("LOOP_END");
    ids.m_uiWinStart = StringIdHash("WIN_START");
    ids.m_uiWinEnd = StringIdHash("WIN_END");
    return ids;
}

Starwake_MiniHackButtonIds MakeButtonIds()
{
    Starwake_MiniHackButtonIds ids{};
    for (int i = 0; i < 7; ++i)
        ids.m_auiPressGlows[i] = Hash("MINIGAME_VORKAN_HACK\\PRESSGLOW_BTN%02d", i + 1);
    ids.m_uiPressStart = StringIdHash("PRESS_START");
    ids.m_uiPressEnd = StringIdHash("PRESS_END");
    return ids;
}

// Filled during static initialisation. Another file's static initialiser must not read them
// through the getters, as the order between files is not fixed.
const Starwake_MiniHackIds kIds = MakeIds();
const Starwake_MiniHackButtonIds kButtonIds = MakeButtonIds();

// No button is -1 in m_iSelection and m_iSelected, so it fails here and the array accesses behind
// this test are skipped.
bool Valid(int32_t iButton)
{
    return iButton >= 0 && iButton < OV_HACK_BUTTONS;
}
}  // namespace

const Starwake_MiniHackIds& GetMiniHackIds()
{
    return kIds;
}

const Starwake_MiniHackButtonIds& GetMiniHackButtonIds()
{
    return kButtonIds;
}

// --- Lifecycle ------------------------------------------------------------------------------------

void Starwake_MiniHack::Init()
{
    OvAdventureGame_MiniGameBase::Init();
    m_sLayoutPath = minigame::EpisodeFolder() + "/VelaTool/MiniGames/Hacking/Hacking";
    m_uiSceneId = kIds.m_uiScene;
    AllocControls(OV_HACK_BUTTONS);
    // Control, button, press glow and centre share one index, which input later passes to
    // OnActivate unchanged.
    for (int32_t i = 0; i < OV_HACK_BUTTONS; ++i)
    {
        auto* pButton = new UI_Button(kButtonIds.m_auiPressGlows[i]);
        pButton->SetCircleBound(32.0f);
        pButton->m_uiLabelA = kButtonIds.m_uiPressStart;
        pButton->m_uiLabelC = kButtonIds.m_uiPressEnd;
        pButton->m_fPosX = kButtonX[i];
        pButton->m_fPosY = kButtonY[i];
        m_ppControls[i] = pButton;
    }
    // Set once here: Start resets the fields of a flight but leaves the element ids alone. Seven
    // of the eleven glyph ids are used.
    for (int32_t i = 0; i < OV_HACK_LANES; ++i)
        m_aLanes[i].m_uiElementId = kIds.m_auiGlyphs[i];
}

void Starwake_MiniHack::Start()
{
    OvAdventureGame_MiniGameBase::Start();
    for (Starwake_HackLane& rLane : m_aLanes)
    {
        rLane.m_fProgress = 0.0f;
        rLane.m_bActive = 0;
        rLane.m_bAtTarget = 0;
    }
    m_iSelection = -1;
    OnSelect(-1);
    m_iPreviousSelection = -1;
    m_iSelected = -1;
    m_fShownProgress = m_fProgress = 0.0f;
    m_iPipLabel = 0;
    // Zero sends the first glyph in the first playing frame.
    m_fSpawnTimer = 0.0f;
    m_iSpawned = 0;
    BeginModalInput();
    m_iLives = 1;
    for (int32_t i = 0; i < OV_HACK_BUTTONS; ++i)
    {
        uint32_t uiGlyph = 0;
        bool bTaken = true;
        // Draws again until the glyph differs from those already dealt. With 11 glyphs for 7
        // buttons a free one is left each time, so the loop can end; more buttons than glyphs
        // would hang it. Distinct glyphs also mean that just one button fits an arriving glyph.
        while (bTaken)
        {
            uiGlyph = uint32_t(OvMiniGameRand() % int(OV_HACK_GLYPHS));
            bTaken = false;
            for (int32_t j = 0; j < i; ++j)
                bTaken |= m_aButtons[j].m_uiGlyph == uiGlyph;
        }
        m_aButtons[i].m_uiGlyph = uiGlyph;
        m_aButtons[i].m_uiRotation = uint32_t(OvMiniGameRand() % 4);
    }
    m_fSpawnInterval = m_fFirstInterval;
    BuildSequence();
    PlaySound(OV_HACK_SOUND_START, 0);
    PlaySound(OV_HACK_SOUND_STREAM, 0);
}

// Deals button indices from a bag without putting them back and refills it when empty, so a button
// comes up once in each full run of seven. A length of zero or less leaves the sequence empty,
// which UpdatePlaying counts as won.
void Starwake_MiniHack::BuildSequence()
{
    m_Sequence.clear();
    uint32_t auiBag[OV_HACK_BUTTONS];
    uint32_t uiLeft = 0;
    for (int32_t n = 0; n < m_iSequenceLength; ++n)
    {
        if (uiLeft == 0)
        {
            for (uint32_t b = 0; b < uint32_t(OV_HACK_BUTTONS); ++b)
                auiBag[b] = b;
            uiLeft = OV_HACK_BUTTONS;
        }
        const uint32_t p = uint32_t(OvMiniGameRand()) % uiLeft;
        m_Sequence.push_back(auiBag[p]);
        // Closes the gap with the last unused entry. From a full bag, p = 2 deals button 2, moves
        // 6 into slot 2 and leaves six to draw from.
        auiBag[p] = auiBag[--uiLeft];
    }
}

void Starwake_MiniHack::Stop()
{
    // From and to are the same label, so the pips stand at "01_START", in step with the
    // m_iPipLabel of 0 that Start sets.
    Scenes().SeekObjectBetweenLabels(kIds.m_uiCompletePips, kIds.m_auiPipLabels[0], kIds.m_auiPipLabels[0], 0.0f);
    OvAdventureGame_MiniGameBase::Stop();
    EndModalInput();
}

// The glyphs dealt by Start can only go onto the elements once the layout is loaded, so play is
// held back until then.
void Starwake_MiniHack::UpdateStarting()
{
    if (!m_bLoaded)
        return;
    Scenes().HideObject(kIds.m_uiTargetGlyph, true);
    for (int32_t i = 0; i < OV_HACK_BUTTONS; ++i)
    {
        Scenes().SetObjectTexture(kIds.m_auiButtonGlyphs[i], kIds.m_auiGlyphTextures[m_aButtons[i].m_uiGlyph]);
        SetElementRotation(kIds.m_auiButtonGlyphs[i], m_aButtons[i].m_uiRotation);
    }
    m_iState = OvMiniGameState_Playing;
}

void Starwake_MiniHack::Fail()
{
    End(OvMiniGameResult_Fail, OV_HACK_SOUND_LOSE, kIds.m_uiAlarmStart, kIds.m_uiLoopStart);
}

void Starwake_MiniHack::Succeed()
{
    End(OvMiniGameResult_Success, OV_HACK_SOUND_SUCCESS, kIds.m_uiWinStart, kIds.m_uiWinEnd);
}

// The lanes keep m_bActive, but Update shows them in the playing state only, so the change of
// state clears them from the screen. m_fProgress stays as it is, since UpdateFinishing fills or
// drains the pips from there.
void Starwake_MiniHack::End(int32_t iResult, int32_t iSound, uint32_t uiLightFrom, uint32_t uiLightTo)
{
    PlaySound(iSound, 0);
    PlayOnce(kIds.m_uiLight, uiLightFrom, uiLightTo);
    for (Starwake_HackLane& rLane : m_aLanes)
        rLane.m_fProgress = 0.0f;
    m_iResult = iResult;
    m_iState = OvMiniGameState_Finishing;
    SetCursor(0);
}

void Starwake_MiniHack::UpdateFinishing()
{
    // The target area's last correct or wrong segment plays out before the pips move.
    if (!IsDone(kIds.m_uiTargetArea))
        return;
    if (m_iResult == OvMiniGameResult_Success)
    {
        // Each step waits for the running pip segment, so the steps show one after another. Three
        // glyphs end at 66 + 33 = 99 through whole-number division, and one step to 109 then
        // completes the bar.
        if (m_fProgress < 100.0f)
        {
            if (IsDone(kIds.m_uiCompletePips))
                m_fProgress += 10.0f;
        }
        else if (IsDone(kIds.m_uiLight) && IsDone(kIds.m_uiCompletePips))
        {
            m_iState = OvMiniGameState_Result;
        }
        return;
    }
    if (m_iResult == OvMiniGameResult_Fail)
    {
        // The alarm runs into its loop, which is started again whenever it ends.
        if (IsDone(kIds.m_uiLight))
            PlayOnce(kIds.m_uiLight, kIds.m_uiLoopStart, kIds.m_uiLoopEnd);
        // From 25 the steps give 15, 5 and -5, and the next call moves on to the result.
        // UpdatePips has returned to its first label at 5.
        if (m_fProgress <= 0.0f)
            m_iState = OvMiniGameState_Result;
        else if (IsDone(kIds.m_uiCompletePips))
            m_fProgress -= 10.0f;
        return;
    }
    // Other results, such as an abort, have no outro.
    m_iState = OvMiniGameState_Result;
}

void Starwake_MiniHack::UpdateResult()
{
    EndAttempt(true);
}

// --- Play ------------------------------------------------------------------------------------------

void Starwake_MiniHack::UpdatePlaying()
{
    if (m_iSelected < 0)
    {
        Scenes().HideObject(kIds.m_uiTargetGlyph, true);
        if (m_iSelection == -1 || g_bPointerMode)
            Scenes().HideObject(kIds.m_uiHilitePos, true);
    }
    const float fFrameTime = FrameTime();
    for (Starwake_HackLane& rLane : m_aLanes)
    {
        if (!rLane.m_bActive)
            continue;
        if (rLane.m_bAtTarget)
        {
            // Cleared first, so an arrival counts once. Judge still finds the glyph and its
            // rotation, which this reset does not touch.
            rLane.m_bActive = 0;
            rLane.m_bAtTarget = 0;
            rLane.m_fProgress = 0.0f;
            Judge(rLane);
            continue;
        }
        // A glyph is judged where the player sees it: at a few frames a second
        // one frame's step is long, so it stops at the target and is drawn there
        // first (a press made in that frame still counts).
        rLane.m_fProgress += fFrameTime * rLane.m_fSpeed;
        // At a speed of 0.125 this is reached after 8 s. The clamp keeps a long frame from drawing
        // the glyph past the target.
        if (rLane.m_fProgress >= 1.0f)
        {
            rLane.m_fProgress = 1.0f;
            rLane.m_bAtTarget = 1;
        }
    }
    // Read after the arrivals are judged and before the end of the sequence is tested, so missing
    // the last glyph on the last life loses instead of winning.
    if (m_iLives <= 0)
    {
        Fail();
        return;
    }
    // Only the entries built at the start are sent: the script may change the
    // length while the game runs.
    const int32_t iBuilt = int32_t(m_Sequence.size());
    // Once everything is sent, the lane of the last entry decides the win: lane 3 for 4 entries,
    // lane 1 for 9. This relies on glyphs arriving in the order they left. An empty sequence wins
    // at once.
    if (m_iSpawned < iBuilt)
    {
        if (m_fSpawnTimer <= 0.0f)
            Spawn();
    }
    else if (iBuilt == 0 || !m_aLanes[(iBuilt - 1) % OV_HACK_LANES].m_bActive)
    {
        Succeed();
        return;
    }
    // Runs after Spawn, so the frame that sends a glyph already uses up part of the new interval.
    m_fSpawnTimer -= fFrameTime;
    SetCursor(m_iSelection != -1 ? 1 : 0);
    UpdateProgress();
}

// A match needs a selected button whose glyph and quarter turn both equal the lane's; with none
// selected the arrival is a miss. A miss lowers m_iLives without ending the game here:
// UpdatePlaying tests the count after all lanes, so two misses in one frame can take it below
// zero.
void Starwake_MiniHack::Judge(Starwake_HackLane& rLane)
{
    const bool bMatched = Valid(m_iSelected) && m_aButtons[m_iSelected].m_uiRotation == rLane.m_uiRotation &&
                          m_aButtons[m_iSelected].m_uiGlyph == rLane.m_uiGlyph;
    if (bMatched)
    {
        PlaySound(OV_HACK_SOUND_SIGNAL_UP, 0);
        PlayOnce(kIds.m_uiTargetArea, kIds.m_uiCorrectStart, kIds.m_uiCorrectEnd);
        PlaySound(OV_HACK_SOUND_MATCH, 0);
        return;
    }
    PlayOnce(kIds.m_uiTargetArea, kIds.m_uiWrongStart, kIds.m_uiWrongEnd);
    PlayOnce(kIds.m_uiTargetGlyph, kIds.m_uiKeyFrame1, kIds.m_uiKeyFrame3);
    --m_iLives;
    PlaySound(OV_HACK_SOUND_NO_MATCH, 0);
}

// The caller must have checked that m_iSpawned is below the sequence's size: the entry is read
// without a test, and the size is a divisor further down.
void Starwake_MiniHack::Spawn()
{
    const int32_t n = m_iSpawned;
    // Lanes are reused in turn, so entry 7 goes down lane 0 again.
    Starwake_HackLane& rLane = m_aLanes[n % OV_HACK_LANES];
    rLane.m_uiGlyph = m_aButtons[m_Sequence[size_t(n)] % OV_HACK_BUTTONS].m_uiGlyph;
    // Drawn independently of the button's own turn, so the right button may still need up to three
    // presses to line up.
    rLane.m_uiRotation = uint32_t(OvMiniGameRand() % 4);
    rLane.m_bActive = 1;
    rLane.m_bAtTarget = 0;
    rLane.m_fProgress = 0.0f;
    rLane.m_fSpeed = m_fGlyphSpeed;
    Scenes().SetObjectTexture(rLane.m_uiElementId, kIds.m_auiGlyphTextures[rLane.m_uiGlyph]);
    ++m_iSpawned;
    // The gap after the n-th glyph narrows from the first interval toward the
    // last: with the defaults glyphs leave at 0, 6.5, 11.5 and 15 s.
    m_fSpawnInterval = m_fFirstInterval + float(m_iSpawned) / float(m_Sequence.size()) *
                                              (m_fLastInterval - m_fFirstInterval);
    m_fSpawnTimer = m_fSpawnInterval;
}

// Counts the glyphs sent before the newest as whole shares and adds the newest one's way so far.
// With 4 glyphs and the second half-way, (200 - 100) / 4 = 25 plus 50 / 4 = 12 gives 37; both
// divisions drop the remainder.
void Starwake_MiniHack::UpdateProgress()
{
    const int32_t iLength = int32_t(m_Sequence.size());
    if (iLength <= 0 || m_iSpawned <= 0)
        return;
    const Starwake_HackLane& rLast = m_aLanes[(m_iSpawned - 1) % OV_HACK_LANES];
    // An idle lane means that the newest glyph has already arrived, so it counts in full.
    int32_t d = 100;
    if (rLast.m_bActive)
    {
        d = int32_t(rLast.m_fProgress * 100.0f);
        if (d > 100)
            d = 100;
    }
    const float fProgress = float((m_iSpawned * 100 - 100) / iLength + d / iLength);
    // Held at the value last shown, so the pips cannot run backwards during play.
    m_fProgress = fProgress < m_fShownProgress ? m_fShownProgress : fProgress;
}

// --- Every frame --------------------------------------------------------------------------------------

void Starwake_MiniHack::Update()
{
    OvAdventureGame_MiniGameBase::Update();
    if (!m_bLoaded)
        return;
    for (const Starwake_HackLane& rLane : m_aLanes)
    {
        if (!Scenes().FindObject(rLane.m_uiElementId))
            continue;
        // A new attempt starts with empty lanes, and a lost or won game leaves
        // no glyph behind at the lanes' start.
        if (rLane.m_bActive && m_iState == OvMiniGameState_Playing)
            Scenes().ShowObject(rLane.m_uiElementId, false);
        else
            Scenes().HideObject(rLane.m_uiElementId, false);
        if (KeyFrame* pState = Scenes().EditObjectRenderState(rLane.m_uiElementId))
        {
            // Glyphs move from right to left: progress 0 gives x = 870, 0.5 gives 624.5 and 1
            // gives 379 layout pixels, stored as a fraction of the 1280 width.
            pState->m_fX = (870.0f - 491.0f * rLane.m_fProgress) / 1280.0f;
            pState->m_fRotation = float(rLane.m_uiRotation) * kQuarterTurn;
        }
    }
    UpdatePips();
    // Must follow UpdatePips, which detects a newly entered band by comparing the two values.
    m_fShownProgress = m_fProgress;
}

// Splits progress into bands of ten percent and plays a segment when the value enters another
// band, upwards or downwards. A segment starts at m_iPipLabel, where the last one ended, so the
// movements join up.
void Starwake_MiniHack::UpdatePips()
{
    if (!IsDone(kIds.m_uiCompletePips))
        return;
    const float p = m_fProgress, s = m_fShownProgress;
    const uint32_t uiFrom = kIds.m_auiPipLabels[m_iPipLabel];
    if (p >= 100.0f)
    {
        if (s < 100.0f)
            PlayOnce(kIds.m_uiCompletePips, uiFrom, kIds.m_auiPipLabels[19]);
        m_iPipLabel = 19;
        return;
    }
    // Rising from 24 to 37 finds d = 30 and plays up to entry 5, "03_END"; draining from 25 to 15
    // finds d = 10 and plays back to entry 1, "01_END".
    for (int32_t d = 90; d >= 10; d -= 10)
    {
        if (!(float(d) <= p && p < float(d + 10)))
            continue;
        if (!(float(d) <= s && s < float(d + 10)))
        {
            PlayOnce(kIds.m_uiCompletePips, uiFrom, kIds.m_auiPipLabels[2 * (d / 10) - 1]);
            m_iPipLabel = 2 * (d / 10) - 1;
        }
        return;
    }
    // True only when draining. A climb from zero plays nothing before ten percent.
    if (p >= 0.0f && p < 10.0f && s >= 10.0f)
    {
        PlayOnce(kIds.m_uiCompletePips, uiFrom, kIds.m_auiPipLabels[0]);
        m_iPipLabel = 0;
    }
}

// --- Input and buttons -------------------------------------------------------------------------------

void Starwake_MiniHack::HandleInput()
{
    if (!m_ppControls || m_iControlCount <= 0)
        return;
    if (!g_bPointerMode)
    {
        HandlePad();
        return;
    }
    float fPX = 0.0f, fPY = 0.0f;
    minigame::PointerInLayout(fPX, fPY);
    OvInputDevice* pMouse = FirstMouse();
    int32_t iHit = -1;
    uint32_t uiBest = 999;
    // The lowest priority value under the pointer wins, and the lower index on a tie, because the
    // comparison is strict. A control at 999 or above is not hit.
    for (int32_t i = 0; i < m_iControlCount; ++i)
    {
        const OvAdventureGame_VelaControl* pControl = m_ppControls[i];
        if (pControl && pControl->m_uiPriority < uiBest && pControl->HitTest(fPX, fPY))
        {
            uiBest = pControl->m_uiPriority;
            iHit = i;
        }
    }
    // Moving off the buttons clears the hover, while m_iSelected keeps the button chosen by the
    // last press.
    m_iSelection = iHit;
    if (iHit >= 0 && pMouse && pMouse->WasPressed(kMouseAccept))
    {
        OnActivate(iHit);
        m_fCountdown = kInputDelay;
    }
}

// Buttons 0 to 3 form the upper row and 4 to 6 the lower, so up and down move by four, and button
// 3 has none below it. Left and right treat both rows as one line, from 3 on to 4. With nothing
// selected, right lands on 0.
void Starwake_MiniHack::HandlePad()
{
    if (m_iSelection == -1)
        m_iPreviousSelection = -1;
    bool bDecided = false;
    if (m_fCountdown <= 0.0f)
    {
        const int32_t iFrom = m_iSelection;
        int32_t iTo = iFrom;
        if (IsPadDown())
        {
            bDecided = true;
            if (iFrom <= 2)
                iTo = iFrom + 4;
        }
        else if (IsPadUp())
        {
            bDecided = true;
            if (iFrom >= 4)
                iTo = iFrom - 4;
        }
        else if (IsPadRight())
        {
            bDecided = true;
            if (iFrom <= 5)
                iTo = iFrom + 1;
        }
        else if (IsPadLeft())
        {
            bDecided = true;
            if (iFrom >= 1)
                iTo = iFrom - 1;
        }
        if (iTo != iFrom)
        {
            m_iSelection = iTo;
            // Half the delay, 0.25 s, before the next move is read.
            m_fCountdown = kInputDelay * 0.5f;
        }
    }
    // A direction read in this frame holds back accept, even if it leads nowhere. During the
    // countdown directions are not read, so accept still gets through.
    if (!bDecided && IsAcceptPressed(false))
    {
        if (m_iSelection == -1)
        {
            m_iSelection = 0;
            OnSelect(0);
        }
        OnActivate(m_iSelection);
    }
    if (m_iSelection != m_iPreviousSelection)
        OnSelect(m_iSelection);
}

void Starwake_MiniHack::OnSelect(int32_t iIndex)
{
    if (!Valid(iIndex))
    {
        Scenes().HideObject(kIds.m_uiHilitePos, true);
        return;
    }
    Scenes().ShowObject(kIds.m_uiHilitePos, true);
    // Playing from a label to itself parks the frame at that button.
    Scenes().PlayObjectLabels(kIds.m_uiHilitePos, kIds.m_auiPosLabels[iIndex], kIds.m_auiPosLabels[iIndex], 0, true);
}

// The first press selects a button at the turn it already has; turning begins with the next press
// on it. A button keeps its turn while another one is selected.
void Starwake_MiniHack::OnActivate(int32_t iIndex)
{
    if (!Valid(iIndex))
        return;
    if (m_ppControls && iIndex < m_iControlCount && m_ppControls[iIndex])
        m_ppControls[iIndex]->PlayFull();
    Starwake_HackButton& rButton = m_aButtons[iIndex];
    if (iIndex == m_iSelected)
    {
        PlaySound(OV_HACK_SOUND_ROTATE, 1);
        rButton.m_uiRotation = (rButton.m_uiRotation + 1) % 4;
    }
    else
    {
        PlaySound(OV_HACK_SOUND_SELECT, 1);
        m_iSelected = iIndex;
        Scenes().ShowObject(kIds.m_uiTargetGlyph, true);
        OnSelect(iIndex);
        Scenes().SetObjectTexture(kIds.m_uiTargetGlyph, kIds.m_auiGlyphTextures[rButton.m_uiGlyph]);
    }
    // Target glyph and button both show the stored rotation, the same value that Judge compares.
    SetElementRotation(kIds.m_uiTargetGlyph, rButton.m_uiRotation);
    SetElementRotation(kIds.m_auiButtonGlyphs[iIndex], rButton.m_uiRotation);
}

// --- Layout helpers ------------------------------------------------------------------------------------

void Starwake_MiniHack::SetElementRotation(uint32_t uiElement, uint32_t uiQuarterTurns)
{
    if (KeyFrame* pState = Scenes().EditObjectRenderState(uiElement))
        pState->m_fRotation = float(uiQuarterTurns) * kQuarterTurn;
}

void Starwake_MiniHack::PlayOnce(uint32_t uiObject, uint32_t uiFrom, uint32_t uiTo)
{
    Scenes().PlayObjectLabels(uiObject, uiFrom, uiTo, 1, true);
}

bool Starwake_MiniHack::IsDone(uint32_t uiObject) const
{
    return Scenes().IsObjectAnimationDone(uiObject);
}
