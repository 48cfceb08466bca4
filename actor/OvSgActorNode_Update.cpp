// The actor's frame: Update in its fixed order, the animator's post-update call
// that runs the motion, the player's wall slow-down and the three small effects
// the update owns (invisibility fade, glow fade, the end of a waited-on stream).
#include <algorithm>
#include <cmath>

#include "actor/OvActorGameServices.h"
#include "actor/OvActorIds.h"
#include "actor/OvNavMeshManager.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvBoundingBox.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollMeshTriangle.h"
#include "render/OvEntityStandIns.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/OvSgRenderNode.h"
#include "runtime/OvClockManager.h"
#include "world/OvWorldRecords.h"

namespace
{
constexpr float kGlowOffLevel = 0.005f;
constexpr int32_t kGlowRenderList = 34;
// The flicker in UpdateInvisibilityFade scales its timer by 0.5, which is 1 / 2.0; the two have to
// change together.
constexpr float kFlickerSeconds = 2.0f;

bool ClockFrozen()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock && pClock->IsFrozen();
}

bool NavMeshLoaded()
{
    const OvNavMeshManager* pManager = OvNavMeshManager::Get();
    return pManager && pManager->GetFirstDefNode();
}

// A node reference whose node has been disabled is let go.
void DropIfDisabled(OvNodeBase*& rpNode)
{
    if (rpNode && !(rpNode->m_uiBaseFlags & Bnf_Enabled))
        OvActorAIManager::SetNode(rpNode, nullptr);
}

// The share of a fade phase that one frame covers. A phase of no length ends
// in the frame it starts: the share 1 takes the fade from either end to the other.
float PhaseShare(float fFrameTime, float fPhaseTime)
{
    return fPhaseTime > 0.0f ? fFrameTime / fPhaseTime : 1.0f;
}

bool StreamFinished(const OvSgAnimStreamNode* pStream)
{
    const OvDefAnimStreamNode* pDef = pStream->GetStreamDefinition();
    // Local time counts from the definition's start time: start 0.5 and duration 2 end at local
    // time 2.5. A stream without a definition counts as finished, so the wait on it cannot last
    // for ever.
    return !pDef || pStream->LocalTime - pDef->m_fStartTime >= pDef->m_fDuration;
}

// Sets the glow-highlight bits of every material of the entity's sections.
void MarkSectionMaterials(OvSgEntityNode* pEntity)
{
    for (OvResEntityBase* pLevel = pEntity->GetFirstResource(); pLevel; pLevel = pLevel->GetNextLod())
    {
        for (uint32_t i = 0; i < pLevel->GetSectionCount(); ++i)
        {
            for (OvEntityPacket* pPacket = pLevel->GetSection(i)->m_pFirstPacket; pPacket; pPacket = pPacket->m_pNext)
                OvMarkMaterialFeatureBits(pPacket->m_pMaterial);
        }
    }
}
}  // namespace

