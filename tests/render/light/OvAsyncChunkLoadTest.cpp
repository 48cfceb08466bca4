// A level image holding a light chunk and a projector chunk, requested with the
// asynchronous bit: the loader thread only reads it, and the definitions appear
// in a later frame's file-manager update on the main thread, with the chunks'
// values.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "OvPictureTestFixture.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvDefProjectorNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvLightRecords.h"
#include "render/light/OvProjectorManager.h"
#include "runtime/OvAsyncFileJob.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackLights.h"
#include "tools/pack/OvPackProjectors.h"

namespace
{
// The first definition with the name ends the search, even if it is not a T, in which case the
// cast gives null. A null result therefore means no manager, no such name, or a first match of
// another type.
template <class T>
T* FindDef(OvManagerBase* pManager, const char* pcName)
{
    for (OvDefNode* pDef = pManager ? pManager->GetFirstDefNode() : nullptr; pDef; pDef = pDef->m_pNextDef)
        if (pDef->GetName() && std::string(pDef->GetName()) == pcName)
            return dynamic_cast<T*>(pDef);
    return nullptr;
}
}  // namespace

class AsyncChunkLoadTest : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        // A skip in the base set-up returns here without ending the test's life cycle: TearDown
        // still runs, so it must cope with members that are still null.
        if (IsSkipped())
            return;
        m_pFiles = OvFileManager::Get();
        ASSERT_NE(m_pFiles, nullptr);
        m_pFiles->SetMainThread();
        ASSERT_NE(OvLightManager::Get(), nullptr);
        // A projector manager is made only when the base fixture brought none. The old pointer is
        // saved so that TearDown can restore it.
        if (!OvProjectorManager::Get())
        {
            m_pSavedProjectors = OvProjectorManager::s_pInstance;
            m_pOwnProjectors = std::make_unique<OvProjectorManager>();
            OvProjectorManager::s_pInstance = m_pOwnProjectors.get();
        }
    }
    void TearDown() override
    {
        // The record is released while the base fixture is still up. The test's own projector
        // manager is kept until after the base TearDown, so definitions still listed in it do not
        // lose their manager early.
        if (m_pRecord)
            OvNodeBase::Release(m_pRecord);
        m_pRecord = nullptr;
        OvPictureTest::TearDown();
        if (m_pOwnProjectors)
        {
            OvProjectorManager::s_pInstance = m_pSavedProjectors;
            m_pOwnProjectors.reset();
        }
    }

    OvFileManager* m_pFiles = nullptr;
    OvNodeBase* m_pRecord = nullptr;
    std::unique_ptr<OvProjectorManager> m_pOwnProjectors;
    OvNodeBase* m_pSavedProjectors = nullptr;
};

