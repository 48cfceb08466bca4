// Behaviour control by script name, death, targets, script callbacks, ambient
// dialogue events and music cues.
#include <cstring>

#include "actor/OvActorGameServices.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorScriptHooks.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvNodeSearch.h"
#include "core/OvApplicationInterface.h"
#include "core/OvSgTransformNode.h"
#include "core/OvCString.h"
#include "core/OvVector3.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvScriptGameServices.h"

namespace
{
// Drives the actor's behaviour machine from script names and carries the script-facing services
// around it: death, target choice, a one-shot callback, ambient dialogue, music cues and a
// detection query. SetBehaviour is the central path: it maps a name to a state, records it for
// saving, then ends the cut-scene animation and resets motion. Kill goes through it for friends
// before entering the dead state, which SetBehaviour will not leave. SetTarget supplies the node
// that follow and move look for, so it should be called before them.
template <class... Args>
void Report(const char* pcFormat, Args... args)
{
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        pScripts->PrintMessage(pcFormat, args...);
}

bool SameNoCase(const char* pcA, const char* pcB)
{
    return StringCompareNoCase(pcA, pcB) == 0;
}

// The first definition, then scene node, manager by manager, whose tag equals
// the text without regard to case; no reference.
OvNodeBase* FindNodeByTagInManagers(const char* pcTag)
{
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return nullptr;
    // Both lists of one manager are searched before the next manager, so a scene node in the first
    // manager wins over a definition with the same tag in the second.
    for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
    {
        for (OvDefNode* pDef = pManager->GetFirstDefNode(); pDef; pDef = pDef->m_pNextDef)
            if (SameNoCase(pDef->GetTagOrDefault(), pcTag))
                return pDef;
        for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
            if (SameNoCase(pNode->GetTagOrDefault(), pcTag))
                return pNode;
    }
    return nullptr;
}
}  // namespace

