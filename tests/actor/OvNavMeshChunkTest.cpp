// The nav-mesh chunk through the writer and the real loader, its stored bytes read
// back by raw offsets, and the instances with their carriers and bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "actor/OvNavImageFixture.h"
#include "actor/OvResNavMesh.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvNavMeshBodyNode.h"

namespace
{
// Copies four bytes out in host byte order, whatever the alignment. There is no bounds check, so
// the caller must keep uiAt + 4 within the bytes.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t uiAt)
{
    uint32_t ui = 0;
    std::memcpy(&ui, bytes.data() + uiAt, 4);
    return ui;
}
}  // namespace

class OvNavMeshChunkTest : public OvNavImageFixture
{
};

TEST_F(OvNavMeshChunkTest, LoadedDefinitionsJoinTheManagerInLoadOrderWithTheirWords)
{
    OvPackNavMeshInput first = Input("NavA");
    first.m_bHasTag = true;
    first.m_Tag = "Ground";
    first.m_uiCollisionFlags = 0x12345u;
    OvDefNavMeshNode* pA = Load(first);
    OvPackNavMeshInput second = Input("NavB");
    second.m_Attributes.push_back(OvPackAttribute::Int("Unused", 3));
    OvDefNavMeshNode* pB = Load(second);
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);

    EXPECT_STREQ(pA->GetName(), "NavA");
    EXPECT_STREQ(pA->GetTag(), "Ground");
    EXPECT_EQ(pA->m_uiCollisionFlags, 0x12345u);
    // The second input leaves the flags alone, so this is the default that the pack input brings
    // along.
    EXPECT_EQ(pB->m_uiCollisionFlags, 0xF0000u);
    std::vector<OvDefNode*> listed;
    for (OvDefNode* pDef = OvNavMeshManager::Get()->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
        listed.push_back(pDef);
    // Comparing the whole chain checks the order and also that no definition of an earlier test is
    // still linked.
    EXPECT_EQ(listed, (std::vector<OvDefNode*>{pA, pB}));
    // Only the header with attribute chunks binds them and registers its definition.
    EXPECT_EQ(pA->m_pAttributeChunks, nullptr);
    EXPECT_NE(pB->m_pAttributeChunks, nullptr);
    EXPECT_EQ(std::count(m_App.m_RegisteredDefs.begin(), m_App.m_RegisteredDefs.end(), pA), 0);
    EXPECT_EQ(std::count(m_App.m_RegisteredDefs.begin(), m_App.m_RegisteredDefs.end(), pB), 1);

    auto* pMesh = dynamic_cast<OvResNavMesh*>(pA->GetAssociatedNode());
    ASSERT_NE(pMesh, nullptr);
    // The default grid of Input has n = 2, and two triangles in each of its 2 * 2 cells make 8.
    EXPECT_EQ(pMesh->GetTriangleCount(), 8u);
    ASSERT_NE(pMesh->GetPolygons(), nullptr);
    EXPECT_NE(pMesh->GetPolygons()[0].m_aiNeighbour[0], -1);
}

