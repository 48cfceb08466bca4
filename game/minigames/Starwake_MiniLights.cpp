/*
 * Runs a timing game in which a lit lamp circles the inner ring, another circles the outer ring
 * the opposite way, and one press stops both for judging. A single number, m_fPosition, drives
 * them, as GetInnerPosition and GetOuterPosition mirror it about m_iTarget. Start picks the
 * target, colours the middle ring and sets the windows; Update draws, fades and advances.
 * OnActivate stops the motion and EvaluateRingPosition picks Succeed or Fail, after which
 * UpdateFinishing and UpdateResult wait for the displays and restart or end the attempt.
 */
#include "game/minigames/Starwake_MiniLights.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/OvApplicationInterface.h"
#include "core/OvStringIdHash.h"
#include "game/minigames/OvMiniGameScreenSupport.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/Starwake_MiniGameSupport.h"
#include "platform/OvPointerMode.h"
#include "render/OvEntityStandIns.h"
#include "ui/KeyFrame.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace StarwakeLightsIds
{
const uint32_t SCENE = StringIdHash("MINIGAME_POSLIGHTS");
const uint32_t PRESS_START = StringIdHash("PRESS_START");
const uint32_t PRESS_END = StringIdHash("PRESS_END");
const uint32_t OFF = StringIdHash("OFF");
const uint32_t ON = StringIdHash("ON");
const uint32_t MAINBTN = StringIdHash("MINIGAME_POSLIGHTS\\MAINBTN");
const uint32_t CENTRERING01_ANIM = StringIdHash("MINIGAME_POSLIGHTS\\CENTRERING01_ANIM");
const uint32_t CENTRERING02_ANIM = StringIdHash("MINIGAME_POSLIGHTS\\CENTRERING02_ANIM");
const uint32_t CORNERAREA = StringIdHash("MINIGAME_POSLIGHTS\\CORNERAREA");
const uint32_t CENTRERINGCROSS = StringIdHash("MINIGAME_POSLIGHTS\\CENTRERINGCROSS");
const uint32_t MIDDLERINGS_COLOUR = StringIdHash("MINIGAME_POSLIGHTS\\MIDDLERINGS_COLOUR");
const uint32_t LOOP_START = StringIdHash("LOOP_START");
const uint32_t LOOP_END = StringIdHash("LOOP_END");
const uint32_t WIN_START = StringIdHash("WIN_START");
const uint32_t WIN_END = StringIdHash("WIN_END");
const uint32_t LOSE_START = StringIdHash("LOSE_START");
const uint32_t LOSE_END = StringIdHash("LOSE_END");
const uint32_t LIGHTSPANEL = StringIdHash("MINIGAME_POSLIGHTS\\LIGHTSPANEL");
const uint32_t KEYFRAME_0 = StringIdHash("KEYFRAME_0");
const uint32_t KEYFRAME_1 = StringIdHash("KEYFRAME_1");

// Numbers below ten get a leading zero from the format itself: inner lamp 7 is "IN07" and lamp 12
// is "IN12". The ring's value indexes both tables, so their order must follow the enum.
void FormatLightName(char* pcName, uint32_t uiSize, Ring eRing, uint32_t uiNumber)
{
    static const char* const s_apcShort[3] = {"MINIGAME_POSLIGHTS\\IN0%u", "MINIGAME_POSLIGHTS\\MID0%u",
                                              "MINIGAME_POSLIGHTS\\OUT0%u"};
    static const char* const s_apcLong[3] = {"MINIGAME_POSLIGHTS\\IN%u", "MINIGAME_POSLIGHTS\\MID%u",
                                             "MINIGAME_POSLIGHTS\\OUT%u"};
    std::snprintf(pcName, uiSize, uiNumber < 10 ? s_apcShort[eRing] : s_apcLong[eRing], uiNumber);
}

uint32_t LightId(Ring eRing, uint32_t uiNumber)
{
    char acName[64];
    FormatLightName(acName, sizeof(acName), eRing, uiNumber);
    return StringIdHash(acName);
}
}  // namespace StarwakeLightsIds

