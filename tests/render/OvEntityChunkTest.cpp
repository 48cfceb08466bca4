/*
 * Tests how packed entity chunks become definitions, resources and live entities. The helpers
 * describe levels, pack them into an in-memory image and read it back through the loader's
 * check-and-relocate step, after which a test builds the header or resource from the relocated
 * records. Reading comes first, then a resource is attached to a definition and prepared, and
 * entities are instantiated from that. Other tests skip the image and build definitions through
 * the fixture to check packet walks, copying and material changes. The test on real files runs the
 * whole path from disk to instantiation without the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "render/OvTestMaterial.h"
#include "core/OvMemoryFile.h"
#include "render/OvEntityTestFixture.h"
#include "core/OvSgManager.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackRenderHeaders.h"

#include "OvTestImageLoad.h"

namespace
{
// Reads image bytes the way the loader's first half does (check and relocate).
struct ReadImage : OvTestReadImage
{
    // The path given here is the one the refusal test looks for in the error message, so the two
    // strings must stay the same.
    explicit ReadImage(const std::vector<uint8_t>& bytes) : OvTestReadImage(bytes, "Levels/Rock.Epc", "Rock") {}
};

// Makes a rising byte pattern so that a stream read from the wrong offset compares unequal. The
// cast wraps at 256; Bytes(48, 100) stays below that and runs from 100 to 147.
std::vector<uint8_t> Bytes(uint32_t uiCount, uint8_t uiFirst)
{
    std::vector<uint8_t> bytes(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
        bytes[i] = uint8_t(uiFirst + i);
    return bytes;
}

// A level whose three sections are a root (0) with two children (1, 2), both
// leaves with packets; 12 vertices, 12 indices.
OvPackEntityLevel ThreeSectionLevel()
{
    OvPackEntityLevel level;
    // Starts at 7 rather than 0 so that a test can tell numbering that counts on from the stored
    // value from numbering that restarts at zero.
    level.m_Record.m_Base.m_iLodLevel = 7;
    level.m_Record.m_uiVertexCount = 12;
    level.m_Record.m_uiIndexCount = 12;
    // The bounds are one flat array of eight floats: the four words of the minimum come first and
    // those of the maximum start at index 4.
    for (int i = 0; i < 4; ++i)
    {
        level.m_Record.m_Base.m_afBounds[i] = -2.0f;
        level.m_Record.m_Base.m_afBounds[4 + i] = 2.0f;
    }
    // The last two arguments are the next sibling and the first child, with -1 for none. Section 0
    // points down to 1, and 1 points across to 2, which gives the root two children.
    level.m_Sections.push_back(OvPackMakeSection({-2, -2, -2}, {2, 2, 2}, -1, 1));
    level.m_Sections.push_back(OvPackMakeSection({-2, -2, -2}, {0, 2, 2}, 2, -1));
    level.m_Sections.push_back(OvPackMakeSection({0, -2, -2}, {2, 2, 2}, -1, -1));
    // A packet is given as first index, triangle count and image material, where -1 means no
    // material. The three packets cover indices 0-5, 6-8 and 9-11, so they use exactly the 12
    // indices and any growth runs over the end.
    level.m_Sections[1].m_Packets = {OvPackMakePacket(0, 2, 0), OvPackMakePacket(6, 1, -1)};
    level.m_Sections[2].m_Packets = {OvPackMakePacket(9, 1, 1)};
    level.m_Sections[2].m_Palette = {4, 5, 6};
    level.m_Sections[2].m_Record.m_uiFlags = 1;
    level.m_Sections[2].m_Record.m_uiCullClass = 3;
    // Stream sizes follow from the counts: 16 bytes per position, 4 per colour and 2 per index.
    // Changing a count in the record without resizing its stream makes the image invalid, which
    // one refusal case relies on.
    level.m_aStreams[OV_STREAMS_POSITION].push_back(Bytes(12 * 16, 1));
    level.m_aStreams[OV_STREAMS_COLOUR].push_back(Bytes(12 * 4, 100));
    level.m_aStreams[OV_STREAMS_INDEX].push_back(Bytes(12 * 2, 0));
    return level;
}

// An image with one entity chunk whose data block is the resource of the levels.
std::vector<uint8_t> EntityImage(const std::vector<OvPackEntityLevel>& levels,
                                 std::function<void(OvPackBlock&)> customise = nullptr)
{
    OvImageWriter writer;
    OvDefEntityHeaderRecord record = OvPackDefaultEntityHeaderRecord();
    OvPackHeader header = OvPackEntityHeader("Rock", record);
    // Links the header to the first data block by index, so the block added below has to be the
    // first one the writer receives.
    header.m_iDataBlock = 0;
    writer.AddHeader(header);
    OvPackDataBlock block = OvPackEntityResource(levels);
    if (customise)
    {
        // The block already carries a function that lays out its contents, and assigning a new one
        // would lose it. It is saved and run first, because the caller's change looks up labels
        // that exist only after the layout. Both are captured by value since the local copy ends
        // with this scope, before the image is written.
        auto layout = block.m_Customise;
        block.m_Customise = [layout, customise](OvPackBlock& rBlock) {
            layout(rBlock);
            customise(rBlock);
        };
    }
    writer.AddDataBlock(block);
    return OvTestWriteImage(writer);
}

// The resource of the image's first data block, made as the loader makes it.
OvResEntity* MakeResource(const ReadImage& read)
{
    // Runs the record functions registered for the class on one object, all reading from offset 0
    // of the first block. The result is not yet prepared; the caller has to attach it to a
    // definition and call Prepare. The checks use EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    auto* pResource = new OvResEntity;
    OvImageCheck check("Levels/Rock.Epc");
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvResEntity::s_Rtti))
        EXPECT_TRUE(pfn(pResource, read.DataBlock(0), 0, check)) << check.GetMessage();
    return pResource;
}
}  // namespace

using EntityChunkTest = OvEntityTest;

TEST_F(EntityChunkTest, APackedChunkGivesADefinitionWithTheChunksFields)
{
    // Begins with the default record and changes selected fields to values that differ from the
    // defaults, so a field that is not carried over shows up in the checks below.
    OvDefEntityHeaderRecord record = OvPackDefaultEntityHeaderRecord();
    record.m_Base.m_uiBaseFlags = 0x40080381u | Bnf_RuntimeLit;
    record.m_Base.m_uiExtFlags = 0x1Fu;
    record.m_uiTransformFlags = OV_DTF_INHERIT_TRANSFORM | OV_DTF_IS_A_LOD;
    // The matrix is stored flat, so element 12 is row 3, column 0 (3 * 4 + 0), the x translation
    // checked further down.
    record.m_afLocalMatrix[12] = 5.0f;
    record.m_iAnimatorChannel = 3;
    record.m_uiRenderFlags = 0x4000u | OV_DEF_SHADOW_FOCUS;
    record.m_iLodIndex = 2;
    record.m_afLodDistances[1] = 400.0f;
    record.m_fFogFar = 50.0f;
    record.m_afFogColour[2] = 0.5f;
    record.m_fFogColourA = 0.25f;
    record.m_Scatter.m_fRaylieghHeight = 8.0f;
    // Sets a fourth word that must not reach the definition, while the fourth word of the Mie
    // parameters on the next line must. The pair guards against treating all the vectors alike.
    record.m_Scatter.m_afRaylieghScatter[3] = 9.0f;
    record.m_Scatter.m_afMieScatterParams[3] = 4.0f;
    OvImageWriter writer;
    OvPackHeader header = OvPackEntityHeader("Boulder", record);
    // Gives the chunk an attribute list. The registration check at the end of the test depends on
    // it having at least one entry.
    header.m_Attributes.push_back(OvPackAttribute::Float("NotAnAttribute", 1.0f));
    writer.AddHeader(header);
    ReadImage read(OvTestWriteImage(writer));
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();

    const OvDefImageChunk& chunk = read.m_Image.GetChunk(0);
    OvDefEntityHeader entityHeader;
    // Rebuilds the header by hand in steps: the common chunk words first, then the class's record
    // functions, then the name and attribute pointers taken from the image's chunk entry.
    OvChunkHeaderRecord base{};
    read.m_Image.GetRootBlock().ReadRecord(chunk.m_uiOffset, base);
    entityHeader.ReadStoredWords(base);
    OvImageCheck check("Levels/Rock.Epc");
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvDefEntityHeader::s_Rtti))
        ASSERT_TRUE(pfn(&entityHeader, read.m_Image.GetRootBlock(), chunk.m_uiOffset, check));
    entityHeader.SetNameText(chunk.m_pcName);
    entityHeader.m_pAttributeChunks = chunk.m_pAttributeChunks;
    // Checked before the definition is created, so that the zero seen afterwards is known to come
    // from CreateDefNode and not from the read.
    EXPECT_EQ(entityHeader.m_uiMask, 1023u);

    auto* pDef = dynamic_cast<OvDefEntityNode*>(entityHeader.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    // Definitions made by CreateDefNode get a reference added here, unlike those from
    // CreateEntityDefinition, Duplicate or SplitMaterial, which the later tests pass to Keep as
    // they are.
    Keep(pDef)->AddRef();
    EXPECT_EQ(entityHeader.m_uiMask, 0u) << "the header word at 96 is cleared";
    EXPECT_EQ(entityHeader.m_pDefNode, pDef);
    EXPECT_EQ(pDef->GetChunkHeader(), &entityHeader);
    EXPECT_STREQ(pDef->GetName(), "Boulder");
    EXPECT_EQ(pDef->m_iSecondChannelIndex, 0);
    EXPECT_EQ(pDef->m_uiOvDefTransformFlags, OV_DTF_INHERIT_TRANSFORM | OV_DTF_IS_A_LOD);
    EXPECT_FLOAT_EQ(pDef->m_LocalToWorld.m[3][0], 5.0f);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 3);
    EXPECT_EQ(pDef->m_uiRenderFlags, 0x4000u | OV_DEF_SHADOW_FOCUS);
    EXPECT_EQ(pDef->m_Lod.m_iIndex, 2);
    EXPECT_FLOAT_EQ(pDef->m_Lod.m_afDistances[1], 400.0f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogFar, 50.0f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogColour.b, 0.5f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogColour.a, 0.25f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghHeight, 8.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghScatter.w, 0.0f) << "the fourth word is not copied";
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatterParams.w, 4.0f);
    EXPECT_NE(pDef->m_uiBaseFlags & Bnf_RuntimeLit, 0u);
    EXPECT_EQ(pDef->m_uiBaseFlags & Bnf_ActiveRender, 0u) << "an IsALod definition starts hidden";
    EXPECT_EQ(m_pEntities->GetFirstDefNode(), pDef);
    EXPECT_EQ(m_App.m_RegisteredDefs, std::vector<OvDefNode*>{pDef}) << "a chunk with attribute chunks registers";
    // The chunks and the header belong to the image, which goes first here.
    pDef->SetChunkHeader(nullptr);
    pDef->m_pAttributeChunks = nullptr;
}

TEST_F(EntityChunkTest, ANewHeaderHoldsTheChunkDefaults)
{
    // Nothing is read into this header, so the values come from construction alone. The -1 entries
    // mark settings without a value, and checking the last of the four distances shows the whole
    // array was filled, not just its start.
    OvDefEntityHeader header;
    EXPECT_EQ(header.m_cClassId, OvMakeClassId("OEDH"));
    EXPECT_EQ(header.m_uiObjectSize, 336u);
    EXPECT_EQ(header.m_uiMask, 1023u);
    EXPECT_EQ(header.m_iParentIndex, -1);
    EXPECT_EQ(header.m_Lod.m_iIndex, -1);
    EXPECT_FLOAT_EQ(header.m_Lod.m_afDistances[3], -1.0f);
    EXPECT_FLOAT_EQ(header.m_Fog.FogNear, -1.0f);
    EXPECT_FLOAT_EQ(header.m_Scatter.DepthMultiplier, 1.0f);
    EXPECT_EQ(header.m_LocalToWorld.m[1][1], 1.0f);
}

TEST_F(EntityChunkTest, APackedResourceChainReadsIntoLevelsSectionsPacketsAndStreams)
{
    // All three levels store the same number, 7, so the rising sequence expected below can only
    // come from numbering done along the chain.
    std::vector<OvPackEntityLevel> levels(3, ThreeSectionLevel());
    // Only the last level is marked as animated, which shows that flags are read per level and not
    // taken from the head of the chain.
    levels[2].m_Record.m_Base.m_uiResourceFlags = OV_RES_ENTITY_ANIMATED;
    ReadImage read(EntityImage(levels));
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();

    OvDefEntityNode* pDef = MakeDefinition({});
    OvResEntity* pResource = MakeResource(read);
    // The resource is attached before it is prepared. Later every level in the chain, not just the
    // first, is expected to report this definition.
    pDef->SetAssociatedNode(pResource);
    ASSERT_EQ(pResource->Prepare(), 1);

    std::vector<int32_t> lods;
    for (OvResEntityBase* p = pResource; p; p = p->GetNextLod())
        lods.push_back(p->m_iLodLevel);
    EXPECT_EQ(lods, (std::vector<int32_t>{7, 8, 9})) << "levels count on from the first";
    // Changes the first number and prepares again: the others are derived from it a second time,
    // giving 0, 1, 2. Prepare can therefore be repeated on a chain that is already numbered.
    pResource->m_iLodLevel = 0;
    pResource->Prepare();
    lods.clear();
    for (OvResEntityBase* p = pResource; p; p = p->GetNextLod())
    {
        lods.push_back(p->m_iLodLevel);
        EXPECT_EQ(p->GetDefinition(), pDef);
        EXPECT_NE(p->m_uiResourceWord & OV_RES_WORD_BUILD_GPU, 0u);
    }
    EXPECT_EQ(lods, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(pResource->GetNextLod()->GetNextLod()->IsAnimated());

    ASSERT_EQ(pResource->GetSectionCount(), 3u);
    const OvEntitySection* pLeaf = pResource->GetSection(2);
    EXPECT_EQ(pLeaf->m_LocalMin.x, 0.0f);
    EXPECT_EQ(pLeaf->m_uiFlags, 1u);
    EXPECT_EQ(pLeaf->GetCullClass(), 3u);
    ASSERT_EQ(pLeaf->m_uiPaletteLength, 3u);
    // The palette was packed as 4, 5, 6, so its last entry must be 6; a wrong pointer or element
    // size would give another value.
    EXPECT_EQ(pLeaf->m_pPalette[2], 6u);
    ASSERT_NE(pLeaf->m_pFirstPacket, nullptr);
    EXPECT_EQ(pLeaf->m_pFirstPacket->m_uiFirstIndex, 9u);
    EXPECT_EQ(pLeaf->m_pFirstPacket->m_iImageMaterial, 1);
    // Follows the list to the second packet of section 1, which was packed without a material.
    // This covers both the relocated next pointer and the null that ends the list.
    const OvEntityPacket* pSecond = pResource->GetSection(1)->m_pFirstPacket->m_pNext;
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->m_iImageMaterial, -1);
    EXPECT_EQ(pSecond->m_pNext, nullptr);
    // The root is left out because it has a child and no packets, leaving sections 1 and 2.
    EXPECT_EQ(pResource->GetLeaves(), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(pResource->m_uiIndexCount, 12u);
    ASSERT_EQ(pResource->m_aStreams[OV_STREAMS_COLOUR].size(), 1u);
    EXPECT_EQ(pResource->m_aStreams[OV_STREAMS_COLOUR][0], Bytes(48, 100));
    EXPECT_FLOAT_EQ(pResource->m_Bounds.m_LocalMax.y, 2.0f);
}

TEST_F(EntityChunkTest, AResourceWithBadCountsLinksOrChainsRefusesTheImage)
{
    // A case spoils the data in one of two ways. m_Change edits the level description before
    // packing, while m_Customise edits the packed block, for links the description cannot express.
    // A null function means that step is skipped.
    struct Case
    {
        const char* m_pcName;
        std::function<void(std::vector<OvPackEntityLevel>&)> m_Change;
        std::function<void(OvPackBlock&)> m_Customise;
        const char* m_pcMessage;
    };
    // With three sections the valid links are 0 to 2, so 3 is the first bad one. The child loop
    // runs 0, 1, 2 and back to 0. The overlong packet starts at 9 and draws two triangles,
    // reaching 9 + 2 * 3 = 15 of 12 indices. With 4000 vertices the position stream would need
    // 64000 bytes but holds 192.
    const Case cases[] = {
        {"sibling beyond the count", [](auto& l) { l[0].m_Sections[2].m_Record.m_iNextSibling = 3; }, nullptr,
         "beyond the 3 sections"},
        {"child loop", [](auto& l) { l[0].m_Sections[2].m_Record.m_iFirstChild = 0; }, nullptr, "round in a loop"},
        {"negative count",
         [](auto& l) {
             // The section count is normally filled in when packing, as ThreeSectionLevel never
             // sets it. This flag keeps the false value given on the next line.
             l[0].m_bKeepCounts = true;
             l[0].m_Record.m_Base.m_iSectionCount = -1;
         },
         nullptr, "negative"},
        {"count past the block",
         [](auto& l) {
             // Same flag as above, now with a positive count whose section table would run far
             // past the end of the block.
             l[0].m_bKeepCounts = true;
             l[0].m_Record.m_Base.m_iSectionCount = 3000;
         },
         nullptr, "do not lie inside"},
        {"palette without bytes",
         [](auto& l) {
             // Section 1 has no palette, so a kept length of 5 claims entries with nothing behind
             // them.
             l[0].m_Sections[1].m_bKeepPaletteLength = true;
             l[0].m_Sections[1].m_Record.m_uiPaletteLength = 5;
         },
         nullptr, "palette"},
        {"packet past the indices", [](auto& l) { l[0].m_Sections[2].m_Packets[0].m_uiPrimitiveCount = 2; }, nullptr,
         "draws indices up to 15 of 12"},
        {"stream shorter than its vertices", [](auto& l) { l[0].m_Record.m_uiVertexCount = 4000; }, nullptr,
         "stream 0 of list 0"},
        {"packet loop", nullptr,
         [](OvPackBlock& b) {
             // Labels name a packet by level, section and position. The next pointer lies 32 bytes
             // into a packet; aiming that of the second packet at the first closes the list into a
             // ring, which a reader without a loop check would follow forever.
             uint32_t uiPacket = 0;
             b.Resolve("packet:0:1:1", uiPacket);
             b.SetPointer(uiPacket + 32, "packet:0:1:0");
         },
         "packets go round in a loop"},
        {"level loop", nullptr,
         [](OvPackBlock& b) {
             // Points the second level's next-level link, 200 bytes into its record, back at the
             // first level. This is why the loop below packs two levels.
             uint32_t uiLevel = 0;
             b.Resolve("level:1", uiLevel);
             b.SetPointer(uiLevel + 200, "level:0");
         },
         "level-of-detail chain goes round in a loop"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        // Built anew for every case so that one case's damage does not carry over into the next.
        std::vector<OvPackEntityLevel> levels(2, ThreeSectionLevel());
        if (c.m_Change)
            c.m_Change(levels);
        ReadImage read(EntityImage(levels, c.m_Customise));
        // The refusal comes while the image is checked, before any resource object exists. The
        // message has to name both the file and the cause, so a case refused for some other reason
        // still fails.
        EXPECT_EQ(read.m_eState, OvImageReadState::Refused);
        EXPECT_NE(read.m_Image.GetMessage().find("Levels/Rock.Epc"), std::string::npos) << read.m_Image.GetMessage();
        EXPECT_NE(read.m_Image.GetMessage().find(c.m_pcMessage), std::string::npos) << read.m_Image.GetMessage();
    }
}

TEST_F(EntityChunkTest, ForEachPacketVisitsEveryPacketOfTheTreeAndMarksSpecialSortSections)
{
    OvTestMaterial& plain = m_Stone;
    OvTestMaterial& sorted = m_Sorted;
    // 0 -> {1 -> {3}, 2}; section 4 is not in the tree.
    OvDefEntityNode* pDef = MakeDefinition({{OvVector3(), OvVector3(), -1, 1, 0, {&plain}},
                                            {OvVector3(), OvVector3(), 2, 3, 0, {}},
                                            {OvVector3(), OvVector3(), -1, -1, 0, {&plain, &sorted}},
                                            {OvVector3(), OvVector3(), -1, -1, 0, {&plain}},
                                            {OvVector3(), OvVector3(), -1, -1, 0, {&sorted}}});
    OvResEntityBase* pResource = pDef->GetResource();
    std::vector<std::pair<const OvEntitySection*, const OvEntityPacket*>> visits;
    // The callback captures nothing; the list of visits travels through the user pointer and is
    // cast back to its own type inside.
    pResource->ForEachPacket(
        [](OvEntitySection& rSection, OvEntityPacket& rPacket, void* pUser) {
            static_cast<decltype(visits)*>(pUser)->push_back({&rSection, &rPacket});
        },
        &visits);
    // Turns section pointers into indices by subtracting the first section, which works because
    // the sections lie in one array.
    std::vector<uint32_t> sections;
    for (const auto& visit : visits)
        sections.push_back(uint32_t(visit.first - pResource->GetSection(0)));
    // Section 1 is walked but has no packets, so it leaves no entry, and section 2 appears twice
    // for its two packets. Its child 3 comes before its sibling 2.
    EXPECT_EQ(sections, (std::vector<uint32_t>{0, 3, 2, 2})) << "pre-order; section 4 lies outside the tree";
    // The walk leaves the parent's index in the low 16 bits of the scratch word, with flags such
    // as the special-sort mark above them. The mask keeps the two apart.
    EXPECT_EQ(pResource->GetSection(3)->m_uiScratch & 0xFFFFu, 1u) << "parent of 3 is 1";
    EXPECT_EQ(pResource->GetSection(2)->m_uiScratch & 0xFFFFu, 0u) << "a sibling records its parent";
    EXPECT_NE(pResource->GetSection(2)->m_uiScratch & OV_SECTION_SCRATCH_SPECIAL_SORT, 0u);
    EXPECT_EQ(pResource->GetSection(0)->m_uiScratch & OV_SECTION_SCRATCH_SPECIAL_SORT, 0u);
}

TEST_F(EntityChunkTest, InstantiationCopiesFlagsFillsBoxesAndDerivesRenderFlags)
{
    OvTestMaterial& stone = m_Stone;
    // The two sections are siblings at the top level, each half of the box, and share one material
    // so that the material table below can show them merged.
    OvDefEntityNode* pDef = MakeDefinition({{OvVector3(-1, -1, -1), OvVector3(0, 1, 1), 1, -1, 2, {&stone}},
                                            {OvVector3(0, -1, -1), OvVector3(1, 1, 1), -1, -1, 0, {&stone}}},
                                           OvVector3(-1, -1, -1), OvVector3(1, 1, 1), "Boulder");
    // Builds a second level by hand with one larger section and a null material, giving the box
    // and material tables something from a further level to index.
    auto* pLow = new OvResEntity;
    SetBounds(*pLow, OvVector3(-3, -3, -3), OvVector3(3, 3, 3));
    FillSections(*pLow, {{OvVector3(-3, -3, -3), OvVector3(3, 3, 3), -1, -1, 0, {nullptr}}});
    pDef->GetResource()->SetNextLod(pLow);
    pDef->m_uiOvDefTransformFlags |= OV_DTF_HAS_LOD | OV_DTF_IS_A_LOD;
    pDef->m_uiRenderFlags = OV_DEF_RENDER_DEFAULT | OV_DEF_REFLECTION_RENDER | 0x4000u | OV_DEF_EXCLUDE_CUBE_ENV |
                            OV_DEF_RESET_LIGHT_STACK;
    pDef->m_iSecondChannelIndex = 4;
    pDef->m_Colours.ColourMul = OvVector4(0.5f, 0.5f, 0.5f, 1.0f);

    // Placed at x = 10 so that local and world boxes differ.
    OvSgEntityNode* pEntity = MakeEntity(pDef, OvVector3(10, 0, 0));
    EXPECT_NE(pEntity->m_uiTransformFlags & OV_TF_HAS_LOD, 0u);
    EXPECT_NE(pEntity->m_uiTransformFlags & OV_TF_LOD_LEVEL, 0u);
    // Compares the whole word instead of testing single bits, so an unexpected extra flag fails
    // too.
    EXPECT_EQ(pEntity->m_uiRenderFlags, OV_ENT_FROM_DEF_BIT21 | OV_ENT_REFLECTION | OV_ENT_FROM_DEF_BIT13 |
                                            OV_ENT_SHADOW_MAP_CAST)
        << "bit 9 stays clear for a definition excluded from cube maps";
    EXPECT_EQ(pEntity->m_iSecondChannelIndex, 4);
    EXPECT_NE(pEntity->m_uiExtFlags & Bnf_UpdateScope, 0u);
    EXPECT_EQ(pEntity->m_State.m_Colours.ColourMul, OvVector4(0.5f, 0.5f, 0.5f, 1.0f));

    // Entity box, two level boxes, then the sections of each level.
    ASSERT_EQ(pEntity->m_Boxes.size(), 6u);
    // Box 0 is the entity's own. Levels take 1 and 2, the first level's sections 3 and 4, and the
    // low level's section 5, which makes 1 + 2 + 2 + 1 = 6. The indices are stored in the shared
    // resource, not in the entity.
    EXPECT_EQ(pDef->GetResource()->m_uiBoxIndex, 1u);
    EXPECT_EQ(pLow->m_uiBoxIndex, 2u);
    EXPECT_EQ(pDef->GetResource()->GetSection(1)->m_uiBoxIndex, 4u);
    EXPECT_EQ(pLow->GetSection(0)->m_uiBoxIndex, 5u);
    EXPECT_FLOAT_EQ(pEntity->m_Boxes[2].vMax.x, 3.0f);
    // Section 1 starts at local x = 0, which the entity's position moves to 10; in the same way
    // the entity box's right side goes from 1 to 11.
    EXPECT_FLOAT_EQ(pEntity->m_Boxes[4].vMin2.x, 10.0f) << "world boxes follow the world matrix";
    EXPECT_FLOAT_EQ(pEntity->m_Boxes[0].vMax2.x, 11.0f);

    // One material shared by two sections is one entry; a null material has its own.
    ASSERT_EQ(pEntity->m_OverrideSets.size(), 1u);
    ASSERT_EQ(pEntity->m_OverrideSets[0].size(), 2u);
    EXPECT_EQ(pEntity->m_OverrideSets[0][0].m_pMaterial, &stone);
    EXPECT_EQ(pEntity->m_OverrideSets[0][1].m_pMaterial, nullptr);
    // Packets keep the position of their material in the override set: section 1 reuses slot 0 of
    // the shared stone, and the null material of the low level gets slot 1.
    EXPECT_EQ(pDef->GetResource()->GetSection(1)->m_pFirstPacket->m_uiMaterialSlot, 0u);
    EXPECT_EQ(pLow->GetSection(0)->m_pFirstPacket->m_uiMaterialSlot, 1u);
    EXPECT_EQ(pEntity->m_OverrideFlagBytes.size(), 2u);
    // Building again returns the number of entries, and the set count must stay at one instead of
    // growing with each call.
    EXPECT_EQ(pEntity->BuildMaterialOverrides(), 2u);
    EXPECT_EQ(pEntity->m_OverrideSets.size(), 1u) << "older sets are destroyed first";
}

TEST_F(EntityChunkTest, TheShadowExclusionNameInsideALongerNameTurnsShadowMapCastingOff)
{
    // The second name has extra text on both sides and still turns casting off, so the match is a
    // search within the name. The third stops at Area0, short of the area03 in the second, and
    // keeps casting.
    const struct
    {
        const char* m_pcName;
        bool m_bCasts;
    } cases[] = {
        {"Rock", true},
        {"x_ov_entity_solbakov_area_episode1_act2_area03_y", false},
        {"OV_ENTITY_SolbakOV_AREA_Episode1_Act2_Area0", true},
    };
    for (const auto& c : cases)
    {
        OvDefEntityNode* pDef = MakeDefinition({}, OvVector3(-1, -1, -1), OvVector3(1, 1, 1), c.m_pcName);
        // Sets the same bit as the other tests whose entities cast shadows, leaving the name as
        // the only thing that differs between cases.
        pDef->m_uiRenderFlags |= 0x4000u;
        OvSgEntityNode* pEntity = MakeEntity(pDef);
        EXPECT_EQ((pEntity->m_uiRenderFlags & OV_ENT_SHADOW_MAP_CAST) != 0, c.m_bCasts) << c.m_pcName;
    }
}

TEST_F(EntityChunkTest, CopyIntoFiltersPacketsAndKeepsEachSectionsBoundsShadowBitAndClass)
{
    OvTestMaterial& stone = m_Stone;
    OvTestMaterial& moss = m_Moss;
    OvDefEntityNode* pDef = MakeDefinition({{OvVector3(-1, -2, -3), OvVector3(1, 2, 3), -1, -1, 5, {&stone, &moss}}});
    // Set by hand after the definition is built, so that the copy has a non-default flag to carry
    // over.
    pDef->GetResource()->GetSection(0)->m_uiFlags = OV_SECTION_SHADOW_CASTER;
    pDef->m_uiBaseFlags |= Bnf_RuntimeLit;

    auto packets = [](OvDefEntityNode* pTarget) {
        std::vector<OvNodeBase*> materials;
        for (OvEntityPacket* p = pTarget->GetResource()->GetSection(0)->m_pFirstPacket; p; p = p->m_pNext)
            materials.push_back(p->m_pMaterial);
        return materials;
    };
    // An empty list and a null list mean different things. Null turns filtering off. With an empty
    // list, including keeps nothing and excluding drops nothing, as the first three cases show.
    const std::vector<OvNodeBase*> none;
    const std::vector<OvNodeBase*> onlyMoss{&moss};
    const struct
    {
        const std::vector<OvNodeBase*>* m_pList;
        int m_bExclude;
        std::vector<OvNodeBase*> m_Expected;
    } cases[] = {
        {&none, 1, {&stone, &moss}},
        {&none, 0, {}},
        {nullptr, 0, {&stone, &moss}},
        {&onlyMoss, 0, {&moss}},
        {&onlyMoss, 1, {&stone}},
    };
    for (const auto& c : cases)
    {
        // Each case gets a new target with no resource, so packets from an earlier case cannot be
        // mistaken for copied ones.
        OvDefEntityNode* pTarget = Keep(m_pEntities->CreateEntityDefinition(0, 0));
        ASSERT_EQ(pDef->CopyInto(pTarget, c.m_pList, c.m_bExclude), 1);
        ASSERT_NE(pTarget->GetResource(), nullptr) << "a target without resource gets one";
        EXPECT_EQ(packets(pTarget), c.m_Expected);
        // Also holds for the case that keeps no packets: the section is still copied with its
        // bounds, flag and class, so filtering thins out packets but not sections.
        const OvEntitySection* pSection = pTarget->GetResource()->GetSection(0);
        EXPECT_FLOAT_EQ(pSection->m_LocalMin.z, -3.0f);
        EXPECT_FLOAT_EQ(pSection->m_LocalMax.y, 2.0f);
        EXPECT_EQ(pSection->m_uiFlags, OV_SECTION_SHADOW_CASTER);
        EXPECT_EQ(pSection->GetCullClass(), 5u);
        EXPECT_NE(pTarget->m_uiBaseFlags & Bnf_RuntimeLit, 0u);
    }
    EXPECT_EQ(pDef->CopyInto(nullptr, nullptr, 0), 0);
}

TEST_F(EntityChunkTest, DuplicatesSplitsReplacementsAndCollectionsFollowThePacketMaterials)
{
    OvTestMaterial& stone = m_Stone;
    OvTestMaterial& moss = m_Moss;
    OvTestMaterial& lava = m_Lava;
    OvDefEntityNode* pDef = MakeDefinition({{OvVector3(), OvVector3(), 1, -1, 0, {&stone, &moss}},
                                            {OvVector3(), OvVector3(), -1, -1, 0, {&stone}}});
    // The split keeps both sections, with the second left empty because it held only stone. The
    // original is not changed: collecting its materials below still finds two.
    OvDefEntityNode* pSplit = Keep(pDef->SplitMaterial(&moss));
    EXPECT_EQ(pSplit->GetResource()->GetSection(0)->m_pFirstPacket->m_pMaterial, &moss);
    EXPECT_EQ(pSplit->GetResource()->GetSection(1)->m_pFirstPacket, nullptr);
    OvDefEntityNode* pCopy = Keep(pDef->Duplicate());
    EXPECT_EQ(pCopy->GetResource()->GetLeaves().size(), 2u);

    OvPtrArray materials;
    GrowArrayInit(&materials);
    // The second argument chooses between starting the list afresh (0) and adding to it (1).
    // Materials are listed once, so three packets give two entries.
    EXPECT_EQ(pDef->CollectMaterials(materials, 0), 2u);
    // A null replacement is turned down and returns 0. The packets keep stone, which the count
    // drop of two after the real replacement confirms.
    EXPECT_EQ(pDef->ReplaceMaterial(&stone, nullptr), 0);
    // Read after the split and the duplicate were made, so references held by those copies are
    // already counted and only the replacement changes the number.
    const int32_t iStoneRefs = stone.GetRefCount();
    EXPECT_EQ(pDef->ReplaceMaterial(&stone, &lava), 1);
    EXPECT_EQ(stone.GetRefCount(), iStoneRefs - 2) << "the two replaced packets released the old material";
    // The list still holds stone and moss from the first collection. Lava is new and moss is
    // already present, so the total is three, not four.
    EXPECT_EQ(pDef->CollectMaterials(materials, 1), 3u) << "appending keeps the earlier entries";
    EXPECT_EQ(pDef->CollectMaterials(materials, 0), 2u);
    EXPECT_EQ(materials.Get(0), &lava);
    GrowArrayFree(&materials);
}

TEST_F(EntityChunkTest, ACopyWithOneMaterialDrawsEveryPacketWithItAndLeavesTheOriginal)
{
    OvTestMaterial& stone = m_Stone;
    OvTestMaterial& moss = m_Moss;
    OvTestMaterial& lava = m_Lava;
    OvDefEntityNode* pDef = MakeDefinition({{OvVector3(), OvVector3(), 1, -1, 0, {&stone, &moss}},
                                            {OvVector3(), OvVector3(), -1, -1, 0, {&stone}}});
    EXPECT_EQ(pDef->CreateCopyWithMaterials(nullptr), nullptr);
    // Taken before the copy is made, so the difference below counts just the copy's packets.
    const int32_t iLavaRefs = lava.GetRefCount();
    OvDefEntityNode* pCopy = Keep(pDef->CreateCopyWithMaterials(&lava));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, pDef);
    EXPECT_EQ(pCopy->GetResource()->GetLeaves().size(), 2u);
    OvPtrArray materials;
    GrowArrayInit(&materials);
    EXPECT_EQ(pCopy->CollectMaterials(materials, 0), 1u);
    EXPECT_EQ(materials.Get(0), &lava);
    EXPECT_EQ(lava.GetRefCount(), iLavaRefs + 3) << "each of the three packets counts it";
    // The original still reports stone and moss, which shows that the copy has packets of its own
    // instead of sharing the source's.
    EXPECT_EQ(pDef->CollectMaterials(materials, 0), 2u);
    EXPECT_EQ(materials.Get(0), &stone);
    GrowArrayFree(&materials);
}

TEST(EntityImage, ALoadedImageGivesAnEntityDefinitionWhoseResourceChainInstantiates)
{
    // Without the fixture this test has to set up the classes and the application itself, and does
    // so before asking for the managers.
    OvTestBuildAndNumberClasses();
    OvTestImageApplication app;
    OvFileManager* pFiles = OvFileManager::Get();
    OvEntityManager* pEntities = OvEntityManager::Get();
    ASSERT_TRUE(pFiles && pEntities);
    // The process id in the folder name keeps test processes running at the same time from writing
    // over each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ovent-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    OvImageWriter writer;
    OvDefEntityHeaderRecord record = OvPackDefaultEntityHeaderRecord();
    record.m_Base.m_uiBaseFlags = 0x40080381u;
    record.m_uiRenderFlags = 0x4000u;
    OvPackHeader header = OvPackEntityHeader("Boulder", record);
    header.m_iDataBlock = 0;
    writer.AddHeader(header);
    std::vector<OvPackEntityLevel> levels(2, ThreeSectionLevel());
    writer.AddDataBlock(OvPackEntityResource(levels));
    ASSERT_TRUE(writer.WriteFile((folder / "Boulder.Epc").string())) << writer.GetError();

    {
        // The image lives in an inner scope so that it is gone before the managers are drained
        // below.
        OvDefImage image(pFiles);
        OvDefImageRequest request;
        // Only Boulder.Epc was written; the request names an .xml in the same folder, so the
        // loader has to find the packed image from that name. The string must outlive the Load
        // call because the request holds just a pointer to its characters.
        const std::string name = (folder / "Boulder.xml").string();
        request.m_pcFileName = name.c_str();
        OvDefFileNode* pRoot = image.Load(request);
        ASSERT_NE(pRoot, nullptr) << image.GetMessage();
        auto* pDef = dynamic_cast<OvDefEntityNode*>(pRoot->GetDefinitionAt(0));
        ASSERT_NE(pDef, nullptr);
        EXPECT_STREQ(pDef->GetName(), "Boulder");
        EXPECT_EQ(pDef->m_uiRenderFlags, 0x4000u);
        OvResEntityBase* pResource = pDef->GetResource();
        ASSERT_NE(pResource, nullptr);
        ASSERT_NE(pResource->GetNextLod(), nullptr);
        // The test never calls Prepare itself, yet the second level's number follows on from the
        // first.
        EXPECT_EQ(pResource->GetNextLod()->m_iLodLevel, pResource->m_iLodLevel + 1) << "prepared when loaded";
        EXPECT_EQ(pResource->GetNextLod()->GetDefinition(), pDef);
        EXPECT_EQ(pResource->GetSectionCount(), 3u);

        OvSgEntityNode* pEntity = pDef->InstantiateEntity(0, nullptr, nullptr, 0);
        // One box for the entity, two for the levels and six for their sections, three in each
        // level.
        EXPECT_EQ(pEntity->m_Boxes.size(), 1u + 2u + 6u);
        EXPECT_EQ(pEntity->m_OverrideSets[0].size(), 1u)
        << "index 0 names the entity's own header and index 1 no header: no material, one null entry";
        EXPECT_NE(pEntity->m_uiRenderFlags & OV_ENT_SHADOW_MAP_CAST, 0u);
        // The entity is released before the root that holds its definition, and both go while the
        // image still exists.
        OvNodeBase::Release(pEntity);
        OvNodeBase::Release(pRoot);
    }
    EXPECT_TRUE(OvTestDrainManagers(
        app, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance), OvSgManager::Get(), pEntities}))
        << "nodes stayed listed";
    // Passing an error code makes a failed clean-up return quietly instead of throwing out of the
    // test.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// Every float column of the chunk lands in the definition field it names: each
// column gets a distinct value, so a swapped or dropped copy shows.
TEST_F(EntityChunkTest, EveryColumnOfTheChunkReachesItsDefinitionField)
{
    // Works in two passes over one record: first an untouched default record to check the starting
    // values, then the same record with numbered columns.
    OvDefEntityHeaderRecord record = OvPackDefaultEntityHeaderRecord();
    OvDefEntityHeader defaults;
    defaults.ReadStoredSettings(record);
    auto* pDefaultDef = dynamic_cast<OvDefEntityNode*>(defaults.CreateDefNode());
    ASSERT_NE(pDefaultDef, nullptr);
    Keep(pDefaultDef)->AddRef();

    OvDefEntityHeaderRecord& r = record;
    // Pointers into the record, in an order that must match the list of definition fields below
    // entry by entry. The fourth words of the two scatter vectors are left out because they are
    // not copied; they are checked separately.
    float* apfColumns[] = {&r.m_fFogNear,
                           &r.m_fFogFar,
                           &r.m_fFogMin,
                           &r.m_fFogMax,
                           &r.m_afFogColour[0],
                           &r.m_afFogColour[1],
                           &r.m_afFogColour[2],
                           &r.m_fFogColourA,
                           &r.m_Scatter.m_fRaylieghHeight,
                           &r.m_Scatter.m_fMieHeight,
                           &r.m_Scatter.m_fSunIntensity,
                           &r.m_Scatter.m_fDepthMultiplier,
                           &r.m_Scatter.m_afRaylieghScatter[0],
                           &r.m_Scatter.m_afRaylieghScatter[1],
                           &r.m_Scatter.m_afRaylieghScatter[2],
                           &r.m_Scatter.m_afMieScatter[0],
                           &r.m_Scatter.m_afMieScatter[1],
                           &r.m_Scatter.m_afMieScatter[2],
                           &r.m_Scatter.m_afMieScatterParams[0],
                           &r.m_Scatter.m_afMieScatterParams[1],
                           &r.m_Scatter.m_afMieScatterParams[2],
                           &r.m_Scatter.m_afMieScatterParams[3],
                           &r.m_afLodDistances[0],
                           &r.m_afLodDistances[1],
                           &r.m_afLodDistances[2],
                           &r.m_afLodDistances[3]};
    // A function instead of a fixed list, since the same 26 fields are needed from both the
    // default definition and the numbered one. A column added above needs its partner at the same
    // position here.
    auto fields = [](OvDefEntityNode& d) {
        return std::vector<float*>{&d.m_Fog.FogNear,
                                   &d.m_Fog.FogFar,
                                   &d.m_Fog.FogMin,
                                   &d.m_Fog.FogMax,
                                   &d.m_Fog.FogColour.r,
                                   &d.m_Fog.FogColour.g,
                                   &d.m_Fog.FogColour.b,
                                   &d.m_Fog.FogColour.a,
                                   &d.m_Scatter.RaylieghHeight,
                                   &d.m_Scatter.MieHeight,
                                   &d.m_Scatter.SunIntensity,
                                   &d.m_Scatter.DepthMultiplier,
                                   &d.m_Scatter.RaylieghScatter.x,
                                   &d.m_Scatter.RaylieghScatter.y,
                                   &d.m_Scatter.RaylieghScatter.z,
                                   &d.m_Scatter.MieScatter.x,
                                   &d.m_Scatter.MieScatter.y,
                                   &d.m_Scatter.MieScatter.z,
                                   &d.m_Scatter.MieScatterParams.x,
                                   &d.m_Scatter.MieScatterParams.y,
                                   &d.m_Scatter.MieScatterParams.z,
                                   &d.m_Scatter.MieScatterParams.w,
                                   &d.m_Lod.m_afDistances[0],
                                   &d.m_Lod.m_afDistances[1],
                                   &d.m_Lod.m_afDistances[2],
                                   &d.m_Lod.m_afDistances[3]};
    };
    // In column order: -1 for the fog distances, the two heights, the sun intensity and the four
    // level distances, 1 for the depth multiplier, and 0 for the rest.
    const std::vector<float> defaultsExpected = {-1, -1, 0, 0, 0, 0, 0, 0, -1, -1, -1, 1, 0,
                                                 0,  0,  0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1};
    const std::vector<float*> defaultFields = fields(*pDefaultDef);
    // Stops the test on a length mismatch, as the loop below indexes both lists with one counter.
    ASSERT_EQ(defaultFields.size(), defaultsExpected.size());
    for (size_t i = 0; i < defaultFields.size(); ++i)
        EXPECT_EQ(*defaultFields[i], defaultsExpected[i]) << "default of column " << i;
    EXPECT_EQ(pDefaultDef->m_Lod.m_iIndex, -1);

    // Writes through the pointers into the record: column 0 gets 100 and column 25 gets 125. Small
    // whole numbers are exact in a float, so the comparisons can be strict.
    for (size_t i = 0; i < std::size(apfColumns); ++i)
        *apfColumns[i] = 100.0f + float(i);
    // Non-zero values in the words that must be dropped; left at zero, a wrong copy would go
    // unnoticed.
    r.m_Scatter.m_afRaylieghScatter[3] = 55.0f;
    r.m_Scatter.m_afMieScatter[3] = 56.0f;
    r.m_iLodIndex = 4;
    r.m_uiLodWord = 0xBEEFu;
    r.m_iAnimatorChannel = 6;
    // Uses a second header because the first has already produced a definition, and creating one
    // changes the header's own state, as the mask check at the end shows.
    OvDefEntityHeader header;
    header.ReadStoredSettings(record);
    auto* pDef = dynamic_cast<OvDefEntityNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    const std::vector<float*> defFields = fields(*pDef);
    for (size_t i = 0; i < defFields.size(); ++i)
        EXPECT_EQ(*defFields[i], 100.0f + float(i)) << "column " << i;
    EXPECT_EQ(pDef->m_Scatter.RaylieghScatter.w, 0.0f);
    EXPECT_EQ(pDef->m_Scatter.MieScatter.w, 0.0f);
    EXPECT_EQ(pDef->m_Lod.m_iIndex, 4);
    EXPECT_EQ(pDef->m_Lod.m_uiWord, 0xBEEFu);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, 6);
    EXPECT_EQ(pDef->m_pNodeReference, nullptr) << "the header's node reference is never copied";
    EXPECT_EQ(header.m_uiMask, 0u);
}