TEST_F(AsyncChunkLoadTest, LightAndProjectorDefinitionsAppearOnTheMainThreadAfterTheRequestCompletes)
{
    OvImageWriter writer;
    OvDefLightHeaderRecord light = OvPackLightRecordAt(LightType_Spot | OV_LIGHT_ALLOW_RUNTIME_ENTITY, 1, 2, 3);
    // The values here differ from field to field, so a mixed-up pair would show, and they are
    // exact in binary, so EXPECT_EQ can compare floats.
    light.m_afColour[0] = 0.25f;
    light.m_afColour[1] = 0.5f;
    light.m_fRadius = 12.0f;
    light.m_fInnerConeAngle = 20.0f;
    light.m_fOuterConeAngle = 40.0f;
    writer.AddHeader(OvPackLightHeader("As_Lamp", light));
    OvDefProjectorHeaderRecord projector = OvPackDefaultProjectorRecord();
    projector.m_fHorizFov = 60.0f;
    projector.m_fVertFov = 45.0f;
    projector.m_fNear = 0.5f;
    projector.m_fFar = 250.0f;
    // Index 13 of the flat 4 x 4 matrix is row 13 / 4 = 3, column 13 % 4 = 1, which the last check
    // reads as m[3][1].
    projector.m_afLocalMatrix[13] = 7.0f;
    writer.AddHeader(OvPackProjectorHeader("As_Slide", projector));
    ASSERT_TRUE(writer.WriteFile((m_Folder / "As.Epc").string())) << writer.GetError();

    // The request names As.xml, which the test does not write; only As.Epc with the same stem
    // exists, and the definitions come from that image.
    const std::string request = (m_Folder / "As.xml").string();
    // Kept in the member at once, so TearDown releases it even when an ASSERT ends the test early.
    m_pRecord = m_pFiles->RequestFileLoad(request.c_str(), OV_LOAD_ASYNC, nullptr, nullptr, nullptr);
    auto* pRecord = dynamic_cast<OvDefAsyncFileHandle*>(m_pRecord);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(FindDef<OvDefLightNode>(OvLightManager::Get(), "As_Lamp"), nullptr);
    EXPECT_EQ(FindDef<OvDefProjectorNode>(OvProjectorManager::Get(), "As_Slide"), nullptr);

    // The loader's half on another thread (or on the manager's own loader
    // thread, when it runs): read only, nothing built there.
    std::thread loader([this] { m_pFiles->ServeOneJob(); });
    loader.join();
    // When the manager's own loader thread took the job, the join above proves nothing about it,
    // so this polls for up to 500 x 10 ms = 5 seconds. Otherwise the count is already set and the
    // loop ends at once.
    for (int i = 0; i < 500 && m_pFiles->GetMainThreadStepCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly one step waits for the main thread. The reading is over, yet the job is not finished
    // and neither definition can be found.
    ASSERT_EQ(m_pFiles->GetMainThreadStepCount(), 1u);
    EXPECT_NE(pRecord->GetState(), OV_JOB_FINISHED);
    EXPECT_EQ(FindDef<OvDefLightNode>(OvLightManager::Get(), "As_Lamp"), nullptr);
    EXPECT_EQ(FindDef<OvDefProjectorNode>(OvProjectorManager::Get(), "As_Slide"), nullptr);

    // The next frame's update builds the nodes on this (the main) thread.
    m_pFiles->Update();
    // A single Update must be enough to take the job to finished and give it a result.
    EXPECT_EQ(pRecord->GetState(), OV_JOB_FINISHED);
    ASSERT_NE(pRecord->GetResult(), nullptr);
    const OvDefLightNode* pLamp = FindDef<OvDefLightNode>(OvLightManager::Get(), "As_Lamp");
    ASSERT_NE(pLamp, nullptr);
    // The type and the option bit share one word, and both must survive the load.
    EXPECT_EQ(pLamp->m_uiLightFlags, uint32_t(LightType_Spot) | OV_LIGHT_ALLOW_RUNTIME_ENTITY);
    EXPECT_EQ(pLamp->m_Colour.x, 0.25f);
    EXPECT_EQ(pLamp->m_Colour.y, 0.5f);
    EXPECT_EQ(pLamp->m_fRadius, 12.0f);
    EXPECT_EQ(pLamp->m_fInnerConeAngle, 20.0f);
    EXPECT_EQ(pLamp->m_fOuterConeAngle, 40.0f);
    // The lamp was packed at (1, 2, 3), so z is 3.
    EXPECT_EQ(pLamp->m_LocalToWorld.GetTranslation().z, 3.0f);
    const OvDefProjectorNode* pSlide = FindDef<OvDefProjectorNode>(OvProjectorManager::Get(), "As_Slide");
    ASSERT_NE(pSlide, nullptr);
    EXPECT_EQ(pSlide->m_fHorizFov, 60.0f);
    EXPECT_EQ(pSlide->m_fVertFov, 45.0f);
    EXPECT_EQ(pSlide->m_fNear, 0.5f);
    EXPECT_EQ(pSlide->m_fFar, 250.0f);
    EXPECT_EQ(pSlide->m_LocalToWorld.m[3][1], 7.0f);
}
