// The actor's debug view: what it looks at, what it can reach, how it moved, what
// its sensors cover, its state stacks and its alert state.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/OvActorDebugDrawSink.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "actor/OvSgActorRigidBodyNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvDebugLineSink.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "render/OvEntityStandIns.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Draws one frame of the actor's debug view as lines, world text, screen text and panels.
// DrawDebugOverlay does the work and picks views by the bits of m_uiDebugFlags, though the focus
// list, the facing line, the cutscene mark and the foot crosses are drawn whatever the flags say.
// The small helpers unpack matrix rows, shorten node names and turn sensor values into
// percentages. Of the actor's fields the code here assigns only m_fDebugTextHeight, which carries
// the size of the state panel from one frame to the next.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kCyan = 0xFF00FFFFu;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
// Colour words run alpha, red, green, blue from the high byte down, so an alpha of 0x20 makes the
// panels about one eighth opaque.
constexpr uint32_t kTranslucentBlack = 0x20000000u;
constexpr uint32_t kLightRed = 0xFFFFD0D0u;
constexpr uint32_t kLightBlue = 0xFFD0D0FFu;
constexpr float kLineStep = 22.0f;

// Debug flag bits.
constexpr uint32_t kDebugSensorBits = 0x3Fu;
// Bits 0 to 5 switch one sensor view each, so the flags of the other views start at bit 6.
constexpr uint32_t kDebugPhysics = 1u << 6;
constexpr uint32_t kDebugRays = 1u << 8;
constexpr uint32_t kDebugAnimMotion = 1u << 10;
constexpr uint32_t kDebugState = 1u << 7;
constexpr uint32_t kDebugIK = 1u << 11;

// Without a line sink nothing is drawn. The two points live on the stack and last only for the
// call.
void Line(uint32_t uiColour, const OvVector3& from, const OvVector3& to)
{
    if (OvDebugLineSink* pSink = GetDebugLineSink())
    {
        const OvVector3 points[2] = {from, to};
        pSink->DrawLineList(uiColour, points, 2);
    }
}

// Row 3 holds the translation. Its w is cleared so that sums of points and directions carry no
// stray fourth component.
OvVector3 Translation(const OvMatrix44& m)
{
    OvVector3 v = m.GetRow(3);
    v.w = 0.0f;
    return v;
}

OvVector3 Row(const OvMatrix44& m, int i)
{
    OvVector3 v = m.GetRow(i);
    v.w = 0.0f;
    return v;
}

// What follows the last '|', backslash or '/' of a name ("NoName" for none).
const char* ShortName(const OvNodeBase* pNode)
{
    const char* pcName = pNode ? pNode->GetNameOrDefault() : "NoName";
    // The result points into the node's own name, so it is good only as long as that name is.
    // "a|b/c" gives "c", and a name ending in a separator gives an empty string.
    const char* pcShort = pcName;
    for (const char* pc = pcName; *pc; ++pc)
        if (*pc == '|' || *pc == '\\' || *pc == '/')
            pcShort = pc + 1;
    return pcShort;
}


// The sensor's value as a share of its warm-up: 0.5 of a warm-up of 2 gives 25. Missing parameters
// or a warm-up of zero give 100, which avoids the division and agrees with AnySensor, where such a
// sensor counts as full.
float SensorPercent(const OvSensorRecord& rRecord)
{
    const float fWarmUp = rRecord.m_pParams ? rRecord.m_pParams->WarmUp : 0.0f;
    return fWarmUp > 0.0f ? rRecord.m_fValue / fWarmUp * 100.0f : 100.0f;
}

// Colour words of the sensor views: (red, green, blue) bytes, alpha 255.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    // Each part must fit in a byte, since a larger one would spill into its neighbour. Rgb(5, 3,
    // 0) gives 0xFF050300.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}
}  // namespace

// rfY is a reference handed on to the list, so the next stack is drawn from whatever height this
// one leaves in it.
void OvSgActorNode::DrawStateStack(ActorStateMachine& rMachine, float fX, float& rfY, const char* pcTitle)
{
    rMachine.DrawDebugList(pcTitle, fX, rfY);
}

