/*
 * Queues one animation stream on an object's animator when the timeline starts the event, after an
 * optional teleport. The definition class only creates instances; the instance holds the settings,
 * the links and the resolved animator. Editing keeps Duration, AnimDuration and LoopCount
 * consistent, and OnStart turns the last two into the play length it hands to the animator.
 * ResolveAnimator runs when the object is edited, or at the first start that finds no animator,
 * and its result is kept across resets.
 */
#include "anim/OvTimeLineEvent_Animation.h"

#include "anim/OvDefAnimHeader.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvNodeSearch.h"
#include "logic/OvTimelineManager.h"
#include "logic/OvTimelineServices.h"

OV_RTTI OvDefTimeLineEvent_Animation::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_Animation",
                                             &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE11"), 0, 224,
                                             &OvTimelineManager::s_pInstance,
                                             &OvNewObject<OvDefTimeLineEvent_Animation>);
OV_RTTI OvSgTimeLineEvent_Animation::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_Animation",
                                            &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE12"), 0, 304,
                                            &OvTimelineManager::s_pInstance,
                                            &OvNewObject<OvSgTimeLineEvent_Animation>);

namespace
{
constexpr uint32_t kComputedKind = 0x40000u;   // a value the event computes

// One pass of the stream: an instance's definition, or a definition's chunk
// header; 0 when neither answers.
bool StreamDuration(OvNodeBase* pStream, float& rfDuration)
{
    if (auto* pInstance = dynamic_cast<OvSgAnimStreamNode*>(pStream))
    {
        auto* pDef = dynamic_cast<OvDefAnimStreamNode*>(pInstance->GetDefinition());
        // A stream whose definition is missing still answers true with 0 seconds, so
        // OnAttributeEdited then stores 0 as the length. Only a node of neither stream kind, or a
        // null one, leaves the lengths untouched.
        rfDuration = pDef ? pDef->m_fDuration : 0.0f;
        return true;
    }
    if (auto* pDef = dynamic_cast<OvDefAnimStreamNode*>(pStream))
    {
        auto* pHeader = dynamic_cast<OvDefAnimHeader*>(pDef->GetChunkHeader());
        rfDuration = pHeader ? pHeader->m_fDuration : 0.0f;
        return true;
    }
    return false;
}
}  // namespace

OvSgNode* OvDefTimeLineEvent_Animation::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                       int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineEvent_Animation;
    // The reference is taken before Instantiate handles the node and is not released here, so it
    // passes to the caller with the returned pointer.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}

