// Speed-driven motion: the motion step, the speed spring, the animation depth
// matched to the speed, the controller states' depth/speed tables and the
// speed display.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "core/OvApplicationInterface.h"
#include "core/OvMatrix44.h"
#include "render/OvEntityStandIns.h"
#include "runtime/OvClockManager.h"

namespace
{
// Bit 9 of m_uiDebugFlags, the value 512, switches DrawSpeedDebug on.
constexpr uint32_t kDebugSpeedBit = 1u << 9;
constexpr float kLengthEpsilon = 1.1920929e-7f;

// Compared with the definition's AnimDepthMode in ComputeAnimDepth, where any other value holds
// the present depth.
enum : uint32_t
{
    kDepthLinear = 0,
    kDepthSpeedMatch = 1,
    kDepthUnit = 2,
};

using SpeedTable = std::vector<std::pair<float, float>>;   // (depth, speed)

// A stream that has found its animator and bound its channels to it.
bool StreamBound(const OvSgAnimStreamNode* pStream)
{
    return pStream && pStream->GetAnimator() && pStream->m_bChannelsBound;
}

// The first playing state, newest first, whose table is (or can be) built.
OvAnimControllerState* FirstStateWithTable(OvSgAnimControllerNode* pController)
{
    for (OvAnimControllerState* p = pController ? pController->GetFirstActiveState() : nullptr; p; p = p->m_pNext)
    {
        // Asking for the table also builds it where possible. A state returned from here has at
        // least one row, so callers may use back() without a test.
        if (!OvSgActorNode::GetControllerStateSpeedTable(p).empty())
            return p;
    }
    return nullptr;
}

// The critically damped spring's exact step over the whole frame: a step
// integrated by parts and limited to 1 / damping dropped the rest of a long
// frame, so a stiff spring (a quick start) slowed with the frame rate.
void StepCriticalSpring(float& rfValue, float& rfRate, float fTarget, float w, float dt)
{
    // Closed form: with e the distance from the target and a = rate + w e, the value is target +
    // (e + a t) exp(-w t). Both must be taken before the value and rate are overwritten. From 0 at
    // rest towards 4 with w = 2 and dt = 0.5, e is -4, a is -8 and the decay 0.368, giving a value
    // of 1.06 and a rate of 2.94.
    const float e = rfValue - fTarget;
    const float a = rfRate + w * e;
    const float fDecay = std::exp(-w * dt);
    rfValue = fTarget + (e + a * dt) * fDecay;
    rfRate = (rfRate - w * a * dt) * fDecay;
    // A speed that was not a number starts again from rest, not for good.
    if (!std::isfinite(rfRate))
        rfRate = 0.0f;
}

float ClampDepth(float fDepth)
{
    // The negated test also catches NaN, which would pass a plain "less than zero" check.
    if (!(fDepth >= 0.0f))
        return 0.0f;
    return fDepth > 1.0f ? 1.0f : fDepth;
}

// The clock's frame time before scale and pause.
float UnscaledFrameTime()
{
    if (const OvClockManager* pClock = OvClockManager::Get())
        return pClock->m_fRawFrameTime;
    // Without a clock manager the application's frame time is used, and without either the result
    // is 0, which DrawSpeedDebug shows as an actual speed of 0.
    const OvApplicationInterface* pApp = OvGetApplication();
    return pApp ? pApp->GetFrameTime() : 0.0f;
}

void Line2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1)
{
    if (OvActorDebugDrawSink* pDraw = OvGetActorDebugDraw())
        pDraw->DrawLine2D(uiColour, fX0, fY0, fX1, fY1);
}

template <class... Args>
void Text(float fX, float fY, uint32_t uiColour, const char* pcFormat, Args... args)
{
    // Longer text is cut to 255 characters and a terminator. The arguments must match the format's
    // specifiers, as in any printf call.
    char acText[256];
    std::snprintf(acText, sizeof acText, pcFormat, args...);
    OvDrawDebugScreenText(uiColour, fX, fY, acText);
}

