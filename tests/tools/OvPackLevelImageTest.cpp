// The level-image builder: chunk order and links, the meshes' streams, the
// 565 colours, and the references it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "render/OvEntityRecords.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackViewEntities.h"

TEST(PackLevelImageTest, TexturesComeBeforeMaterialsBeforeEntitiesAndLinksFollowTheChunkIndices)
{
    // The argument is put in front of the names. The level has two textures, two materials and
    // four meshes, which makes the eight headers expected below.
    OvLevelImageBuilder level = OvPackFirstPictureLevel("T_");
    ASSERT_EQ(level.m_Textures.size(), 2u);
    ASSERT_EQ(level.m_Materials.size(), 2u);
    ASSERT_EQ(level.m_Meshes.size(), 4u);
    OvImageWriter writer;
    ASSERT_TRUE(level.Build(writer)) << level.GetError();
    ASSERT_EQ(writer.m_Headers.size(), 8u);
    const OvClassId acClasses[8] = {OvMakeClassId("OVTH"), OvMakeClassId("OVTH"), OvMakeClassId("OVDH"),
                                    OvMakeClassId("OVDH"), OvMakeClassId("OEDH"), OvMakeClassId("OEDH"),
                                    OvMakeClassId("OEDH"), OvMakeClassId("OEDH")};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(writer.m_Headers[i].m_cClassId, acClasses[i]) << i;
    // Build also records in the level which chunk each item became. The numbers run on from group
    // to group: textures 0 and 1, materials 2 and 3, entities 4 to 7.
    EXPECT_EQ(level.m_TextureChunks, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(level.m_MaterialChunks, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(level.m_EntityChunks, (std::vector<uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(writer.m_Headers[0].m_Name, "T_Tex_Clay");
    EXPECT_EQ(writer.m_Headers[7].m_Name, "T_Tint");
    // Every entity has a data block of its own.
    for (size_t i = 4; i < 8; ++i)
        EXPECT_GE(writer.m_Headers[i].m_iDataBlock, 0);
    // The blocks of the four entities stand in a row, so the last index is three above the first.
    EXPECT_EQ(writer.m_Headers[4].m_iDataBlock + 3, writer.m_Headers[7].m_iDataBlock);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(level.Write(bytes)) << level.GetError();
    EXPECT_GT(bytes.size(), 1000u);
}

TEST(PackLevelImageTest, AProjectorFollowsTheEntitiesWithItsOwnCopyOfItsMesh)
{
    OvLevelImageBuilder level = OvPackFirstPictureLevel("T_");
    // The 2 is an index into m_Meshes. That mesh is the third entity, chunk 4 + 2 = 6, which is
    // why header 6 is compared below. The projector itself takes the next free chunk, 8.
    level.m_Projectors.push_back({"T_Slide", 2, {1.0f, 2.0f, 3.0f}, 60.0f, 45.0f});
    OvImageWriter writer;
    ASSERT_TRUE(level.Build(writer)) << level.GetError();
    ASSERT_EQ(writer.m_Headers.size(), 9u);
    EXPECT_EQ(level.m_ProjectorChunks, (std::vector<uint32_t>{8}));
    const OvPackHeader& header = writer.m_Headers[8];
    EXPECT_EQ(header.m_cClassId, OvMakeClassId("OPDH"));
    EXPECT_EQ(header.m_Name, "T_Slide");
    // A data block of its own, equal to the mesh entity's.
    const int32_t iMeshBlock = writer.m_Headers[6].m_iDataBlock;
    // Fatal, because a negative index cast to size_t below would reach far outside the data
    // blocks.
    ASSERT_GE(header.m_iDataBlock, 0);
    EXPECT_NE(header.m_iDataBlock, iMeshBlock);
    const OvPackDataBlock& own = writer.m_DataBlocks[size_t(header.m_iDataBlock)];
    const OvPackDataBlock& mesh = writer.m_DataBlocks[size_t(iMeshBlock)];
    EXPECT_EQ(own.m_cClassId, mesh.m_cClassId);
    // Compares the blocks' own field bytes, so the copy must match in content while its index
    // differs.
    EXPECT_EQ(own.m_Fields, mesh.m_Fields);
}

TEST(PackLevelImageTest, ViewsFollowWithTheirOwnMeshCopyAndATemplateHasNoChunkOfItsOwn)
{
    OvLevelImageBuilder level = OvPackFirstPictureLevel("T_");
    // The last quad becomes a template with a normal stream, placed by nothing.
    level.m_Meshes[3].m_bPlaced = false;
    // An unplaced mesh gets no entity chunk, so the entities end at 6 and the views take 7 and 8:
    // 2 + 2 + 3 + 2 = 9 headers. Its index in m_Meshes stays valid, and both views below use it as
    // mesh 3.
    level.m_Meshes[3].m_bNormals = true;
    level.m_Meshes[3].m_afNormal[2] = -1.0f;
    OvLevelView mirror{"T_Mirror", OvLevelView::Kind::Reflector, 3, {0.0f, 1.0f, 9.0f}, OvPackReflectorFlags(false, 2, 0)};
    OvLevelView screen{"T_Screen", OvLevelView::Kind::RenderTarget, 3, {}, OvPackRenderTargetWord(3, 10), {40, 70}};
    level.m_Views = {mirror, screen};
    OvImageWriter writer;
    ASSERT_TRUE(level.Build(writer)) << level.GetError();
    EXPECT_EQ(level.m_EntityChunks, (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(level.m_ViewChunks, (std::vector<uint32_t>{7, 8}));
    ASSERT_EQ(writer.m_Headers.size(), 9u);
    EXPECT_EQ(writer.m_Headers[7].m_cClassId, OvMakeClassId("ORDH"));
    EXPECT_EQ(writer.m_Headers[8].m_cClassId, OvMakeClassId("OTDH"));
    EXPECT_EQ(writer.m_Headers[8].m_Name, "T_Screen");
    EXPECT_NE(writer.m_Headers[7].m_iDataBlock, writer.m_Headers[8].m_iDataBlock) << "a block each";
}

TEST(PackLevelImageTest, AQuadHasTwoTrianglesOneColourAndFullUVs)
{
    // The corners go round the edge from the upper left. Both triangles start at corner 0 and
    // share the diagonal from 0 to 2. Corner 2, at x 1 and y -1, has u and v both 1, so v grows as
    // y falls.
    const float afCorners[4][3] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    const OvLevelMesh quad = OvLevelMesh::Quad("Q", afCorners, OvRGBA(1, 2, 3, 4), 0);
    ASSERT_EQ(quad.m_Vertices.size(), 4u);
    EXPECT_EQ(quad.m_Indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(quad.m_Vertices[2].m_Colour, OvRGBA(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(quad.m_Vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(quad.m_Vertices[2].v, 1.0f);
    EXPECT_FLOAT_EQ(quad.m_Vertices[3].x, -1.0f);
}

TEST(PackLevelImageTest, ColoursRoundTripThrough565AsTheTextureUnitExpandsThem)
{
    // Red 31 in the top five bits, green 63 in the next six and blue 0 make 0xF800 + 0x07E0 =
    // 0xFFE0.
    EXPECT_EQ(OvPackColour565(OvRGBA(255, 255, 0, 255)), 0xFFE0u);
    EXPECT_EQ(OvUnpackColour565(0xFFE0u), OvRGBA(255, 255, 0, 255));
    EXPECT_EQ(OvPackColour565(OvRGBA(0, 0, 0, 255)), 0u);
    // Packing rounds to the nearest step: 200 * 31 / 255 is 24.3, so red becomes 24. Unpacking
    // repeats the top bits below: 24 * 8 + 24 / 4 = 198. Green goes 100 to 25 to 100 + 1 = 101,
    // and blue 50 to 6 to 48 + 1 = 49. Packing by cutting off the low bits would give red 25 and
    // then 206. The format holds no alpha, so it comes back as 255.
    EXPECT_EQ(OvUnpackColour565(OvPackColour565(OvRGBA(200, 100, 50, 255))), OvRGBA(198, 101, 49, 255));
}

TEST(PackLevelImageTest, ReferencesOutsideTheLevelAreRefused)
{
    struct Case
    {
        const char* m_pcWhat;
        void (*m_pfnBreak)(OvLevelImageBuilder&);
        const char* m_pcMessage;
    };
    // Indices count from 0, so an index equal to the count is the first one outside: texture 2 of
    // 2, or mesh 4 of 4. In the index case vertex 4 is named where only 0 to 3 exist. Dropping one
    // index leaves a number that three does not divide. A projector needs a mesh, so -1 is refused
    // as well.
    const Case aCases[] = {
        {"texture", [](OvLevelImageBuilder& l) { l.m_Materials[1].m_iTexture = 2; }, "names texture 2 of 2"},
        {"material", [](OvLevelImageBuilder& l) { l.m_Meshes[0].m_iMaterial = 5; }, "names material 5 of 2"},
        {"index", [](OvLevelImageBuilder& l) { l.m_Meshes[2].m_Indices[4] = 4; }, "do not make triangles"},
        {"triangles", [](OvLevelImageBuilder& l) { l.m_Meshes[3].m_Indices.pop_back(); }, "do not make triangles"},
        {"projector mesh", [](OvLevelImageBuilder& l) { l.m_Projectors.push_back({"P", 4}); }, "names mesh 4 of 4"},
        {"projector none", [](OvLevelImageBuilder& l) { l.m_Projectors.push_back({"P", -1}); }, "names mesh -1 of 4"},
        {"view mesh", [](OvLevelImageBuilder& l) { l.m_Views.push_back({"V", OvLevelView::Kind::Reflector, 4}); },
         "names mesh 4 of 4"},
    };
    for (const Case& c : aCases)
    {
        OvLevelImageBuilder level = OvPackFirstPictureLevel();
        // Each case breaks a new level, so exactly one reference is wrong at a time.
        c.m_pfnBreak(level);
        OvImageWriter writer;
        EXPECT_FALSE(level.Build(writer)) << c.m_pcWhat;
        EXPECT_NE(level.GetError().find(c.m_pcMessage), std::string::npos) << level.GetError();
        EXPECT_TRUE(writer.m_Headers.empty()) << "nothing is added before the level is checked";
    }
}
