/*
 * Runs a wave-matching puzzle: the player turns amplitude and frequency knobs and moves a phase
 * slider until a drawn sine wave agrees with a target wave. The input handlers change the player's
 * values, and UpdatePlaying carries them each frame to the traces, the lock, the knobs and the
 * sounds. The match flags are computed late in one frame and used by UpdateLock in the next. Too
 * high an amplitude or an expired timer loses, a held match wins. Render only draws what
 * SampleTraces stored and changes no round state.
 */
#include "game/minigames/Starwake_MiniBeacon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "audio/OvSgAudioNode.h"
#include "core/OvMatrix44.h"
#include "core/OvStringIdHash.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/Starwake_MiniGameSupport.h"
#include "platform/OvInputDevice.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "ui/CLayoutView.h"
#include "ui/KeyFrame.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
using minigame::FirstMouse;
using minigame::FrameTime;
using minigame::Scenes;
using minigame::SetCursor;

constexpr float kPi = 3.14159265f;
constexpr float kTiny = 1.1920929e-07f;
constexpr float kInputDelay = 0.5f;   // the screens' shared repeat delay, seconds
constexpr uint32_t kMouseAccept = 32;
constexpr uint32_t kStripKind = 2;    // line strip
constexpr uint32_t kStripList = 9;
constexpr float kStripU = 0.96875f, kStripV = 0.53125f;
constexpr uint32_t kPlayerColour = 0xFF0695CCu;   // r 6, g 149, b 204
constexpr uint32_t kTargetColour = 0xFF0F38A0u;   // r 15, g 56, b 160
// The scope's screen (layout pixels, x 300 to 980, y 180 to 390) and its dark
// face, drawn opaque under the traces: the layout is drawn after them, so it can
// only tint the screen. The face reaches two pixels under the panel's frame all
// round, so no seam between them lets the room through.
constexpr float kScreenLeft = 298.0f, kScreenTop = 178.0f, kScreenRight = 982.0f, kScreenBottom = 392.0f;
// Same byte order as the two trace colours: opaque, r 10, g 22, b 18.
constexpr uint32_t kScreenColour = 0xFF0A1612u;
// The slider runs from x 465.86 at phase speed -0.5 to 584.73 at +0.5.
constexpr float kSliderX = 465.86f, kSliderY = 480.28f, kSliderSpan = 118.87f;

// Hashes the scene, object and label names once, when kIds is built, so that the per-frame scene
// calls pass ready numbers.
Starwake_MiniBeaconIds MakeIds()
{
    Starwake_MiniBeaconIds ids{};
    ids.m_uiScene = StringIdHash("MINIGAME_OSC");
    ids.m_uiDial00 = StringIdHash("00");
    ids.m_uiDial36 = StringIdHash("36");
    ids.m_uiLeft = StringIdHash("LEFT");
    ids.m_uiRight = StringIdHash("RIGHT");
    ids.m_uiOsc = StringIdHash("MINIGAME_OSC\\OSC");
    ids.m_uiAnimInStart = StringIdHash("ANIMIN_START");
    ids.m_uiAnimInEnd = StringIdHash("ANIMIN_END");
    ids.m_uiHilight = StringIdHash("MINIGAME_OSC\\HILIGHT");
    const char* const apcHilite[6] = {"HILITE01_START", "HILITE01_END", "HILITE02_START",
                                      "HILITE02_END",   "HILITE03_START", "HILITE03_END"};
    // Entries 2 i and 2 i + 1 are the start and end labels of control i; OnSelect and
    // RefreshHighlight rely on this pairing.
    for (int i = 0; i < 6; ++i)
        ids.m_auiHiliteLabels[i] = StringIdHash(apcHilite[i]);
    ids.m_uiTimerString = StringIdHash("MINIGAME_OSC\\TIMER_STRING");
    ids.m_uiTimer = StringIdHash("MINIGAME_OSC\\TIMER");
    ids.m_uiFlashStart = StringIdHash("FLASH_START");
    ids.m_uiFlashEnd = StringIdHash("FLASH_END");
    ids.m_uiStatusLights = StringIdHash("MINIGAME_OSC\\STATUS_LIGHTS");
    ids.m_uiRedFlashStart = StringIdHash("RED_FLASH_START");
    ids.m_uiRedFlashEnd = StringIdHash("RED_FLASH_END");
    ids.m_uiNone = StringIdHash("NONE");
    ids.m_uiDangerBtmGlow = StringIdHash("MINIGAME_OSC\\DANGERLINE_BTM_GLOW");
    ids.m_uiDangerBtm = StringIdHash("MINIGAME_OSC\\DANGERLINE_BTM");
    ids.m_uiDangerTopGlow = StringIdHash("MINIGAME_OSC\\DANGERLINE_TOP_GLOW");
    ids.m_uiDangerTop = StringIdHash("MINIGAME_OSC\\DANGERLINE_TOP");
    ids.m_uiDangerFlashStart = StringIdHash("FLASH_START");
    ids.m_uiDangerFlashEnd = StringIdHash("FLASH_END");
    ids.m_uiOff = StringIdHash("OFF");
    ids.m_uiSignalStrength = StringIdHash("MINIGAME_OSC\\SIGNAL_STRENGTH");
    const char* const apcBands[5] = {"01", "02", "03", "04", "05"};
    for (int i = 0; i < 5; ++i)
        ids.m_auiSignalBands[i] = StringIdHash(apcBands[i]);
    ids.m_uiNoise = StringIdHash("MINIGAME_OSC\\NOISE");
    ids.m_uiStaticBar = StringIdHash("MINIGAME_OSC\\STATICBAR");
    ids.m_uiStatic = StringIdHash("MINIGAME_OSC\\STATIC");
    ids.m_uiLoopStart = StringIdHash("LOOP_START");
    ids.m_uiLoopEnd = StringIdHash("LOOP_END");
    return ids;
}

