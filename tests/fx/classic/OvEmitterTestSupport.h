#pragma once
// What the emitter and type tests of the classic folder share: probe particle
// types that count their spawns (and can take a launched record from the
// emitter without drawing of their own), and a rig with a particle system at
// fixed steps, an emitter of the class under test and probes below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../OvClassicParticleTestSupport.h"
#include "fx/OvDefBasicParticleNode.h"
#include "fx/OvSgBasicParticleNode.h"

namespace fxtest
{
// A type that logs "<name>" at every spawn and "reset <name>" at its reset; with m_bLaunch it also has the
// emitter launch a record of its own (InitParticleMotion) and keeps it.
class ProbeType : public OvSgBasicParticleNode
{
public:
    void SpawnParticle(OvSgParticleEmitterNode* pEmitter) override
    {
        ++m_iSpawns;
        Log().push_back(Name(this));
        if (!m_bLaunch)
            return;
        OvSgBasicParticle record;
        record.m_fAge = 0.0f;
        pEmitter->InitParticleMotion(&record);
        m_Records.push_back(record);
    }
    int Reset(OvMessage* pMessage) override
    {
        Log().push_back("reset " + Name(this));
        return OvSgBasicParticleNode::Reset(pMessage);
    }
    int m_iSpawns = 0;
    bool m_bLaunch = false;
    std::vector<OvSgBasicParticle> m_Records;
};

class ProbeTypeDef : public OvDefBasicParticleNode
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return InstantiateType(new ProbeType, uiId, pcName, pParent, bWithChildren);
    }
};

// A system stepping dt seconds per update, an emitter of definition class D
// below it, and probe types made below the emitter.
template <class D>
class EmitterRig
{
public:
    EmitterRig(Scene& rScene, float fStep = 0.1f) : m_rScene(rScene)
    {
        m_pSystemDef = rScene.Def<OvDefParticleSystemNode>("SystemDef");
        m_pDef = rScene.Def<D>("EmitterDef");
        m_pProbeDef = rScene.Def<ProbeTypeDef>("ProbeDef");
        m_pSystem = rScene.Make<OvSgParticleSystemNode>(m_pSystemDef, "System");
        m_pSystem->m_uiBaseFlags |= Bnf_Enabled;
        m_pSystem->m_bStepping = 1;
        m_pSystem->m_fFixedStep = fStep;
        m_pEmitter = rScene.Make<OvSgParticleEmitterNode>(m_pDef, "Emitter", m_pSystem);
        m_pEmitter->m_uiBaseFlags |= Bnf_Enabled;
        m_pEmitter->Reset(nullptr);
        m_pEmitter->m_uiBaseFlags &= ~Bnf_ResetPending;
    }
    ProbeType* Probe(const char* pcName, bool bLaunch = false)
    {
        auto* pType = m_rScene.Make<ProbeType>(m_pProbeDef, pcName, m_pEmitter);
        pType->m_uiBaseFlags |= Bnf_Enabled;
        pType->m_bLaunch = bLaunch;
        return pType;
    }
    // The spawns of n updates, one count per update.
    std::vector<int> Run(ProbeType* pProbe, int n)
    {
        std::vector<int> counts;
        for (int i = 0; i < n; ++i)
        {
            const int iBefore = pProbe->m_iSpawns;
            m_pEmitter->Update();
            counts.push_back(pProbe->m_iSpawns - iBefore);
        }
        return counts;
    }
    // Places the emitter: local matrix and both world copies (the previous
    // frame's copy from rPrevious).
    void Place(const OvMatrix44& rNow, const OvMatrix44& rPrevious)
    {
        m_pEmitter->m_LocalToWorld = rNow;
        m_pEmitter->GetWorldMatrix(FrameBufferIndex.load()) = rNow;
        m_pEmitter->GetWorldMatrix(FrameBufferIndex.load() ^ 1u) = rPrevious;
    }

    Scene& m_rScene;
    OvDefParticleSystemNode* m_pSystemDef = nullptr;
    D* m_pDef = nullptr;
    ProbeTypeDef* m_pProbeDef = nullptr;
    OvSgParticleSystemNode* m_pSystem = nullptr;
    OvSgParticleEmitterNode* m_pEmitter = nullptr;
};

inline OvMatrix44 At(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetTranslation(OvVector3(x, y, z));
    return m;
}

inline void ExpectVectorNear(const OvVector3& a, const OvVector3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
}  // namespace fxtest