namespace
{
namespace Ids = StarwakeLightsIds;

constexpr float kInputDelay = 0.5f;

// Blue comes first, so the initialisers below read blue, green, red: the 0xED that ends kRed is
// its red part.
struct Colour
{
    uint8_t m_ucBlue, m_ucGreen, m_ucRed;
};
constexpr Colour kGreen = {0x00, 0xE0, 0x30};
constexpr Colour kYellow = {0x0B, 0xEA, 0xFC};
constexpr Colour kRed = {0x24, 0x1C, 0xED};

// The three result displays, in the order they are waited on.
const uint32_t* ResultDisplays()
{
    static const uint32_t s_auiIds[3] = {Ids::CENTRERINGCROSS, Ids::CORNERAREA, Ids::MIDDLERINGS_COLOUR};
    return s_auiIds;
}

SceneManager& Scenes()
{
    return SceneManager::Get();
}

void PlayResultDisplays(uint32_t uiFrom, uint32_t uiTo)
{
    for (int i = 0; i < 3; ++i)
        OvMiniGamePlayOnce(ResultDisplays()[i], uiFrom, uiTo);
}

void Paint(LightsLamp& rLamp, const Colour& colour, float fBrightness)
{
    rLamp.m_ucBlue = colour.m_ucBlue;
    rLamp.m_ucGreen = colour.m_ucGreen;
    rLamp.m_ucRed = colour.m_ucRed;
    rLamp.m_ucAlpha = 255;
    rLamp.m_fBrightness = fBrightness;
}

// n wrapped into 0 to m - 1.
int32_t Wrap(int64_t n, int64_t m)
{
    // The remainder takes the sign of n in C++, so -4 in a ring of 36 gives -4 and needs one more
    // turn to become 32.
    const int64_t r = n % m;
    return int32_t(r < 0 ? r + m : r);
}

// Brightness of the two middle lamps of a pair at distance c from the target.
void PairBrightness(int32_t c, float& rfFirst, float& rfSecond)
{
    // Full brightness near the target, then three ever flatter slopes. The second lamp continues
    // the first one's slope by one step: c = 9 gives 0.95 and 0.90, c = 24 gives 0.20 and 0.18.
    if (c <= 7)
        rfFirst = rfSecond = 1.0f;
    else if (c <= 23)
    {
        rfFirst = 1.0f - 0.05f * float(c - 8);
        rfSecond = 1.0f - 0.05f * float(c - 7);
    }
    else if (c <= 28)
    {
        rfFirst = 0.2f - 0.02f * float(c - 24);
        rfSecond = 0.2f - 0.02f * float(c - 23);
    }
    else
    {
        rfFirst = 0.1f - 0.01f * float(c - 29);
        rfSecond = 0.1f - 0.01f * float(c - 28);
    }
}

// The trail: the lit lamp at full brightness, the others fading to rest.
void StepRing(LightsLamp* pLamps, int32_t iLit, float fDelta)
{
    for (int32_t i = 0; i < OV_MINI_LIGHTS_RING; ++i)
    {
        LightsLamp& r = pLamps[i];
        if (i == iLit)
        {
            r.m_fBrightness = r.m_fLit;
            continue;
        }
        // A lamp the light has just left drops to half brightness at once and fades from there,
        // which sets the lit lamp apart from its trail.
        if (r.m_fBrightness > 0.5f)
            r.m_fBrightness = 0.5f;
        // The resting value is the floor, so a long frame cannot fade a lamp below it.
        if (r.m_fBrightness > r.m_fResting)
            r.m_fBrightness = std::fmax(r.m_fResting, r.m_fBrightness - fDelta * r.m_fFadeRate);
    }
}

void Draw(const LightsLamp* pLamps, int32_t iCount)
{
    for (int32_t i = 0; i < iCount; ++i)
    {
        const LightsLamp& r = pLamps[i];
        KeyFrame* pState = Scenes().EditObjectRenderState(r.m_uiElementId);
        if (!pState)
            continue;
        pState->m_ucRed = r.m_ucRed;
        pState->m_ucGreen = r.m_ucGreen;
        pState->m_ucBlue = r.m_ucBlue;
        // Brightness is clamped before it scales the alpha, because converting a float outside 0
        // to 255 to uint8_t is undefined. A resting lamp at 0.1 gets 25.5, stored as 25.
        const float fAlpha = float(r.m_ucAlpha) * std::fmin(std::fmax(r.m_fBrightness, 0.0f), 1.0f);
        pState->m_ucAlpha = uint8_t(fAlpha);
    }
}
}  // namespace