void OvSgActorNode::DrawDebugOverlay()
{
    OvSgTransformNode* pTransform = GetTransformNode();
    // Without a transform the position falls back to the origin.
    const OvMatrix44 world = pTransform ? pTransform->WorldMatrix() : OvMatrix44::Identity;
    const OvMatrix44 head = GetLookBoneMatrix();
    const OvVector3 h = Translation(head);
    const OvVector3 position = Translation(world);
    // Shared by all the text below. snprintf cuts a long node name off at the buffer's end instead
    // of overrunning it.
    char acText[256];

    // Both channels are needed: the torso matrix gives the axes and is also the reference for
    // clamping the look direction. The magenta line shows the direction after the clamp, the cyan
    // one the unclamped target.
    if ((m_uiDebugFlags & kDebugIK) && m_iHeadChannel != -1 && m_iTorsoChannel != -1)
    {
        Line(kCyan, h, m_vLookAtTarget);
        const OvMatrix44 torso = GetChannelWorldMatrix(m_iTorsoChannel);
        Line(kRed, h, h + Row(torso, 0));
        Line(kGreen, h, h + Row(torso, 1));
        Line(kBlue, h, h + Row(torso, 2));
        Line(kMagenta, h, h + ClampLookDirection(head, torso, m_fHeadIKMaxAngle));
    }

    for (uint32_t i = 0; i < m_FocusCandidates.GetCount(); ++i)
    {
        auto* pCandidate = static_cast<OvNodeBase*>(m_FocusCandidates.Get(i));
        // A candidate that is no scene node has no parent to show, and ShortName then prints
        // "NoName".
        auto* pNode = dynamic_cast<OvSgNode*>(pCandidate);
        std::snprintf(acText, sizeof(acText), "Object InFocus:\"%s\"->Renderable:\"%s\"", ShortName(pCandidate),
                      ShortName(pNode ? pNode->GetParent() : nullptr));
        OvDrawDebugScreenText(kLightRed, 100.0f, 50.0f + kLineStep * float(i), acText);
    }

    if (m_uiDebugFlags & kDebugAnimMotion)
    {
        // m_vLastDelta is the last frame's move, and m_fLastAccel is the difference in length
        // between the last two moves, not divided by time. A move of 0.05 after one of 0.03 shows
        // 0.02.
        const float fLengthSquared = m_vLastDelta.LengthSquared();
        std::snprintf(acText, sizeof(acText), "Last Delta %f, Last Accel %f",
                      double(fLengthSquared < 1.4210855e-14f ? 0.0f : std::sqrt(fLengthSquared)), double(m_fLastAccel));
        OvDrawDebugScreenText(kWhite, 700.0f, 50.0f, acText);
        const OvVector3 raised = position + OvVector3(0.0f, 2.0f, 0.0f);
        Line(kCyan, raised + m_vLastDelta, raised);
    }

    if (m_uiDebugFlags & kDebugPhysics)
    {
        // The cylinder in the body's own colour, which the physics step varies by
        // sub-step while DebugPhysics is set.
        if (m_Physics.m_pBody)
            m_Physics.m_pBody->DebugDraw(false, nullptr);
        const OvVector3 body = position + m_Physics.m_vBodyOffset;
        // m_vMoveInput is the correction last given to MoveBy. ApplyDisplacement zeroes it while
        // collision is off, so the line then has no length.
        Line(kMagenta, body + m_vMoveInput, body);
    }

    if (m_uiDebugFlags & kDebugSensorBits)
    {
        static const uint32_t s_auiRamp[6] = {Rgb(0, 5, 0), Rgb(5, 5, 0), Rgb(5, 3, 0),
                                              Rgb(5, 1, 0), Rgb(5, 0, 0), Rgb(5, 0, 0)};
        static const uint32_t s_auiSingle[4] = {Rgb(5, 5, 0), Rgb(5, 0, 0), Rgb(0, 0, 5), Rgb(5, 0, 0)};
        static const uint32_t s_auiSensors[6] = {OV_SENSOR_SIGHT_WARNING, OV_SENSOR_SIGHT_DANGER,
                                                 OV_SENSOR_HEARING_WARNING, OV_SENSOR_HEARING_DANGER,
                                                 OV_SENSOR_MOTION, OV_SENSOR_ATTACK};
        // The bit number indexes s_auiSensors, so the order of that table fixes which flag shows
        // which sensor. Bits 0 and 1, the sight sensors, share the six-colour ramp; bits 2 to 5
        // take entries 0 to 3 of s_auiSingle.
        for (uint32_t uiBit = 0; uiBit < 6; ++uiBit)
        {
            if (!(m_uiDebugFlags & (1u << uiBit)))
                continue;
            const OvSensorRecord& rRecord = m_AIManager.m_aSensors[s_auiSensors[uiBit]];
            if (uiBit < 2)
                m_AIManager.DrawSensorDebug(rRecord, head, 0.0f, 12, s_auiRamp, 6);
            else
                m_AIManager.DrawSensorDebug(rRecord, head, 0.5f, 60, &s_auiSingle[uiBit - 2], 1);
        }
    }

    // The line's length is a sixtieth of the target speed: 3 m/s draws 0.05 units.
    Line(kWhite, position, position + m_vDesiredFacing * (TargetSpeedMps * 0.016666668f));

    if (InCutscene == 1)
    {
        const char acCutScene[2] = {char(231), 0};
        OvDrawDebugWorldText(kRed, h + OvVector3(0.0f, 0.25f, 0.0f), 4, acCutScene, 1.0f);
    }

    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pCamera = pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
    if ((m_uiDebugFlags & kDebugState) && pCamera)
    {
        const OvVector3 anchor = h + OvVector3(0.1f, 0.1f, 0.0f);
        const OvVector3 screen = pCamera->WorldToScreen(anchor);
        // The text is placed by the projected point, so a negative depth skips both panels.
        if (screen.z >= 0.0f)
        {
            const float sx = screen.x;
            const float sy = screen.y;
            OvActorDebugDrawSink* pDraw = OvGetActorDebugDraw();
            // The panel has to be drawn before its text, when the height of that text is not yet
            // known, so it uses the height measured on the previous frame.
            if (pDraw)
                pDraw->DrawRect(sx, sy - m_fDebugTextHeight, 300.0f, m_fDebugTextHeight, kTranslucentBlack, kRed);
            float fX = sx + 10.0f;
            float fY = sy - 10.0f;
            static const char* const s_apcAlert[3] = {"Level_1_Normal", "Level_2_Investigate_Or_BeCarful_Evade",
                                                      "Level_3_Pursue_Or_Escape"};
            // A level outside the table prints an empty name instead of reading past its end.
            std::snprintf(acText, sizeof(acText), "Alert State:%s",
                          m_AIManager.m_uiAlertLevel < 3 ? s_apcAlert[m_AIManager.m_uiAlertLevel] : "");
            OvDrawDebugScreenText(kLightRed, fX, fY, acText);
            fY -= 2.0f * kLineStep;
            if (!m_Physics.m_Rays.empty())
            {
                std::snprintf(acText, sizeof(acText), "Right Foot:%s",
                              m_Physics.IsFootDown(OV_PROBE_FOOT_RIGHT) ? "Down" : "");
                OvDrawDebugScreenText(kLightRed, fX, fY, acText);
                fY -= kLineStep;
                std::snprintf(acText, sizeof(acText), "Left Foot:%s",
                              m_Physics.IsFootDown(OV_PROBE_FOOT_LEFT) ? "Down" : "");
                OvDrawDebugScreenText(kLightRed, fX, fY, acText);
                fY -= 2.0f * kLineStep;
            }
            DrawStateStack(m_BehaviourMachine, fX, fY, "Behaviour");
            DrawStateStack(m_ActionMachine, fX, fY, "State");
            Line(kWhite, h, anchor);
            // Lines go towards smaller y, so the height is the distance fY has come down, plus a
            // margin. Without foot lines, and if the stacks leave fY alone, that is 10 + 10 + 44 =
            // 64.
            m_fDebugTextHeight = 10.0f + sy - fY;

            // The sensor panel spans sx - 410 to sx - 110, left of the state panel, and borrows
            // the height just measured.
            if (pDraw)
                pDraw->DrawRect(sx - 410.0f, sy - m_fDebugTextHeight, 300.0f, m_fDebugTextHeight, kTranslucentBlack,
                                kBlue);
            fX = sx - 400.0f;
            fY = sy - 10.0f;
            static const char* const s_apcSensorLines[6] = {
                "Sensor_Sight_L2: %2.2f%%",   "Sensor_Sight_L3: %2.2f%%", "Sensor_Hearing_L2: %2.2f%%",
                "Sensor_Hearing_L3: %2.2f%%", "Sensor_Motion: %2.2f%%",   "Sensor_Attack: %2.2f%%"};
            for (uint32_t i = 0; i < OV_SENSOR_COUNT; ++i)
            {
                // Here the index is the sensor id itself, not a flag bit, so the strings must
                // follow the order of the ids and hold exactly one float conversion each.
                std::snprintf(acText, sizeof(acText), s_apcSensorLines[i],
                              double(SensorPercent(m_AIManager.m_aSensors[i])));
                OvDrawDebugScreenText(kLightBlue, fX, fY, acText);
                fY -= kLineStep;
            }
            std::snprintf(acText, sizeof(acText), "Stealth: %2.2f%%", double(m_AIManager.StealthMeter * 100.0f));
            OvDrawDebugScreenText(kLightBlue, fX, fY, acText);
        }
    }
    DrawSpeedDebug();
    if (m_uiDebugFlags & kDebugRays)
        m_Physics.DrawProbeDebug();
    // A green cross where a foot has just come down.
    for (uint32_t uiFoot : {OV_PROBE_FOOT_LEFT, OV_PROBE_FOOT_RIGHT})
    {
        if (!m_Physics.IsFootDown(uiFoot))
            continue;
        OvVector3 p = m_Physics.GetRay(uiFoot)->m_vStart;
        p.w = 0.0f;
        // Each axis is drawn one unit both ways from the start of the foot's ray, so every arm is
        // two units long.
        for (const OvVector3& axis : {OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 1)})
            Line(kGreen, p - axis, p + axis);
    }
    if (m_uiDebugFlags & kDebugRays)
    {
        m_Physics.m_Results.m_WallRegion.DrawDebug();
        m_Physics.m_Results.m_FloorRegion.DrawDebug();
        m_Physics.m_Results.m_DropRegion.DrawDebug();
    }
}
