/*
 * Drives a shark prop through a state machine that waits for a spline, swims along it, charges a
 * target, strikes, retreats and swims again. Swimming and charging steer along m_Path and write
 * the rest matrix, while the strike and the retreat use the move tween of OvSgPropNode and wait
 * for it to finish. Each update steps the state before the base update, which adds the bobs and
 * advances the tween. Script orders switch the state directly. The spline link also acts as a
 * signal: without a valid spline the shark neither retreats after a strike nor resumes swimming.
 */
#include "game/OvSgPropSharkNode.h"

#include <algorithm>
#include <cmath>

#include "actor/OvSgActorNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "logic/OvLogicMaths.h"
#include "logic/OvSplineNode.h"
#include "script/OvSgLuaScriptNode.h"

// The adventure-game manager's class, as for OvSgPropNode.
OV_RTTI OvDefPropSharkNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPropSharkNode", &OvDefPropNode::s_Rtti,
                                   OvMakeClassId("OP2D"), 0, sizeof(OvDefPropSharkNode),
                                   &g_pAdventureGameManagerSlot, &OvNewObject<OvDefPropSharkNode>);
OV_RTTI OvSgPropSharkNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgPropSharkNode", &OvSgPropNode::s_Rtti,
                                  OvMakeClassId("OP2S"), 0, sizeof(OvSgPropSharkNode),
                                  &g_pAdventureGameManagerSlot, &OvNewObject<OvSgPropSharkNode>);

namespace
{
const char g_acIcon[] = "Icons/OvProp.bmp";
// The turn speed is in degrees per second, while acos answers radians.
constexpr float kRadToDeg = 57.29578f;
constexpr float kBob = 0.1f;
// Where the charge path hands over to the lunge.
constexpr float kLungeParameter = 0.95f;
// Retreat: distance back along the target's -Z, seconds, and Reverse's tilt (radians).
constexpr float kRetreatDistance = 20.0f;
constexpr float kRetreatTime = 6.0f;
constexpr float kReverseTilt = 0.5f;
// Steering look-ahead along the path.
constexpr float kSteerMinDot = 0.99f;
constexpr float kSteerMinDistance = 5.0f;
constexpr float kSteerMaxDistance = 20.0f;

// Moves the frame back along one of its own axes, in multiples of that row's length: a scale of 20
// is 20 units for a unit row and 40 for a row of length 2.
void SubtractRow(OvMatrix44& m, int iRow, float fScale)
{
    for (int i = 0; i < 4; ++i)
        m.m[3][i] -= fScale * m.m[iRow][i];
}
}  // namespace

// --- Definition ----------------------------------------------------------------------------

void OvDefPropSharkNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
}

OvSgNode* OvDefPropSharkNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                             int bWithChildren)
{
    return OvCreatePropInstance(this, OvSgPropSharkNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}

// --- Instance ------------------------------------------------------------------------------

OvSgPropSharkNode::OvSgPropSharkNode() = default;

OvSgPropSharkNode::~OvSgPropSharkNode()
{
    m_Path.Clear();
    DropSpline();
}

void OvSgPropSharkNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    pRoot->AddAttribute("Spline", MakeAttributeType(0x00410016u), &m_pSpline);
    pRoot->AddAttribute("Speed", MakeAttributeType(ATTR_TYPE_F32), &m_fSpeed);
    pRoot->AddAttribute("ChargingSpeed", MakeAttributeType(ATTR_TYPE_F32), &m_fChargingSpeed);
    pRoot->AddAttribute("Turn_Speed", MakeAttributeType(ATTR_TYPE_F32), &m_fTurnSpeed);
    pRoot->AddAttribute("Charge_Distance", MakeAttributeType(ATTR_TYPE_F32), &m_fChargeDistance);
    pRoot->AddAttribute("Charge_Time", MakeAttributeType(ATTR_TYPE_F32), &m_fChargeTime);
}