const Starwake_MiniBeaconIds kIds = MakeIds();
// The order is the control index: left knob, slider, right knob. Init and ShowKnobsAndSlider index
// by it, so it cannot be changed here alone.
const Starwake_MiniBeaconControlIds kControlIds = {{StringIdHash("MINIGAME_OSC\\LEFT_KNOB"),
                                                    StringIdHash("MINIGAME_OSC\\SLIDER"),
                                                    StringIdHash("MINIGAME_OSC\\RIGHT_KNOB")}};

float Clamp(float f, float fLow, float fHigh)
{
    return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}

// Keeps a phase in -pi..pi the way the game wraps it: past one end it jumps to the other.
float WrapPhase(float f)
{
    // The overshoot is dropped: 3.2 becomes -3.14159, not 3.2 - 2 pi = -3.083.
    if (f > kPi)
        return -kPi;
    if (f < -kPi)
        return kPi;
    return f;
}

// Moves a value toward a target by one lock step; true when it had to move.
bool PullToward(float& rfValue, float fTarget)
{
    // A value within one step of the target is left alone; otherwise it could step back and forth
    // across the target and UpdateLock would not see it settle.
    const float fDiff = fTarget - rfValue;
    if (std::fabs(fDiff) <= OV_BEACON_LOCK_STEP)
        return false;
    rfValue += fDiff > 0.0f ? OV_BEACON_LOCK_STEP : -OV_BEACON_LOCK_STEP;
    return true;
}

OvSgAudioNode* AudioOf(const OvScriptNodeRef& rRef)
{
    return static_cast<OvSgAudioNode*>(rRef.Get());
}
}  // namespace

const Starwake_MiniBeaconIds& GetMiniBeaconIds()
{
    return kIds;
}

const Starwake_MiniBeaconControlIds& GetMiniBeaconControlIds()
{
    return kControlIds;
}

Starwake_MiniBeacon::~Starwake_MiniBeacon()
{
    // The scene's text object was given the address of m_TimerText, a member, so it has to let go
    // before this object is destroyed.
    if (Scenes().FindObject(kIds.m_uiTimerString))
        Scenes().SetTextObjectGenerator(kIds.m_uiTimerString, nullptr);
    OvAdventureGame_VelaBase::Shutdown();
}

// 3725 seconds splits into 1, 2 and 5 and is written as 01:02:05. A negative time is written as
// 00:00:00, and snprintf cuts the text at uiSize.
void Starwake_MiniBeacon::FormatTime(int32_t iSeconds, char* pcOut, uint32_t uiSize)
{
    if (iSeconds < 0)
        iSeconds = 0;
    const int32_t aiParts[3] = {iSeconds / 3600, (iSeconds % 3600) / 60, iSeconds % 60};
    std::snprintf(pcOut, uiSize, "%s%i:%s%i:%s%i", aiParts[0] < 10 ? "0" : "", aiParts[0], aiParts[1] < 10 ? "0" : "",
                  aiParts[1], aiParts[2] < 10 ? "0" : "", aiParts[2]);
}

// Each bound belongs to the better band: 0.2 gives 5, 0.5 gives 3, and anything above 0.8 gives 1.
// UpdateSignalAndSounds uses the band minus one as an array index, so the result must stay within
// 1 to 5.
int32_t Starwake_MiniBeacon::SignalBand(float fError)
{
    if (fError <= 0.2f)
        return 5;
    if (fError <= 0.4f)
        return 4;
    if (fError <= 0.6f)
        return 3;
    if (fError <= 0.8f)
        return 2;
    return 1;
}

// --- Lifecycle ------------------------------------------------------------------------------------

void Starwake_MiniBeacon::Init()
{
    OvAdventureGame_MiniGameBase::Init();
    m_sLayoutPath = minigame::EpisodeFolder() + "/VelaTool/MiniGames/Beacon/Beacon";
    m_uiSceneId = kIds.m_uiScene;
    const CLayoutView& rView = GetUiLayoutView();
    for (uint32_t j = 0; j < OV_BEACON_POINTS; ++j)
    {
        float fX = 0.0f, fY = 0.0f;
        // Layout pixels become thousandths of the width first: point 0 at 310 gives 242.2. Only x
        // is settled here; Start copies it into the target trace, and SampleTraces writes the y
        // values.
        LayoutToScreenPoint(rView, (310.0f + 2.19f * float(j)) / 1280.0f * 1000.0f, 0.0f, fX, fY);
        for (uint32_t k = 0; k < OV_BEACON_LINES; ++k)
            m_aPlayerTrace[k][j] = Starwake_BeaconPoint{fX, 0.0f, 0.0f, 0.0f};
    }
    AllocControls(3);
    // The slider's starting x, 525.3, is the middle of its travel, which matches the zero phase
    // speed that Start sets.
    const float afX[3] = {350.0f, kSliderX + 0.5f * kSliderSpan, 706.0f};
    const float afY[3] = {480.0f, kSliderY, 480.0f};
    for (int32_t i = 0; i < 3; ++i)
    {
        auto* pControl = new OvAdventureGame_VelaControl(kControlIds.m_auiControls[i]);
        pControl->m_bUserFlag = 1;   // draggable
        pControl->m_fPosX = afX[i];
        pControl->m_fPosY = afY[i];
        if (i == OV_BEACON_SLIDER)
            pControl->SetRectBound(23.5f, 13.5f);
        else
            pControl->SetCircleBound(41.0f);
        m_ppControls[i] = pControl;
    }
}

