/*
 * Forwards a tracer record's living and dying updates to the Basic container and keeps its
 * five-point position history.
 */
#include "fx/classic/OvSgTracerParticle.h"

#include "fx/OvParticleContainerBasic.h"

void OvSgTracerParticle::UpdateLiving(OvSgParticleSystemNode* pSystem)
{
    OvParticleContainerBasic::UpdateParticleLife(this, pSystem);
}

void OvSgTracerParticle::UpdateDying(OvSgParticleSystemNode* pSystem)
{
    OvParticleContainerBasic::UpdateDyingParticle(this, pSystem);
}

void OvSgTracerParticle::AdvanceHistory(float dt, float fStepLength)
{
    m_fHistoryTimer += dt;
    if (!(m_fHistoryTimer >= fStepLength))
        return;
    m_fHistoryTimer = 0.0f;
    // Runs from the oldest end so that each point is read before it is overwritten; counting
    // upwards would copy H0 into H1 to H4.
    for (int i = OV_TRACER_HISTORY - 1; i > 0; --i)
        m_aHistory[i] = OvCopyParticleVector(m_aHistory[i - 1]);
    m_aHistory[0] = OvCopyParticleVector(m_Position);
}

void OvSgTracerParticle::ResetHistory()
{
    for (OvVector3& h : m_aHistory)
        h = OvCopyParticleVector(m_Position);
}
