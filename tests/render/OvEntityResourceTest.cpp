/*
 * Checks how entity resources get their packet materials, leaf lists and default values, both
 * loaded from an image file and built in memory. The image tests write two material headers and
 * one entity header with its levels to a temporary folder, load them through the file manager and
 * follow the headers' definition nodes to the resource. A packet stores its material as an index
 * into the image's headers, so the order in which Load adds them matters. These tests release the
 * loaded root themselves, because the fixture then drains the managers and fails if nodes stay
 * listed. The last two tests build their resources directly and need no file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/OvTestMaterial.h"
#include "core/OV_RTTI.h"
#include "core/OvChunkHeaderBase.h"
#include "core/OvDefNode.h"
#include "core/OvSgManager.h"
#include "core/OvTestApplication.h"
#include "render/OvDefEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityStandIns.h"
#include "render/OvResEntity.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackRenderHeaders.h"

#include "OvTestImageLoad.h"

namespace
{
// A material definition as the entity code sees one, made by its own chunk header.
class OvTestMaterialDef : public OvDefNode, public OvEntityMaterial
{
    OV_DECLARE_NODE_CLASS(OvTestMaterialDef)

public:
    uint32_t& GetRuntimeFlagsWord() override { return m_uiKeyModifiers; }
    uint32_t m_uiKeyModifiers = 0;
};
OV_RTTI OvTestMaterialDef::s_Rtti(OV_CLASS_KIND_NODE, "OvTestMaterialDef", &OvDefNode::s_Rtti, OvMakeClassId("OqMD"),
                                  0, 104, &OvEntityManager::s_pInstance, &OvNewObject<OvTestMaterialDef>);

// Load writes this class's id, "OqMH", into the image, which is what ties a stored header to this
// type when the image is read back.
class OvTestMaterialHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvTestMaterialHeader* CreateNew() override { return new OvTestMaterialHeader; }
    OvDefNode* CreateDefNode() override
    {
        auto* pDef = new OvTestMaterialDef;
        pDef->SetName(m_pcName);
        // The definition is listed with the entity manager when there is one, so the drain in
        // TearDown covers it. Without a manager the node is still made and returned, but nothing
        // lists it.
        if (OvEntityManager* pManager = OvEntityManager::Get())
            pManager->AppendDefNode(pDef);
        // The tests reach the material through this pointer, by way of
        // GetChunkHeader(i)->m_pDefNode.
        m_pDefNode = pDef;
        return pDef;
    }
};
OV_RTTI OvTestMaterialHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvTestMaterialHeader", &OvChunkHeaderBase::s_Rtti,
                                     OvMakeClassId("OqMH"), 0, 104, &OvEntityManager::s_pInstance,
                                     &OvNewObject<OvTestMaterialHeader>);

std::vector<uint8_t> Bytes(size_t n, uint8_t v)
{
    return std::vector<uint8_t>(n, v);
}

// Three sections; packets in sections 1 and 2 only.
OvPackEntityLevel Level(const std::vector<OvEntityPacketRecord>& section1,
                        const std::vector<OvEntityPacketRecord>& section2)
{
    // The last two arguments of a section link it to others by index, with -1 for none: section 0
    // names 1 and section 1 names 2. The boxes of 1 and 2 split section 0's box at x = 0.
    OvPackEntityLevel level;
    level.m_Record.m_uiVertexCount = 12;
    level.m_Record.m_uiIndexCount = 12;
    level.m_Sections.push_back(OvPackMakeSection({-2, -2, -2}, {2, 2, 2}, -1, 1));
    level.m_Sections.push_back(OvPackMakeSection({-2, -2, -2}, {0, 2, 2}, 2, -1));
    level.m_Sections.push_back(OvPackMakeSection({0, -2, -2}, {2, 2, 2}, -1, -1));
    level.m_Sections[1].m_Packets = section1;
    level.m_Sections[2].m_Packets = section2;
    // Stream sizes have to agree with the counts in the record: 12 vertices of 16 bytes make 192
    // bytes, and 12 indices of 2 bytes make 24.
    level.m_aStreams[OV_STREAMS_POSITION].push_back(Bytes(12 * 16, 1));
    level.m_aStreams[OV_STREAMS_INDEX].push_back(Bytes(12 * 2, 0));
    return level;
}

class EntityResourceImageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process reuse the name, which works because TearDown removes
        // the folder.
        m_Folder = std::filesystem::temp_directory_path() / ("ovres-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        EXPECT_TRUE(OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance),
                                                OvSgManager::Get(), OvEntityManager::Get()}))
            << "nodes stayed listed";
        // With an error_code, remove_all reports a failure through the argument instead of
        // throwing out of TearDown.
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    // Headers 0 and 1 make materials "Stone" and "Moss", header 2 the entity
    // "Crate" whose resource is the levels.
    OvDefFileNode* Load(const std::vector<OvPackEntityLevel>& levels)
    {
        OvImageWriter writer;
        for (const char* pcName : {"Stone", "Moss"})
        {
            OvPackHeader material;
            material.m_cClassId = OvMakeClassId("OqMH");
            material.m_cDefClassId = OvMakeClassId("OqMD");
            material.m_Name = pcName;
            writer.AddHeader(material);
        }
        OvPackHeader entity = OvPackEntityHeader("Crate", OvPackDefaultEntityHeaderRecord());
        // Block 0 is the first one added to the writer, which is the resource added below.
        entity.m_iDataBlock = 0;
        writer.AddHeader(entity);
        writer.AddDataBlock(OvPackEntityResource(levels));
        EXPECT_TRUE(writer.WriteFile((m_Folder / "Crate.Epc").string())) << writer.GetError();
        OvDefImage image(OvFileManager::Get());
        OvDefImageRequest request;
        // The file on disk is Crate.Epc, yet the request names Crate.xml, so the load has to find
        // the image from the source name. The string is a named local because the request keeps
        // only its raw character pointer, which must stay valid during Load.
        const std::string name = (m_Folder / "Crate.xml").string();
        request.m_pcFileName = name.c_str();
        OvDefFileNode* pRoot = image.Load(request);
        // A failed load is recorded but does not stop the test here, so callers check the result
        // for null before using it. They also release the root.
        EXPECT_NE(pRoot, nullptr) << image.GetMessage();
        return pRoot;
    }

    OvTestImageApplication m_App;
    std::filesystem::path m_Folder;
};
}  // namespace

TEST_F(EntityResourceImageTest, PacketMaterialsResolveAgainstTheImagesHeadersAndAreReleasedWithTheRuntimeData)
{
    // Index 7 lies past the image's three headers and index 2 names the entity's
    // own header: neither may give the packet a material.
    std::vector<OvPackEntityLevel> levels = {
        Level({OvPackMakePacket(0, 1, 0), OvPackMakePacket(3, 1, 1)}, {OvPackMakePacket(6, 1, -1)}),
        Level({OvPackMakePacket(0, 1, 7)}, {OvPackMakePacket(3, 1, 2), OvPackMakePacket(6, 1, 1)})};
    OvDefFileNode* pRoot = Load(levels);
    ASSERT_NE(pRoot, nullptr);
    ASSERT_EQ(pRoot->GetChunkHeaderCount(), 3u);
    auto* pStone = dynamic_cast<OvTestMaterialDef*>(pRoot->GetChunkHeader(0)->m_pDefNode);
    auto* pMoss = dynamic_cast<OvTestMaterialDef*>(pRoot->GetChunkHeader(1)->m_pDefNode);
    auto* pDef = dynamic_cast<OvDefEntityNode*>(pRoot->GetChunkHeader(2)->m_pDefNode);
    ASSERT_TRUE(pStone && pMoss && pDef);
    OvResEntityBase* pResource = pDef->GetResource();
    ASSERT_NE(pResource, nullptr);
    OvResEntityBase* pLower = pResource->GetNextLod();
    ASSERT_NE(pLower, nullptr);

    // The lists follow the order given to Level: section 1 of the first level holds index 0
    // (Stone), then index 1 (Moss), and section 2 holds -1, which means no material.
    const OvEntityPacket* p0 = pResource->GetSection(1)->m_pFirstPacket;
    EXPECT_EQ(p0->m_pMaterial, pStone);
    EXPECT_EQ(p0->m_pNext->m_pMaterial, pMoss);
    EXPECT_EQ(pResource->GetSection(2)->m_pFirstPacket->m_pMaterial, nullptr);
    EXPECT_EQ(pLower->GetSection(1)->m_pFirstPacket->m_pMaterial, nullptr) << "index past the headers";
    EXPECT_EQ(pLower->GetSection(2)->m_pFirstPacket->m_pMaterial, nullptr) << "a header that made no material";
    EXPECT_EQ(pLower->GetSection(2)->m_pFirstPacket->m_pNext->m_pMaterial, pMoss) << "every level is resolved";
    EXPECT_EQ(pResource->GetLeaves(), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(pLower->GetLeaves(), (std::vector<uint16_t>{1, 2}));

    // The counts are taken after the load, so only the change matters. Stone is used by one packet
    // of the first level and must drop by 1. Moss is used by one packet on each level and must
    // drop by 2.
    const uint32_t uiStone = pStone->m_uiRefCount;
    const uint32_t uiMoss = pMoss->m_uiRefCount;
    pResource->DeleteRuntimeData();
    EXPECT_EQ(pStone->m_uiRefCount, uiStone - 1);
    EXPECT_EQ(pMoss->m_uiRefCount, uiMoss - 2) << "the lower level's reference goes too";
    // The packet outlives the runtime data. Only its material pointer is cleared, so p0 may still
    // be read here.
    EXPECT_EQ(p0->m_pMaterial, nullptr);
    EXPECT_TRUE(pResource->GetLeaves().empty());
    OvNodeBase::Release(pRoot);
}

TEST_F(EntityResourceImageTest, APacketOfAnUnknownPrimitiveKindIsNeverDrawnAndTheOthersAre)
{
    OvEntityPacketRecord bad = OvPackMakePacket(0, 0, -1);
    bad.m_uiPrimitiveKind = 9;
    OvDefFileNode* pRoot = Load({Level({bad, OvPackMakePacket(0, 1, 0)}, {})});
    ASSERT_NE(pRoot, nullptr);
    auto* pDef = dynamic_cast<OvDefEntityNode*>(pRoot->GetChunkHeader(2)->m_pDefNode);
    ASSERT_NE(pDef, nullptr);
    auto* pResource = dynamic_cast<OvResEntity*>(pDef->GetResource());
    ASSERT_NE(pResource, nullptr);
    OvEntityPacket* pBad = pResource->GetSection(1)->m_pFirstPacket;
    // Makes sure that kind 9 survived the load. If it had been changed to a known kind on the way,
    // the draw count below would prove nothing.
    ASSERT_EQ(pBad->m_uiPrimitiveKind, 9u);
    pResource->Draw(pResource->GetSection(1), nullptr);
    EXPECT_EQ(pResource->m_uiDrawCount, 1u) << "only the packet of a known kind is drawn";
    OvNodeBase::Release(pRoot);
}

// --- Run-time resources -------------------------------------------------------------------

TEST(EntityResource, LeavesListTheSectionsWithPacketsInIndexOrderOnEveryLevel)
{
    OvTestBuildAndNumberClasses();
    OvTestMaterial stone;
    // The material lives on the stack, so it is marked static to keep reference counting from
    // deleting it.
    stone.m_uiExtFlags |= Bnf_Static;
    OvTestApplication app;
    auto* pFirst = new OvResEntity;
    pFirst->AddRef();
    auto* pLower = new OvResEntity;
    // The test takes no reference of its own on the lower level and never releases it; releasing
    // the first level is enough.
    pFirst->SetNextLod(pLower);
    for (OvResEntity* p : {pFirst, pLower})
        p->SetSections(std::vector<OvEntitySection>(3, OvEntitySection::MakeInitial()));
    pFirst->AddPacket(2, &stone);
    pLower->AddPacket(0, nullptr);
    pLower->AddPacket(2, &stone);
    // One call on the first level also prepares the lower one, as the lower level's leaves and its
    // level number 1 show.
    ASSERT_EQ(pFirst->CreateRuntimeData(), 1);
    EXPECT_EQ(pFirst->GetLeaves(), std::vector<uint16_t>{2});
    EXPECT_EQ(pLower->GetLeaves(), (std::vector<uint16_t>{0, 2}));
    EXPECT_EQ(pLower->m_iLodLevel, 1);
    const uint32_t uiCount = stone.m_uiRefCount;
    pFirst->DeleteRuntimeData();
    EXPECT_EQ(stone.m_uiRefCount, uiCount) << "a run-time resource keeps its materials until destroyed";
    OvNodeBase::Release(pFirst);
    // Release alone does not give the materials back yet; the deferred work has to run first. The
    // count then falls by 2, one for each packet that uses stone, while the packet added with a
    // null material holds nothing.
    app.FlushDeferred();
    EXPECT_EQ(stone.m_uiRefCount, uiCount - 2);

    OvResEntity empty;
    empty.m_uiExtFlags |= Bnf_Static;
    // A resource without sections counts as success and gives an empty list, not an error.
    EXPECT_EQ(empty.BuildLeaves(), 1);
    EXPECT_TRUE(empty.GetLeaves().empty());
}

TEST(EntityResource, ANewResourceHasEmptyBoxesNoStreamsAndTheIdentityUnitMap)
{
    OvResEntity resource;
    resource.m_uiExtFlags |= Bnf_Static;
    // The empty box is inverted, with a huge minimum and a hugely negative maximum, so the first
    // point merged into it sets both ends.
    EXPECT_GT(resource.GetBoundsRecord()->m_LocalMin.x, 1e38f);
    EXPECT_LT(resource.GetBoundsRecord()->m_LocalMax.x, -1e38f);
    // The bound is inclusive, so the loop also asks for a kind one past the last list and expects
    // 0 for it.
    for (uint32_t uiKind = 0; uiKind <= OV_STREAM_LIST_COUNT; ++uiKind)
        EXPECT_EQ(resource.GetStreamCount(uiKind), 0u);
    EXPECT_EQ(resource.GetVertexCount(), 0u);
    EXPECT_EQ(resource.GetIndexCount(), 0u);
    for (uint8_t i = 0; i < 8; ++i)
        EXPECT_EQ(resource.m_aucUnitMap[i], i);
    EXPECT_EQ(resource.GetNextLod(), nullptr);
    resource.m_aStreams[OV_STREAMS_TEXCOORD].resize(2);
    resource.m_aStreams[OV_STREAMS_NORMAL].resize(1);
    EXPECT_EQ(resource.GetUvSetCount(), 2u);
    EXPECT_EQ(resource.GetNormalStreamCount(), 1u);
}