// The part of a path after its last '|', '\' or '/'.
const char* ShortName(const char* pcName)
{
    // A name without a separator is returned whole and one that ends in a separator gives an empty
    // string: "rig|walk/run" gives "run". The result points into pcName, which must not be null.
    const char* pcShort = pcName;
    for (const char* p = pcName; *p; ++p)
    {
        if (*p == '|' || *p == '\\' || *p == '/')
            pcShort = p + 1;
    }
    return pcShort;
}
}  // namespace

void OvSgActorNode::UpdateMotion()
{
    TurnTowardsDesiredFacing();
    // The speed and animation depth are settled here, before this step's displacement is computed
    // and applied.
    UpdateSpeed();
    ComputeDisplacement();
    ApplyDisplacement();
}

// Moves CurrentSpeedMps towards TargetSpeedMps, derives AnimDepth from the result, then passes the
// depth to the newest state with a table and a playback multiplier to the newest state of all.
// These may be two different states.
void OvSgActorNode::UpdateSpeed()
{
    const OvDefActorNode* pDef = GetActorDefinition();
    float c = CurrentSpeedMps;
    const float t = TargetSpeedMps;
    if (c != t)
    {
        // Without a definition nothing is authored: the speed is only limited.
        float k = 0.0f;
        // Speeding up and slowing down have separate strengths. An override of 0 or more wins, and
        // a negative one means the definition's value is used.
        if (c < t)
            k = m_fAccelerationOverride >= 0.0f ? m_fAccelerationOverride : (pDef ? pDef->AccellerationStrength : 0.0f);
        else
            k = m_fDecelerationOverride >= 0.0f ? m_fDecelerationOverride : (pDef ? pDef->DecellerationStrength : 0.0f);
        m_fSpeedStiffness = k;
        const float dt = GetClockDeltaTime();
        if (m_bSpeedCriticallyDamped)
        {
            // The strength is the square of the spring's frequency w, and critical damping is 2 w:
            // a strength of 4 gives w = 2 and a damping of 4.
            const float w = std::sqrt(k);
            m_fSpeedDamping = 2.0f * w;
            // Also false for a negative strength's NaN, which would stick in the rate.
            if (m_fSpeedDamping >= kLengthEpsilon)
                StepCriticalSpring(c, m_fSpeedRate, t, w, dt);
        }
        else
        {
            // Here m_fSpeedDamping is an input and is not derived from the strength. The rate is
            // stepped first and the new rate moves the speed.
            m_fSpeedRate = ((t - c) * k - m_fSpeedRate * m_fSpeedDamping) * dt + m_fSpeedRate;
            c += m_fSpeedRate * dt;
        }
        // Negative and NaN speeds become 0, and the rest are capped by the lower of the two
        // limits.
        CurrentSpeedMps = !(c >= 0.0f) ? 0.0f : std::min({MaxSpeedMps, m_AIManager.CurrentMaxSpeed, c});
    }
    // Without AnimMotion, AnimDepth keeps the value it already had, and the code below still
    // passes it on.
    if (AnimMotion)
    {
        AnimDepth = ComputeAnimDepth(CurrentSpeedMps);
        if (CurrentSpeedMps < AnimDepthMinSpeedMpsThreshold)
            AnimDepth = 0.0f;
    }

    OvSgAnimControllerNode* pController = m_pAnimController;
    OvAnimControllerState* pFirst = pController ? pController->GetFirstActiveState() : nullptr;
    if (!pFirst)
        return;
    if (OvAnimControllerState* pState = FirstStateWithTable(pController))
    {
        const float d = ClampDepth(AnimDepth);
        // This must be tested before m_fDepth is overwritten below, because only the step from
        // exactly 0 to a positive depth rewinds the streams. Later changes of depth leave their
        // time running.
        if (pState->m_fDepth == 0.0f && d > 0.0f)
        {
            // The move blend starts: its depth animations play from their start.
            for (OvAnimControllerAnim& rEntry : pState->m_Entries)
            {
                const OvDefAnimStreamNode* pStreamDef =
                    rEntry.m_pStream ? rEntry.m_pStream->GetStreamDefinition() : nullptr;
                if (rEntry.m_pAnimDef && rEntry.m_pAnimDef->Has(OV_ACANIM_DEPTH) && pStreamDef)
                    rEntry.m_pStream->LocalTime = pStreamDef->m_fStartTime;
            }
        }
        pState->m_fDepth = d;
    }
    // Only a state made from the move definition is sped up; other states keep the multiplier they
    // have.
    if (m_pMoveStateDef && static_cast<OvDefNode*>(pFirst->m_pDef) == m_pMoveStateDef)
    {
        // Faster than the fastest move animation: play it faster. A table whose
        // last speed is 0 gives no speed to scale by.
        float fMultiplier = 1.0f;
        // With a last table speed of 5 and a current speed of 6 the multiplier is 1.2. It is
        // written each time through, so it returns to 1 once the actor slows down.
        if (AnimDepth >= 0.999f)
        {
            const SpeedTable& rTable = GetControllerStateSpeedTable(pFirst);
            if (!rTable.empty() && rTable.back().second > 0.0f && rTable.back().second < CurrentSpeedMps)
                fMultiplier = CurrentSpeedMps / rTable.back().second;
        }
        pFirst->m_fSpeedMultiplier = fMultiplier;
    }
}