void OvSgPropSharkNode::DropSpline()
{
    // The member holds a counted reference, so it is cleared through the link helper; assigning
    // null directly would leak the count.
    OvSetCountedLink(m_pSpline, static_cast<OvNodeBase*>(nullptr));
}

OvSgSplineNode* OvSgPropSharkNode::GetValidSpline() const
{
    // SetSpline stores whatever node it is given. The type is checked here on each use, and a node
    // of another class counts as no spline.
    return dynamic_cast<OvSgSplineNode*>(m_pSpline);
}

OvSgTransformNode* OvSgPropSharkNode::GetChargeTarget() const
{
    return dynamic_cast<OvSgTransformNode*>(m_ChargeTarget.Get());
}

int OvSgPropSharkNode::Reset(OvMessage* pMessage)
{
    m_Path.Clear();
    m_iSharkState = SHARK_STATE_START;
    m_ChargeTarget.Clear();
    DropSpline();
    return OvSgPropNode::Reset(pMessage);
}

void OvSgPropSharkNode::PostReset()
{
    OvSgPropNode::PostReset();
    // The bobs act on the entity's local matrix of the frame, not on m_BaseMatrix, so they do not
    // disturb the steering, which reads the rest matrix.
    WaterBob(kBob);
    WaterBobSide(kBob);
}

void OvSgPropSharkNode::DebugRender()
{
    m_Path.DrawDebug();
}

void OvSgPropSharkNode::ClearCallbacks()
{
    OvSgPropNode::ClearCallbacks();
    m_ChargeCallbackScript.Clear();
}

void OvSgPropSharkNode::Update()
{
    const float fDelta = OvPropFrameDelta();
    // With a zero delta the states stand still. A tween that ends in the base update is noticed by
    // the states on the next step only.
    if (fDelta != 0.0f)
        StepState(fDelta);
    OvSgPropNode::Update();
}

void OvSgPropSharkNode::StepState(float fDelta)
{
    switch (m_iSharkState)
    {
    case SHARK_STATE_START:
        m_iSharkState = SHARK_STATE_WAIT_SPLINE;
        break;
    case SHARK_STATE_WAIT_SPLINE:
        if (OvSgSplineNode* pSpline = GetValidSpline())
        {
            m_Path.SetFromSpline(pSpline, 0.0f);
            if (m_Path.IsValid())
            {
                m_iSharkState = SHARK_STATE_SWIM;
                SwimStep(m_fSpeed, fDelta);
            }
            else
            {
                // Dropping a spline that gives no valid path keeps it from being tried again on
                // each step; the shark waits for another one.
                DropSpline();
                m_Path.Clear();
            }
        }
        break;
    case SHARK_STATE_SWIM:
    {
        OvSgSplineNode* pSpline = GetValidSpline();
        bool bSwim = pSpline && m_Path.IsValid() && !m_Path.IsAtEnd();
        // A spline swapped in while swimming restarts the path at its beginning. Reaching the end,
        // or losing the spline, drops both and goes back to waiting.
        if (bSwim && !m_Path.UsesSpline(pSpline))
        {
            m_Path.SetFromSpline(pSpline, 0.0f);
            bSwim = m_Path.IsValid();
        }
        if (bSwim)
        {
            SwimStep(m_fSpeed, fDelta);
        }
        else
        {
            DropSpline();
            m_Path.Clear();
            m_iSharkState = SHARK_STATE_WAIT_SPLINE;
        }
        break;
    }
    case SHARK_STATE_CHARGE:
        if (!m_Path.IsValid() || m_Path.GetParameter() >= kLungeParameter)
        {
            if (OvSgTransformNode* pTarget = GetChargeTarget())
                Lunge(pTarget->WorldMatrix());
        }
        else
        {
            // Slows the approach by 1 - t^8, which stays near full speed for most of the path:
            // about 0.996 at t = 0.5, 0.57 at 0.9 and 0.34 just before the lunge takes over at
            // 0.95.
            const float t = m_Path.GetParameter();
            const float t2 = t * t;
            const float t4 = t2 * t2;
            SwimStep((1.0f - t4 * t4) * m_fChargingSpeed, fDelta);
        }
        break;
    case SHARK_STATE_STRIKE:
        // Charge drops the spline, so after a charge the shark stays at the target until a script
        // sets a new one. The retreat is measured from where the target is now, not from where it
        // was struck.
        if (!IsMoving() && GetValidSpline())
        {
            if (OvSgTransformNode* pTarget = GetChargeTarget())
            {
                OvMatrix44 retreat = pTarget->WorldMatrix();
                SubtractRow(retreat, 2, kRetreatDistance);
                MoveTo(retreat, kRetreatTime, "lerp", nullptr);
                m_iSharkState = SHARK_STATE_RETURN;
            }
        }
        break;
    case SHARK_STATE_RETURN:
        if (!IsMoving() && GetValidSpline())
        {
            m_ChargeTarget.Clear();
            Swim();
        }
        break;
    default:
        break;
    }
}

