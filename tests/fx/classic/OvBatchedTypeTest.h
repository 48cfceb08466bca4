#pragma once
// The rig of the batched particle type tests (single-material, Lit,
// Refraction): a system with a type-test emitter, two definitions of one type
// and an instance of each, the first drawing with the debug material; records
// added straight into the type's pool and the system's render read back from
// the primitive manager.
#include <memory>
#include <vector>

#include "../OvClassicParticleTestSupport.h"
#include "render/debug/OvDebugTestFixture.h"

// A rig with two definitions of one type and an instance of each, the first
// drawing with the debug material.
template <class TDef, class TSg>
class BatchedTypeTest : public OvDebugTest
{
protected:
    void SetUp() override
    {
        OvDebugTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pScene = std::make_unique<fxtest::Scene>([this] { m_pApp->FlushAllDeferredDeletions(); });
        m_pRig = std::make_unique<fxtest::ClassicRig>(*m_pScene);
        m_pDefA = m_pScene->Def<TDef>("DefA");
        m_pDefB = m_pScene->Def<TDef>("DefB");
        m_pDefA->AssignMaterial(m_pDebug);
        m_pA = m_pRig->template Type<TSg>(m_pDefA, "A");
        m_pB = m_pRig->template Type<TSg>(m_pDefB, "B");
        UseCamera();
        Clear();
    }
    void TearDown() override
    {
        m_pDefA->ReleaseMaterial();
        m_pDefB->ReleaseMaterial();
        m_pRig.reset();
        m_pScene.reset();
        OvDebugTest::TearDown();
    }
    OvParticleContainerBasic& Pool() const
    {
        return *static_cast<OvParticleContainerBasic*>(m_pRig->m_pSystem->GetPool(uint32_t(TSg::s_iPoolIndex)));
    }
    OvSgBasicParticle* Add(OvSgNode* pOwner, const OvVector3& at)
    {
        return Fill(static_cast<OvSgBasicParticle*>(Pool().Allocate()), pOwner, at);
    }
    // A drawn, living record of the owner at the place, with a recognisable
    // colour, size and UV rectangle.
    template <class TRecord>
    static TRecord* Fill(TRecord* p, OvSgNode* pOwner, const OvVector3& at)
    {
        p->m_uiState = OV_PARTICLE_STATE_ALIVE;
        p->m_pOwner = pOwner;
        p->m_Position = at;
        p->m_Scale = OvVector3(1, 2, 1);
        p->m_uiColour = 0x80402010u;
        p->m_afUV[0] = 0.1f, p->m_afUV[1] = 0.2f, p->m_afUV[2] = 0.3f, p->m_afUV[3] = 0.4f;
        p->SetDrawn(true);
        return p;
    }
    std::vector<Drawn> Render()
    {
        Clear();
        m_pRig->m_pSystem->Render();
        return Submitted();
    }

    std::unique_ptr<fxtest::Scene> m_pScene;
    std::unique_ptr<fxtest::ClassicRig> m_pRig;
    TDef* m_pDefA = nullptr;
    TDef* m_pDefB = nullptr;
    TSg* m_pA = nullptr;
    TSg* m_pB = nullptr;
};
