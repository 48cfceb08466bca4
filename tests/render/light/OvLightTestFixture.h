#pragma once
// Shared set-up of the light tests: the entity fixture (class records, managers,
// frame services, a window) plus a light manager of the test's own, the light
// stacks emptied, and helpers that make light definitions and placed instances in
// code. Lights made here are released after the test.
#include <gtest/gtest.h>

#include "render/OvEntityTestFixture.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvLightRecords.h"
#include "render/light/OvSgLightNode.h"

class OvLightTest : public OvEntityTest
{
protected:
    void SetUp() override
    {
        OvEntityTest::SetUp();
        m_pSavedLights = OvLightManager::s_pInstance;
        m_pLights = std::make_unique<OvLightManager>();
        OvLightManager::s_pInstance = m_pLights.get();
        OvGetLightListBases() = OvLightListBases();
    }

    void TearDown() override
    {
        OvGetLightStacks() = OvLightStacks();
        OvGetLightListBases() = OvLightListBases();
        OvEntityTest::TearDown();
        m_pLights->DeleteRuntimeData();
        m_pLights.reset();
        OvLightManager::s_pInstance = m_pSavedLights;
    }

    OvDefLightNode* MakeLightDef(uint32_t uiFlags, const OvVector4& colour = OvVector4(1, 1, 1, 1),
                                 float fRadius = 10.0f)
    {
        auto* pDef = Keep(new OvDefLightNode);
        pDef->AddRef();
        pDef->m_uiLightFlags = uiFlags;
        pDef->m_Colour = colour;
        pDef->m_fRadius = fRadius;
        return pDef;
    }

    // An instance of the definition at the position, its world matrix in both
    // buffers (axis row 2 given), its effective values applied.
    OvSgLightNode* MakeLight(OvDefLightNode* pDef, const OvVector3& at = OvVector3(),
                             const OvVector3& axis = OvVector3(0, 0, 1), OvSgNode* pParent = nullptr)
    {
        auto* pLight = Keep(dynamic_cast<OvSgLightNode*>(pDef->CreateInstance(0, "Lamp", pParent, 0)));
        for (uint32_t b = 0; b < 2; ++b)
        {
            OvMatrix44& m = pLight->GetWorldMatrix(b);
            m = OvMatrix44::Identity;
            m.m[2][0] = axis.x;
            m.m[2][1] = axis.y;
            m.m[2][2] = axis.z;
            m.SetTranslation(at);
        }
        pLight->ApplyDefinition();
        return pLight;
    }

    // A light of the type with runtime permission for entities.
    OvSgLightNode* MakeRuntimeLight(uint32_t uiType, const OvVector3& at, const OvVector4& colour = OvVector4(1, 1, 1, 1),
                                    float fRadius = 10.0f, const OvVector3& axis = OvVector3(0, 0, 1))
    {
        return MakeLight(MakeLightDef(uiType | OV_LIGHT_ALLOW_RUNTIME_ENTITY, colour, fRadius), at, axis);
    }

    std::unique_ptr<OvLightManager> m_pLights;
    OvNodeBase* m_pSavedLights = nullptr;
};
