#pragma once
// Shared set-up of the texture tests: the class records built (so the texture
// manager singleton and the clock exist), a test application whose deferred
// deletions are flushed at the end, counted references released by the fixture,
// the per-unit tables and the staging lists reset, and the clock's frame and
// frame time set by the test.
#include <gtest/gtest.h>

#include <vector>

#include "OvGLTestContext.h"
#include "core/OvTestApplication.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvCurrentMaterial.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvDefImage.h"

// Gives image blocks back as the engine's application does.
class OvTextureTestApplication : public OvTestApplication
{
public:
    OvTextureTestApplication() { m_bFindInManagers = true; }
    int FreeImage(OvNodeBase* pNode) override
    {
        OvTestApplication::FreeImage(pNode);
        return OvReleaseNodeImageBlock(pNode);
    }
};

class TextureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        m_pManager = OvTextureManager::Get();
        m_pClock = OvClockManager::Get();
        ASSERT_NE(m_pManager, nullptr);
        ASSERT_NE(m_pClock, nullptr);
        ResetUnits();
        VertexProgramDirtyRanges.m_uiCount = 0;
        FragmentProgramDirtyRanges.m_uiCount = 0;
        m_pClock->m_uiFrameCount = 100;
        m_pClock->m_fFrameTime = 0.0f;
        m_iSavedSizeLevel = OvTextureSizeLevel();
        OvGetCurrentMaterial() = OvCurrentMaterial();
    }

    void TearDown() override
    {
        for (OvNodeBase* pNode : m_Held)
            OvNodeBase::Release(pNode);
        m_Held.clear();
        m_App.FlushDeferred();
        ResetUnits();
        OvTextureSizeLevel() = m_iSavedSizeLevel;
        VertexProgramDirtyRanges.m_uiCount = 0;
        FragmentProgramDirtyRanges.m_uiCount = 0;
    }

    void ResetUnits()
    {
        for (uint32_t i = 0; i < OV_TEXTURE_UNITS; ++i)
        {
            m_pManager->m_apUnitResource[i] = nullptr;
            m_pManager->m_apUnitDefinition[i] = nullptr;
            m_pManager->m_auiUnitSamplerFlags[i] = OV_SAMPLER_DEFAULT;
            m_pManager->m_afUnitMipMapBias[i] = 0.0f;
        }
        m_pManager->GlobalMipMapBias = 0.0f;
    }

    // Keeps a counted node until the test ends.
    template <class T>
    T* Hold(T* pNode)
    {
        if (pNode)
            m_Held.push_back(pNode);
        return pNode;
    }

    // A texture made through the manager, held by the fixture.
    OvDefTextureNode* Make(const char* pcName, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormat,
                           uint32_t uiLevels, const void* pData, uint32_t uiLevelsAndFrames = 0,
                           uint32_t uiDataSize = 0)
    {
        auto* pResource = new OvResTexture;
        pResource->m_uiLevelsAndFrames = uiLevelsAndFrames;
        pResource->m_uiDataSize = uiDataSize;
        return Hold(m_pManager->CreateTexture(pcName, uiWidth, uiHeight, uiFormat, uiLevels, pData, pResource));
    }

    OvTextureTestApplication m_App;
    OvTextureManager* m_pManager = nullptr;
    OvClockManager* m_pClock = nullptr;
    std::vector<OvNodeBase*> m_Held;
    int32_t m_iSavedSizeLevel = 1;
};

// The texture fixture with the material manager opened and its run-time data
// made (null-white texture and built-in materials); materials and shaders are
// dropped again afterwards.
class OpenMaterialsTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        if (!m_pManager->GetNullWhite())
        {
            ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
        }
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        ASSERT_EQ(m_pMaterials->Open(), 1);
        ASSERT_EQ(m_pMaterials->CreateRuntimeData(), 1);
    }
    void TearDown() override
    {
        m_pMaterials->DeleteMaterials();
        OvGetShaderManager().Clear();
        TextureTest::TearDown();
    }

    OvMaterialManager* m_pMaterials = nullptr;
};