void Starwake_MiniLights::Init()
{
    m_sLayoutPath = OvMiniGameLayoutPath(OV_MINI_LIGHTS_LAYOUT);
    m_uiSceneId = Ids::SCENE;
    OvAdventureGame_MiniGameBase::Init();
    AllocControls(1);
    auto* pButton = new UI_Button(Ids::MAINBTN);
    pButton->SetRectBound(91.5f, 19.0f);
    pButton->m_fPosX = 634.1f;
    pButton->m_fPosY = 591.1f;
    pButton->m_uiLabelA = Ids::PRESS_START;
    pButton->m_uiLabelC = Ids::PRESS_START;
    m_ppControls[0] = pButton;
    // The layout numbers its lamps from 1, the arrays from 0.
    for (int32_t i = 0; i < OV_MINI_LIGHTS_RING; ++i)
    {
        m_aInner[i].m_uiElementId = Ids::LightId(Ids::RING_INNER, uint32_t(i + 1));
        m_aOuter[i].m_uiElementId = Ids::LightId(Ids::RING_OUTER, uint32_t(i + 1));
    }
    for (int32_t j = 0; j < OV_MINI_LIGHTS_MIDDLE; ++j)
        m_aMiddle[j].m_uiElementId = Ids::LightId(Ids::RING_MIDDLE, uint32_t(j + 1));
}

void Starwake_MiniLights::Start()
{
    OvAdventureGame_MiniGameBase::Start();
    BeginModalInput();
    // The target is made even, because two middle lamps face one ring lamp and m_iTarget / 2 is
    // used as the ring index. A draw of 41 becomes 42 and faces ring lamp 21; rounding up past the
    // end goes to 0.
    m_iTarget = OvMiniGameRand() % OV_MINI_LIGHTS_MIDDLE;
    if (m_iTarget % 2)
        ++m_iTarget;
    if (m_iTarget > OV_MINI_LIGHTS_MIDDLE - 1)
        m_iTarget = 0;
    // For a non-negative random number this gives 9 to 26. In a ring of 36 both lights therefore
    // start at least nine lamps away from the target.
    m_fPosition = float(OvMiniGameRand() % 18 - 9 + 18);
    // Restored for each attempt, since OnActivate sets it to zero.
    m_fCurrentSpeed = m_fSpeed;
    for (LightsLamp* pRing : {m_aInner, m_aOuter})
        for (int32_t i = 0; i < OV_MINI_LIGHTS_RING; ++i)
        {
            Paint(pRing[i], kGreen, 0.1f);
            pRing[i].m_fResting = 0.1f;
        }
    // Both calls read m_iTarget, so they must come after the draw above. The middle ring is not
    // faded in Update and keeps these colours for the whole attempt.
    ColourMiddleRing();
    SetWindows();
}

// Paints the middle lamps in pairs, in step with the windows of SetWindows. With a win size of 4
// and a safe size of 6, pairs up to 2 ring lamps from the target are green, those at 3 to 5 yellow
// and those from 6 on red. The two methods must change together, or the colours no longer show
// what is judged.
void Starwake_MiniLights::ColourMiddleRing()
{
    const int64_t iWin = m_uiWinSize, iSafe = m_uiSafeSize;
    for (int32_t m = 0; m < OV_MINI_LIGHTS_MIDDLE; m += 2)
    {
        const int32_t d = std::abs(m - m_iTarget);
        // Pairs further than 37 lamps away are measured the other way round the ring.
        const int32_t c = d == 0 ? 0 : d <= 37 ? d - 1 : OV_MINI_LIGHTS_MIDDLE - d;
        const Colour& colour = c <= iWin ? kGreen : c <= iWin + iSafe ? kYellow : kRed;
        float fFirst = 0.0f, fSecond = 0.0f;
        PairBrightness(c, fFirst, fSecond);
        Paint(m_aMiddle[m], colour, fFirst);
        Paint(m_aMiddle[m + 1], colour, fSecond);
    }
}