void Starwake_MiniBeacon::Start()
{
    OvAdventureGame_MiniGameBase::Start();
    m_iSelection = OV_BEACON_LEFT_KNOB;
    OnSelect(OV_BEACON_LEFT_KNOB);
    m_iPreviousSelection = OV_BEACON_LEFT_KNOB;
    m_fPlayerFrequency = m_fPlayerAmplitude = 0.0f;
    m_fPlayerPhase = 0.0f;
    m_fPhaseSpeed = 0.0f;
    m_fTimeLeft = float(m_iMaxTimer);
    for (uint32_t k = 0; k < OV_BEACON_LINES; ++k)
        for (uint32_t j = 0; j < OV_BEACON_POINTS; ++j)
        {
            m_aPlayerTrace[k][j].y = 0.0f;
            m_aTargetTrace[k][j] = Starwake_BeaconPoint{m_aPlayerTrace[k][j].x, 0.0f, 1.0f, 0.0f};
        }
    m_bTracesVisible = 0;
    m_iState = OvMiniGameState_Starting;
    m_bLocked = 0;
    // UpdateLock reads these flags before UpdatePlaying computes them, so flags left from an
    // earlier round could lock the first frame.
    m_bFrequencyMatched = m_bAmplitudeMatched = 0;
    m_fPreviousError = 1.0f;
    BeginModalInput();
}

void Starwake_MiniBeacon::Stop()
{
    if (Scenes().FindObject(kIds.m_uiTimerString))
        Scenes().SetTextObjectGenerator(kIds.m_uiTimerString, nullptr);
    m_WaveSound.Clear();
    m_TargetWaveSound.Clear();
    m_StaticSound.Clear();
    OvAdventureGame_MiniGameBase::Stop();
    EndModalInput();
}

void Starwake_MiniBeacon::Update()
{
    OvAdventureGame_MiniGameBase::Update();
    SetCursor(m_iSelection != -1 && m_iState == OvMiniGameState_Playing ? 1 : 0);
}

void Starwake_MiniBeacon::StopGameSounds()
{
    for (OvScriptNodeRef* pHeld : {&m_WaveSound, &m_TargetWaveSound, &m_StaticSound})
        pHeld->Clear();
    StopAllSounds();
}

void Starwake_MiniBeacon::Fail()
{
    m_iResult = OvMiniGameResult_Fail;
    m_iState = OvMiniGameState_Finishing;
    StopGameSounds();
}

void Starwake_MiniBeacon::Succeed()
{
    m_iResult = OvMiniGameResult_Success;
    m_iState = OvMiniGameState_Finishing;
    StopGameSounds();
}

void Starwake_MiniBeacon::UpdateResult()
{
    if (!IsDone(kIds.m_uiOsc))
        return;
    EndAttempt(true);
}

// --- The rules ---------------------------------------------------------------------------------------

void Starwake_MiniBeacon::GenerateNewWave()
{
    // The draws come in steps of 0.001 up to 0.999. The clamp below lifts a draw under 0.2 to 0.2,
    // so neither target value starts out near zero.
    m_fTargetAmplitude = float(OvMiniGameRand() % 1000) * 0.001f;
    m_fTargetFrequency = float(OvMiniGameRand() % 1000) * 0.001f;
    m_fDangerAmplitude = float(OvMiniGameRand() % 1000) * 0.001f;
    for (float* pf : {&m_fTargetAmplitude, &m_fDangerAmplitude, &m_fTargetFrequency})
        *pf = Clamp(*pf, 0.2f, 1.0f);
    // Gives 180 to 360 seconds: a draw of 999 makes 360 - 179.82 = 180.18, cut to 180.
    m_iMaxTimer = int32_t(360.0f - 0.18f * float(OvMiniGameRand() % 1000));
    m_fTimeLeft = float(m_iMaxTimer);
    m_iWarningTimer = 10;
    // Bounded: each step widens the gap by 0.002, and it starts above -1.
    while (m_fDangerAmplitude - m_fWarningAllowance <= m_fTargetAmplitude)
    {
        // With a target of 0.8, a danger mark of 0.5 and an allowance of 0.1, about 200 steps
        // bring them to about 0.6 and 0.7. Both move by the same amount, so their midpoint stays.
        m_fTargetAmplitude -= 0.001f;
        m_fDangerAmplitude += 0.001f;
    }
    // The mark stays where the amplitude knob can pass it, so that every
    // round can be lost as well as won; the target keeps below its warning band.
    if (m_fDangerAmplitude > OV_BEACON_MAX_DANGER)
    {
        m_fDangerAmplitude = OV_BEACON_MAX_DANGER;
        m_fTargetAmplitude =
            std::min(m_fTargetAmplitude, OV_BEACON_MAX_DANGER - m_fWarningAllowance - OV_BEACON_TARGET_GAP);
    }
    // Gives -0.125 to 0.125 in steps of 0.0025, well inside the slider's -0.5 to 0.5, so the
    // player can reach the target's speed in every round.
    m_fTargetPhaseShift = float(OvMiniGameRand() % 101 - 50) * 0.0025f;
}