// Maps a speed to a depth from 0 to 1 in the definition's mode. Where no answer can be found the
// present AnimDepth is returned, so the blend holds its place and does not jump.
float OvSgActorNode::ComputeAnimDepth(float fSpeedMps)
{
    const OvDefActorNode* pDef = GetActorDefinition();
    if (!pDef)
        return ClampDepth(AnimDepth);
    const auto linear = [&]() {
        const float m = std::min(MaxSpeedMps, m_AIManager.CurrentMaxSpeed);
        // With limits of 8 and 6 a speed of 3 gives 0.5. The authored multiplier stands in when
        // the lower limit is not positive, which also avoids dividing by zero.
        return m > 0.0f ? fSpeedMps / m : fSpeedMps * pDef->LinearAnimDepthSpeedMultiplier;
    };
    switch (pDef->AnimDepthMode)
    {
    case kDepthLinear:
        return ClampDepth(linear());
    case kDepthUnit:
        return ClampDepth(fSpeedMps * pDef->LinearAnimDepthSpeedMultiplier);
    case kDepthSpeedMatch:
        break;
    default:
        return ClampDepth(AnimDepth);
    }
    // Standing still is depth 0 whatever the table holds, even when several of its rows have speed
    // 0.
    if (fSpeedMps == 0.0f)
        return 0.0f;
    if (!m_pAnimController)
        return ClampDepth(linear());
    OvAnimControllerState* pState = FirstStateWithTable(m_pAnimController);
    // A controller whose tables are not ready holds the depth, whereas having no controller at all
    // falls back to the linear rule above.
    if (!pState)
        return ClampDepth(AnimDepth);
    const SpeedTable& rTable = pState->m_DepthSpeed;
    // At or above the last row's speed the depth is 1, even if that row's own depth is lower.
    if (fSpeedMps >= rTable.back().second)
        return 1.0f;
    for (size_t i = 1; i < rTable.size(); ++i)
    {
        const auto [d0, s0] = rTable[i - 1];
        const auto [d1, s1] = rTable[i];
        // Only stretches where both depth and speed rise are used. Flat ones, such as a single
        // animation's own range, would divide by zero or give no single depth. Between (0.2, 2)
        // and (0.6, 4) a speed of 3 gives 0.4.
        if (s0 <= fSpeedMps && fSpeedMps <= s1 && s1 - s0 > 0.0f && d1 - d0 > 0.0f)
            return ClampDepth(d0 + (d1 - d0) * (fSpeedMps - s0) / (s1 - s0));
    }
    return ClampDepth(AnimDepth);
}

