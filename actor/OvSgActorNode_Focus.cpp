// Stealth areas, the focus object among the interactables in reach, and the
// sensor queries.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "actor/OvActorGameServices.h"
#include "actor/OvActorIds.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"
#include "render/OvSgRenderNode.h"
#include "script/OvScriptGameServices.h"
#include "world/OvCameraManager.h"

// Switches the actor's stealth state, keeps one interactable in focus and answers questions about
// the sensors. Entering and leaving a stealth area set the same AI manager fields and tell the
// actor's script only while the human control behaviour is on top. UpdateFocusObject picks the
// candidate nearest the centre of the camera's view, and ClearFocusObject undoes the highlight of
// the old one before a new one is taken. The sensor queries share two helpers and differ only in
// which sensors they pass and whether they ask for raised or full.
void OvSgActorNode::EnableStealth()
{
    // Makes repeated calls harmless: the cue and the script event come once per entry.
    if (m_AIManager.StealthArea)
        return;
    if (m_AIManager.MusicCuesEnabled)
        PlayMusicCue("Music_Enter_Stealth");
    m_AIManager.Stealth = 1;
    m_AIManager.StealthArea = 1;
    m_AIManager.TimeOutsideStealthArea = 0.0f;
    m_AIManager.FollowerStealth = 1.0f;
    if (m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
        SendActorScriptEvent("EnteringStealth", 0);
}

void OvSgActorNode::DisableStealth()
{
    if (!m_AIManager.StealthArea)
        return;
    // The music fades only for actor type 0, while the fields below are reset for every type.
    if (m_AIManager.MusicCuesEnabled && Current_ActorType == 0)
        if (OvScriptAudio* pAudio = OvGetScriptGameServices().m_pAudio)
            pAudio->FadeOutQueue(0, 1, 0.5f);
    m_AIManager.Stealth = 0;
    m_AIManager.StealthArea = 0;
    m_AIManager.FollowerStealth = 1.0f;
    if (m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
        SendActorScriptEvent("ExitingStealth", 0);
}

namespace
{
// The node and every entity below it, in pre-order.
template <class Visit>
void ForNodeAndEntitiesBelow(OvSgNode* pRoot, Visit visit)
{
    // An explicit stack stands in for recursion. Children are pushed first to last and taken from
    // the back, so the last child is visited first. Nodes of every type are visited, which leaves
    // the filtering to the visitor, and the root's siblings are never reached.
    std::vector<OvSgNode*> pending{pRoot};
    while (!pending.empty())
    {
        OvSgNode* pNode = pending.back();
        pending.pop_back();
        visit(pNode, pNode == pRoot);
        // The children are read after the visit, so the visitor must not delete the node it is
        // given.
        for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            pending.push_back(pChild);
    }
}
}  // namespace

void OvSgActorNode::ClearFocusObject()
{
    OvActorGameServices& rGame = OvGetActorGameServices();
    if (m_pFocusObject)
    {
        // The highlight node is looked up through m_pFocusObject, so this has to come before the
        // pointer is cleared below.
        if (OvSgNode* pHighlight = rGame.GetHighlightNode(m_pFocusObject))
            pHighlight->m_uiBaseFlags &= ~Bnf_Enabled;
        auto* pRenderable = dynamic_cast<OvSgRenderNode*>(m_pFocusRenderable);
        // A glow weight above zero marks a renderable that is lit up. One without glow keeps its
        // render list override.
        if (pRenderable && pRenderable->m_State.m_Colours.GlowColourMul.w > 0.0f)
        {
            pRenderable->m_State.m_Colours.GlowColourMul.w = 0.0f;
            pRenderable->RenderListOverride = 0;
            pRenderable->FlagOverrideMaterialsInTree();
            // The override is reset on the entities below as well, not just on the renderable
            // itself.
            ForNodeAndEntitiesBelow(pRenderable, [](OvSgNode* pNode, bool) {
                if (auto* pEntity = dynamic_cast<OvSgEntityNode*>(pNode))
                    pEntity->RenderListOverride = 0;
            });
        }
        OvActorAIManager::SetNode(m_pFocusObject, nullptr);
        OvActorAIManager::SetNode(m_pFocusRenderable, nullptr);
    }
    // Outside the focus check, so a shown icon is hidden even when no object was in focus.
    if (rGame.IsInteractIconShown())
        rGame.ShowInteractIcon(false);
}

void OvSgActorNode::UpdateFocusObject()
{
    OvActorGameServices& rGame = OvGetActorGameServices();
    const uint32_t uiCount = m_FocusCandidates.GetCount();
    auto candidate = [this](uint32_t i) { return static_cast<OvNodeBase*>(m_FocusCandidates.Get(i)); };
    auto renderable = [this](uint32_t i) { return static_cast<OvNodeBase*>(m_FocusCandidateRenderables.Get(i)); };
    // While all interactables are highlighted there is no choice to make. HighlightFocusObject
    // takes no arguments, so each candidate passes through the focus members in turn.
    if (rGame.IsInteractablesHighlighting())
    {
        ClearFocusObject();
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            OvActorAIManager::SetNode(m_pFocusObject, candidate(i));
            OvActorAIManager::SetNode(m_pFocusRenderable, renderable(i));
            if (m_pFocusRenderable)
                HighlightFocusObject();
        }
        return;
    }
    if (uiCount == 0)
    {
        if (m_pFocusObject)
            ClearFocusObject();
        return;
    }
    // Without an active camera the candidates are judged from the default position, looking along
    // +Z.
    OvVector3 forward(0.0f, 0.0f, 1.0f);
    OvVector3 position;
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (OvSgTransformNode* pCamera = pCameras ? pCameras->GetActiveTransformCamera() : nullptr)
    {
        // The exclusive or with 1 swaps index 0 and 1, so the camera matrix comes from the other
        // frame buffer.
        const OvMatrix44& rView = pCamera->GetWorldMatrix(FrameBufferIndex.load() ^ 1u);
        forward = rView.GetRow(2);
        forward.w = 0.0f;
        const float fLengthSquared = forward.LengthSquared();
        if (fLengthSquared > 1e-4f && std::sqrt(fLengthSquared) > 1.1920929e-7f)
            forward = forward * (1.0f / std::sqrt(fLengthSquared));
        position = rView.GetRow(3);
        position.w = 0.0f;
    }
    int32_t iBest = -1;
    // Lower than any score below can be, so the first candidate with a focus point is always
    // taken.
    float fBest = -1000000.0f;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvVector3 point;
        // A candidate without a focus point cannot be chosen.
        if (!rGame.GetFocusPoint(candidate(i), &point))
            continue;
        const OvVector3 toPoint = point - position;
        const float fDistance = std::sqrt(toPoint.LengthSquared());
        // The score is the cosine of the angle between the view direction and the candidate, so
        // distance does not count. A point 3 ahead and 4 aside scores 0.6 and loses to one far
        // away but dead ahead, which scores 1. A point at the camera itself scores 0.
        const float fScore = fDistance > 1.1920929e-7f ? forward.Dot(toPoint) / fDistance : 0.0f;
        // The strict comparison lets the earlier candidate win a tie.
        if (fScore > fBest)
        {
            fBest = fScore;
            iBest = int32_t(i);
        }
    }
    if (iBest < 0)
    {
        if (m_pFocusObject)
            ClearFocusObject();
        return;
    }
    OvNodeBase* pBest = candidate(uint32_t(iBest));
    // The highlight is set up only when the choice changes. ClearFocusObject must run first, as it
    // needs the old pointers to find what to switch off.
    if (pBest != m_pFocusObject)
    {
        ClearFocusObject();
        OvActorAIManager::SetNode(m_pFocusObject, pBest);
        // A dedicated highlight node takes the place of the candidate's own renderable and has to
        // be enabled, which ClearFocusObject later reverses.
        if (OvSgNode* pHighlight = rGame.GetHighlightNode(pBest))
        {
            pHighlight->m_uiBaseFlags |= Bnf_Enabled;
            OvActorAIManager::SetNode(m_pFocusRenderable, pHighlight);
        }
        else
        {
            OvActorAIManager::SetNode(m_pFocusRenderable, renderable(uint32_t(iBest)));
        }
        HighlightFocusObject();
    }
    uint32_t uiType = 0;
    // Runs on every update, not only on a change, so the icon follows an object whose type
    // changes. Type 0 brings up no icon, and neither does any type while the climb icon is shown.
    if (rGame.GetInteractType(m_pFocusObject, &uiType) && uiType != 0 && !rGame.IsClimbIconShown())
    {
        rGame.SetInteractType(uiType);
        rGame.ShowInteractIcon(true);
    }
}

