/*
 * Spawns particles over a repeating cycle in which rate and launch speed follow two curves of the
 * emitter's age. Update waits out the initial delay and the pause, advances the age, derives the
 * current rate and speed factor from age over lifetime, and passes rate times time step on to
 * SpawnParticles. The particle types call InitParticleMotion back from inside that call, so the
 * speed factor must be set before it. Reset and Trigger put the age back to 0.
 */
#include "fx/classic/OvSgParticleEmitterExtendedNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvParticleManager.h"
#include "fx/OvParticlePool.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/classic/OvDefParticleEmitterExtendedNode.h"

bool OvEmitterCurve(uint32_t uiStrategy, float t, float& rfFactor)
{
    if (uiStrategy == 0)
    {
        rfFactor = 1.0f;
        return true;
    }
    return OvParticleStrategyFactor(uiStrategy, t, rfFactor);
}

void OvSgParticleEmitterExtendedNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareEmitterClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    const uint32_t uiState = ATTR_NOT_SAVED | ATTR_READ_ONLY | ATTR_TYPE_F32;
    decl.Add("InternalEmitterAge", uiState, &InternalEmitterAge);
    decl.Add("InternalCurrentSpawnRate", uiState, &InternalCurrentSpawnRate);
    decl.Add("InternalCurrentSpawnVelocity", uiState, &InternalCurrentSpawnVelocity);
}

int OvSgParticleEmitterExtendedNode::Reset(OvMessage* pMessage)
{
    ResetEmitter(pMessage);
    InternalCurrentSpawnRate = 0.0f;
    InternalCurrentSpawnVelocity = 0.0f;
    InternalEmitterAge = 0.0f;
    return 1;
}

int OvSgParticleEmitterExtendedNode::Trigger(OvMessage* pMessage)
{
    OvSgParticleEmitterNode::Trigger(pMessage);
    InternalEmitterAge = 0.0f;
    return 1;
}

void OvSgParticleEmitterExtendedNode::InitParticleMotion(OvSgBasicParticle* pParticle)
{
    OvSgParticleEmitterNode::InitParticleMotion(pParticle);
    // Only the stored velocity is scaled; the position was already set by the base launch.
    if (pParticle)
        pParticle->m_Velocity = pParticle->m_Velocity * InternalCurrentSpawnVelocity;
}

void OvSgParticleEmitterExtendedNode::Update()
{
    const float S = SpawnRateMultiplier;
    // Written as a negated test so that a multiplier that is not a number also stops here.
    if (!(S > 0.0f) || OvParticleClockFrozen())
        return;
    const auto* pDef = dynamic_cast<const OvDefParticleEmitterExtendedNode*>(m_pDefinition);
    if (!pDef || !m_pSystem)
        return;
    const OvDefParticleEmitterExtendedNode& d = *pDef;
    const float dt = GetSpawnTimeStep();
    m_fInitialDelayTimer -= dt;
    if (m_fInitialDelayTimer > 0.0f)
        return;
    // The pause between cycles, in constant and burst spawning alike.
    m_fSpawnDelayTimer -= dt;
    if (m_fSpawnDelayTimer > 0.0f)
        return;
    const OvParticleManager* pManager = OvParticleManager::Get();
    const float G = pManager ? pManager->GlobalSpawnRateMultiplier : 1.0f;
    const float P = d.SpawnRatePps;
    const float L = d.EmitterLifetime;
    InternalEmitterAge += dt;
    InternalCurrentSpawnRate = 0.0f;
    // Within the cycle, age over lifetime gives the curve position: age 0.5 of lifetime 2 is t =
    // 0.25. If a curve is refused, the rate stays at the 0 set above, while the speed factor keeps
    // its last value.
    if (InternalEmitterAge > 0.0f && InternalEmitterAge <= L)
    {
        const float t = InternalEmitterAge / L;
        float fFactor = 0.0f;
        if (OvEmitterCurve(d.SpawnRateStrategy, t, fFactor))
            InternalCurrentSpawnRate = S * P * G * fFactor;
        if (OvEmitterCurve(d.SpawnVelocityStrategy, t, fFactor))
            InternalCurrentSpawnVelocity = fFactor;
    }
    // A lifetime of 0 can never enter the branch above, so it gets the plain rate and a speed
    // factor of 1.
    if (L == 0.0f)
    {
        InternalCurrentSpawnRate = S * P * G;
        InternalCurrentSpawnVelocity = 1.0f;
    }
    if (m_uiSpawningsDone >= uint32_t(d.NumSpawnings))
        return;
    if (InternalEmitterAge > L)
    {
        InternalEmitterAge = 0.0f;
        // The timer is 0 or below here, so its overshoot shortens the next pause: delay 1 and
        // timer -0.02 give 0.98 before the random part.
        m_fSpawnDelayTimer = d.SpawnDelay + m_fSpawnDelayTimer + d.SpawnDelayRandom * OvParticleDraw();
        // Constant spawning does not count its cycles: only NumSpawnings 0 stops it.
        if (!d.ConstantSpawn)
            ++m_uiSpawningsDone;
    }
    const float n = InternalCurrentSpawnRate * dt;
    // Not above 0, or not a number: nothing, and nothing carried.
    if (!(n > 0.0f) || !std::isfinite(n))
        return;
    SpawnParticles(AccumulateCount(n));
}