void Starwake_MiniBeacon::UpdateStarting()
{
    if (!m_bLoaded)
        return;
    SetUpDisplay();
    m_iState = OvMiniGameState_Playing;
}

// The order of the calls matters. UpdateLock may pull the player's values, so the knobs, the match
// flags, the danger and the signal are worked out after it, from the values it left. SampleTraces
// runs before it, so a pull shows in the traces one frame later.
void Starwake_MiniBeacon::UpdatePlaying()
{
    if (!IsDone(kIds.m_uiOsc))
        return;
    m_bTracesVisible = 1;
    const float fFrameTime = FrameTime();
    if (m_bTimerActive)
    {
        UpdateCountdownText();
        // m_bLocked is the result of the previous frame's UpdateLock. While a value is still being
        // pulled it is 0, and the clock keeps running.
        if (!m_bLocked)
        {
            m_fTimeLeft -= fFrameTime;
            if (m_fTimeLeft < float(m_iWarningTimer))
            {
                PlayWhenDone(kIds.m_uiTimer, kIds.m_uiFlashStart, kIds.m_uiFlashEnd);
                PlaySound(OV_BEACON_SOUND_WARNING, 0);
            }
            if (m_fTimeLeft < 0.0f)
            {
                m_fTimeLeft = 0.0f;
                Fail();
            }
        }
    }
    SampleTraces();
    UpdateLock(fFrameTime);
    ShowKnobsAndSlider();
    m_bFrequencyMatched = std::fabs(m_fPlayerFrequency - m_fTargetFrequency) < m_fFrequencyAllowance;
    m_bAmplitudeMatched = std::fabs(m_fPlayerAmplitude - m_fTargetAmplitude) < m_fAmplitudeAllowance;
    // With a danger amplitude of 0.7 and an allowance of 0.1 the warning begins at 0.6, while the
    // round is lost only above 0.7.
    m_bDanger = m_fPlayerAmplitude >= m_fDangerAmplitude - m_fWarningAllowance;
    if (m_bDanger)
        PlaySound(OV_BEACON_SOUND_WARNING, 0);
    ShowDanger();
    UpdateSignalAndSounds();
    // Tested after UpdateSignalAndSounds, so that StopGameSounds also ends the sounds KeepPlaying
    // has just started.
    if (m_fPlayerAmplitude > m_fDangerAmplitude)
        Fail();
    RefreshHighlight();
}

// Without a lock both phases move on by their own shift per call and the lock time starts again
// from zero. With a lock the phases stand still, and frequency and amplitude are drawn to the
// target one step per call.
void Starwake_MiniBeacon::UpdateLock(float fFrameTime)
{
    // The phase window is as wide as the target's own step: with a shift of 0.05 the two phases
    // may differ by at most 0.05. m_fPhaseAllowance separately bounds the difference in speed, so
    // phases that merely meet in passing do not lock.
    const bool bLock = m_bFrequencyMatched && m_bAmplitudeMatched &&
                       std::fabs(m_fTargetPhase - m_fPlayerPhase) <= std::fabs(m_fTargetPhaseShift) &&
                       std::fabs(m_fTargetPhaseShift - m_fPhaseSpeed) <= m_fPhaseAllowance;
    if (!bLock)
    {
        StopSoundByIndex(OV_BEACON_SOUND_SIGNAL_FOUND, false);
        m_bLocked = 0;
        m_fPlayerPhase = WrapPhase(m_fPlayerPhase + m_fPhaseSpeed);
        m_fTargetPhase = WrapPhase(m_fTargetPhase + m_fTargetPhaseShift);
        m_fLockTime = 0.0f;
        return;
    }
    m_bLocked = 1;
    PlaySound(OV_BEACON_SOUND_SIGNAL_FOUND, 0);
    // Both pulls run in the same call. m_bLocked stays 1 only if neither value had to move, and
    // then the round is won at the end of this method without waiting for the lock time.
    if (PullToward(m_fPlayerFrequency, m_fTargetFrequency))
        m_bLocked = 0;
    if (PullToward(m_fPlayerAmplitude, m_fTargetAmplitude))
        m_bLocked = 0;
    // A lock held this long wins even when a value was still being pulled in this call.
    if (m_fLockTime >= OV_BEACON_LOCK_SECONDS)
    {
        Succeed();
        return;
    }
    m_fLockTime += fFrameTime;
    if (m_bLocked)
        Succeed();
}

// --- Input -----------------------------------------------------------------------------------------------

void Starwake_MiniBeacon::HandleInput()
{
    if (!m_ppControls)
        return;
    if (g_bPointerMode)
        HandlePointer();
    else
        HandlePad();
}

