#pragma once
// What the particle-shape tests share: the prim manager's test set-up with a
// recording prim manager (every reservation with the streams written into it,
// then the real submission), a clock double, a scripted C-library random
// sequence, an active camera at the origin, and a rig of an emitter and a
// particle shape made from definitions in code, the shape fed by the emitter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/OvCRand.h"
#include "core/OvRandom.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvSgMdlEmitterNode.h"
#include "fx/imported/OvSgMdlParticleFieldNode.h"
#include "fx/imported/OvSgMdlParticleNode.h"
#include "render/debug/OvPrimManagerTestFixture.h"
#include "render/debug/OvRecordingPrimManager.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace mdlshape
{
// The values the C-library shim hands out, in order (0 once they run out).
inline std::vector<int>& RandScript()
{
    static std::vector<int> s_Values;
    return s_Values;
}
inline int ScriptedRand()
{
    std::vector<int>& values = RandScript();
    if (values.empty())
        return 0;
    const int iValue = values.front();
    values.erase(values.begin());
    return iValue;
}

// One reservation as the shape made and wrote it, and the manager recording them.
using Batch = OvRecordedPrims;
using RecordingPrims = OvRecordingPrimManager;

inline void SetWorld(OvSgTransformNode* pNode, const OvMatrix44& m)
{
    pNode->m_LocalToWorld = m;
    pNode->m_WorldMatrix[0] = m;
    pNode->m_WorldMatrix[1] = m;
}
inline OvMatrix44 Translation(float x, float y, float z)
{
    OvMatrix44 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}
}  // namespace mdlshape

class MdlShapeTest : public OvPrimTest
{
protected:
    void SetUp() override
    {
        OvPrimTest::SetUp();
        m_pRecorder = UsePrims<mdlshape::RecordingPrims>();

        m_pSavedClock = OvClockManager::s_pInstance;
        // The application reads its frame time from the clock it lists.
        m_pApp->m_pFirstManager = &m_Clock;
        m_pApp->CacheManagerPointers();
        m_Clock.m_uiExtFlags |= Bnf_Static;
        m_Clock.m_fFrameTime = 0.125f;
        OvClockManager::s_pInstance = &m_Clock;
        OvSetCRandSource(&mdlshape::ScriptedRand);
        mdlshape::RandScript().clear();
        OvRandom::Engine().Seed(1);

        m_pCameras = OvCameraManager::Get();
        ASSERT_NE(m_pCameras, nullptr);
        m_pSavedCamera = m_pCameras->m_pActiveCamera;
        m_pCamera = new OvSgCameraNode;
        m_pCamera->AddRef();
        mdlshape::SetWorld(m_pCamera, OvMatrix44());
        m_pCameras->m_pActiveCamera = m_pCamera;

        m_pMaterial = NamedMaterial("ShapeMaterial");
    }

    void TearDown() override
    {
        for (OvSgNode* pNode : m_Instances)
        {
            pNode->DeleteRuntimeData();
            OvNodeBase::Release(pNode);
        }
        for (OvNodeBase* pDef : m_Definitions)
            OvNodeBase::Release(pDef);
        if (m_pCameras)
            m_pCameras->m_pActiveCamera = m_pSavedCamera;
        OvNodeBase::Release(m_pCamera);
        OvSetCRandSource(nullptr);
        OvClockManager::s_pInstance = m_pSavedClock;
        m_pApp->m_pFirstManager = nullptr;
        m_pApp->CacheManagerPointers();
        OvPrimTest::TearDown();
    }

    template <class T>
    T* Definition(const char* pcName)
    {
        auto* p = new T;
        p->AddRef();
        p->SetName(pcName);
        m_Definitions.push_back(p);
        return p;
    }
    template <class T>
    T* Instance(OvDefNode* pDef)
    {
        OvSgNode* p = pDef->CreateInstance(0, nullptr, nullptr, 1);
        if (p)
            m_Instances.push_back(p);
        return dynamic_cast<T*>(p);
    }