void OvSgPropSharkNode::Lunge(const OvMatrix44& target)
{
    MoveTo(target, m_fChargeTime, "acc", nullptr);
    // The state is set before the callback because the script may give a new order from it, such
    // as Reverse, whose state must stand.
    m_iSharkState = SHARK_STATE_STRIKE;
    FireChargeCallback();
}

void OvSgPropSharkNode::TurnTowards(OvMatrix44& rFrame, float fDelta) const
{
    // Rounding can push the dot product slightly past 1, where acos gives NaN, hence the clamp.
    // Only the Z rows are compared, so a difference in roll alone does not limit the turn.
    const float c = std::clamp(rFrame.GetRow(2).Dot(m_BaseMatrix.GetRow(2)), -1.0f, 1.0f);
    const float fAngle = std::acos(c) * kRadToDeg;
    const float fTurn = m_fTurnSpeed * fDelta;
    if (fTurn >= fAngle)
        return;
    // The share of the turn allowed in this step: 90 degrees per second over 0.05 s is 4.5
    // degrees, so a 45 degree difference gives 0.1. The early return above means the angle is not
    // zero here.
    const float f = std::min(fTurn / fAngle, 1.0f);
    OvQuaternion q;
    q.SetFromMatrix(m_BaseMatrix);
    OvQuaternion q1;
    q1.SetFromMatrix(rFrame);
    q.Nlerp(q1, f);
    rFrame = OvMatrix44::Identity;
    q.ToRotation(rFrame);
}

void OvSgPropSharkNode::SwimStep(float fSpeed, float fDelta)
{
    const OvVector3 p = m_BaseMatrix.GetTranslation();
    m_Path.GetSteeringTarget(p, kSteerMinDot, kSteerMinDistance, kSteerMaxDistance);
    const OvVector3 g = m_Path.GetCursorFrame().GetTranslation();
    OvVector3 d = g - p;
    // Side and up come from world up, which keeps the shark from rolling: a d along +Z gives side
    // +X and up +Y. The rows are normalised, so a scale in the rest matrix is not carried over.
    OvVector3 side = OvVector3(0.0f, 1.0f, 0.0f).Cross(d);
    OvVector3 u = d.Cross(side);
    Vector3NormaliseGetLength(d);
    Vector3NormaliseGetLength(side);
    Vector3NormaliseGetLength(u);
    OvMatrix44 frame(side, u, d, OvVector3());
    TurnTowards(frame, fDelta);
    // Moves along the turned Z row, not straight at the steering point, so a limited turn speed
    // gives an arc instead of a sideways slide.
    frame.SetTranslation(p + frame.GetRow(2) * (fDelta * fSpeed));
    frame.m[3][3] = 1.0f;
    SetBaseMatrix(frame);
}

// --- Script orders ---------------------------------------------------------------------------

void OvSgPropSharkNode::SetSpline(OvSgNode* pSpline)
{
    OvSetCountedLink(m_pSpline, static_cast<OvNodeBase*>(pSpline));
}

