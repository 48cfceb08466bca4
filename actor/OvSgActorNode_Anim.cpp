// The actor's animation requests: what scripts and cut-scenes play on its
// animator, the wait stream scripts wait on, and the cut-scene messages.
#include <cstring>

#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "anim/Ov_TEventQueue.h"
#include "core/OvMessage.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaScriptMessageHandler.h"

namespace
{
// Turns script requests into streams on the actor's animator, using separate queues for cut-scene,
// base and facial animation. PlayAnim also keeps its stream as the wait stream and puts the actor
// into the wait behaviour, while base and facial requests leave both alone. The registered script
// callback fires when the wait stream is replaced or cleared, or when a matching script message
// arrives. Refused requests are reported through the script manager, if there is one, except that
// a dead actor's play requests are dropped silently.
template <class... Args>
void Report(const char* pcFormat, Args... args)
{
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        pScripts->PrintMessage(pcFormat, args...);
}

// The play time of a request: the animation's Duration, or -1 (until stopped)
// for a negative blend-out or a looped animation. A stream instance passed in
// place of a definition is read through its definition.
float PlayTime(OvNodeBase* pAnim, float fBlendOut)
{
    // A cast that fails gives null, so a node that is neither a definition nor a stream instance
    // ends at -1 instead of being read as the wrong type.
    auto* pDef = dynamic_cast<OvDefAnimStreamNode*>(pAnim);
    if (!pDef)
        if (auto* pStream = dynamic_cast<OvSgAnimStreamNode*>(pAnim))
            pDef = dynamic_cast<OvDefAnimStreamNode*>(pStream->GetDefinition());
    // A Duration of 2 with blend-out 0.25 gives 2 when not looped. The same animation with
    // blend-out -1 gives -1.
    if (fBlendOut >= 0.0f && pDef && !pDef->IsPlayLooped())
        return pDef->m_fDuration;
    return -1.0f;
}

// The texts are used as formats with the actor's name as the single argument, so each must hold
// exactly one %s.
struct PlayMessages
{
    const char* pcNil;
    const char* pcNegative;
    const char* pcNoAnimator;
};
const PlayMessages g_PlayAnimMessages = {"OvSgActorNode PlayAnim animation definition is nil (%s)\n",
                                         "OvSgActorNode PlayAnim animation blend time is negative (%s)\n",
                                         "OvSgActorNode PlayAnim cannot find animator (%s)\n"};
const PlayMessages g_PlayAnimBaseMessages = {"OvSgActorNode PlayAnimBase animation definition is nil (%s)\n",
                                             "OvSgActorNode PlayAnimBase animation blend time is negative (%s)\n",
                                             "OvSgActorNode PlayAnimBase cannot find animator (%s)\n"};
const PlayMessages g_PlayAnimFacialMessages = {
    "OvSgActorNode PlayAnimFacial animation definition is nil (%s)\n",
    "OvSgActorNode PlayAnimFacial animation blend time is negative (%s)\n",
    "OvSgActorNode PlayAnimFacial cannot find animator (%s)\n"};

// The argument checks shared by the play requests; false stops the request.
bool CheckPlay(const OvSgActorNode& rActor, const PlayMessages& rMessages, OvNodeBase* pAnim, float fBlendIn)
{
    // Tested first, so a dead actor's request ends without a message even when its other arguments
    // are bad.
    if (rActor.m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_DEAD)
        return false;
    if (!pAnim)
    {
        Report(rMessages.pcNil, rActor.GetNameOrDefault());
        return false;
    }
    if (fBlendIn < 0.0f)
    {
        Report(rMessages.pcNegative, rActor.GetNameOrDefault());
        return false;
    }
    return true;
}
}  // namespace

void OvSgActorNode::PlayAnim(OvNodeBase* pAnim, float fSpeed, float fBlendIn, float fBlendOut)
{
    // The checks and the animator lookup come before any change, so a refused request leaves the
    // wait stream, the callback and the behaviour as they were.
    if (!CheckPlay(*this, g_PlayAnimMessages, pAnim, fBlendIn))
        return;
    OvSgAnimatorNode* pAnimator = FindAnimator();
    if (!pAnimator)
    {
        Report(g_PlayAnimMessages.pcNoAnimator, GetNameOrDefault());
        return;
    }
    // The script that waited on the previous stream goes on now.
    if (m_pWaitStream)
        FireCallback();
    OvSgAnimStreamNode* pStream = pAnimator->QueueStream(OV_QUEUE_CUTSCENE, pAnim, OV_QUEUE_OVER, fSpeed, fBlendIn,
                                                         fBlendOut, PlayTime(pAnim, fBlendOut));
    // The queue's reference becomes the wait stream's.
    OvNodeBase::Release(m_pWaitStream);
    m_pWaitStream = pStream;
    // An actor already waiting or facing keeps its state. Any other top state is changed to WAIT,
    // and the saved behaviour follows it.
    const int32_t iTop = m_BehaviourMachine.GetTopId();
    if (iTop != OV_ACTOR_BEHAVIOUR_WAIT && iTop != OV_ACTOR_BEHAVIOUR_FACE)
    {
        m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 1);
        SaveGame_Behaviour = OV_ACTOR_BEHAVIOUR_WAIT;
    }
}

