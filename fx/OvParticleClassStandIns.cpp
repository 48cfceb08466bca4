/*
 * An emitter finds its particle system when it is instantiated and then, on each update, asks each
 * of its particle types to spawn, passing itself along. InitParticlePosition and
 * InitParticleMotion give a particle its starting state. The emitter holds a counted reference to
 * each type in a growing array, which Detach gives back together with the link to the system.
 */
#include "fx/OvParticleClassStandIns.h"

#include <atomic>
#include <cstdlib>

#include "core/OV_RTTI.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgParticleSystemNode.h"

OvSgParticleEmitterNode::~OvSgParticleEmitterNode()
{
    Detach();
}

void OvSgParticleEmitterNode::DeleteRuntimeData()
{
    Detach();
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgParticleEmitterNode::Update()
{
    if (!m_pSystem || !(m_uiBaseFlags & Bnf_Enabled) || OvParticleManager::ParticlesDisabled())
        return;
    for (uint32_t i = 0; i < m_uiTypeCount; ++i)
    {
        // The count applies per type and per update, whatever the time step: 2 types with a count
        // of 3 make 6 calls.
        for (uint32_t n = 0; n < m_uiStandInSpawnCount; ++n)
            m_ppTypes[i]->SpawnParticle(this);
    }
}

void OvSgParticleEmitterNode::InitParticlePosition(OvSgStaticParticle* pParticle)
{
    const auto* pSystemDef =
        m_pSystem ? dynamic_cast<const OvDefParticleSystemNode*>(m_pSystem->m_pDefinition) : nullptr;
    pParticle->m_uiState = OV_PARTICLE_STATE_ALIVE;
    // In system space the particle starts from the emitter's local translation; without a system
    // or with another kind of definition, from its world position.
    if (pSystemDef && pSystemDef->SystemSpace)
    {
        const OvMatrix44* pLocal = GetLocalMatrix();
        pParticle->m_Position = pLocal ? pLocal->GetTranslation() : OvVector3();
    }
    else
        pParticle->m_Position = GetWorldPosition();
}

void OvSgParticleEmitterNode::InitParticleMotion(OvSgBasicParticle* pParticle)
{
    InitParticlePosition(pParticle);
    pParticle->m_Velocity = OvCopyParticleVector(m_StandInVelocity);
}

// May run twice, from DeleteRuntimeData and again from the destructor: the second pass finds no
// system, no types and a null array.
void OvSgParticleEmitterNode::Detach()
{
    if (m_pSystem)
        m_pSystem->RemoveEmitter(this);
    m_pSystem = nullptr;
    // The array is moved into locals and the members cleared first, so anything a release sets off
    // sees an emitter without types.
    OvSgParticleNodeBase** ppTypes = m_ppTypes;
    const uint32_t uiCount = m_uiTypeCount;
    m_ppTypes = nullptr;
    m_uiTypeCount = 0;
    m_uiTypeCapacity = 0;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // The type may have been given another emitter meanwhile, and that link must stay. This is
        // done before the release, which may destroy the type.
        if (ppTypes[i]->m_pEmitter == this)
            ppTypes[i]->m_pEmitter = nullptr;
        OvNodeBase::Release(ppTypes[i]);
    }
    std::free(ppTypes);
}

bool OvSgParticleEmitterNode::HasParticleType(const OvSgParticleNodeBase* pType) const
{
    for (uint32_t i = 0; i < m_uiTypeCount; ++i)
    {
        if (m_ppTypes[i] == pType)
            return true;
    }
    return false;
}

bool OvSgParticleEmitterNode::AddParticleType(OvSgParticleNodeBase* pType)
{
    if (!pType || HasParticleType(pType))
        return false;
    if (m_uiTypeCount == m_uiTypeCapacity)
    {
        // Capacities run 4, 6, 9, 13.
        const uint32_t uiCapacity = m_uiTypeCapacity == 0 ? 4u : m_uiTypeCount + m_uiTypeCount / 2;
        // Kept in a local so that a failed realloc leaves the old array and its count valid.
        auto** ppTypes = static_cast<OvSgParticleNodeBase**>(std::realloc(m_ppTypes, uiCapacity * sizeof(OvSgParticleNodeBase*)));
        if (!ppTypes)
            return false;
        m_ppTypes = ppTypes;
        m_uiTypeCapacity = uiCapacity;
    }
    m_ppTypes[m_uiTypeCount] = pType;
    // Release order makes the slot written above visible to a thread that reads the new count with
    // acquire order.
    std::atomic_ref<uint32_t>(m_uiTypeCount).fetch_add(1, std::memory_order_release);
    pType->AddRef();
    return true;
}

OvSgNode* OvDefParticleEmitterNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                   int bWithChildren)
{
    return InstantiateEmitter(new OvSgParticleEmitterNode, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvDefParticleEmitterNode::InstantiateEmitter(OvSgParticleEmitterNode* pEmitter, uint32_t uiId,
                                                       const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    Instantiate(pEmitter, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pEmitter, m_iAnimatorControlChannelIndex);
    // Done after Instantiate, which has been given the parent the search depends on.
    if (OvSgParticleSystemNode* pSystem = OvParticleManager::FindOwningSystem(pEmitter))
    {
        pSystem->AddEmitter(pEmitter);
        pEmitter->m_pSystem = pSystem;
    }
    pEmitter->AddRef();
    return pEmitter;
}