float Starwake_MiniBeacon::KnobAngle(int32_t iControl, float fX, float fY) const
{
    const OvAdventureGame_VelaControl* pControl = m_ppControls[iControl];
    // The centre in the pointer's layout pixels, where the control's hit test
    // finds it: the layout's stretch about its middle maps the position as
    // thousandths. (Mapped as if its pixels were thousandths, the centre moved
    // off the knob in any window that is not 16:9, and the knob turned round
    // the wrong point.)
    float fCX = 0.0f, fCY = 0.0f;
    LayoutToScreenPoint(GetUiLayoutView(), pControl->m_fPosX / 1.28f, pControl->m_fPosY / 0.72f, fCX, fCY);
    fCX *= 1.28f;
    fCY *= 0.72f;
    float fDX = fX - fCX, fDY = fY - fCY;
    const float fLength = std::sqrt(fDX * fDX + fDY * fDY);
    if (fLength > kTiny)
    {
        fDX /= fLength;
        fDY /= fLength;
    }
    // Zero is straight up and the angle grows counter-clockwise: a pointer left of the centre
    // gives 90, below it 180, right of it 270. HandlePointer relies on this direction.
    float fTheta = std::atan2(fDX, fDY) * 57.29578f - 180.0f;
    if (fTheta < 0.0f)
        fTheta += 360.0f;
    return fTheta;
}

// Without a grab the pointer's position picks the control, and the first hit in index order wins.
// During a grab the picked control stays chosen even when the pointer leaves it, until the button
// is released.
void Starwake_MiniBeacon::HandlePointer()
{
    float fPX = 0.0f, fPY = 0.0f;
    minigame::PointerInLayout(fPX, fPY);
    OvInputDevice* pMouse = FirstMouse();
    const bool bHeld = pMouse && pMouse->IsHeld(kMouseAccept) != 0;
    if (!m_bGrab)
    {
        int32_t iHit = -1;
        for (int32_t i = 0; i < m_iControlCount && iHit < 0; ++i)
            if (m_ppControls[i] && m_ppControls[i]->HitTest(fPX, fPY))
                iHit = i;
        m_iSelection = iHit;
        if (iHit < 0 || m_fCountdown > 0.0f || !bHeld)
            return;
        m_bGrab = 1;
        m_fLastPointerX = fPX;
        m_fLastPointerY = fPY;
        // The grabbing frame only records where the drag starts; later frames apply differences,
        // so the value does not jump to the pointer's angle.
        m_fGrabAngle = KnobAngle(iHit, fPX, fPY);
        return;
    }
    // There is no return on release: the movement up to this sample still counts.
    if (!bHeld)
        m_bGrab = 0;
    const int32_t iItem = m_iSelection;
    if (iItem < 0 || iItem >= m_iControlCount)
        return;
    const float fTheta = KnobAngle(iItem, fPX, fPY);
    // The sweep between two samples is taken the short way round, so a step
    // across the knob's top (360 to 0) counts as the step it is: a quick
    // circle, or a slow frame rate, gives few samples a turn, and dropping
    // the one across the top lost a tenth of the turn at 10 samples.
    float fDelta = fTheta - m_fGrabAngle;
    m_fGrabAngle = fTheta;
    if (fDelta > 180.0f)
        fDelta -= 360.0f;
    else if (fDelta < -180.0f)
        fDelta += 360.0f;
    if (iItem == OV_BEACON_SLIDER)
    {
        // Movement is relative, and the last x is stored even when the speed is clamped, so after
        // overrunning an end the slider answers as soon as the pointer turns back.
        const float fD = (fPX - m_fLastPointerX) / OV_BEACON_SLIDER_PIXELS;
        m_fLastPointerX = fPX;
        m_fLastPointerY = fPY;
        if (fD != 0.0f)
            m_fPhaseSpeed = Clamp(m_fPhaseSpeed + fD, -0.5f, 0.5f);
        return;
    }
    float& rfValue = iItem == OV_BEACON_RIGHT_KNOB ? m_fPlayerFrequency : m_fPlayerAmplitude;
    // A clockwise turn lowers the angle, hence the minus. Going from 10 to 350 degrees over the
    // top gives 340, folded to -20, and adds 20 / 360 = 0.056; one full turn covers the whole
    // range.
    ChangeKnob(rfValue, rfValue - fDelta / 360.0f);
}

// Left and right act on the slider alone, up and down on the knobs alone. A held direction returns
// early, so accept cannot change the control in the same call.
void Starwake_MiniBeacon::HandlePad()
{
    if (m_iSelection == -1)
    {
        m_iSelection = OV_BEACON_LEFT_KNOB;
        OnSelect(OV_BEACON_LEFT_KNOB);
    }
    if (IsPadLeft())
    {
        if (m_iSelection == OV_BEACON_SLIDER)
            m_fPhaseSpeed = Clamp(m_fPhaseSpeed - OV_BEACON_PAD_STEP, -0.5f, 0.5f);
        return;
    }
    if (IsPadRight())
    {
        if (m_iSelection == OV_BEACON_SLIDER)
            m_fPhaseSpeed = Clamp(m_fPhaseSpeed + OV_BEACON_PAD_STEP, -0.5f, 0.5f);
        return;
    }
    const bool bDown = IsPadDown();
    if (bDown || IsPadUp())
    {
        if (m_iSelection == OV_BEACON_SLIDER)
            return;
        float& rfValue = m_iSelection == OV_BEACON_RIGHT_KNOB ? m_fPlayerFrequency : m_fPlayerAmplitude;
        ChangeKnob(rfValue, rfValue + (bDown ? -OV_BEACON_PAD_STEP : OV_BEACON_PAD_STEP));
        return;
    }
    if (m_fCountdown <= 0.0f && IsAcceptPressed(false))
    {
        // Steps through 0, 1, 2 and back to 0. OnSelect is not called here; RefreshHighlight moves
        // the highlight once its present segment has ended.
        m_iSelection = (m_iSelection + 1) % 3;
        m_fCountdown = kInputDelay;
    }
}

