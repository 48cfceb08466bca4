/*
 * Hands the physics manager's callbacks on to the OvActorPhysics of the owning actor. A frame
 * opens with BeginPhysicsFrame and closes with ApplyCollisionCorrection; between them each
 * sub-step prepares the body, collects its contacts and applies the push. What is gathered on the
 * way is kept in the actor's physics object, not here.
 */
#include "actor/OvSgActorRigidBodyNode.h"

#include "actor/OvSgActorNode.h"
#include "core/OvSgTransformNode.h"

void OvSgActorRigidBodyNode::PreStep(float /*fStep*/)
{
    if (!m_pOwner)
        return;
    m_pOwner->m_Physics.PrepareBodyForStep();
    // A hidden or disabled actor does not collide.
    const OvSgTransformNode* pTransform = m_pOwner->GetTransformNode();
    // An actor without a transform node is judged by its own enabled bit alone. The test follows
    // PrepareBodyForStep, so the switch-off has the last word.
    const bool bShown = (m_pOwner->m_uiBaseFlags & Bnf_Enabled) &&
                        (!pTransform || (pTransform->m_uiBaseFlags & (Bnf_Enabled | Bnf_ActiveRender)) ==
                                            (Bnf_Enabled | Bnf_ActiveRender));
    if (!bShown)
        SetBroadPhaseEnabled(false);
}

void OvSgActorRigidBodyNode::OnContactManifold(OvContactManifold* pManifold)
{
    if (m_pOwner)
        m_pOwner->m_Physics.CollectContacts(pManifold);
}

void OvSgActorRigidBodyNode::PostStep(float /*fStep*/)
{
    if (m_pOwner)
        m_pOwner->m_Physics.ApplyStepPush();
}

void OvActorPhysicsListener::OnAfterFrameStep()
{
    if (m_pOwner)
        m_pOwner->m_Physics.ApplyCollisionCorrection();
}

void OvActorPhysicsListener::OnBeforeFrameStep()
{
    if (m_pOwner)
        m_pOwner->m_Physics.BeginPhysicsFrame();
}

void OvActorPhysicsListener::OnObjectRemoved(OvSgBodyNode* pBody)
{
    if (m_pOwner)
        m_pOwner->m_Physics.ForgetObject(pBody);
}