OvSgTimeLineEvent_Animation::~OvSgTimeLineEvent_Animation()
{
    OvSetCountedLink(m_pAnimator, static_cast<OvSgAnimatorNode*>(nullptr));
    OvSetCountedLink(m_pAnimationToPlay, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(m_pObjectToPlayOn, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(m_pTeleportTo, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_Animation::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("TeleportTo", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pTeleportTo);
    // The two type names match the two cases StreamDuration can measure; a further kind of stream
    // needs a case there too.
    if (OvAttribute* pStream = pRoot->AddAttribute("AnimationToPlay", MakeAttributeType(ATTR_TYPE_NODE_POINTER),
                                                   &m_pAnimationToPlay))
        pStream->AddEnumName("OvSgAnimStreamNode|OvDefAnimStreamNode");
    pRoot->AddAttribute("AnimDuration", MakeAttributeType(kComputedKind | ATTR_TYPE_F32), &m_fAnimDuration);
    if (OvAttribute* pObject = pRoot->AddAttribute("ObjectToPlayOn", MakeAttributeType(ATTR_TYPE_NODE_POINTER),
                                                   &m_pObjectToPlayOn))
        pObject->AddEnumName("OvSgNode");
    pRoot->AddAttribute("PlayBackSpeed", MakeAttributeType(ATTR_TYPE_F32), &m_fPlayBackSpeed);
    pRoot->AddAttribute("LeadInTime", MakeAttributeType(ATTR_TYPE_F32), &m_fLeadInTime);
    pRoot->AddAttribute("LeadOutTime", MakeAttributeType(ATTR_TYPE_F32), &m_fLeadOutTime);
    pRoot->AddAttribute("LoopCount", MakeAttributeType(ATTR_TYPE_F32), &m_fLoopCount);
    if (OvAttribute* pQueue = pRoot->AddAttribute("Queue", MakeAttributeType(0x10705u), &m_uiQueue))
    {
        for (const char* pcName : {"BASE", "CUTSCENE", "EXPRESSSION", "FACIAL_EXPRESSION", "LIPSYNC"})
            pQueue->AddEnumName(pcName);
    }
    if (OvAttribute* pBehaviour = pRoot->AddAttribute("QueueBehaviour", MakeAttributeType(0x10705u),
                                                      &m_uiQueueBehaviour))
    {
        // The order must follow the OV_QUEUE_ constants in Ov_TEventQueue.h, from WAIT at 0 to
        // FLUSH at 4, because the stored number itself is passed to QueueStream. The default of 2
        // is OVER.
        for (const char* pcName : {"WAIT", "OUT", "OVER", "CROSS", "FLUSH"})
            pBehaviour->AddEnumName(pcName);
    }
}

int OvSgTimeLineEvent_Animation::Reset(OvMessage* pMessage)
{
    // Called without looking at m_uiIsActive, so the end step must cope with an event that never
    // started.
    OnEnd();
    m_uiIsActive = 0;
    return OvSgTimeLineEventNodeBase::Reset(pMessage);
}

// Tries the cheapest source first and stops at the first animator found. When nothing is found the
// object link is cleared as well, so a non-null ObjectToPlayOn after this call means m_pAnimator
// is set.
void OvSgTimeLineEvent_Animation::ResolveAnimator()
{
    if (!m_pObjectToPlayOn)
        return;
    auto* pObject = dynamic_cast<OvSgNode*>(m_pObjectToPlayOn);
    if (!pObject)
    {
        // m_pAnimator keeps its earlier value on this path, but OnStart tests the object first and
        // so does not use it.
        OvSetCountedLink(m_pObjectToPlayOn, static_cast<OvNodeBase*>(nullptr));
        return;
    }
    // Held as a plain scene node because the tree search below also assigns to it; the cast at the
    // end narrows it to an animator.
    OvSgNode* pFound = dynamic_cast<OvSgAnimatorNode*>(pObject);
    if (!pFound)
    {
        if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pObject))
        {
            if (!pTransform->GetAnimator())
                pTransform->FindAnimatorNode();
            pFound = pTransform->GetAnimator();
        }
    }
    // The search begins at the parent's first child, so it can pick an animator found under a
    // sibling. An object without a parent gets no such search.
    if (!pFound && pObject->GetParent())
        pFound = FindNodeOfTypeInTree(pObject->GetParent()->GetFirstChild(), OvSgAnimatorNode::s_Rtti.GetClassId());
    OvSetCountedLink(m_pAnimator, dynamic_cast<OvSgAnimatorNode*>(pFound));
    if (!m_pAnimator)
        OvSetCountedLink(m_pObjectToPlayOn, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_Animation::OnAttributeEdited(OvAttribute* pAttribute)
{
    if (!pAttribute)
        return;
    // An edited Duration is turned into loops: 6 seconds over a 2 second stream gives a LoopCount
    // of 3. The test above 0 avoids dividing by the length of a stream not measured yet.
    if (pAttribute->IsNamed("Duration") && m_fAnimDuration > 0.0f)
        m_fLoopCount = m_fDuration / m_fAnimDuration;
    if (pAttribute->IsNamed("AnimationToPlay") || pAttribute->IsNamed("LoopCount"))
    {
        float fStream = 0.0f;
        if (StreamDuration(m_pAnimationToPlay, fStream))
        {
            // The other direction: a LoopCount of 2.5 on a 2 second stream makes Duration 5. The
            // stream is measured again on each such edit, so AnimDuration follows a newly chosen
            // animation.
            SetDuration(m_fLoopCount * fStream);
            m_fAnimDuration = fStream;
        }
    }
    if (pAttribute->IsNamed("ObjectToPlayOn") && m_pObjectToPlayOn)
        ResolveAnimator();
}

void OvSgTimeLineEvent_Animation::OnStart()
{
    if (!m_pObjectToPlayOn)
        return;
    if (m_pTeleportTo)
    {
        auto* pPlace = dynamic_cast<OvSgTransformNode*>(m_pTeleportTo);
        // A timeline actor moves itself; any other object has its matrices written directly, which
        // needs both it and the place to be transform nodes.
        if (OvTimelineActor* pActor = OvAsTimelineActor(m_pObjectToPlayOn))
        {
            pActor->Teleport(pPlace);
        }
        else if (auto* pObject = dynamic_cast<OvSgTransformNode*>(m_pObjectToPlayOn); pObject && pPlace)
        {
            if (OvMatrix44* pLocal = pObject->GetLocalMatrixForWrite())
                *pLocal = pPlace->m_LocalToWorld;
            pObject->m_uiExtFlags |= Bnf_WorldChanged;
            // The world matrix is set and committed here as well as the local one, so the move is
            // made before the stream is queued below.
            pObject->WorldMatrix() = pPlace->WorldMatrix();
            pObject->CommitWorldMatrix();
        }
    }
    if (!m_pAnimator)
        ResolveAnimator();
    if (!m_pAnimator)
        return;
    // The last argument is the play length in seconds: 3 loops of a 2 second stream give 6. The
    // playback speed is passed separately and does not change that product.
    OvSgAnimStreamNode* pStream =
        m_pAnimator->QueueStream(m_uiQueue, m_pAnimationToPlay, m_uiQueueBehaviour, m_fPlayBackSpeed, m_fLeadInTime,
                                 m_fLeadOutTime, m_fLoopCount * m_fAnimDuration);
    // The event keeps no hold on the queued stream, so ending or resetting the event has no
    // pointer through which to stop it.
    OvNodeBase::Release(pStream);
}