TEST_F(OvNavMeshChunkTest, RawOffsetsReadWhatTheWriterWrote)
{
    OvPackNavMeshInput input = Input("Raw", 1);
    input.m_Mesh.m_bNoWeld = true;
    input.m_uiCollisionFlags = 0xABCDu;
    OvImageWriter writer;
    std::string error;
    ASSERT_TRUE(OvPackAddNavMesh(writer, input, nullptr, error)) << error;
    const std::vector<uint8_t> bytes = OvTestWriteImage(writer);
    bool bHeader = false, bMesh = false;
    // Records are found by scanning at every fourth byte. The bound leaves 256 bytes after each
    // position, because the furthest fixed read is the word at 252, which ends at 256.
    for (size_t at = 0; at + 256 <= bytes.size(); at += 4)
    {
        // Two words must match before a position counts as a record, which keeps chance hits out.
        // The second one agrees with the furthest field read in each branch: 108 + 4 = 112 here
        // and 252 + 4 = 256 for the mesh.
        if (Word(bytes, at + 8) == OvMakeClassId("ONDH") && Word(bytes, at + 20) == 112)
        {
            bHeader = true;
            EXPECT_EQ(Word(bytes, at + 104), 0xABCDu);
            EXPECT_EQ(Word(bytes, at + 108), 0u);
        }
        if (Word(bytes, at + 8) == OvMakeClassId("ONRN") && Word(bytes, at + 20) == 256)
        {
            bMesh = true;
            EXPECT_EQ(Word(bytes, at + 216), 2u);   // triangles
            EXPECT_EQ(Word(bytes, at + 200), 6u);   // vertices, not welded
            // The four words are joined with OR, so a single comparison with zero covers them all.
            // They are the two slots that the dump below prints as 240 and 248, two words each.
            EXPECT_EQ(Word(bytes, at + 240) | Word(bytes, at + 244) | Word(bytes, at + 248) | Word(bytes, at + 252), 0u);
            // The stored offset counts from the start of the record, not of the image, hence the
            // added position. Triangles lie 48 bytes apart, so 48 + 24 is the word 24 bytes into
            // triangle 1.
            const size_t uiTriangles = at + Word(bytes, at + 224);
            EXPECT_EQ(Word(bytes, uiTriangles + 48 + 24), 1u);   // own index of triangle 1
            const size_t uiVertices = at + Word(bytes, at + 208);
            float f = 0;
            // Vertices lie 16 bytes apart. Without welding they keep the corner order of the
            // input, so vertex 2 is the third corner of triangle 0, and its first float is x.
            std::memcpy(&f, bytes.data() + uiVertices + 16 * 2, 4);
            EXPECT_EQ(f, input.m_Mesh.m_Triangles[0].m_afVertex[2][0]);
        }
    }
    // Without these two flags a scan that matched no record would pass, since its expectations
    // would not have run.
    EXPECT_TRUE(bHeader);
    EXPECT_TRUE(bMesh);

    // The dump mode lists the nav record with its two slots as stored.
    std::string listing;
    ASSERT_TRUE(OvPackDumpNavMeshes(bytes, listing));
    EXPECT_NE(listing.find("mesh \"Raw\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("6 vertices, 2 triangles"), std::string::npos) << listing;
    EXPECT_NE(listing.find("slot 240: 0 0"), std::string::npos) << listing;
    EXPECT_NE(listing.find("slot 248: 0 0"), std::string::npos) << listing;
    std::string none;
    // The image holds a nav mesh and nothing else, so the dump for collision meshes has to report
    // that it found none.
    EXPECT_FALSE(OvPackDumpCollisionMeshes(bytes, none));
}

TEST_F(OvNavMeshChunkTest, NumberedMeshesShareTheirCarrierAndEachAddsAStaticBody)
{
    OvDefNavMeshNode* pOne = Load(Input("Floor_0:0:1"));
    OvDefNavMeshNode* pTwo = Load(Input("Floor_0:0:2"));
    ASSERT_TRUE(pOne && pTwo);
    OvSgBodyInstanceNode* pCarrier = Instance(pOne);
    ASSERT_NE(pCarrier, nullptr);
    EXPECT_STREQ(pCarrier->GetName(), "Floor");
    EXPECT_NE(pCarrier->m_uiExtFlags & 0x80u, 0u);
    // Both names shorten to "Floor", so the second definition finds the carrier that the first one
    // made and adds its body there instead of making a new node.
    EXPECT_EQ(Instance(pTwo), pCarrier);
    ASSERT_EQ(pCarrier->GetBodies().GetCount(), 2u);
    // Bodies are added in the order of the instances, so index 1 belongs to the second mesh. It
    // keeps the full numbered name although the carrier has the short one.
    auto* pBody = dynamic_cast<OvNavMeshBodyNode*>(pCarrier->GetBodies()[1]);
    ASSERT_NE(pBody, nullptr);
    EXPECT_STREQ(pBody->GetName(), "Floor_0:0:2");
    EXPECT_TRUE(pBody->IsStatic());
    EXPECT_EQ(pBody->GetActivationState(), 4u);
    EXPECT_EQ(pBody->m_uiCollisionFlags & 1u, 0u);
    auto* pShape = dynamic_cast<OvCollShapeMesh*>(pBody->GetShape());
    ASSERT_NE(pShape, nullptr);
    EXPECT_EQ(pShape->GetMesh(), pTwo->GetAssociatedNode());
    // In the setter's order: restitution, friction, second friction.
    EXPECT_EQ(pShape->GetRestitution(), 1.0f);
    EXPECT_EQ(pShape->GetFriction(), 1.0f);
    EXPECT_EQ(pShape->GetSecondFriction(), 0.7f);
    // This counts the objects of the whole manager, so it relies on the fixture having removed
    // those of earlier tests.
    EXPECT_EQ(OvPhysicsManager::Get()->GetStaticObjects().GetCount(), 2u);
}

TEST_F(OvNavMeshChunkTest, VisibilityMeshesAndEmptyMeshesMakeNoInstance)
{
    OvDefNavMeshNode* pPvs = Load(Input("Hall_ov_PvS"));
    ASSERT_NE(pPvs, nullptr);
    // The name alone makes the difference: the same grid under a plain name has polygons after
    // loading.
    EXPECT_EQ(dynamic_cast<OvResNavMesh*>(pPvs->GetAssociatedNode())->GetPolygons(), nullptr);
    EXPECT_EQ(Instance(pPvs), nullptr);
    OvPackNavMeshInput empty = Input("Empty");
    // An input without triangles still packs and loads, and the definition exists; it is
    // CreateInstance that returns null.
    empty.m_Mesh.m_Triangles.clear();
    OvDefNavMeshNode* pEmpty = Load(empty);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(Instance(pEmpty), nullptr);
}

// The suffix is an underscore and three digit runs parted by two colons, and it goes as a whole or
// not at all. "Floor_0:0" lacks a colon and "Floor_0:a:1" has a letter, so both stay. The runs may
// be empty, as in "Floor_::", and the rest may be too, as in "_1:2:3". In "A_B_12:3:45" the
// earlier underscore is kept.
TEST(OvNavMeshCarrierName, NumberedSuffixesAreStrippedOnlyWhenWhole)
{
    const struct
    {
        const char* pcName;
        const char* pcCarrier;
    } cases[] = {{"Floor_0:0:1", "Floor"}, {"Floor_0:0", "Floor_0:0"}, {"Floor_0:a:1", "Floor_0:a:1"},
                 {"Floor_::", "Floor"},    {"A_B_12:3:45", "A_B"},   {"Floor", "Floor"},
                 {"_1:2:3", ""}};
    for (const auto& c : cases)
    {
        char acOut[512];
        StripNumberedSuffix(c.pcName, acOut, sizeof(acOut));
        EXPECT_STREQ(acOut, c.pcCarrier) << c.pcName;
    }
    // The 606 characters do not fit, so the copy is cut to 511 and the terminator takes the last
    // of the 512 bytes.
    std::string tooLong(600, 'x');
    char acOut[512];
    StripNumberedSuffix((tooLong + "_1:2:3").c_str(), acOut, sizeof(acOut));
    EXPECT_EQ(std::strlen(acOut), 511u);
}