// Builds the table once and keeps it in the state; the reference returned is to the state's own
// vector. An empty result means there are no entries or a stream is not ready, and the next call
// tries again.
std::vector<std::pair<float, float>>& OvSgActorNode::GetControllerStateSpeedTable(OvAnimControllerState* pState)
{
    SpeedTable& rTable = pState->m_DepthSpeed;
    if (!rTable.empty() || pState->m_Entries.empty())
        return rTable;
    // Two rest rows keep the table in pairs: each animation then adds a start row at an even index
    // and an end row at an odd one, which the overlap pass relies on.
    rTable.assign(2, {0.0f, 0.0f});
    for (const OvAnimControllerAnim& rEntry : pState->m_Entries)
    {
        // Every animation must be a depth animation whose stream is ready.
        if (!rEntry.m_pAnimDef || !rEntry.m_pAnimDef->Has(OV_ACANIM_DEPTH) || !StreamBound(rEntry.m_pStream))
        {
            // One unready animation discards all rows, because a partial table would count as
            // finished on the next call.
            rTable.clear();
            return rTable;
        }
        const float fStart = rEntry.m_pAnimDef->m_fDepthStart;
        const float fSpeed = rEntry.m_pStream->m_fLocatorSpeed;
        rTable.emplace_back(fStart, fSpeed);
        rTable.emplace_back(fStart + rEntry.m_pAnimDef->m_fDepthDuration, fSpeed);
    }
    // Overlapping ranges: where one animation's range ends after the next one's
    // starts, the hand-over happens over the overlap at the faster speed.
    for (size_t i = 1; i + 2 < rTable.size(); i += 2)
    {
        // Row i ends one range and row i + 1 starts the next. Ranges 0 to 0.6 at speed 2 and 0.4
        // to 1 at speed 5 become (0, 2), (0.4, 2), (0.6, 5), (1, 5), a ramp from 2 to 5 between
        // depths 0.4 and 0.6.
        if (rTable[i].first > rTable[i + 1].first)
        {
            std::swap(rTable[i].first, rTable[i + 1].first);
            rTable[i + 1].second = rTable[i + 2].second;
        }
    }
    // By depth; entries of equal depth keep the order this exchange leaves them in.
    for (size_t i = 0; i + 1 < rTable.size(); ++i)
    {
        // ComputeAnimDepth interpolates between neighbouring rows, so their order decides which
        // stretches exist.
        for (size_t j = i; j < rTable.size(); ++j)
        {
            if (rTable[j].first < rTable[i].first)
                std::swap(rTable[i], rTable[j]);
        }
    }
    for (size_t i = 1; i < rTable.size();)
    {
        // Equal neighbours, such as the two rest rows, merge into one. Removing a row needs two
        // that match, so a built table never becomes empty here.
        if (rTable[i] == rTable[i - 1])
        {
            rTable.erase(rTable.begin() + std::ptrdiff_t(i));
            i = 1;
        }
        else
        {
            ++i;
        }
    }
    return rTable;
}