// On failure the output is left untouched. A null pointer is accepted when only the yes or no
// matters.
bool OvSgActorNode::GetTargetInteractType(uint32_t* puiType)
{
    uint32_t uiType = 0;
    if (!m_pFocusObject || !OvGetActorGameServices().GetInteractType(m_pFocusObject, &uiType))
        return false;
    if (puiType)
        *puiType = uiType;
    return true;
}

namespace
{
// The order of the list is the order of priority: the first sensor holding an actor decides, and
// null means none does.
OvSgActorNode* FirstDetected(const OvActorAIManager& rAI, std::initializer_list<uint32_t> sensors)
{
    for (uint32_t i : sensors)
        if (OvSgActorNode* pActor = rAI.m_aSensors[i].m_pDetected)
            return pActor;
    return nullptr;
}

// A sensor without a warm-up counts as raised and as full.
bool AnySensor(const OvActorAIManager& rAI, std::initializer_list<uint32_t> sensors, bool bFull)
{
    for (uint32_t i : sensors)
    {
        const OvSensorRecord& rRecord = rAI.m_aSensors[i];
        const float fWarmUp = rRecord.m_pParams ? rRecord.m_pParams->WarmUp : 0.0f;
        // Written as a negated test so that a warm-up that is not a number is caught too, before
        // the division.
        if (!(fWarmUp > 0.0f))
            return true;
        const float fPercent = rRecord.m_fValue / fWarmUp * 100.0f;
        // Full means exactly 100: a value of 2 with a warm-up of 2 counts, 1.9 does not. Raised
        // means anything but zero.
        if (bFull ? fPercent == 100.0f : fPercent != 0.0f)
            return true;
    }
    return false;
}
}  // namespace

