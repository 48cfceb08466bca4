#include <gtest/gtest.h>

#include <memory>

#include "core/OvTestApplication.h"
#include "world/OvDefSceneNode.h"
#include "world/OvSceneGraphManager.h"

TEST(SceneChunk, RuntimeHeaderHoldsTheDefaults)
{
    OvDefSceneHeader header;
    EXPECT_EQ(header.m_cClassId, OvMakeClassId("OSDH"));
    EXPECT_EQ(header.m_uiVersion, 0u);
    EXPECT_EQ(header.m_uiObjectSize, 208u);
    EXPECT_FLOAT_EQ(header.m_Fog.FogNear, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogFar, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.RaylieghHeight, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.SunIntensity, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.DepthMultiplier, 1.0f);
}

TEST(SceneChunk, StoredHeaderGivesADefinitionAndInstancesWithEverySetting)
{
    OvTestBuildAndNumberClasses();
    OvNodeBase* pSaved = OvSceneGraphManager::s_pInstance;
    auto pManager = std::make_unique<OvSceneGraphManager>();
    OvSceneGraphManager::s_pInstance = pManager.get();

    OvDefSceneHeaderRecord record{};
    record.m_Base.m_cClassId = OvMakeClassId("OSDH");
    record.m_Base.m_uiObjectSize = 208;
    record.m_Base.m_uiMask = 1023;
    record.m_fFogNear = 1.0f;
    record.m_fFogFar = 2.0f;
    record.m_fFogMin = 3.0f;
    record.m_fFogMax = 4.0f;
    for (int i = 0; i < 4; ++i)
    {
        record.m_afFogColour[i] = 0.1f * float(i + 1);
        record.m_afRaylieghScatter[i] = 10.0f + float(i);
        record.m_afMieScatter[i] = 20.0f + float(i);
        record.m_afMieScatterParams[i] = 30.0f + float(i);
    }
    record.m_fRaylieghHeight = 5.0f;
    record.m_fMieHeight = 6.0f;
    record.m_fSunIntensity = 7.0f;
    record.m_fDepthMultiplier = 8.0f;
    OvDefSceneHeader header;
    header.ReadStoredSettings(record);
    header.SetNameText("Skyline");
    header.SetTagText("Outdoor");

    auto* pDef = dynamic_cast<OvDefSceneNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    pDef->AddRef();
    EXPECT_STREQ(pDef->GetName(), "Skyline");
    EXPECT_STREQ(pDef->GetTag(), "Outdoor");
    EXPECT_EQ(header.m_pDefNode, pDef);
    EXPECT_EQ(pDef->GetChunkHeader(), &header);
    EXPECT_EQ(pManager->GetFirstDefNode(), pDef);
    for (const OvFogBlock* pFog : {&pDef->m_Fog})
    {
        EXPECT_FLOAT_EQ(pFog->FogNear, 1.0f);
        EXPECT_FLOAT_EQ(pFog->FogMax, 4.0f);
        EXPECT_FLOAT_EQ(pFog->FogColour.a, 0.4f);
    }
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghHeight, 5.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.DepthMultiplier, 8.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghScatter.z, 12.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghScatter.w, 0.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatter.w, 0.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatterParams.w, 33.0f);

    auto* pScene = dynamic_cast<OvSgSceneNode*>(pDef->CreateInstance(0, "SkylineScene", nullptr, 0));
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(pScene->m_uiExtFlags & Bnf_WorldChanged, 0u);
    EXPECT_FLOAT_EQ(pScene->m_Fog.FogFar, 2.0f);
    EXPECT_FLOAT_EQ(pScene->m_Scatter.MieHeight, 6.0f);
    EXPECT_FLOAT_EQ(pScene->m_Scatter.MieScatter.x, 20.0f);
    EXPECT_FLOAT_EQ(pScene->m_Scatter.MieScatter.w, 0.0f);

    pScene->RemoveFromTree(1, 1);
    OvNodeBase::Release(pScene);
    pDef->SetChunkHeader(nullptr);
    OvNodeBase::Release(pDef);
    pManager.reset();
    OvSceneGraphManager::s_pInstance = pSaved;
}

#include <vector>

#include "runtime/OvDefImage.h"
#include "runtime/OvDefImageFormat.h"
#include "tools/pack/OvPackWorldHeaders.h"

namespace
{
// The header block as the image writer lays it out: the 104-byte base, then the
// packed tail.
std::vector<uint8_t> HeaderBytes(const OvPackHeader& header)
{
    std::vector<uint8_t> bytes(sizeof(OvChunkHeaderRecord), 0);
    bytes.insert(bytes.end(), header.m_Extra.begin(), header.m_Extra.end());
    return bytes;
}
}  // namespace

TEST(SceneChunk, PackedHeaderIsReadBackAndAShortOneIsRefused)
{
    OvDefSceneHeaderRecord record{};
    record.m_fFogFar = 12.0f;
    record.m_afFogColour[3] = 0.5f;
    record.m_fDepthMultiplier = 3.0f;
    record.m_afMieScatterParams[2] = 9.0f;
    const OvPackHeader packed = OvPackSceneHeader("Packed", record);
    EXPECT_EQ(packed.m_cClassId, OvMakeClassId("OSDH"));
    ASSERT_EQ(packed.m_Extra.size() + 104, 208u);
    std::vector<uint8_t> bytes = HeaderBytes(packed);

    const auto functions = OvGetImageRecordFunctions(&OvDefSceneHeader::s_Rtti);
    ASSERT_FALSE(functions.empty());
    OvDefSceneHeader header;
    OvImageCheck check("scene.Epc");
    const OvImageBlockView view(bytes.data(), uint32_t(bytes.size()));
    for (OvImageRecordFunction pfn : functions)
    {
        ASSERT_TRUE(pfn(nullptr, view, 0, check)) << check.GetMessage();
        ASSERT_TRUE(pfn(&header, view, 0, check)) << check.GetMessage();
    }
    EXPECT_FLOAT_EQ(header.m_Fog.FogFar, 12.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogNear, 0.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogColour.a, 0.5f);
    EXPECT_FLOAT_EQ(header.m_Scatter.DepthMultiplier, 3.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.MieScatterParams.z, 9.0f);

    bytes.resize(200);
    const OvImageBlockView shortView(bytes.data(), uint32_t(bytes.size()));
    OvImageCheck shortCheck("scene.Epc");
    bool bAll = true;
    for (OvImageRecordFunction pfn : functions)
        bAll = pfn(nullptr, shortView, 0, shortCheck) && bAll;
    EXPECT_FALSE(bAll);
    EXPECT_NE(shortCheck.GetMessage().find("scene header at 0"), std::string::npos) << shortCheck.GetMessage();
}