// Draws the facing and movement in the world, the speeds as text, and a graph of the depth/speed
// table. It only reads the actor's state.
void OvSgActorNode::DrawSpeedDebug()
{
    if (!(m_uiDebugFlags & kDebugSpeedBit))
        return;
    const OvMatrix44 world = GetModelWorldMatrix();
    const OvVector3 position = world.GetTranslation();
    const uint32_t auiAxisColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int i = 0; i < 3; ++i)
        OvActorDrawLine(auiAxisColours[i], position, position + world.GetRow(i) * 0.5f);
    // The facing and movement lines start at heights 1.0 and 1.1, so they stay apart when both
    // point the same way.
    const OvVector3 facingFrom = position + OvVector3(0.0f, 1.0f, 0.0f);
    OvActorDrawLine(0xFFFFFF00u, facingFrom, facingFrom + m_vDesiredFacing);
    const OvVector3 moveFrom = position + OvVector3(0.0f, 1.1f, 0.0f);
    OvActorDrawLine(0xFF00FFFFu, moveFrom, moveFrom + m_vMoveDirection);

    const float fFrame = UnscaledFrameTime();
    const float fStep = m_vLastDelta.Length();
    // The actual speed is measured from the last displacement over the unscaled frame time; a
    // frame of no length reads as 0.
    const float fActual = fFrame > kLengthEpsilon ? fStep / fFrame : 0.0f;
    const uint32_t uiWhite = 0xFFFFFFFFu;
    Text(100.0f, 850.0f, uiWhite, "TMps:%2.6f", double(TargetSpeedMps));
    Text(100.0f, 866.0f, uiWhite, "CMps:%2.6f", double(CurrentSpeedMps));
    Text(100.0f, 882.0f, uiWhite, "AMps:%2.6f AD:%2.2f", double(fActual), double(AnimDepth));
    Text(100.0f, 898.0f, uiWhite, "CMpf:%2.6f", double(fFrame * CurrentSpeedMps));
    Text(100.0f, 914.0f, uiWhite, "AMpf:%2.6f AD:%2.2f", double(fStep), double(AnimDepth));

    OvAnimControllerState* pState = nullptr;
    // Looks only at tables that already exist and does not call GetControllerStateSpeedTable, so
    // drawing never builds one.
    for (OvAnimControllerState* p = m_pAnimController ? m_pAnimController->GetFirstActiveState() : nullptr; p && !pState;
         p = p->m_pNext)
        pState = p->m_DepthSpeed.empty() ? nullptr : p;
    if (!pState)
        return;
    // Depth 0 to 1 spans x 600 to 800, and speed 0 to 10 rises from y 400 to 300. A speed of 12
    // lands at y 280, above the drawn axis.
    const auto graphX = [](float fDepth) { return 600.0f + 200.0f * fDepth; };
    const auto graphY = [](float fSpeed) { return 400.0f - 10.0f * fSpeed; };
    Line2D(uiWhite, 600.0f, 400.0f, 800.0f, 400.0f);
    Line2D(uiWhite, 600.0f, 400.0f, 600.0f, 300.0f);
    const SpeedTable& rTable = pState->m_DepthSpeed;
    for (size_t i = 0; i < rTable.size(); ++i)
    {
        if (i > 0)
            Line2D(0xFFFFFF00u, graphX(rTable[i - 1].first), graphY(rTable[i - 1].second), graphX(rTable[i].first),
                   graphY(rTable[i].second));
        Text(800.0f, 300.0f + 16.0f * float(i), uiWhite, "Depth %f, Mps %f", double(rTable[i].first),
             double(rTable[i].second));
    }
    Line2D(0xFF00FFFFu, graphX(AnimDepth), 400.0f, graphX(AnimDepth), 300.0f);
    const struct
    {
        // The label is also the format string, so it must hold exactly one floating-point
        // specifier.
        const char* pcLabel;
        float fSpeed;
        uint32_t uiColour;
    } lines[] = {{"TMps : %2.2f", TargetSpeedMps, 0xFFFF0000u},
                 {"CMps : %2.2f", CurrentSpeedMps, 0xFF00FF00u},
                 {"AMps : %2.2f", fActual, 0xFF0000FFu}};
    for (size_t i = 0; i < 3; ++i)
    {
        Line2D(lines[i].uiColour, 600.0f, graphY(lines[i].fSpeed), 800.0f, graphY(lines[i].fSpeed));
        Text(600.0f, 300.0f + 16.0f * float(i), lines[i].uiColour, lines[i].pcLabel, double(lines[i].fSpeed));
    }
    for (size_t i = 0; i < pState->m_Entries.size(); ++i)
    {
        const OvSgAnimStreamNode* pStream = pState->m_Entries[i].m_pStream;
        const float fY = 500.0f + 16.0f * float(i);
        if (!pStream)
        {
            Text(900.0f, fY, uiWhite, "ACAnim[%02i]", int(i));
            continue;
        }
        const OvDefAnimStreamNode* pDef = pStream->GetStreamDefinition();
        // The stream's own name comes first, then its definition's, then an empty string, so
        // ShortName never receives null.
        const char* pcName = pStream->GetName() ? pStream->GetName() : (pDef && pDef->GetName() ? pDef->GetName() : "");
        const OvVector3& delta = pStream->m_vLocatorDisplacement;
        Text(900.0f, fY, uiWhite, "ACAnim[%02i]: %s : Delta : %2.2f, %2.2f, %2.2f", int(i), ShortName(pcName),
             double(delta.x), double(delta.y), double(delta.z));
    }
}