void Starwake_MiniBeacon::ChangeKnob(float& rfValue, float fNew)
{
    const float fOld = rfValue;
    rfValue = Clamp(fNew, 0.0f, 1.0f);
    const float v = rfValue;
    bool bTenth = true;
    if (v > 0.0f && v < 1.0f)
    {
        float u = v * 100.0f;
        // u is the value in percent, rounded up when its first decimal is above 5: 0.298 gives
        // 29.8, then 30.8, cut to 30, which clicks; 0.294 is cut to 29 and does not. The ends 0
        // and 1 count as tenths.
        if (int32_t(u * 10.0f) % 10 > 5)
            u += 1.0f;
        bTenth = int32_t(u) % 10 == 0;
    }
    // Pushing on against an end changes nothing and so stays silent.
    if (bTenth && std::fabs(fOld - v) > kTiny)
        PlaySound(OV_BEACON_SOUND_CLICK, 1);
}

// --- Display -------------------------------------------------------------------------------------------

bool Starwake_MiniBeacon::IsDone(uint32_t uiObject) const
{
    return Scenes().IsObjectAnimationDone(uiObject);
}

void Starwake_MiniBeacon::PlaySegment(uint32_t uiObject, uint32_t uiFrom, uint32_t uiTo)
{
    Scenes().PlayObjectLabels(uiObject, uiFrom, uiTo, 0, true);
}

// Callers run this every frame; restarting only a finished segment lets a flash play through
// instead of standing at its beginning.
void Starwake_MiniBeacon::PlayWhenDone(uint32_t uiObject, uint32_t uiFrom, uint32_t uiTo)
{
    if (IsDone(uiObject))
        PlaySegment(uiObject, uiFrom, uiTo);
}

void Starwake_MiniBeacon::SetUpDisplay()
{
    if (m_bTimerActive)
        Scenes().ShowObject(kIds.m_uiTimerString, true);
    else
        Scenes().HideObject(kIds.m_uiTimerString, true);
    // The same label at both ends makes a segment without length, which puts the object at the end
    // of its entrance without playing it.
    PlaySegment(kIds.m_uiOsc, kIds.m_uiAnimInEnd, kIds.m_uiAnimInEnd);
    Scenes().ShowObject(kIds.m_uiHilight, true);
    PlaySegment(kIds.m_uiHilight, kIds.m_auiHiliteLabels[0], kIds.m_auiHiliteLabels[1]);
    ShowKnobsAndSlider();
}

void Starwake_MiniBeacon::ShowKnobsAndSlider()
{
    Scenes().SeekObjectBetweenLabels(kControlIds.m_auiControls[0], kIds.m_uiDial00, kIds.m_uiDial36,
                                     m_fPlayerAmplitude);
    Scenes().SeekObjectBetweenLabels(kControlIds.m_auiControls[2], kIds.m_uiDial00, kIds.m_uiDial36,
                                     m_fPlayerFrequency);
    Scenes().SeekObjectBetweenLabels(kControlIds.m_auiControls[1], kIds.m_uiLeft, kIds.m_uiRight,
                                     m_fPhaseSpeed + 0.5f);
    if (m_ppControls && m_ppControls[OV_BEACON_SLIDER])
    {
        // The control's hit area has to follow the drawn slider, or the pointer would have to grab
        // it at its old place. A speed of 0.25 gives 0.75 * 118.87 + 465.86 = 555.0.
        m_ppControls[OV_BEACON_SLIDER]->m_fPosX = (m_fPhaseSpeed + 0.5f) * kSliderSpan + kSliderX;
        m_ppControls[OV_BEACON_SLIDER]->m_fPosY = kSliderY;
    }
}

void Starwake_MiniBeacon::UpdateCountdownText()
{
    // The cast drops the fraction, so 59.9 seconds reads 00:00:59.
    FormatTime(int32_t(m_fTimeLeft), m_TimerText.GetText(), OvStringGenerator::TEXT_CAPACITY);
    Scenes().SetTextObjectGenerator(kIds.m_uiTimerString, &m_TimerText);
}

void Starwake_MiniBeacon::SampleTraces()
{
    for (uint32_t i = 0; i < OV_BEACON_POINTS; ++i)
    {
        // At frequency 1 neighbouring points are 0.25 radians apart, about 25 points a cycle; at
        // frequency 0 the trace is a flat line.
        const float p = m_fPlayerAmplitude * std::sin(float(i) * m_fPlayerFrequency * 0.25f + m_fPlayerPhase);
        const float t = m_fTargetAmplitude * std::sin(float(i) * m_fTargetFrequency * 0.25f + m_fTargetPhase);
        // An amplitude of 1 spans rows 185 to 385 around 285, which keeps the trace inside the
        // dark face (178 to 392). The row then becomes thousandths of the height.
        const float fPlayerY = (p * 100.0f + 285.0f) / 720.0f * 1000.0f;
        const float fTargetY = (t * 100.0f + 285.0f) / 720.0f * 1000.0f;
        for (uint32_t k = 0; k < OV_BEACON_LINES; ++k)
        {
            m_aPlayerTrace[k][i].y = fPlayerY;
            m_aTargetTrace[k][i].y = fTargetY;
        }
    }
}