// Probes and render focus come first, then the state machines, then the head look, speed and
// fades, and the motion last. An early return skips all that stands below it, but a hook set in an
// earlier frame stays, which is why OnAnimatorUpdated makes tests of its own.
void OvSgActorNode::Update()
{
    m_Physics.EnsureBody();
    if (!NavMeshLoaded())
    {
        m_Physics.SetPhysicsCollision(0);
        Gravity = 0;
        StickToFloor = 0;
    }
    if (const OvApplicationInterface* pApp = OvGetApplication(); pApp && pApp->GetRunState() == OV_RUN_STATE_ALTERNATE)
        return;
    m_Physics.SetStealthCollisionSize(m_AIManager.Stealth != 0);

    OvActorGameServices& rServices = OvGetActorGameServices();
    if (rServices.IsInventoryScreenInitialised(this))
    {
        if (!rServices.IsInventoryScreenLoading(this) && !rServices.IsInventoryScreenLoaded(this))
            rServices.StartInventoryScreen(this);
        // The state is asked again after the start, so a screen that begins loading at once is
        // polled in the same update.
        if (rServices.IsInventoryScreenLoading(this) && !rServices.IsInventoryScreenLoaded(this))
            rServices.PollInventoryScreenLoad(this);
    }

    // Cleared before the returns further down, so a frame that stops there shows no movement left
    // over from the last one.
    m_vFrameDisplacement = OvVector3();
    m_Physics.CastProbeRays();
    m_Physics.UpdateProbeResults();
    // Hovering foes have no feet.
    if (!OV_RTTI::IsKindOfByName(GetRtti(), "Starwake_SgVorkanActorNode"))
    {
        m_Physics.CastFootRays();
        m_Physics.SendFootstepEvents();
    }

    if (m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
    {
        // The player is the render context's focus (culling, area choice and the
        // shadow height cut, through the light manager).
        OvRenderContext& rContext = OvGetRenderContext();
        OvSgTransformNode* pTransform = GetTransformNode();
        // The box starts inside out, minimum above maximum. If GetBoundingBox leaves it so, the
        // tests fail and the focus keeps its last position, while the frame and the node are still
        // published.
        OvBoundingBox box(OvVector3(3.4e37f, 3.4e37f, 3.4e37f), OvVector3(-3.4e37f, -3.4e37f, -3.4e37f));
        if (pTransform && pTransform->GetBoundingBox(box) && box.vMin2.x <= box.vMax2.x &&
            box.vMin2.y <= box.vMax2.y && box.vMin2.z <= box.vMax2.z)
            rContext.m_CameraPosition = (box.vMin2 + box.vMax2) * 0.5f;
        rContext.m_uiCameraFrame = OvEntityClockFrame();
        rContext.m_pCamera = pTransform;
        rContext.PublishFocus();
    }

    if (InCutscene == 1)
        return;
    UpdateStateMachines();
    if (m_pWaitStream && StreamFinished(m_pWaitStream))
        ClearWaitStream();
    if (ClockFrozen() || !m_pActorCamera)
        return;

    DropIfDisabled(m_AIManager.m_pFocusTarget);
    if (HeadIK && !m_AIManager.Stealth && InCutscene != 1)
        UpdateHeadLook();
    else if (OvSgAnimatorNode* pAnimator = GetTransformAnimator())
        pAnimator->ClearChannelMatrix(m_iHeadChannel);
    DropIfDisabled(m_AIManager.m_pAimTarget);
    ApplyWallSlowdown();
    UpdateInvisibilityFade();
    UpdateGlowFade();
    m_AIManager.UpdatePlayerDetection();

    Current_Behaviour = m_BehaviourMachine.GetTopId();
    if (Current_Behaviour != -1 && Current_ActorType == 0)
    {
        rServices.ShowStealthIcon(m_AIManager.StealthArea != 0);
        rServices.SetStealthLevel(rServices.GetHighestFoeAlertLevel());
    }

    OvSgAnimatorNode* pAnimator = GetTransformAnimator();
    if (!pAnimator)
    {
        // Without an animator no callback would come, so the motion runs here. Running it here and
        // in the callback would move the actor twice in one frame.
        UpdateMotion();
        return;
    }
    // The motion waits for this frame's animation: the animator calls back.
    if (pAnimator->m_pPostUpdateHook != this)
        pAnimator->SetPostUpdateHook(this);
}

// The hook stays set, so this can also run in a frame where Update returned early; hence the bits,
// the clock and the cutscene are tested again. Any non-zero InCutscene stops the motion here,
// while Update returns only for 1.
void OvSgActorNode::OnAnimatorUpdated(OvNodeBase* /*pAnimator*/)
{
    if (!GetTransformAnimator())
        return;
    if ((m_uiBaseFlags & (Bnf_Enabled | Bnf_ActiveUpdate)) != (Bnf_Enabled | Bnf_ActiveUpdate))
        return;
    if (ClockFrozen() || InCutscene != 0)
        return;
    UpdateMotion();
}

void OvSgActorNode::ApplyWallSlowdown()
{
    if (m_BehaviourMachine.GetTopId() != OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
        return;
    const int32_t iAction = m_ActionMachine.GetTopId();
    if (iAction != OV_ACTOR_ACTION_MOVING && iAction != OV_ACTOR_ACTION_WOBBLE_FRONT)
        return;
    m_Physics.LimitSpeedAtLedge();
    if (!SlowForWalls || !m_Physics.IsCollisionActive())
        return;
    // -1 stands for no override. It is written before the returns below, so that a 30 from an
    // earlier frame does not outlast the wall.
    m_fDecelerationOverride = -1.0f;
    if (CurrentSpeedMps <= 0.0f)
        return;
    float d = m_Physics.m_Results.m_fWallDistance;
    if (d < 0.0f)
        return;
    if (const OvCollMeshTriangle* pWall = m_Physics.m_Results.m_WallRegion.m_pTriangle)
    {
        // A wall faced within 45 degrees: the distance counts from the body's skin.
        const OvVector3 n = *pWall->GetNormal();
        // A normal whose y is 0.7071 or more belongs to ground sloping at most 45 degrees, which
        // does not count as a wall. The max keeps a body that already overlaps the wall at
        // distance 0.
        if (n.y < 0.7071067f && GetModelWorldMatrix().GetRow(2).Dot(n) < -0.7071067f)
            d = std::max(d - m_Physics.m_fRadius, 0.0f);
    }
    m_fDecelerationOverride = 30.0f;
    const float w = m_Physics.WallStartStopDistance;
    // As d is at least 0 here, a stop distance of 0 or less returns too, and the division below
    // never meets a zero.
    if (d >= w)
        return;
    // The speed falls in step with the distance, down to a floor of 0.75. With a stop distance of
    // 2 and a target of 4, d = 1 gives 2, while d = 0.2 gives 0.4 and so 0.75. A target already
    // below 0.75 stays as it is.
    const float t = std::min(d / w, 1.0f) * TargetSpeedMps;
    TargetSpeedMps = t >= 0.75f ? std::min({t, MaxSpeedMps, TargetSpeedMps}) : std::min(0.75f, TargetSpeedMps);
}

// m_fInvisibility runs from 0, fully visible, to 1. The cycle is wait visible, fade out, wait
// invisible, fade in. One timer serves both waits, and m_bVisibilityFadeFadingOut tells which fade
// follows when it has run out. A stop request overrides the cycle, fades back to 0 and ends the
// effect.
void OvSgActorNode::UpdateInvisibilityFade()
{
    m_fVisibility = 1.0f;
    if (!m_bVisibilityFadeActive)
        return;
    const float dt = GetClockDeltaTime();
    if (m_bVisibilityFadeStopping)
    {
        // Exactly 1 marks a fade that has not moved yet, so the node is triggered at its start.
        // The ends of the fades store exact 0 and 1, which these equality tests rely on.
        if (m_fInvisibility == 1.0f)
            TriggerFadeNode();
        m_fInvisibility -= PhaseShare(dt, m_fVisibilityFadeOutTime);
        if (m_fInvisibility <= 0.0f)
        {
            m_fInvisibility = 0.0f;
            m_bVisibilityFadeActive = 0;
        }
    }
    else if (m_fInvisibilityTimer > 0.0f)
    {
        m_fInvisibilityTimer -= dt;
        if (!m_bVisibilityFadeFadingOut && m_fInvisibilityTimer <= kFlickerSeconds)
        {
            // A flicker of growing depth over the last two invisible seconds.
            if (m_fInvisibilityTimer < 0.0f)
            {
                // The wait is over: back to exactly 1, so that the fade in starts from the full
                // value and triggers its node.
                m_fInvisibility = 1.0f;
            }
            else
            {
                // x grows from 0 to 1 over the two seconds, and 15.707964 is 5 pi, which gives
                // five dips. With 1 second left x is 0.5, the sine is 1 and m_fInvisibility is 1 -
                // 0.375 = 0.625.
                const float x = 1.0f - m_fInvisibilityTimer * 0.5f;
                m_fInvisibility = std::clamp(1.0f - 0.75f * x * std::fabs(std::sin(x * 15.707964f)), 0.0f, 1.0f);
            }
        }
    }
    else if (m_bVisibilityFadeFadingOut)
    {
        if (m_fInvisibility == 0.0f)
            TriggerFadeNode();
        m_fInvisibility += PhaseShare(dt, m_fVisibilityFadeOutTime);
        if (m_fInvisibility >= 1.0f)
        {
            m_fInvisibility = 1.0f;
            m_fInvisibilityTimer = m_fVisibilityFadeInvisibleTime;
            m_bVisibilityFadeFadingOut = 0;
        }
    }
    else
    {
        if (m_fInvisibility == 1.0f)
            TriggerFadeNode();
        m_fInvisibility -= PhaseShare(dt, m_fVisibilityFadeInTime);
        if (m_fInvisibility <= 0.0f)
        {
            m_fInvisibility = 0.0f;
            m_fInvisibilityTimer = m_fVisibilityFadeVisibleTime;
            m_bVisibilityFadeFadingOut = 1;
        }
    }
    // A cosine eases the change at both ends: 0 gives 1.0, 0.5 gives 0.55 and 1 gives 0.1, so the
    // actor never vanishes completely.
    m_fVisibility = 0.1f + 0.45f * (1.0f + std::cos(3.14159265f * m_fInvisibility));
}

void OvSgActorNode::TriggerFadeNode()
{
    OvApplicationInterface* pApp = OvGetApplication();
    OvNodeBase* pFade = pApp ? pApp->FindNodeByName("Kesra_Fade") : nullptr;
    if (!pFade)
        return;
    pFade->Trigger(nullptr);
    OvNodeBase::Release(pFade);
}

void OvSgActorNode::UpdateGlowFade()
{
    if (m_fGlowRate != 0.0f)
    {
        // The rate is in levels per second: 2 goes from 0 to 1 in half a second. Passing either
        // end clamps the level and stops the fade.
        m_fGlowLevel += m_fGlowRate * GetClockDeltaTime();
        if (m_fGlowLevel > 1.0f)
        {
            m_fGlowLevel = 1.0f;
            m_fGlowRate = 0.0f;
        }
        else if (m_fGlowLevel < 0.0f)
        {
            m_fGlowLevel = 0.0f;
            m_fGlowRate = 0.0f;
        }
    }
    OvSgTransformNode* pTransform = GetTransformNode();
    if (!pTransform)
        return;
    const bool bGlowing = m_fGlowLevel > kGlowOffLevel;
    if (!bGlowing)
        m_fGlowLevel = 0.0f;
    if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pTransform))
    {
        pRender->m_State.m_Colours.GlowColourMul = OvVector4(m_GlowColour.x, m_GlowColour.y, m_GlowColour.z, m_fGlowLevel);
        // Writing 0 takes back the override that was set while the glow was on.
        pRender->RenderListOverride = bGlowing ? kGlowRenderList : 0;
    }
    if (auto* pEntity = dynamic_cast<OvSgEntityNode*>(pTransform))
        MarkSectionMaterials(pEntity);
}