void Starwake_MiniLights::SetWindows()
{
    // Whole turns are taken off in one step, so a script's huge sizes cannot
    // overflow or stall the wrap.
    const int64_t h = m_iTarget / 2;
    // Sizes are halved to reach out to both sides, and an odd one loses its remainder: 5 reaches
    // two lamps each way, like 4.
    const int64_t iFirst = h - int64_t(m_uiWinSize / 2), iLast = h + int64_t(m_uiWinSize / 2);
    const int64_t iSafeFirst = iFirst - int64_t(m_uiSafeSize / 2), iSafeLast = iLast + int64_t(m_uiSafeSize / 2);
    // Because the target lies inside the ring, a first lamp can only fall below zero and a last
    // lamp only run past the end. For target lamp 1 and a win size of 4, -1 to 3 becomes 35 to 3;
    // a first above the last tells InWindow that the window crosses lamp 0.
    auto raise = [](int64_t n) { return n < 0 ? int32_t(Wrap(n, OV_MINI_LIGHTS_RING)) : int32_t(n); };
    auto lower = [](int64_t n) { return n > OV_MINI_LIGHTS_RING - 1 ? int32_t(Wrap(n, OV_MINI_LIGHTS_RING)) : int32_t(n); };
    m_aiWinWindow[0] = raise(iFirst);
    m_aiWinWindow[1] = lower(iLast);
    m_aiSafeWindow[0] = raise(iSafeFirst);
    m_aiSafeWindow[1] = lower(iSafeLast);
}

void Starwake_MiniLights::Stop()
{
    OvAdventureGame_MiniGameBase::Stop();
    EndModalInput();
}

void Starwake_MiniLights::UpdateStarting()
{
    if (!m_bLoaded)
        return;
    Scenes().PlayObjectLabels(Ids::LIGHTSPANEL, Ids::KEYFRAME_0, Ids::KEYFRAME_1, 0, false);
    // Puts the displays back to their first key frame, so no win or lose segment of an earlier
    // attempt stays up.
    for (uint32_t uiId : {Ids::CENTRERING01_ANIM, Ids::CENTRERING02_ANIM, Ids::CORNERAREA, Ids::CENTRERINGCROSS,
                          Ids::MIDDLERINGS_COLOUR})
        Scenes().PlayObjectLabels(uiId, Ids::KEYFRAME_0, Ids::KEYFRAME_0, 0, false);
    m_iState = OvMiniGameState_Playing;
}

int32_t Starwake_MiniLights::GetInnerPosition() const
{
    return Wrap(int64_t(m_iTarget / 2) - int64_t(std::trunc(m_fPosition)), OV_MINI_LIGHTS_RING);
}

int32_t Starwake_MiniLights::GetOuterPosition() const
{
    return Wrap(int64_t(m_iTarget / 2) + int64_t(std::trunc(m_fPosition)), OV_MINI_LIGHTS_RING);
}

void Starwake_MiniLights::Update()
{
    OvAdventureGame_MiniGameBase::Update();
    if (!m_bLoaded)
        return;
    // Drawn before the fade and the advance, so the screen shows the brightness left by the
    // previous frame's step.
    Draw(m_aInner, OV_MINI_LIGHTS_RING);
    Draw(m_aMiddle, OV_MINI_LIGHTS_MIDDLE);
    Draw(m_aOuter, OV_MINI_LIGHTS_RING);
    const float fDelta = minigame::FrameTime();
    StepRing(m_aInner, GetInnerPosition(), fDelta);
    StepRing(m_aOuter, GetOuterPosition(), fDelta);
    // Back by whole turns once the whole part leaves 0 to 35; a speed faster
    // than a turn a frame still stays within one turn.
    if (!std::isfinite(m_fPosition))
        m_fPosition = 0.0f;
    const float fWhole = std::trunc(m_fPosition);
    // 36.2 goes back to 0.2 and -1.5 to 34.5. A position of -0.5 has the whole part 0 and is left
    // alone.
    if (fWhole < 0.0f || fWhole > float(OV_MINI_LIGHTS_RING - 1))
        m_fPosition -= float(OV_MINI_LIGHTS_RING) * std::floor(m_fPosition / float(OV_MINI_LIGHTS_RING));
    // Added after the wrap, so the position can stand just outside the range until the next frame;
    // the position getters wrap for themselves.
    m_fPosition += fDelta * m_fCurrentSpeed;
    OvMiniGameSetCursor(m_iPreviousSelection == 0);
    for (uint32_t uiId : {Ids::CENTRERING01_ANIM, Ids::CENTRERING02_ANIM, Ids::CORNERAREA})
        if (Scenes().IsObjectAnimationDone(uiId))
            OvMiniGamePlayOnce(uiId, Ids::LOOP_START, Ids::LOOP_END);
}