void Starwake_MiniBeacon::ShowDanger()
{
    if (m_bDanger)
    {
        PlayWhenDone(kIds.m_uiStatusLights, kIds.m_uiRedFlashStart, kIds.m_uiRedFlashEnd);
        PlayWhenDone(kIds.m_uiDangerBtmGlow, kIds.m_uiDangerFlashStart, kIds.m_uiDangerFlashEnd);
        PlayWhenDone(kIds.m_uiDangerTopGlow, kIds.m_uiDangerFlashStart, kIds.m_uiDangerFlashEnd);
    }
    else
    {
        PlayWhenDone(kIds.m_uiStatusLights, kIds.m_uiNone, kIds.m_uiNone);
        PlayWhenDone(kIds.m_uiDangerBtmGlow, kIds.m_uiOff, kIds.m_uiOff);
        PlayWhenDone(kIds.m_uiDangerTopGlow, kIds.m_uiOff, kIds.m_uiOff);
    }
    // The marks use the traces' scale, but as a fraction of the height: a danger amplitude of 0.7
    // puts them at rows 355 and 215 of 720.
    if (KeyFrame* pState = Scenes().EditObjectRenderState(kIds.m_uiDangerBtm))
        pState->m_fY = (m_fDangerAmplitude * 100.0f + 285.0f) / 720.0f;
    if (KeyFrame* pState = Scenes().EditObjectRenderState(kIds.m_uiDangerTop))
        pState->m_fY = (-m_fDangerAmplitude * 100.0f + 285.0f) / 720.0f;
}

void Starwake_MiniBeacon::KeepPlaying(OvScriptNodeRef& rHeld, int32_t iSlot, float fVolume, float fPitch)
{
    const OvSgAudioNode* pHeld = AudioOf(rHeld);
    // A sound that has ended is started again, while one still running only gets the new volume
    // and pitch. The second test covers a PlaySound that gave no node.
    if (!pHeld || !pHeld->IsPlaying())
        rHeld.Set(PlaySound(iSlot, 0));
    if (OvSgAudioNode* pSound = AudioOf(rHeld))
    {
        SetSoundVolume(pSound, fVolume);
        SetSoundPitch(pSound, fPitch);
    }
}

void Starwake_MiniBeacon::UpdateSignalAndSounds()
{
    // An amplitude off by 0.2 and a frequency off by 0.3 give 0.5: band 3, the static at volume
    // 0.375 and m_uiStatic at alpha 63.
    m_fSignalError = Clamp(std::fabs(m_fTargetAmplitude - m_fPlayerAmplitude) +
                               std::fabs(m_fTargetFrequency - m_fPlayerFrequency),
                           0.0f, 1.0f);
    KeepPlaying(m_TargetWaveSound, OV_BEACON_SOUND_TARGET_WAVE, m_fTargetAmplitude, m_fTargetFrequency * 4.0f + 0.5f);
    // The exact comparison works because Start sets 0 and ChangeKnob clamps to exactly 0. Either
    // zero makes the player's trace flat, so its wave is silenced.
    if (m_fPlayerFrequency == 0.0f || m_fPlayerAmplitude == 0.0f)
    {
        // Stopped before the Clear below, which drops the reference needed to reach the sound.
        if (OvSgAudioNode* pWave = AudioOf(m_WaveSound))
            if (pWave->IsPlaying())
                StopSound(pWave);
        m_WaveSound.Clear();
    }
    else
    {
        KeepPlaying(m_WaveSound, OV_BEACON_SOUND_WAVE, 2.0f * m_fPlayerAmplitude, m_fPlayerFrequency * 4.0f + 0.5f);
    }
    // A wobble between 1.5 and 2: a pitch of 0 or below cannot be played.
    const float fStaticPitch = 2.0f - 0.5f * float(OvMiniGameRand() % 1000) / 1000.0f;
    KeepPlaying(m_StaticSound, OV_BEACON_SOUND_STATIC, m_fSignalError * 0.75f, fStaticPitch);

    if (IsDone(kIds.m_uiSignalStrength))
    {
        const int32_t iBand = SignalBand(m_fSignalError);
        const uint32_t uiLabel = kIds.m_auiSignalBands[iBand - 1];
        Scenes().SeekObjectBetweenLabels(kIds.m_uiSignalStrength, uiLabel, uiLabel, 1.0f);
        const int32_t iBefore = SignalBand(m_fPreviousError);
        if (iBefore < iBand)
            PlaySound(OV_BEACON_SOUND_SIGNAL_UP, 0);
        else if (iBefore > iBand)
            PlaySound(OV_BEACON_SOUND_SIGNAL_DW, 0);
    }
    m_fPreviousError = m_fSignalError;
    PlayWhenDone(kIds.m_uiNoise, kIds.m_uiLoopStart, kIds.m_uiLoopEnd);
    PlayWhenDone(kIds.m_uiStaticBar, kIds.m_uiLoopStart, kIds.m_uiLoopEnd);
    if (KeyFrame* pState = Scenes().EditObjectRenderState(kIds.m_uiStatic))
        pState->m_ucAlpha = uint8_t(m_fSignalError * 127.5f);
}

void Starwake_MiniBeacon::OnSelect(int32_t iIndex)
{
    if (iIndex == -1)
    {
        Scenes().HideObject(kIds.m_uiHilight, true);
        return;
    }
    Scenes().ShowObject(kIds.m_uiHilight, true);
    if (iIndex >= 0 && iIndex < 3)
        PlaySegment(kIds.m_uiHilight, kIds.m_auiHiliteLabels[2 * iIndex], kIds.m_auiHiliteLabels[2 * iIndex + 1]);
}

