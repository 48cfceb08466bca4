/*
 * Limits and counts the spawning of one particle type instance. AllocateSpawnRecord asks CanSpawn
 * first, finds the pool through the emitter's system and counts the record it hands out in
 * m_iLiveCount. Records keep a plain pointer to their owner, so both the destructor and
 * DeleteRuntimeData pull them out of the pools of every live system before anything else goes.
 */
#include "fx/OvSgParticleNodeBase.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvDefNode.h"
#include "fx/OvDefParticleNodeBase.h"
#include "fx/OvParticleContainerBase.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"

OvSgParticleNodeBase::~OvSgParticleNodeBase()
{
    OvSgParticleSystemNode::ForgetParticleOwner(this);
    m_pEmitter = nullptr;
}

void OvSgParticleNodeBase::DeleteRuntimeData()
{
    OvSgParticleSystemNode::ForgetParticleOwner(this);
    // Set after the records have left, so the count ends at 0 whatever their removal did to it.
    m_iLiveCount = 0;
    OvSgRenderNode::DeleteRuntimeData();
}

OvSgParticleBase* OvSgParticleNodeBase::AllocateSpawnRecord(OvSgParticleEmitterNode* pEmitter, int32_t iPoolIndex)
{
    if (!pEmitter || !CanSpawn())
        return nullptr;
    OvSgParticleSystemNode* pSystem = pEmitter->m_pSystem;
    OvParticleContainerBase* pPool = pSystem && iPoolIndex >= 0 && uint32_t(iPoolIndex) < pSystem->m_Pools.GetCount()
                                         ? pSystem->GetPool(uint32_t(iPoolIndex))
                                         : nullptr;
    if (!pPool)
        return nullptr;
    ++m_iLiveCount;
    OvSgParticleBase* pRecord = pPool->Allocate();
    if (!pRecord)
        --m_iLiveCount;
    return pRecord;
}

void OvSgParticleNodeBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("LifeMultiplier", ATTR_TYPE_F32, &LifeMultiplier);
    decl.Add("DeathMultiplier", ATTR_TYPE_F32, &DeathMultiplier);
    decl.Add("MaxInstancesOverride", ATTR_TYPE_S32, &MaxInstancesOverride);
}

int OvSgParticleNodeBase::Reset(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    if (m_pDefinition)
        m_pDefinition->Reset(nullptr);
    m_iLiveCount = 0;
    return 1;
}

bool OvSgParticleNodeBase::CanSpawn() const
{
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return false;
    // The override replaces the definition's limit, even a stricter one: with 5, a spawn passes at
    // count 4 and is refused at count 5, and 0 refuses every spawn.
    if (MaxInstancesOverride != -1)
        return m_iLiveCount < MaxInstancesOverride;
    const auto* pDef = dynamic_cast<const OvDefParticleNodeBase*>(m_pDefinition);
    const int32_t iLimit = pDef ? pDef->MaxInstancesDefault : -1;
    return iLimit == -1 || m_iLiveCount < iLimit;
}
