/*
 * Gives an actor a move order at the moment the event starts. OnStart is the only step that acts:
 * Update and OnEnd are not overridden, so this class neither steers the actor during the span nor
 * recalls it at the end.
 */
#include "logic/OvTimeLineEvent_Move.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvSgTransformNode.h"
#include "logic/OvTimelineManager.h"
#include "logic/OvTimelineServices.h"

OV_RTTI OvDefTimeLineEvent_Move::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTimeLineEvent_Move",
                                        &OvDefTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE19"), 0, 224,
                                        &OvTimelineManager::s_pInstance, &OvNewObject<OvDefTimeLineEvent_Move>);
OV_RTTI OvSgTimeLineEvent_Move::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTimeLineEvent_Move",
                                       &OvSgTimeLineEventNodeBase::s_Rtti, OvMakeClassId("OE20"), 0, 256,
                                       &OvTimelineManager::s_pInstance, &OvNewObject<OvSgTimeLineEvent_Move>);

OvSgNode* OvDefTimeLineEvent_Move::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    auto* pInstance = new OvSgTimeLineEvent_Move;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->InitFromDefinition();
    return pInstance;
}

OvSgTimeLineEvent_Move::~OvSgTimeLineEvent_Move()
{
    OvSetCountedLink(m_pTarget, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(m_pActor, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_Move::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (OvAttribute* pActor = pRoot->AddAttribute("Actor", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pActor))
        pActor->AddEnumName("OvSgActorNode");
    pRoot->AddAttribute("Target", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pTarget);
}

void OvSgTimeLineEvent_Move::OnStart()
{
    OvTimelineActor* pActor = OvAsTimelineActor(m_pActor);
    // Both nodes are checked before the first setter, so an actor is not left with part of an
    // order.
    if (!pActor || !dynamic_cast<OvSgTransformNode*>(m_pTarget))
        return;
    pActor->SetTarget(m_pTarget);
    // The event's length is the time allowed for the way: a Duration of 4 gives the actor 4 s.
    pActor->SetMoveTime(m_fDuration);
    // Comes last, so the target and the move time are already in place when the behaviour changes.
    pActor->SetBehaviour("move");
}