void OvSgPropSharkNode::SetChargeCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    m_ChargeCallbackScript.Set(pScript);
    m_ChargeCallbackFunction = OvString(pcFunction ? pcFunction : "");
}

void OvSgPropSharkNode::Charge(OvSgNode* pTarget)
{
    m_ChargeTarget.Set(pTarget);
    // The new target is stored first, so a node that is not a transform replaces the old target,
    // while the state and the path stay as they were.
    OvSgTransformNode* pTransform = GetChargeTarget();
    if (!pTransform)
        return;
    DropSpline();
    const OvMatrix44& rTarget = pTransform->WorldMatrix();
    const OvVector3 zs = OvNormalisedOrZero(m_BaseMatrix.GetRow(2));
    const OvVector3 zt = OvNormalisedOrZero(rTarget.GetRow(2));
    const OvVector3 t = rTarget.GetTranslation();
    const OvVector3 p = m_BaseMatrix.GetTranslation();
    const float D = m_fChargeDistance;
    // The path leaves along the shark's own heading and arrives from behind the target along its Z
    // axis. With D = 10 and a target at the origin facing +Z, the last points are z = -20 and z =
    // -10, and the lunge covers the rest.
    const OvVector3 aPoints[4] = {p, p + zs * (D * 0.5f), t - zt * (2.0f * D), t - zt * D};
    m_Path.SetFromPoints(aPoints, 4);
    m_iSharkState = SHARK_STATE_CHARGE;
    SwimStep(m_fChargingSpeed, OvPropFrameDelta());
}

void OvSgPropSharkNode::Reverse()
{
    OvSgTransformNode* pTarget = GetChargeTarget();
    if (!pTarget)
        return;
    m_iSharkState = SHARK_STATE_RETURN;
    OvMatrix44 r = pTarget->WorldMatrix();
    const float c = std::cos(kReverseTilt);
    const float s = std::sin(kReverseTilt);
    for (int i = 0; i < 4; ++i)
    {
        // Both rows are read before either is written, since each new row mixes the two. The tilt
        // about X comes before the step back, so the retreat point lies about 17.6 units behind
        // and 9.6 below the target, with the nose pointing up at it.
        const float y = r.m[1][i];
        const float z = r.m[2][i];
        r.m[1][i] = c * y - s * z;
        r.m[2][i] = s * y + c * z;
    }
    SubtractRow(r, 2, kRetreatDistance);
    MoveTo(r, kRetreatTime, "lerp", nullptr);
}

void OvSgPropSharkNode::TeleportToStartAttackLocation()
{
    OvSgTransformNode* pTarget = GetChargeTarget();
    if (!pTarget)
        return;
    const OvMatrix44 target = pTarget->WorldMatrix();
    OvMatrix44 start = target;
    const float* pfZ = target.m[2];
    const float fLength = std::sqrt(pfZ[0] * pfZ[0] + pfZ[1] * pfZ[1] + pfZ[2] * pfZ[2] + pfZ[3] * pfZ[3]);
    // Dividing by the row length cancels the target's scale: a Z row of length 2 and a distance of
    // 10 give 5 * 2 = 10 units. A zero row leaves the start at the target.
    if (fLength > 0.0f)
        SubtractRow(start, 2, m_fChargeDistance / fLength);
    // Has to precede Lunge, because the tween starts from the rest matrix.
    SetBaseMatrix(start);
    Lunge(target);
}

void OvSgPropSharkNode::Swim()
{
    m_ChargeTarget.Clear();
    // The path restarts at the beginning of the spline, wherever the shark is, and SwimStep steers
    // it there from its present pose.
    m_Path.SetFromSpline(GetValidSpline(), 0.0f);
    if (m_Path.IsValid())
    {
        m_iSharkState = SHARK_STATE_SWIM;
        SwimStep(m_fSpeed, OvPropFrameDelta());
    }
    else
    {
        DropSpline();
        m_Path.Clear();
        m_iSharkState = SHARK_STATE_WAIT_SPLINE;
    }
}
