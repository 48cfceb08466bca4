/*
 * Keeps a style instance linked to its emitter and to one pool of particles. SetParent finds the
 * emitter, and JoinPool then goes through that emitter's system to a container and pool, so it
 * does nothing before the style has an emitter. DetachFromEmitter undoes both links, on deletion
 * of the runtime data and again on destruction; a second call finds null links and changes
 * nothing.
 */
#include "fx/vparticle/OvSgVParticleStyleBase.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/vparticle/OvDefVParticleStyleBase.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"

OvSgVParticleStyleBase::~OvSgVParticleStyleBase()
{
    // Named with its class because a destructor cannot reach a derived override; the derived part
    // is already gone.
    OvSgVParticleStyleBase::DetachFromEmitter();
}

void OvSgVParticleStyleBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_VPARTICLE_STYLE_ICON;
    s_Rtti.m_pcIcon2 = OV_VPARTICLE_STYLE_ICON;
    s_Rtti.m_iClassFlagA = 0;
    if (pRoot)
        OvAttributeDeclarer{pRoot}.Add("LifeMul", ATTR_TYPE_F32, &LifeMul);
}

void OvSgVParticleStyleBase::DeleteRuntimeData()
{
    DetachFromEmitter();
    OvSgNode::DeleteRuntimeData();
}

void OvSgVParticleStyleBase::SetParent(OvSgNode* pParent)
{
    OvSgNode::SetParent(pParent);
    // The old emitter is left even if the new parent leads back to it, so the style is not listed
    // there twice.
    if (m_pEmitter)
    {
        m_pEmitter->RemoveStyle(this);
        m_pEmitter = nullptr;
    }
    if (!pParent)
        return;
    OvSgNode* pEmitter = pParent->IsKindOf(&OvSgVParticleEmitterNode::s_Rtti)
                             ? pParent
                             : OvSgNode::FindParentOfClass(pParent, &OvSgVParticleEmitterNode::s_Rtti);
    if (pEmitter)
    {
        m_pEmitter = static_cast<OvSgVParticleEmitterNode*>(pEmitter);
        m_pEmitter->AddStyle(this);
    }
}

void OvSgVParticleStyleBase::DetachFromEmitter()
{
    LeavePool();
    if (m_pEmitter)
        m_pEmitter->RemoveStyle(this);
    m_pEmitter = nullptr;
}

void OvSgVParticleStyleBase::ForgetTypeContainer(OvVParticleTypeContainerBase*)
{
    if (!m_pTypeContainer)
        return;
    // No pool is asked to remove the style here, because the container itself is going.
    m_pTypeContainer = nullptr;
    m_iPoolIndex = -1;
}

void OvSgVParticleStyleBase::JoinPool()
{
    if (m_pTypeContainer)
        return;
    const int32_t iTypeIndex = GetTypeIndex();
    // The -1 test must precede the cast below, which would turn it into a huge row number.
    if (!m_pEmitter || iTypeIndex == -1 || !m_pEmitter->m_pSystem)
        return;
    OvDefMaterialNode* pMaterial = GetMaterial();
    m_pTypeContainer = m_pEmitter->m_pSystem->GetTypeContainer(uint32_t(iTypeIndex), pMaterial);
    if (!m_pTypeContainer)
        return;
    m_iPoolIndex = m_pTypeContainer->FindOrCreatePool(this);
}

void OvSgVParticleStyleBase::LeavePool()
{
    if (m_pTypeContainer)
    {
        for (uint32_t i = 0; i < m_pTypeContainer->GetPoolCount(); ++i)
        {
            // Searches the pools for this user rather than relying on m_iPoolIndex, and stops at
            // the first that held it.
            if (m_pTypeContainer->GetPool(i)->RemoveUser(this))
                break;
        }
    }
    m_iPoolIndex = -1;
    m_pTypeContainer = nullptr;
}