// Repeats the highlight and also moves it: the input handlers can change m_iSelection without
// calling OnSelect, and the next segment played is then the new control's.
void Starwake_MiniBeacon::RefreshHighlight()
{
    if (m_iSelection >= 0 && m_iSelection < 3 && IsDone(kIds.m_uiHilight))
        PlaySegment(kIds.m_uiHilight, kIds.m_auiHiliteLabels[2 * m_iSelection],
                    kIds.m_auiHiliteLabels[2 * m_iSelection + 1]);
}

// --- Traces -------------------------------------------------------------------------------------------

void Starwake_MiniBeacon::Render()
{
    if (!m_bTracesVisible)
        return;
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    // The traces are drawn on the virtual screen, untransformed; the manager's
    // own transform and mapping go back as they were.
    const OvMatrix44 saved = *pPrims->GetTransform();
    const bool bWasScreen = pPrims->IsScreenSpace();
    pPrims->SetTransform(OvMatrix44::Identity);
    pPrims->SetScreenSpace(true);
    DrawScreenFace();
    // Each strip a little off the last, drawn from a copy: the game's traces
    // stay as sampled, so frames drawn without an update between them (the
    // pause screen over the game) show the same traces, not strips drifting apart.
    Starwake_BeaconPoint aStrip[OV_BEACON_POINTS];
    for (uint32_t k = 0; k < OV_BEACON_LINES; ++k)
    {
        const float fOffset = (3.0f - float(k)) * 0.25f;
        for (const auto& [pTrace, uiColour] : {std::pair{m_aPlayerTrace[k], kPlayerColour},
                                               std::pair{m_aTargetTrace[k], kTargetColour}})
        {
            for (uint32_t i = 0; i < OV_BEACON_POINTS; ++i)
            {
                aStrip[i] = pTrace[i];
                aStrip[i].y += fOffset;
            }
            DrawTraceStrip(aStrip, uiColour, OV_BEACON_POINTS);
        }
    }
    pPrims->SetScreenSpace(bWasScreen);
    pPrims->SetTransform(saved);
}

void Starwake_MiniBeacon::DrawScreenFace()
{
    // x through the layout's mapping, y in the traces' own rows.
    float fLeft = 0.0f, fRight = 0.0f, fUnused = 0.0f;
    LayoutToScreenPoint(GetUiLayoutView(), kScreenLeft / 1280.0f * 1000.0f, 0.0f, fLeft, fUnused);
    LayoutToScreenPoint(GetUiLayoutView(), kScreenRight / 1280.0f * 1000.0f, 0.0f, fRight, fUnused);
    const float fTop = kScreenTop / 720.0f * 1000.0f, fBottom = kScreenBottom / 720.0f * 1000.0f;
    // Top left, top right, bottom left, bottom right: clockwise on the y-down screen.
    const Starwake_BeaconPoint aCorners[4] = {
        {fLeft, fTop, 0.0f, 0.0f}, {fRight, fTop, 0.0f, 0.0f}, {fLeft, fBottom, 0.0f, 0.0f}, {fRight, fBottom, 0.0f, 0.0f}};
    DrawFlat(aCorners, kScreenColour, 4, OV_PRIM_TRIANGLE_STRIP, 2);
}

void Starwake_MiniBeacon::DrawTraceStrip(const Starwake_BeaconPoint* pPoints, uint32_t uiColour, uint32_t uiCount)
{
    // n points make n - 1 segments; with a count of 0 the unsigned subtraction would wrap round to
    // a huge number.
    if (uiCount >= 2)
        DrawFlat(pPoints, uiColour, uiCount, kStripKind, uiCount - 1);
}

void Starwake_MiniBeacon::DrawFlat(const Starwake_BeaconPoint* pPoints, uint32_t uiColour, uint32_t uiCount,
                                   uint32_t uiKind, uint32_t uiPrimitives)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    OvDefMaterialNode* pMaterial = OvFindMaterialByName("Ov_Material_OvROS_Tex2D");
    OvPrimHandle handle;
    // When AddPrims refuses, nothing is written or committed, but the material is still released
    // below.
    if (pPrims->AddPrims(pMaterial, uiKind, uiCount, uiCount, &handle, kStripList))
    {
        OvVector3* pPositions = handle.GetPositions();
        uint32_t* puiColours = handle.GetColours();
        float* pfUvs = handle.GetUvs(0);
        uint16_t* puiIndices = handle.GetIndices();
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            if (pPositions)
            {
                pPositions[i] = OvVector3(pPoints[i].x, pPoints[i].y, pPoints[i].z);
                pPositions[i].w = pPoints[i].w;
            }
            if (puiColours)
                puiColours[i] = uiColour;
            if (pfUvs)
            {
                // The vertices share one texture point, so the texture adds no pattern and the
                // colour stays even.
                pfUvs[2 * i] = kStripU;
                pfUvs[2 * i + 1] = kStripV;
            }
            // The handle's first vertex is added because the indices do not start at this strip: a
            // first vertex of 100 gives 100, 101 and so on. The sum has to fit in 16 bits.
            if (puiIndices)
                puiIndices[i] = uint16_t(handle.m_uiFirstVertex + i);
        }
        pPrims->CommitPrims(handle, uiCount, uiPrimitives, -1);
    }
    if (pMaterial)
        OvNodeBase::Release(pMaterial);
}