void OvSgActorNode::PlayAnimBase(OvNodeBase* pAnim, float fSpeed, float fBlendIn, float fBlendOut)
{
    // The && keeps the queue call from running after a failed check, so one bad request gives one
    // message at most. A null stream is taken to mean that no animator was found.
    if (CheckPlay(*this, g_PlayAnimBaseMessages, pAnim, fBlendIn) &&
        !QueueAnimOnAnimator(OV_QUEUE_BASE, pAnim, fSpeed, fBlendIn, fBlendOut))
        Report(g_PlayAnimBaseMessages.pcNoAnimator, GetNameOrDefault());
}

void OvSgActorNode::PlayAnimFacial(OvNodeBase* pAnim, float fSpeed, float fBlendIn, float fBlendOut)
{
    if (CheckPlay(*this, g_PlayAnimFacialMessages, pAnim, fBlendIn) &&
        !QueueAnimOnAnimator(OV_QUEUE_FACIAL_EXPRESSION, pAnim, fSpeed, fBlendIn, fBlendOut))
        Report(g_PlayAnimFacialMessages.pcNoAnimator, GetNameOrDefault());
}

// Shared by the base and facial requests. The returned pointer carries no reference for the
// caller, and both callers just compare it with null.
OvSgAnimStreamNode* OvSgActorNode::QueueAnimOnAnimator(uint32_t uiQueue, OvNodeBase* pAnim, float fSpeed,
                                                       float fBlendIn, float fBlendOut)
{
    OvSgAnimatorNode* pAnimator = FindAnimator();
    if (!pAnimator)
        return nullptr;
    OvSgAnimStreamNode* pStream =
        pAnimator->QueueStream(uiQueue, pAnim, OV_QUEUE_OUT, fSpeed, fBlendIn, fBlendOut, PlayTime(pAnim, fBlendOut));
    // The queue keeps the stream; the caller only looks at it.
    OvNodeBase::Release(pStream);
    return pStream;
}

namespace
{
// The stop requests: a negative blend time is reported; an actor without an
// animator stops nothing.
void StopQueue(OvSgActorNode& rActor, uint32_t uiQueue, float fBlend, const char* pcNegative, bool bDropWaitStream)
{
    // Written as a negated >= so that NaN, which fails every comparison, is refused together with
    // negative times. Zero is accepted.
    if (!(fBlend >= 0.0f))
    {
        Report(pcNegative, rActor.GetNameOrDefault());
        return;
    }
    // Done before the animator lookup, so a waiting script goes on even if the actor has no
    // animator.
    if (bDropWaitStream)
        rActor.ClearWaitStream();
    if (OvSgAnimatorNode* pAnimator = rActor.FindAnimator())
        pAnimator->StopQueue(uiQueue, 1, fBlend);
}
}  // namespace

// Passes true because PlayAnim fills this queue and sets the wait stream. The base and facial
// stops pass false, which leaves a waiting script alone.
void OvSgActorNode::StopAnim(float fBlend)
{
    StopQueue(*this, OV_QUEUE_CUTSCENE, fBlend, "OvSgActorNode StopAnim blend time is negative (%s)\n", true);
}

void OvSgActorNode::StopAnimBase(float fBlend)
{
    StopQueue(*this, OV_QUEUE_BASE, fBlend, "OvSgActorNode StopAnimBase blend time is negative (%s)\n", false);
}

void OvSgActorNode::StopAnimFacial(float fBlend)
{
    StopQueue(*this, OV_QUEUE_FACIAL_EXPRESSION, fBlend, "OvSgActorNode StopAnimFacial blend time is negative (%s)\n",
              false);
}

void OvSgActorNode::DisableAnimLoop()
{
    // Clears both loop bits on the playing instance. The definition is not touched, so later
    // streams made from it are unaffected.
    if (m_pWaitStream)
        m_pWaitStream->m_uiFlags &= ~(OV_STREAM_LOOP | OV_STREAM_LOOP_FROM_DEF);
}

// Without a wait stream this returns at once and the callback stays registered.
void OvSgActorNode::ClearWaitStream()
{
    if (!m_pWaitStream)
        return;
    // The member is emptied before the callback runs, because the script may call PlayAnim again.
    // With the old pointer still there, that call would release the stream a second time.
    OvSgAnimStreamNode* pStream = m_pWaitStream;
    m_pWaitStream = nullptr;
    OvNodeBase::Release(pStream);
    FireCallback();
}

void OvSgActorNode::HandleMessage(OvMessage* pMessage)
{
    if (!pMessage->m_Text.IsEmpty())
    {
        if (std::strcmp(pMessage->m_Text.GetCString(), "StartActiveCutScene") == 0)
        {
            // The flag is set before the start hook and cleared after the end hook, so both hooks
            // run with InCutscene at 1.
            InCutscene = 1;
            OnCutSceneStart();
        }
        else if (std::strcmp(pMessage->m_Text.GetCString(), "EndActiveCutScene") == 0)
        {
            OnCutSceneEnd();
            InCutscene = 0;
        }
    }
    // The null test on the message's handler matters: without it, a message with no handler would
    // match a script manager that returns none. This path fires the callback but keeps the wait
    // stream.
    OvLuaScriptManager* pScripts = OvLuaScriptManager::Get();
    if (pScripts && pMessage->m_pHandler &&
        pMessage->m_pHandler == static_cast<OvMessageHandlerBase*>(pScripts->GetMessageHandler()) &&
        (pMessage->m_uiCommand == 4 || pMessage->m_uiCommand == 5))
        FireCallback();
    // Reached for every message, including those acted on above, so the base class still sees
    // them.
    OvSgNode::HandleMessage(pMessage);
}
