#include "world/OvCameraConstraint.h"

#include "core/OvNodeBase.h"

OvConstraint::~OvConstraint()
{
    OvNodeBase::Release(m_pTarget);
    SetConstrained(nullptr);
}

void OvConstraint::Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained)
{
    if (pTarget)
        pTarget->AddRef();
    OvNodeBase::Release(m_pTarget);
    m_pTarget = pTarget;
    SetConstrained(pConstrained);
}

void OvConstraint::SetConstrained(OvNodeBase* pNode)
{
    // The owner is not counted: it deletes the constraint, and a count would
    // keep it alive for ever.
    if (pNode && pNode != m_pOwner)
        pNode->AddRef();
    if (m_pConstrained && m_pConstrained != m_pOwner)
        OvNodeBase::Release(m_pConstrained);
    m_pConstrained = pNode;
}