void OvSgActorNode::SetBehaviour(const char* pcName)
{
    if (m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD)
        return;
    // Gives the comparisons and the error text a valid pointer when the name is null.
    const char* pcSafe = pcName ? pcName : "";
    OvNodeBase* pTarget = m_AIManager.SaveTargetNode ? m_AIManager.SaveTargetNode : m_AIManager.TargetNode;
    int32_t iBehaviour = -1;
    if (SameNoCase(pcSafe, "patrol"))
        iBehaviour = OV_ACTOR_BEHAVIOUR_PATROL;
    else if (SameNoCase(pcSafe, "guard"))
        iBehaviour = OV_ACTOR_BEHAVIOUR_GUARD;
    else if (SameNoCase(pcSafe, "follow"))
    {
        // A missing target is only reported. The follow state is entered all the same, and move
        // behaves alike.
        if (!pTarget)
            Report("SetBehaviour error, there's no target to follow (%s)\n", GetNameOrDefault());
        iBehaviour = OV_ACTOR_BEHAVIOUR_FOLLOW;
    }
    else if (SameNoCase(pcSafe, "move"))
    {
        if (!pTarget)
            Report("SetBehaviour error, there's no target to move to (%s)\n", GetNameOrDefault());
        // A MoveNearbyDistance of 1.5 picks MOVE_NEARBY, and 0 picks MOVE. The script uses the one
        // name "move" for both.
        iBehaviour = m_AIManager.MoveNearbyDistance != 0.0f ? OV_ACTOR_BEHAVIOUR_MOVE_NEARBY : OV_ACTOR_BEHAVIOUR_MOVE;
    }
    else if (SameNoCase(pcSafe, "wait"))
        iBehaviour = OV_ACTOR_BEHAVIOUR_WAIT;
    else if (SameNoCase(pcSafe, "pc"))
        iBehaviour = OV_ACTOR_BEHAVIOUR_HUMANCONTROL;
    else
    {
        // Returns before anything has changed, so after an unknown name the current state, wait
        // stream and cut-scene queue carry on.
        Report("Unknown Behaviour: \"%s\" (%s)\n", pcSafe, GetNameOrDefault());
        return;
    }
    if (iBehaviour == OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
        OvGetActorGameServices().SetPlayerActor(this);
    m_BehaviourMachine.ChangeState(iBehaviour, 1);
    SaveGame_Behaviour = iBehaviour;
    if (iBehaviour == OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
        OvGetActorGameServices().SetCameraTargetActor(this);

    // The callback fires here with the new state already set, so a script that runs from it and
    // asks for the behaviour gets the new one.
    ClearWaitStream();
    if (OvSgAnimatorNode* pAnimator = FindAnimator())
        pAnimator->StopQueue(OV_QUEUE_CUTSCENE, 1, 0.5f);
    // A teleport to where the actor stands clears its speeds, motion and control
    // records. The local matrix is taken into world space first: as a world
    // destination on its own it would move an actor under a placed parent.
    if (OvSgTransformNode* pTransform = GetTransformNode())
        TeleportToMatrix(*pTransform->GetLocalMatrix() * pTransform->GetParentSpaceMatrix(), 0);
}

// Not an exact reverse of SetBehaviour: MOVE_AWAY reads as "follow", both move states read as
// "move", and "pursue", "attack" and "dead" are names SetBehaviour does not accept. A state
// without a case, such as FACE, gives "unknown".
const char* OvSgActorNode::GetBehaviourName() const
{
    switch (m_BehaviourMachine.GetTopId())
    {
    case OV_ACTOR_BEHAVIOUR_HUMANCONTROL:
        return "pc";
    case OV_ACTOR_BEHAVIOUR_PATROL:
        return "patrol";
    case OV_ACTOR_BEHAVIOUR_GUARD:
        return "guard";
    case OV_ACTOR_BEHAVIOUR_FOLLOW:
    case OV_ACTOR_BEHAVIOUR_MOVE_AWAY:
        return "follow";
    case OV_ACTOR_BEHAVIOUR_MOVE:
    case OV_ACTOR_BEHAVIOUR_MOVE_NEARBY:
        return "move";
    case OV_ACTOR_BEHAVIOUR_WAIT:
        return "wait";
    case OV_ACTOR_BEHAVIOUR_PURSUE:
        return "pursue";
    case OV_ACTOR_BEHAVIOUR_ATTACK:
        return "attack";
    case OV_ACTOR_BEHAVIOUR_DEAD:
        return "dead";
    default:
        return "unknown";
    }
}

// A second call on a dead actor returns at once, so the first cause of death is kept.
void OvSgActorNode::Kill(const char* pcKind)
{
    if (m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD)
        return;
    // The cause is the position in this list plus one, so "electric" at index 2 gives 3. A null or
    // unlisted kind leaves 0. Inserting a name shifts the later causes, and the loop's limit of 6
    // must match the list.
    static const char* const s_apcKinds[] = {"blaster", "beam", "electric", "venom", "explosion", "Umbrel"};
    m_uiDeathCause = 0;
    for (uint32_t i = 0; pcKind && i < 6; ++i)
        if (SameNoCase(pcKind, s_apcKinds[i]))
            m_uiDeathCause = i + 1;
    // A dying friend becomes the player and the camera's target.
    if (m_uiRelationshipToHumanPlayer == 0)
        SetBehaviour("pc");
    // Has to follow the SetBehaviour call, which does nothing once the actor is dead.
    // SaveGame_Behaviour is not updated here, so DEAD is not written to it.
    m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 2);
}

void OvSgActorNode::SetTarget(OvNodeBase* pNode)
{
    // A null node keeps the present target, so this method cannot be used to clear it.
    if (!pNode)
        return;
    OvNodeBase* pChosen = nullptr;
    // Compares the exact class. An actor is replaced by its transform node, a plain transform is
    // taken as it is, and an actor whose RTTI is that of a derived class chooses nothing, as does
    // any other node.
    if (pNode->GetClassRtti() == &OvSgActorNode::s_Rtti)
        pChosen = static_cast<OvSgActorNode*>(pNode)->GetTransformNode();
    else if (!dynamic_cast<OvSgActorNode*>(pNode))
        pChosen = dynamic_cast<OvSgTransformNode*>(pNode);
    if (pChosen && pChosen != m_AIManager.SaveTargetNode)
        OvActorAIManager::SetNode(m_AIManager.SaveTargetNode, pChosen);
}

void OvSgActorNode::SetPatrolPauseTime(float fTime)
{
    // Having a weapon is what marks an actor as a foe here. The negated >= also turns away NaN,
    // while a pause of 0 is allowed.
    if (!m_pWeapon)
        Report("SetPatrolPauseTime error, actor isn't a foe (%s)\n", GetNameOrDefault());
    else if (!(fTime >= 0.0f))
        Report("SetPatrolPauseTime error, negative patrol pause time %f (%s)\n", double(fTime), GetNameOrDefault());
    else
        OvGetActorGameServices().SetPatrolPauseTime(m_pWeapon, fTime);
}

// There is one callback slot, and a new registration replaces the old one without calling it.
void OvSgActorNode::SetCallback(OvNodeBase* pNode, const char* pcFunction)
{
    if (pNode != m_pCallbackNode)
        OvActorAIManager::SetNode(m_pCallbackNode, pNode);
    // Set even when the node is unchanged, so one node can register a different function. A null
    // name is stored as empty text.
    m_CallbackFunction = pcFunction ? pcFunction : "";
}

// An empty node is what marks the slot as free, so the function name can stay behind unused.
void OvSgActorNode::ClearCallback()
{
    OvActorAIManager::SetNode(m_pCallbackNode, nullptr);
}

// Does nothing when no callback is registered, so several events may end the same wait and the
// script is still called once.
void OvSgActorNode::FireCallback()
{
    OvNodeBase* pNode = m_pCallbackNode;
    if (!pNode)
        return;
    // Registered once, called once: the actor lets go before the script runs,
    // which may register the next callback.
    pNode->AddRef();
    ClearCallback();
    OvGetActorScriptHooks().CallScriptFunction(pNode, m_CallbackFunction.GetCString(), 1);
    OvNodeBase::Release(pNode);
}

void OvSgActorNode::SendActorScriptEvent(const char* pcEvent, int32_t bForced)
{
    OvActorGameServices& rGame = OvGetActorGameServices();
    OvActorScriptHooks& rHooks = OvGetActorScriptHooks();
    if (!rGame.IsPlayerAlive())
        return;
    // A forced event skips the ambient check and the random draw, but it still needs a living
    // player and a dialogue node. An unforced one goes on only when the draw gives 1.
    if (!bForced && (!rGame.CanPlayAmbientDialogue() || rHooks.RandomIntRange(0, 1) != 1))
        return;
    OvSgNode* pDialogue = FindNodeByTag(GetFirstChild(), "lua_dialogue");
    if (!pDialogue)
        return;
    // Running lines are finished only once a dialogue node is found, so an event with nowhere to
    // go does not cut speech short.
    if (OvScriptNarrative* pNarrative = OvGetScriptGameServices().m_pNarrative)
        pNarrative->FinishAllLines();
    // The cooldown, drawn between 3 and 5, starts only if the script call returns true. Forced
    // events set it too.
    if (rHooks.CallScriptFunction(pDialogue, pcEvent, 0))
        rGame.SetDialogueCooldown(rHooks.RandomFloatRange(3.0f, 5.0f));
}

// Passes 0 for forced, so these events stay subject to the ambient check and the random draw.
void OvSgActorNode::SendPlayerScriptEvent(const char* pcEvent)
{
    if (m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
        SendActorScriptEvent(pcEvent, 0);
}

void OvSgActorNode::PlayMusicCue(const char* pcTag)
{
    if (Current_ActorType != 0 || !pcTag)
        return;
    OvScriptAudio* pAudio = OvGetScriptGameServices().m_pAudio;
    OvNodeBase* pNode = FindNodeByTagInManagers(pcTag);
    // The order of the tests matters, because the class lookup reads pNode and must come after its
    // null test. A tag that belongs to some other kind of node plays nothing.
    if (!pAudio || !pNode || !OV_RTTI::IsKindOfByName(pNode->GetClassRtti(), OV_AUDIO_DEFINITION_CLASS))
        return;
    // A looped cue gets -1 instead of a length, the same convention PlayTime uses. A cue of length
    // 30 that does not loop gets 30.
    const float fLength =
        (pAudio->GetAudioFlags(pNode) & OV_AUDIO_FLAG_PLAY_LOOPED) ? -1.0f : pAudio->GetAudioDuration(pNode);
    pAudio->QueueAudioNode(pNode, OvVector3(), 0, 1, 0.5f, 0.5f, fLength);
}

// Answers for the whole game and not for this actor: it reads no member of its own and returns
// true at the first enabled actor whose alert level is not 0. Without an adventure game the loop
// has no first node and the result is false.
bool OvSgActorNode::IsDetected() const
{
    OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
    for (OvSgNode* pNode = pGame ? pGame->GetFirstInstance() : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        // The list may hold nodes that are not actors. They get a null transform here and are
        // passed over, as are actors without one.
        auto* pActor = dynamic_cast<OvSgActorNode*>(pNode);
        OvSgTransformNode* pTransform = pActor ? pActor->GetTransformNode() : nullptr;
        if (pTransform && (pTransform->m_uiBaseFlags & Bnf_Enabled) && pActor->m_AIManager.m_uiAlertLevel != 0)
            return true;
    }
    return false;
}
