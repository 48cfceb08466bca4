/*
 * Ties V-particle emitters and forces to the system above them in the scene graph and unties them
 * again. SetParent leaves the old system, searches from the new parent upwards and joins what it
 * finds. Detach, reached from both DeleteRuntimeData and the destructor, undoes that and, for an
 * emitter, also clears the links its styles hold to it. These links are plain pointers, so they
 * have to be cut before either side goes. Both CreateInstance methods share one helper that sets
 * up the new node.
 */
#include "fx/vparticle/OvVParticleEmitterStandIns.h"
#include <algorithm>

#include "fx/vparticle/OvVParticlePoolBase.h"

#include "core/OV_RTTI.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"

// The parent itself is tested first, so a node directly below a system joins that one even when
// another lies higher up.
OvSgVParticleSystemNode* OvFindVParticleSystem(OvSgNode* pParent)
{
    if (!pParent)
        return nullptr;
    if (pParent->IsKindOf(&OvSgVParticleSystemNode::s_Rtti))
        return static_cast<OvSgVParticleSystemNode*>(pParent);
    return static_cast<OvSgVParticleSystemNode*>(OvSgNode::FindParentOfClass(pParent, &OvSgVParticleSystemNode::s_Rtti));
}

OvSgNode* OvInstantiateVParticleTransform(OvDefTransformNode* pDef, OvSgTransformNode* pInstance, uint32_t uiId,
                                          const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pDef->InitInstance(pInstance, pDef->m_iAnimatorControlChannelIndex);
    // This reference belongs to the caller, who has to release it.
    pInstance->AddRef();
    return pInstance;
}

// --- Emitters ---------------------------------------------------------------------------

OvSgVParticleEmitterNode::~OvSgVParticleEmitterNode()
{
    Detach();
}

void OvSgVParticleEmitterNode::DeleteRuntimeData()
{
    Detach();
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgVParticleEmitterNode::Detach()
{
    if (m_pSystem)
        m_pSystem->RemoveEmitter(this);
    m_pSystem = nullptr;
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
    {
        // A style that has since moved to another emitter keeps its new link.
        if (GetStyle(i)->m_pEmitter == this)
            GetStyle(i)->m_pEmitter = nullptr;
    }
    GrowArrayFree(&m_Styles);
}

void OvSgVParticleEmitterNode::SetParent(OvSgNode* pParent)
{
    OvSgTransformNode::SetParent(pParent);
    // The old system must be left before m_pSystem is overwritten. A null parent finds no system
    // and leaves the emitter without one.
    if (m_pSystem)
        m_pSystem->RemoveEmitter(this);
    m_pSystem = OvFindVParticleSystem(pParent);
    if (m_pSystem)
        m_pSystem->AddEmitter(this);
}

void OvSgVParticleEmitterNode::AddStyle(OvSgVParticleStyleBase* pStyle)
{
    // Keeps each style listed once, which is why RemoveStyle can stop at its first match.
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
    {
        if (m_Styles.Get(i) == pStyle)
            return;
    }
    m_Styles.Append(static_cast<void*>(pStyle));
}

void OvSgVParticleEmitterNode::RemoveStyle(OvSgVParticleStyleBase* pStyle)
{
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
    {
        if (m_Styles.Get(i) == pStyle)
        {
            m_Styles.RemoveAt(i);
            return;
        }
    }
}

OvSgNode* OvDefVParticleEmitterNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                    int bWithChildren)
{
    return OvInstantiateVParticleTransform(this, new OvSgVParticleEmitterNode, uiId, pcName, pParent, bWithChildren);
}

// --- Forces -----------------------------------------------------------------------------

OvSgVParticleForceBase::~OvSgVParticleForceBase()
{
    Detach();
}

void OvSgVParticleForceBase::DeleteRuntimeData()
{
    Detach();
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgVParticleForceBase::Detach()
{
    if (m_pSystem)
        m_pSystem->RemoveForce(this);
    // Makes a second call do nothing, as when the destructor follows DeleteRuntimeData.
    m_pSystem = nullptr;
}

void OvSgVParticleForceBase::SetParent(OvSgNode* pParent)
{
    OvSgTransformNode::SetParent(pParent);
    if (m_pSystem)
        m_pSystem->RemoveForce(this);
    m_pSystem = OvFindVParticleSystem(pParent);
    if (m_pSystem)
        m_pSystem->AddForce(this);
}

OvSgNode* OvDefVParticleForceBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    return OvInstantiateVParticleTransform(this, new OvSgVParticleForceBase, uiId, pcName, pParent, bWithChildren);
}

void OvSgVParticleForceBase::Apply(OvVParticleRow*, OvVParticleRow* pVelocities, OvVParticleRow* pOut, OvVParticleRow*,
                                   uint32_t uiCount, float)
{
    // The base force passes velocities through unchanged. pOut needs room for uiCount rows and
    // must not start inside the source range, which std::copy does not allow.
    std::copy(pVelocities, pVelocities + uiCount, pOut);
}