    // An emitter (directional along +y, speed 1, at the given rate) feeding a
    // shape of the given maximum (lifetime 10 s, 1 x 1, the test's material).
    void MakeRig(float fRate, uint32_t uiMax)
    {
        m_pEmitterDef = Definition<OvDefMdlEmitterNode>("Emitter");
        m_pEmitterDef->m_fRate = fRate;
        m_pEmitterDef->m_afDirection[1] = 1.0f;
        m_pEmitterDef->m_fSpeedMin = m_pEmitterDef->m_fSpeedMax = 1.0f;
        m_pShapeDef = Definition<OvDefMdlParticleNode>("a|b|Shape");
        m_pShapeDef->m_uiMaxParticles = uiMax;
        m_pShapeDef->m_fLifetimeMin = m_pShapeDef->m_fLifetimeMax = 10.0f;
        m_pShapeDef->m_fWidth = m_pShapeDef->m_fHeight = 1.0f;
        m_pShapeDef->SetMaterial(m_pMaterial);
        m_pEmitter = Instance<OvSgMdlEmitterNode>(m_pEmitterDef);
        m_pShape = Instance<OvSgMdlParticleNode>(m_pShapeDef);
        ASSERT_NE(m_pEmitter, nullptr);
        ASSERT_NE(m_pShape, nullptr);
        ASSERT_EQ(m_pShape->GetCapacity(), uiMax);
        m_pShape->m_pSourceEmitter = m_pEmitter;
    }
    // A field of the kind, linked into the shape's second list.
    OvSgMdlParticleFieldNode* AddField(uint32_t uiKind, float fMagnitude)
    {
        auto* pDef = Definition<OvDefMdlParticleFieldNode>("Field");
        pDef->m_uiKind = uiKind;
        pDef->m_fMagnitude = fMagnitude;
        auto* pField = Instance<OvSgMdlParticleFieldNode>(pDef);
        m_pShape->AddField(pField, false);
        return pField;
    }
    // Puts particles in the ring by hand: n live from uiFirst on, each at rest
    // at the origin, alpha 255, never ageing.
    void FillRing(uint32_t uiFirst, uint32_t uiCount)
    {
        const uint32_t c = m_pShape->GetCapacity();
        for (uint32_t i = 0; i < c; ++i)
            m_pShape->GetParticle(i) = OvMdlParticle{};
        for (uint32_t j = 0; j < uiCount; ++j)
        {
            OvMdlParticle& p = m_pShape->GetParticle((uiFirst + j) % c);
            p.m_fInvLifetime = 0.0f;
            p.m_Colour = OvRGBA(255, 255, 255, 255);
            p.m_Velocity = OvVector3(1.0f, 0.0f, 0.0f);
        }
        m_pShape->m_uiFirstLive = m_pShape->m_uiWriteIndex = uiFirst;
        m_pShape->m_uiLiveCount = uiCount;
        m_pShape->m_uiFreeCount = c - uiCount;
    }
    // The oldest living particle (survivors slide along the ring).
    OvMdlParticle& First() { return m_pShape->GetParticle(m_pShape->m_uiFirstLive); }
    void Step(float fStep = 0.125f)
    {
        m_Clock.m_fFrameTime = fStep;
        m_pShape->Update();
    }

    mdlshape::RecordingPrims* m_pRecorder = nullptr;
    OvClockManager m_Clock;
    OvNodeBase* m_pSavedClock = nullptr;
    OvCameraManager* m_pCameras = nullptr;
    OvNodeBase* m_pSavedCamera = nullptr;
    OvSgCameraNode* m_pCamera = nullptr;
    OvDefMaterialNode* m_pMaterial = nullptr;
    OvDefMdlEmitterNode* m_pEmitterDef = nullptr;
    OvDefMdlParticleNode* m_pShapeDef = nullptr;
    OvSgMdlEmitterNode* m_pEmitter = nullptr;
    OvSgMdlParticleNode* m_pShape = nullptr;
    std::vector<OvSgNode*> m_Instances;
    std::vector<OvNodeBase*> m_Definitions;
};
