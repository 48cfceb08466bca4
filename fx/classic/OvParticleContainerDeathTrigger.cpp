#include "fx/classic/OvParticleContainerDeathTrigger.h"

#include "fx/classic/OvSgDeathTriggerParticleNode.h"

void OvParticleContainerDeathTrigger::UpdateAll(OvSgParticleSystemNode* pSystem)
{
    if (!pSystem || OvParticleClockFrozen())
        return;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        OvSgBasicParticle& r = *m_ppRecords[i];
        auto* pOwner = static_cast<OvSgParticleNodeBase*>(r.m_pOwner);
        if (!pOwner || !pOwner->m_pDefinition)
            continue;
        switch (r.m_uiState)
        {
        case OV_PARTICLE_STATE_DYING: UpdateDyingParticle(&r, pSystem); break;
        case OV_PARTICLE_STATE_ALIVE: UpdateParticleLife(&r, pSystem); break;
        case OV_PARTICLE_STATE_DEAD:
        {
            // A target's trigger or update may reach this pool or let the owner
            // go: the owner is held meanwhile, and the record removed only when
            // it is still in its place.
            pOwner->AddRef();
            if (auto* pType = dynamic_cast<OvSgDeathTriggerParticleNode*>(pOwner))
                pType->FireTriggers(OvCopyParticleVector(r.m_Position));
            if (i < m_uiCount && m_ppRecords[i] == &r && r.m_pOwner == pOwner)
            {
                SwapOut(i);
                --pOwner->m_iLiveCount;
            }
            OvNodeBase::Release(pOwner);
            break;
        }
        default: break;
        }
    }
}

void OvParticleContainerDeathTrigger::BuildGeometry()
{
    if (m_uiCount == 0)
        return;
    OvParticleContainerBasic::BuildGeometry();
}
