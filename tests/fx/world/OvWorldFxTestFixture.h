#pragma once
// The set-up of the swoosh, flare, placer and fountain tests on top of the
// lightning tests': the application reads the clock double (node delta times),
// the material manager has a default material, the camera manager's default
// camera is the test camera, and definition trees built by a test are unlinked
// before they are released.
#include "OvDefTreeUnlink.h"
#include "OvLightningTestFixture.h"
#include "render/gl/OvMaterialManager.h"

class OvWorldEffectTest : public OvLightningTest
{
protected:
    void SetUp() override
    {
        OvLightningTest::SetUp();
        // The application finds the clock double by its name in its manager list.
        m_Nodes.m_pNextManager = &m_Clock;
        m_Clock.m_pNextManager = nullptr;
        m_pApp->CacheManagerPointers();
        m_pSavedDefaultCamera = m_pCameras->m_pDefaultCamera;
        m_pCameras->m_pDefaultCamera = m_pCamera;
        m_pSavedDefaultMaterial = m_pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT];
        m_pDefaultMaterial = NamedMaterial("TestDefaultMaterial");
        m_pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT] = m_pDefaultMaterial;
    }
    void TearDown() override
    {
        for (OvNodeBase* pNode : m_Definitions)
            if (auto* pDef = dynamic_cast<OvDefNode*>(pNode))
                OvUnlinkDefChildren(pDef);
        m_pMaterials->m_apBuiltIn[OV_MATERIAL_DEFAULT] = m_pSavedDefaultMaterial;
        m_pCameras->m_pDefaultCamera = m_pSavedDefaultCamera;
        m_Nodes.m_pNextManager = nullptr;
        m_pApp->CacheManagerPointers();
        OvLightningTest::TearDown();
    }
    OvSgCameraNode* m_pSavedDefaultCamera = nullptr;
    OvDefMaterialNode* m_pSavedDefaultMaterial = nullptr;
    OvDefMaterialNode* m_pDefaultMaterial = nullptr;
};