void Starwake_MiniLights::HandleInput()
{
    if (m_iControlCount < 1)
        return;
    if (g_bPointerMode)
    {
        // The pointer has to be over the button for a press to count. Without a pointer the only
        // button is selected all the time.
        m_iSelection = FindControlUnderPointer() == 0 ? 0 : -1;
        if (m_iSelection < 0)
            return;
    }
    else
        m_iSelection = 0;
    if (IsAcceptPressed(false))
    {
        OnActivate(0);
        m_fCountdown = kInputDelay;
    }
}

void Starwake_MiniLights::OnActivate(int32_t iIndex)
{
    if (iIndex != 0)
        return;
    // Stopped before judging, so the lights stay on the lamps that were judged while the outro
    // plays.
    m_fCurrentSpeed = 0.0f;
    OvMiniGamePlayOnce(Ids::MAINBTN, Ids::PRESS_START, Ids::PRESS_END);
    EvaluateRingPosition();
}

// Both ends belong to the window. One that crosses lamp 0, such as 35 to 3, accepts 35, 0, 1, 2
// and 3.
bool Starwake_MiniLights::InWindow(int32_t n, const int32_t aiWindow[2])
{
    if (aiWindow[0] <= aiWindow[1])
        return aiWindow[0] <= n && n <= aiWindow[1];
    return n >= aiWindow[0] || n <= aiWindow[1];
}

// Testing the inner light is enough: the outer one mirrors it about the target, and the windows
// reach equally far to both sides.
void Starwake_MiniLights::EvaluateRingPosition()
{
    const int32_t n = GetInnerPosition();
    if (InWindow(n, m_aiWinWindow))
    {
        Succeed();
        return;
    }
    // The safe window includes the win window, so it is asked second. Fail reads m_iMissKind to
    // choose the result, so it has to be set first.
    m_iMissKind = InWindow(n, m_aiSafeWindow) ? 1 : 2;
    Fail();
}

void Starwake_MiniLights::Succeed()
{
    m_iResult = OvMiniGameResult_Success;
    PlayResultDisplays(Ids::WIN_START, Ids::WIN_END);
    m_iState = OvMiniGameState_Finishing;
    OvMiniGameSetCursor(false);
}

void Starwake_MiniLights::Fail()
{
    m_iResult = m_iMissKind == 1 ? OV_MINI_LIGHTS_RESULT_NEAR_MISS : OvMiniGameResult_Fail;
    PlayResultDisplays(Ids::LOSE_START, Ids::LOSE_END);
    m_iState = OvMiniGameState_Finishing;
    OvMiniGameSetCursor(false);
}

void Starwake_MiniLights::UpdateFinishing()
{
    SceneManager& rScenes = Scenes();
    // The button's press segment has to end first, because a win plays its next segment on the
    // same object.
    if (!rScenes.IsObjectAnimationDone(Ids::MAINBTN))
        return;
    if (m_iResult == OvMiniGameResult_Success)
    {
        OvMiniGamePlayOnce(Ids::MAINBTN, Ids::OFF, Ids::ON);
        m_iState = OvMiniGameState_Result;
        return;
    }
    // A loss waits for all three displays; a win goes on at once and leaves the waiting to
    // UpdateResult.
    for (int i = 0; i < 3; ++i)
        if (!rScenes.IsObjectAnimationDone(ResultDisplays()[i]))
            return;
    m_iState = OvMiniGameState_Result;
}

void Starwake_MiniLights::UpdateResult()
{
    // After a win this waits for the button's OFF to ON segment.
    if (!Scenes().IsObjectAnimationDone(Ids::MAINBTN))
        return;
    // A near miss costs nothing but a new round: Start draws a new target and position without
    // ending the attempt.
    if (m_iResult == OV_MINI_LIGHTS_RESULT_NEAR_MISS)
    {
        Start();
        return;
    }
    if (m_iResult == OvMiniGameResult_Success || m_iResult == OvMiniGameResult_Fail ||
        m_iResult == OvMiniGameResult_Aborted)
        EndAttempt(false);
}

void Starwake_MiniLights::Render()
{
    // A developer read-out: a player never sees it, only the debug overlay's mode shows it.
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp || !pApp->IsDebugMode())
        return;
    // Large enough for any float: the longest has 39 digits before the point and six after it.
    char acText[64];
    std::snprintf(acText, sizeof(acText), "%f", double(m_fPosition));
    OvDrawDebugScreenText(0xFFFFFFFFu, 100.0f, 10.0f, acText);
}
