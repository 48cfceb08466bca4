#pragma once
// What the classic particle type tests share: a generator that hands out given
// values in order (and counts the draws), a rig with a particle system, a
// stand-in emitter below it and type instances below the emitter (with the real
// pool prototypes), a stopped clock, and the expected values of the curves and
// tiles worked out from their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "OvParticleTestSupport.h"
#include "core/OvCRand.h"
#include "fx/OvDefBasicParticleNode.h"
#include "fx/OvParticleContainerBasic.h"
#include "fx/OvParticleContainerStatic.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvSgBasicParticleNode.h"
#include "runtime/OvClockManager.h"

namespace fxtest
{
// Installs a source answering the queued values in order (0 once they run out).
class ScriptedRand
{
public:
    ScriptedRand() { OvSetCRandSource(&Next); }
    ~ScriptedRand()
    {
        OvSetCRandSource(nullptr);
        Values().clear();
        Calls() = 0;
    }
    void Queue(std::initializer_list<int> values) { Values().insert(Values().end(), values); }
    static int& Calls()
    {
        static int s_iCalls = 0;
        return s_iCalls;
    }

private:
    static std::deque<int>& Values()
    {
        static std::deque<int> s_Values;
        return s_Values;
    }
    static int Next()
    {
        ++Calls();
        if (Values().empty())
            return 0;
        const int i = Values().front();
        Values().pop_front();
        return i;
    }
};

// A clock installed as the frame clock for the test's length.
class TestClock
{
public:
    TestClock() : m_pSaved(OvClockManager::s_pInstance)
    {
        m_Clock.m_uiExtFlags |= Bnf_Static;
        OvClockManager::s_pInstance = &m_Clock;
    }
    ~TestClock() { OvClockManager::s_pInstance = m_pSaved; }
    OvClockManager m_Clock;
    OvNodeBase* m_pSaved;
};

// An emitter for the type tests: it places a record at its world position and
// launches it with m_Velocity without drawing, and spawns one particle of every
// type per update, so a test sees only the type's own draws.
class TypeTestEmitter : public OvSgParticleEmitterNode
{
public:
    void Update() override
    {
        if (!m_pSystem || !(m_uiBaseFlags & Bnf_Enabled) || OvParticleManager::ParticlesDisabled())
            return;
        for (uint32_t i = 0; i < m_uiTypeCount; ++i)
            m_ppTypes[i]->SpawnParticle(this);
    }
    void InitParticlePosition(OvSgStaticParticle* pParticle) override
    {
        pParticle->m_uiState = OV_PARTICLE_STATE_ALIVE;
        pParticle->m_Position = GetWorldPosition();
    }
    void InitParticleMotion(OvSgBasicParticle* pParticle) override
    {
        InitParticlePosition(pParticle);
        pParticle->m_Velocity = OvCopyParticleVector(m_Velocity);
    }
    OvVector3 m_Velocity;
};

class TypeTestEmitterDef : public OvDefParticleEmitterNode
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return InstantiateEmitter(new TypeTestEmitter, uiId, pcName, pParent, bWithChildren);
    }
};

// A system with a type-test emitter; types are made below the emitter. The
// system runs fixed 0.1 s steps.
class ClassicRig
{
public:
    explicit ClassicRig(Scene& rScene) : m_rScene(rScene)
    {
        m_pSystemDef = rScene.Def<OvDefParticleSystemNode>("SystemDef");
        m_pEmitterDef = rScene.Def<TypeTestEmitterDef>("EmitterDef");
        m_pSystem = rScene.Make<OvSgParticleSystemNode>(m_pSystemDef, "System");
        m_pEmitter = rScene.Make<TypeTestEmitter>(m_pEmitterDef, "Emitter", m_pSystem);
        m_pSystem->m_uiBaseFlags |= Bnf_Enabled;
        m_pEmitter->m_uiBaseFlags |= Bnf_Enabled;
        m_pSystem->m_bStepping = 1;
        m_pSystem->m_fFixedStep = 0.1f;
    }

    template <class TInstance = OvSgBasicParticleNode, class TDef>
    TInstance* Type(TDef* pDef, const char* pcName = "Type")
    {
        auto* pType = m_rScene.Make<TInstance>(pDef, pcName, m_pEmitter);
        pType->m_uiBaseFlags |= Bnf_Enabled;
        return pType;
    }
    OvParticleContainerBasic& Basic() const
    {
        return *static_cast<OvParticleContainerBasic*>(m_pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex)));
    }
    OvParticleContainerStatic& Static() const
    {
        return *static_cast<OvParticleContainerStatic*>(
            m_pSystem->GetPool(uint32_t(OvSgStaticParticleNode::s_iPoolIndex)));
    }
    // The emitter's spawn (one particle of each type), then one system update.
    void Spawn() { m_pEmitter->Update(); }
    void Step() { m_pSystem->Update(); }

    Scene& m_rScene;
    OvDefParticleSystemNode* m_pSystemDef = nullptr;
    TypeTestEmitterDef* m_pEmitterDef = nullptr;
    OvSgParticleSystemNode* m_pSystem = nullptr;
    TypeTestEmitter* m_pEmitter = nullptr;
};

inline uint32_t Alpha(uint32_t uiColour)
{
    return uiColour >> 24;
}
}  // namespace fxtest