// Sight goes before motion and motion before hearing when several sensors hold an actor.
OvSgActorNode* OvSgActorNode::GetWarningDetectedActor() const
{
    return FirstDetected(m_AIManager, {OV_SENSOR_SIGHT_WARNING, OV_SENSOR_MOTION, OV_SENSOR_HEARING_WARNING});
}

// Sight goes before hearing. The attack sensor belongs to neither the warning nor the danger
// group.
OvSgActorNode* OvSgActorNode::GetDangerDetectedActor() const
{
    return FirstDetected(m_AIManager, {OV_SENSOR_SIGHT_DANGER, OV_SENSOR_HEARING_DANGER});
}

bool OvSgActorNode::IsWarningSensorRaised() const
{
    return AnySensor(m_AIManager, {OV_SENSOR_SIGHT_WARNING, OV_SENSOR_MOTION, OV_SENSOR_HEARING_WARNING}, false);
}

bool OvSgActorNode::IsWarningSensorFull() const
{
    return AnySensor(m_AIManager, {OV_SENSOR_SIGHT_WARNING, OV_SENSOR_MOTION, OV_SENSOR_HEARING_WARNING}, true);
}

bool OvSgActorNode::IsDangerSensorRaised() const
{
    return AnySensor(m_AIManager, {OV_SENSOR_SIGHT_DANGER, OV_SENSOR_HEARING_DANGER}, false);
}

bool OvSgActorNode::IsDangerSensorFull() const
{
    return AnySensor(m_AIManager, {OV_SENSOR_SIGHT_DANGER, OV_SENSOR_HEARING_DANGER}, true);
}
