/*
 * Follows scene settings from stored record to live instance: OvDefSceneHeaderRecord is read into
 * an OvDefSceneHeader, whose CreateDefNode makes the OvDefSceneNode, whose CreateInstance makes
 * the OvSgSceneNode. The SceneChunk tests call these steps or the image record functions directly,
 * while SceneImageTest writes a real image, loads it and also covers attribute chunks applied over
 * the stored values. Definitions enter the list of the current OvSceneGraphManager, so tests that
 * create them install a manager of their own first and put the old one back only after the nodes
 * are gone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderBase.h"
#include "core/OvTestApplication.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvDefImageFormat.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackWorldHeaders.h"
#include "world/OvDefSceneNode.h"
#include "world/OvSceneGraphManager.h"

#include "OvTestImageLoad.h"

// The defaults are not uniform: fog near and far, both heights and the sun intensity start at -1,
// the depth multiplier at 1, and the other settings checked here at 0.
TEST(SceneChunk, RuntimeHeaderHoldsTheDefaults)
{
    OvDefSceneHeader header;
    EXPECT_EQ(header.m_cClassId, OvMakeClassId("OSDH"));
    EXPECT_EQ(header.m_uiVersion, 0u);
    // The size covers the whole stored block, the 104-byte base and a 104-byte tail, and not the
    // size of this C++ object.
    EXPECT_EQ(header.m_uiObjectSize, 208u);
    EXPECT_FLOAT_EQ(header.m_Fog.FogNear, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogFar, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.RaylieghHeight, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.SunIntensity, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.DepthMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.MieHeight, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogMin, 0.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogMax, 0.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogColour.a, 0.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.RaylieghScatter.x, 0.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.MieScatterParams.w, 0.0f);
}

TEST(SceneChunk, StoredHeaderGivesADefinitionAndInstancesWithEverySetting)
{
    // Classes must be numbered before a definition is created, because the manager's list is found
    // through those numbers.
    OvTestBuildAndNumberClasses();
    OvNodeBase* pSaved = OvSceneGraphManager::s_pInstance;
    auto pManager = std::make_unique<OvSceneGraphManager>();
    // Has to be in place before CreateDefNode, since the new definition enters the list of
    // whichever manager is current.
    OvSceneGraphManager::s_pInstance = pManager.get();

    // Value-initialised, so any field not set below is stored as zero.
    OvDefSceneHeaderRecord record{};
    record.m_Base.m_cClassId = OvMakeClassId("OSDH");
    record.m_Base.m_uiObjectSize = 208;
    record.m_Base.m_uiMask = 1023;
    record.m_fFogNear = 1.0f;
    record.m_fFogFar = 2.0f;
    record.m_fFogMin = 3.0f;
    record.m_fFogMax = 4.0f;
    // Each vector has its own base and each component its own step, so a mixed-up vector or
    // component is visible: RaylieghScatter.z must be 10 + 2 = 12 and MieScatterParams.w 30 + 3 =
    // 33.
    for (int i = 0; i < 4; ++i)
    {
        record.m_afFogColour[i] = 0.1f * float(i + 1);
        record.m_Scatter.m_afRaylieghScatter[i] = 10.0f + float(i);
        record.m_Scatter.m_afMieScatter[i] = 20.0f + float(i);
        record.m_Scatter.m_afMieScatterParams[i] = 30.0f + float(i);
    }
    record.m_Scatter.m_fRaylieghHeight = 5.0f;
    record.m_Scatter.m_fMieHeight = 6.0f;
    record.m_Scatter.m_fSunIntensity = 7.0f;
    record.m_Scatter.m_fDepthMultiplier = 8.0f;
    OvDefSceneHeader header;
    // Copies the record into the header. The settings, name and tag must all be in the header
    // before CreateDefNode, which hands them to the definition.
    header.ReadStoredSettings(record);
    header.SetNameText("Skyline");
    header.SetTagText("Outdoor");

    auto* pDef = dynamic_cast<OvDefSceneNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    // Holds the definition for the rest of the test; the matching Release is at the end.
    pDef->AddRef();
    EXPECT_STREQ(pDef->GetName(), "Skyline");
    EXPECT_STREQ(pDef->GetTag(), "Outdoor");
    // Header and definition point at each other, which is why the link has to be cut by hand
    // before the definition is released.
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
    // The record holds 13 and 23 as the fourth floats of these two vectors, yet they arrive as 0;
    // only MieScatterParams and the fog colour keep all four.
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghScatter.w, 0.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatter.w, 0.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatterParams.w, 33.0f);

    auto* pScene = dynamic_cast<OvSgSceneNode*>(pDef->CreateInstance(0, "SkylineScene", nullptr, 0));
    ASSERT_NE(pScene, nullptr);
    // A new instance must come out of CreateInstance with this bit clear.
    EXPECT_EQ(pScene->m_uiExtFlags & Bnf_WorldChanged, 0u);
    EXPECT_FLOAT_EQ(pScene->m_Fog.FogFar, 2.0f);
    EXPECT_FLOAT_EQ(pScene->m_Scatter.MieHeight, 6.0f);
    EXPECT_FLOAT_EQ(pScene->m_Scatter.MieScatter.x, 20.0f);
    EXPECT_FLOAT_EQ(pScene->m_Scatter.MieScatter.w, 0.0f);

    // The instance is taken out of the tree before its reference is dropped.
    pScene->RemoveFromTree(1, 1);
    OvNodeBase::Release(pScene);
    // The header is a local of this test and not owned by the definition, so the definition must
    // let go of it first.
    pDef->SetChunkHeader(nullptr);
    OvNodeBase::Release(pDef);
    // The manager goes only after its nodes have been released, and the previous singleton returns
    // last.
    pManager.reset();
    OvSceneGraphManager::s_pInstance = pSaved;
}

namespace
{
// The header block as the image writer lays it out: the 104-byte base, then the
// packed tail.
std::vector<uint8_t> HeaderBytes(const OvPackHeader& header)
{
    // The base is left as zeros because only the tail's values are checked. The zeros still have
    // to be there, since the tail's fields are found at offsets counted from the start of the
    // block.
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
    record.m_Scatter.m_fDepthMultiplier = 3.0f;
    record.m_Scatter.m_afMieScatterParams[2] = 9.0f;
    const OvPackHeader packed = OvPackSceneHeader("Packed", record);
    EXPECT_EQ(packed.m_cClassId, OvMakeClassId("OSDH"));
    // The tail must be exactly 104 bytes, so that 104 + 104 gives the 208 the header declares.
    ASSERT_EQ(packed.m_Extra.size() + 104, 208u);
    std::vector<uint8_t> bytes = HeaderBytes(packed);

    const auto functions = OvGetImageRecordFunctions(&OvDefSceneHeader::s_Rtti);
    // With an empty list the loops below would run no checks at all, so the test stops here.
    ASSERT_FALSE(functions.empty());
    OvDefSceneHeader header;
    OvImageCheck check("scene.Epc");
    const OvImageBlockView view(bytes.data(), uint32_t(bytes.size()));
    for (OvImageRecordFunction pfn : functions)
    {
        // The first pass has no target and only checks the block; the second gets the header and
        // copies the values into it. Both must accept the same bytes.
        ASSERT_TRUE(pfn(nullptr, view, 0, check)) << check.GetMessage();
        ASSERT_TRUE(pfn(&header, view, 0, check)) << check.GetMessage();
    }
    EXPECT_FLOAT_EQ(header.m_Fog.FogFar, 12.0f);
    // The header's default is -1 and the record holds 0, so this shows that a stored zero is
    // copied as well and does not leave the default standing.
    EXPECT_FLOAT_EQ(header.m_Fog.FogNear, 0.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogColour.a, 0.5f);
    EXPECT_FLOAT_EQ(header.m_Scatter.DepthMultiplier, 3.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.MieScatterParams.z, 9.0f);

    // Eight bytes short of the 208 needed. A new view is made afterwards because the earlier one
    // keeps the old length.
    bytes.resize(200);
    const OvImageBlockView shortView(bytes.data(), uint32_t(bytes.size()));
    // A separate check object, so the message examined below can only come from the short block.
    OvImageCheck shortCheck("scene.Epc");
    bool bAll = true;
    // The call stands left of &&, so each function still runs after one has refused; with the
    // operands swapped, the first refusal would skip the rest.
    for (OvImageRecordFunction pfn : functions)
        bAll = pfn(nullptr, shortView, 0, shortCheck) && bAll;
    EXPECT_FALSE(bAll);
    // The message has to name the chunk and the offset passed in, which is 0 here.
    EXPECT_NE(shortCheck.GetMessage().find("scene header at 0"), std::string::npos) << shortCheck.GetMessage();
}

namespace
{
// The test application with the engine's release of image blocks.
class SceneImageApplication : public OvTestApplication
{
public:
    // Runs the test application's own handling first, then gives back the image block; the result
    // is that of the block release, and the base call's result is dropped.
    int FreeImage(OvNodeBase* pNode) override
    {
        OvTestApplication::FreeImage(pNode);
        return OvReleaseNodeImageBlock(pNode);
    }
};

// An image written into a fresh folder and loaded through the file manager's
// loader, with a scene graph manager of its own for the definitions.
class SceneImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OvTestBuildAndNumberClasses();
        m_pFiles = OvFileManager::Get();
        ASSERT_NE(m_pFiles, nullptr);
        m_pSaved = OvSceneGraphManager::s_pInstance;
        // Installed before any load, so the definitions of the image are listed in this fixture's
        // manager and can be drained from it.
        OvSceneGraphManager::s_pInstance = m_pScenes.get();
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        m_Folder = std::filesystem::temp_directory_path() / ("ovsceneimage-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    // The order matters: the root is released, the managers are drained, and only then is the list
    // checked for being empty and the old singleton restored. Restoring it earlier would leave
    // nodes going away under a different manager.
    void TearDown() override
    {
        OvNodeBase::Release(m_pRoot);
        m_pRoot = nullptr;
        Drain();
        EXPECT_EQ(m_pScenes->GetFirstDefNode(), nullptr);
        OvSceneGraphManager::s_pInstance = m_pSaved;
        // With an error code remove_all reports failure without throwing, so a leftover folder
        // does not fail the test.
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    // Loads "<name>.Epc" synchronously as a load request names it ("<name>.xml").
    OvDefFileNode* Load(OvImageWriter& rWriter, const std::string& name)
    {
        EXPECT_TRUE(rWriter.WriteFile((m_Folder / (name + ".Epc")).string())) << rWriter.GetError();
        // Kept in a named string because the request stores only a pointer to its characters,
        // which must stay valid until Load returns.
        const std::string request = (m_Folder / (name + ".xml")).string();
        OvDefImage image(m_pFiles);
        OvDefImageRequest load;
        load.m_pcFileName = request.c_str();
        // Kept in the fixture so that TearDown releases it. There is room for one root, so a test
        // should load once.
        m_pRoot = image.Load(load);
        // A failed expectation does not stop the test, so the caller has to check the returned
        // root for null.
        EXPECT_TRUE(image.GetMessage().empty()) << image.GetMessage();
        return m_pRoot;
    }
    // Takes every definition and instance out of the file and scene managers.
    void Drain()
    {
        EXPECT_TRUE(OvTestDrainManagers(m_App, {m_pFiles, m_pScenes.get()})) << "nodes stayed listed";
    }

    // Declared first and therefore destroyed last, after the scene manager below it.
    SceneImageApplication m_App;
    std::unique_ptr<OvSceneGraphManager> m_pScenes = std::make_unique<OvSceneGraphManager>();
    OvNodeBase* m_pSaved = nullptr;
    // Borrowed from OvFileManager::Get and never deleted here, unlike the scene manager, which the
    // fixture owns.
    OvFileManager* m_pFiles = nullptr;
    std::filesystem::path m_Folder;
    OvDefFileNode* m_pRoot = nullptr;
};
}  // namespace

// A packed scene chunk read by the loader: every stored setting copied, then its
// attribute chunks bound and applied over them; an animated chunk stays bound and
// its definition is registered for the per-frame advance.
TEST_F(SceneImageTest, LoadedSceneChunkGivesADefinitionWithItsSettingsAndBoundAttributeChunks)
{
    OvDefSceneHeaderRecord record{};
    record.m_fFogNear = 1.0f;
    record.m_fFogFar = 2.0f;
    record.m_fFogMin = 3.0f;
    record.m_fFogMax = 4.0f;
    for (int i = 0; i < 4; ++i)
    {
        record.m_afFogColour[i] = 0.1f * float(i + 1);
        record.m_Scatter.m_afRaylieghScatter[i] = 10.0f + float(i);
        record.m_Scatter.m_afMieScatter[i] = 20.0f + float(i);
        record.m_Scatter.m_afMieScatterParams[i] = 30.0f + float(i);
    }
    record.m_Scatter.m_fRaylieghHeight = 5.0f;
    record.m_Scatter.m_fMieHeight = 6.0f;
    record.m_Scatter.m_fSunIntensity = 7.0f;
    record.m_Scatter.m_fDepthMultiplier = 8.0f;
    OvPackHeader header = OvPackSceneHeader("Skyline", record);
    header.m_bHasTag = true;
    header.m_Tag = "Outdoor";
    // The three attributes cover three outcomes: a fixed value for a known setting, an animated
    // value for a known setting, and a name that matches no setting.
    header.m_Attributes.push_back(OvPackAttribute::Float("FogFar", 50.0f));
    // The values 10 and 20 belong to the times 0 and 1, so the setting should start at 10 and pass
    // 15 at time 0.5.
    header.m_Attributes.push_back(OvPackAttribute::AnimatedFloat("MieHeight", {10.0f, 20.0f}, {0.0f, 1.0f}, 2.0f));
    header.m_Attributes.push_back(OvPackAttribute::Float("NoSuchSetting", 9.0f));
    OvImageWriter writer;
    writer.AddHeader(header);
    OvDefFileNode* pRoot = Load(writer, "Skyline");
    ASSERT_NE(pRoot, nullptr);

    // One header in the image must give one definition under the root.
    ASSERT_EQ(pRoot->GetDefinitionCount(), 1u);
    auto* pDef = dynamic_cast<OvDefSceneNode*>(pRoot->GetDefinitionAt(0));
    ASSERT_NE(pDef, nullptr);
    EXPECT_STREQ(pDef->GetName(), "Skyline");
    EXPECT_STREQ(pDef->GetTag(), "Outdoor");
    EXPECT_EQ(m_pScenes->GetFirstDefNode(), pDef);
    // The header at index 0 is the one the loader built for this definition, so the links are
    // checked in both directions.
    OvChunkHeaderBase* pHeader = pRoot->GetChunkHeader(0);
    ASSERT_NE(pHeader, nullptr);
    EXPECT_NE(dynamic_cast<OvDefSceneHeader*>(pHeader), nullptr);
    EXPECT_EQ(pHeader->m_pDefNode, pDef);
    EXPECT_EQ(pDef->GetChunkHeader(), pHeader);

    // Stored settings, the fourth vector floats dropped.
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogNear, 1.0f);
    // FogFar and MieHeight are left out of this group because attribute chunks replace their
    // stored values; they are checked below.
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogMin, 3.0f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogMax, 4.0f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogColour.r, 0.1f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogColour.a, 0.4f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghHeight, 5.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.SunIntensity, 7.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.DepthMultiplier, 8.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghScatter.x, 10.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghScatter.z, 12.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghScatter.w, 0.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatter.y, 21.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatter.w, 0.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatterParams.w, 33.0f);

    // The chunks, in stored order, stay in the image: the static one was written
    // over the stored setting and let go, the animated one is bound and at its
    // first key, the unknown name bound nothing.
    OvAttributeChunk* pFar = pDef->m_pAttributeChunks;
    // Walks the chain in the order the attributes were added and expects it to end after the
    // third, so the unknown name still has its place in it.
    ASSERT_NE(pFar, nullptr);
    OvAttributeChunk* pMie = pFar->GetNext();
    ASSERT_NE(pMie, nullptr);
    OvAttributeChunk* pUnknown = pMie->GetNext();
    ASSERT_NE(pUnknown, nullptr);
    EXPECT_EQ(pUnknown->GetNext(), nullptr);
    EXPECT_STREQ(pFar->GetName(), "FogFar");
    EXPECT_STREQ(pMie->GetName(), "MieHeight");
    EXPECT_TRUE(pFar->IsInImage());
    // The attribute's 50 replaces the stored 2, after which the chunk has nothing more to do and
    // is no longer bound.
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogFar, 50.0f);
    EXPECT_FALSE(pFar->IsBound());
    EXPECT_TRUE(pMie->IsBound());
    // The first key's 10 has replaced the stored 6 even before any advance.
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieHeight, 10.0f);
    EXPECT_FALSE(pUnknown->IsBound());
    // Without this registration the bound chunk would stay at its first key, since nothing would
    // advance it per frame.
    EXPECT_NE(std::find(m_App.m_RegisteredDefs.begin(), m_App.m_RegisteredDefs.end(), pDef),
              m_App.m_RegisteredDefs.end());

    // The per-frame advance moves the animated setting along its keys.
    ApplyAttributeChunks(pDef->m_pAttributeChunks, pDef, 0.5f);
    // Half way from 10 at time 0 to 20 at time 1: 10 + 0.5 * 10 = 15.
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieHeight, 15.0f);
    // The fixed chunk was let go, so an advance leaves its value alone.
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogFar, 50.0f);

    // Instances take the definition's settings as they are now.
    auto* pScene = dynamic_cast<OvSgSceneNode*>(pDef->CreateInstance(0, "SkylineScene", nullptr, 0));
    ASSERT_NE(pScene, nullptr);
    EXPECT_FLOAT_EQ(pScene->m_Fog.FogFar, 50.0f);
    EXPECT_FLOAT_EQ(pScene->m_Scatter.MieHeight, 15.0f);
    EXPECT_FLOAT_EQ(pScene->m_Scatter.MieScatterParams.z, 32.0f);
    EXPECT_EQ(pScene->m_uiExtFlags & Bnf_WorldChanged, 0u);
    // Only the instance is released here; the definition is borrowed from the root, which TearDown
    // lets go.
    OvNodeBase::Release(pScene);
}
