/*
 * Covers a collision mesh from the packer's input to the triangle walk. Triangles and materials
 * are welded and treed by the writer and stored as an image. That image is then checked as raw
 * bytes at fixed offsets, read back in place from memory, or loaded through the file manager so
 * that materials resolve. A mesh points into its image block rather than owning its arrays, so
 * tests that read a block directly clear the arrays at the end. The walk is compared with
 * hand-written lists and with a brute-force pass over the stored leaves.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/OvChunkHeaderBase.h"
#include "core/OvDefNode.h"
#include "core/OvMemoryFile.h"
#include "core/OvSgManager.h"
#include "core/OvTestApplication.h"
#include "physics/OvCollObject_Mesh.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "physics/OvTriangleCallBack.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "render/gl/OvMaterialManager.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackCollisionMesh.h"

#include "OvTestImageLoad.h"

// The definition that holds a collision mesh until the collision definition exists:
// a plain definition class of the tests, listed by the scene-graph manager.
class OvTestCollisionDefNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvTestCollisionDefNode)
};
// The id OqCD is the one SmallInput names as the owner's class, and the factory in the last
// argument lets the loader create that owner. The two have to stay equal. The manager goes in as
// the address of its pointer, so it need not exist yet when this static is built.
OV_RTTI OvTestCollisionDefNode::s_Rtti(OV_CLASS_KIND_NODE, "OvTestCollisionDefNode", &OvDefNode::s_Rtti,
                                       OvMakeClassId("OqCD"), 0, 208, &OvSgManager::s_pInstance,
                                       &OvNewObject<OvTestCollisionDefNode>);

namespace
{
// Reads four bytes in the machine's own byte order. There is no range check, so the caller must
// keep at + 4 within the buffer. Signed fields such as child and triangle indices are cast by the
// caller, which turns 0xFFFFFFFF into -1.
uint32_t Word(const std::vector<uint8_t>& b, uint64_t at)
{
    uint32_t v = 0;
    // Copying avoids reading a uint32_t through a pointer into a byte array, which the language
    // does not allow.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float Float(const std::vector<uint8_t>& b, uint64_t at)
{
    float v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The defaults give a triangle with no material (-1) and no tint (0).
OvPackCollTriangle Tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz,
                       int32_t iMaterial = -1, int32_t iTint = 0)
{
    OvPackCollTriangle t;
    const float v[9] = {ax, ay, az, bx, by, bz, cx, cy, cz};
    // The nine floats fill the 3 x 3 array corner by corner: m_afVertex[k][c] is v[3 * k + c], so
    // v[5] becomes the z of corner 1.
    std::memcpy(t.m_afVertex, v, sizeof(v));
    t.m_iMaterial = iMaterial;
    t.m_iTint = iTint;
    return t;
}

// A ground quad and a wall: two materials (floor flags 0x80, wall 0x100 kind 9).
OvPackCollMeshInput SmallInput()
{
    OvPackCollMeshInput input;
    input.m_Name = "Yard";
    input.m_cOwnerDefClassId = OvMakeClassId("OqCD");
    input.m_Materials = {{"Ground", 0x80, 2}, {"Wall", 0x100, 9}};
    // After the nine coordinates come the material index and the tint. Triangles 0 and 1 use
    // Ground, 2 uses Wall and 3 has none; only triangle 1 has a tint, 5. Triangle 3 stands apart
    // and reaches 6 in x and y, which fixes the root box that later tests expect. Changing a
    // corner here changes their vertex counts and box numbers.
    input.m_Triangles = {Tri(0, 0, 0, 0, 0, 1, 1, 0, 0, 0), Tri(1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 5),
                         Tri(0, 0, 0, 1, 0, 0, 0, 1, 0, 1), Tri(5, 5, 5, 6, 5, 5, 5, 6, 5, -1)};
    return input;
}

std::vector<uint8_t> WriteImage(const OvPackCollMeshInput& input)
{
    OvImageWriter writer;
    std::string error;
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A failed write is reported, but the function still goes on to
    // return bytes.
    EXPECT_TRUE(OvPackAddCollisionMesh(writer, input, nullptr, error)) << error;
    return OvTestWriteImage(writer);
}

// The first half of a load over image bytes: read, checked, relocated.
struct ReadImage : OvTestReadImage
{
    // The path is only a label, since the bytes come from memory. The refusal test looks for this
    // exact text in the message, so the two must match.
    explicit ReadImage(const std::vector<uint8_t>& bytes) : OvTestReadImage(bytes, "Levels/Yard.Epc", "Yard") {}
};

class RecordingCallBack : public OvTriangleCallBack
{
public:
    // Keeps the visiting order and any repeats, so a triangle reported twice makes the list too
    // long instead of going unnoticed.
    void ProcessTriangle(OvCollMeshTriangle* pTriangle) override { m_Seen.push_back(pTriangle->m_uiOwnIndex); }
    std::vector<uint32_t> m_Seen;
};

}  // namespace

TEST(OvPackCollisionMeshTest, WriterWeldsBuildsATreeAndTheRawRecordsReadBack)
{
    const OvPackCollMeshInput input = SmallInput();
    OvPackCollMeshData data;
    std::string error;
    ASSERT_TRUE(OvPackBuildCollisionMesh(input, 0, data, error)) << error;
    // Four triangles bring 12 corners. Triangles 0 and 1 share two of them, and triangle 2 shares
    // two with triangle 0, which leaves 8 distinct points.
    EXPECT_EQ(data.m_Vertices.size(), 8u) << "shared corners are welded";
    // A binary tree with one triangle per leaf has 2 * 4 - 1 = 7 nodes.
    EXPECT_EQ(data.m_Nodes.size(), 7u) << "a balanced tree over four leaves";
    EXPECT_EQ(data.m_Tints, (std::vector<int32_t>{0, 5, 0, 0}));

    const std::vector<uint8_t> file = WriteImage(input);
    // Find the mesh block as stored: class id at 8, object size 240 at 20.
    uint64_t uiAt = 0;
    // Tries each 16-byte boundary, and the loop bound keeps a whole 240-byte block inside the
    // file. The last match wins; 0 stands for not found, which the assertion below relies on.
    for (uint64_t at = 0; at + 240 <= file.size(); at += 16)
        if (Word(file, at + 8) == OvMakeClassId("OCMN") && Word(file, at + 20) == 240)
            uiAt = at;
    ASSERT_NE(uiAt, 0u);
    EXPECT_EQ(Word(file, uiAt + 152) & 0xFFFF, 1u) << "extra-record grow step";
    EXPECT_EQ(Word(file, uiAt + 168), 4u);
    // Each of these counts sits 8 bytes before the offset of its array: nodes at 184 and 192,
    // vertices at 200 and 208, triangles at 216 and 224.
    EXPECT_EQ(Word(file, uiAt + 184), 7u);
    EXPECT_EQ(Word(file, uiAt + 200), 8u);
    EXPECT_EQ(Word(file, uiAt + 216), 4u);
    // Stored offsets count from the start of the mesh block, not of the file, hence the added
    // uiAt.
    const uint64_t uiTriangles = uiAt + Word(file, uiAt + 224);
    const uint64_t uiVertices = uiAt + Word(file, uiAt + 208);
    const uint64_t uiNodes = uiAt + Word(file, uiAt + 192);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // A triangle record takes 48 bytes: the normal at 0, its own index at 24, three vertex
        // indices from 28 and the material at 40. A vertex takes 16 bytes, with x, y and z first.
        const uint64_t t = uiTriangles + 48 * i;
        EXPECT_EQ(Word(file, t + 24), i) << "own index";
        EXPECT_EQ(int32_t(Word(file, t + 40)), input.m_Triangles[i].m_iMaterial) << "materials are the first headers";
        // Vertices read back through the indices give the input corners; the
        // normal is the unit normal of the winding.
        float p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
            {
                p[k][c] = Float(file, uiVertices + 16 * Word(file, t + 28 + 4 * k) + 4 * c);
                // Exact equality is right here, because welding may merge corners but must not
                // move them. The normals below are computed, so they get a tolerance.
                EXPECT_EQ(p[k][c], input.m_Triangles[i].m_afVertex[k][c]);
            }
        const OvVector3 e1(p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]);
        const OvVector3 e2(p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]);
        OvVector3 n = e1.Cross(e2);
        n.Normalise();
        EXPECT_NEAR(Float(file, t), n.x, 1e-6f);
        EXPECT_NEAR(Float(file, t + 4), n.y, 1e-6f);
        EXPECT_NEAR(Float(file, t + 8), n.z, 1e-6f);
    }
    // Root first with child A and B; every leaf holds one triangle; the root box
    // holds all corners.
    EXPECT_EQ(int32_t(Word(file, uiNodes + 40)), -1);
    EXPECT_EQ(int32_t(Word(file, uiNodes + 32)), 1);
    std::vector<int32_t> leaves;
    for (uint32_t i = 0; i < 7; ++i)
        if (int32_t(Word(file, uiNodes + 48 * i + 40)) >= 0)
            leaves.push_back(int32_t(Word(file, uiNodes + 48 * i + 40)));
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<int32_t>{0, 1, 2, 3}));
    // The centre is at 0 and the half extents at 16. In x the corners run from 0 to 6, so centre 3
    // less half 3 gives the low side, 0. The next line adds 3 and 3 in y for the high side, 6.
    EXPECT_FLOAT_EQ(Float(file, uiNodes) - Float(file, uiNodes + 16), 0.0f);
    EXPECT_FLOAT_EQ(Float(file, uiNodes + 4) + Float(file, uiNodes + 20), 6.0f);

    std::string listing;
    ASSERT_TRUE(OvPackDumpCollisionMeshes(file, listing));
    EXPECT_NE(listing.find("mesh \"Yard\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("8 vertices, 4 triangles, 7 nodes, 4 tints"), std::string::npos) << listing;

    OvPackCollMeshInput parsed;
    // The text mixes single and double spaces, a trailing comment, a hexadecimal flag word and a
    // triangle without a material but with a tint, so the parser has to cope with each of them.
    ASSERT_TRUE(OvPackParseCollisionMeshText("name Yard # comment\nmaterial Ground 0x80 2\n"
                                             "tri 0 0 0  0 0 1  1 0 0  0\ntri 1 0 0 0 0 1 1 0 1 -1 5\nknob cycle\n",
                                             parsed, error))
        << error;
    EXPECT_EQ(parsed.m_Name, "Yard");
    ASSERT_EQ(parsed.m_Triangles.size(), 2u);
    EXPECT_EQ(parsed.m_Triangles[1].m_iTint, 5);
    EXPECT_EQ(parsed.m_Materials[0].m_uiSurfaceFlags, 0x80u);
    EXPECT_TRUE(parsed.m_bCycle);
    // Three numbers are too few for a triangle's nine coordinates, and the error must name the
    // line.
    EXPECT_FALSE(OvPackParseCollisionMeshText("tri 1 2 3\n", parsed, error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
}

TEST(OvCollObject_MeshTest, ReadFromAnImageTheMeshReadsItsArraysInPlace)
{
    ReadImage read(WriteImage(SmallInput()));
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
    // The two materials take chunks 0 and 1, so the mesh's chunk is number 2. With no materials it
    // would be 0, as in the deep tree below, and with three it is 3.
    const OvDefImageChunk& chunk = read.m_Image.GetChunk(2);
    ASSERT_EQ(chunk.m_cDataClassId, OvMakeClassId("OCMN"));
    OvCollObject_Mesh mesh;
    OvImageCheck check("Levels/Yard.Epc");
    ASSERT_TRUE(OvCollObject_Mesh::ReadImageRecord(&mesh, OvImageBlockView(chunk.m_pDataBlock, chunk.m_uiDataSize), 0,
                                                   check))
        << check.GetMessage();
    EXPECT_EQ(mesh.GetTriangleCount(), 4u);
    EXPECT_EQ(mesh.GetResourceKind(), 5u);
    // Without an image no materials can be looked up, but the triangles still get their owner
    // pointer. GetEdge1 is called only after this step.
    mesh.InitWithImage(nullptr);
    EXPECT_EQ(mesh.GetTriangle(3)->m_pOwner, &mesh);
    const OvVector3 e1 = mesh.GetTriangle(3)->GetEdge1();
    EXPECT_TRUE(e1.x == 1 && e1.y == 0 && e1.z == 0);
    OvCollShapeMesh shape(&mesh);
    // The box runs from 0 to 6 in x and y, so both its centre and its half extent are 3 there.
    EXPECT_FLOAT_EQ(shape.GetRootCentre().y, 3.0f);
    EXPECT_FLOAT_EQ(shape.GetRootHalfExtents().x, 3.0f);
    // Mesh arrays belong to the block; forget them before the block goes.
    mesh.SetArrays(nullptr, 0, nullptr, 0, nullptr, 0);
}

TEST(OvCollObject_MeshTest, BrokenMeshesRefuseTheirImageNamingFileMeshAndOffset)
{
    struct Case
    {
        const char* pcWhat;
        // A plain function pointer is enough because the lambdas below capture nothing. Each sets
        // one switch that makes the writer store a broken mesh.
        void (*pfnBreak)(OvPackCollMeshInput&);
        const char* pcMessage;
    };
    const Case aCases[] = {
        {"vertex index", [](OvPackCollMeshInput& i) { i.m_bBadVertexIndex = true; }, "names vertex 8 of 8"},
        {"cycle", [](OvPackCollMeshInput& i) { i.m_bCycle = true; }, "reached twice"},
        {"own index", [](OvPackCollMeshInput& i) { i.m_bWrongOwnIndex = true; }, "own index 1"},
    };
    for (const Case& c : aCases)
    {
        OvPackCollMeshInput input = SmallInput();
        c.pfnBreak(input);
        ReadImage read(WriteImage(input));
        EXPECT_EQ(read.m_eState, OvImageReadState::Refused) << c.pcWhat;
        const std::string& message = read.m_Image.GetMessage();
        EXPECT_NE(message.find("Levels/Yard.Epc"), std::string::npos) << message;
        EXPECT_NE(message.find("\"Yard\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.pcMessage), std::string::npos) << message;
        EXPECT_NE(message.find("(at "), std::string::npos) << message;
    }
    // The offset names the stored word: triangle 0's third vertex index.
    OvPackCollMeshInput input = SmallInput();
    input.m_bBadVertexIndex = true;
    const std::vector<uint8_t> file = WriteImage(input);
    uint64_t uiBlock = 0;
    for (uint64_t at = 0; at + 240 <= file.size(); at += 16)
        if (Word(file, at + 8) == OvMakeClassId("OCMN") && Word(file, at + 20) == 240)
            uiBlock = at;
    ReadImage broken(file);
    // The reported offset counts from the mesh block: the start of the triangle array, plus 28 for
    // the first vertex index, plus 2 * 4 to reach the third.
    const std::string expected = "(at " + std::to_string(Word(file, uiBlock + 224) + 36) + ")";
    EXPECT_NE(broken.m_Image.GetMessage().find(expected), std::string::npos)
        << broken.m_Image.GetMessage() << " / " << expected;

    // A deep one-sided tree is sound: it loads and the walk reports every triangle.
    OvPackCollMeshInput deep;
    for (int i = 0; i < 400; ++i)
        deep.m_Triangles.push_back(Tri(float(i), 0, 0, float(i) + 1, 0, 0, float(i), 1, 0));
    // Each level splits off little, so the tree is hundreds of levels deep. Depth alone must not
    // be mistaken for the cycle refused above, nor may it exhaust the walk.
    deep.m_bOneSidedTree = true;
    ReadImage read(WriteImage(deep));
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
    const OvDefImageChunk& chunk = read.m_Image.GetChunk(0);
    OvCollObject_Mesh mesh;
    OvImageCheck check("deep");
    ASSERT_TRUE(
        OvCollObject_Mesh::ReadImageRecord(&mesh, OvImageBlockView(chunk.m_pDataBlock, chunk.m_uiDataSize), 0, check));
    mesh.InitWithImage(nullptr);
    OvCollShapeMesh shape(&mesh);
    RecordingCallBack all;
    OvCollisionBounds q;
    // The second argument is half the size, so the query spans x from -100 to 500 and covers all
    // 400 triangles, which lie between 0 and 400.
    q.SetCentreExtent(OvVector3(200, 0.5f, 0), OvVector3(300, 1, 1));
    shape.ProcessTriangles(q, &all, ~0u);
    EXPECT_EQ(all.m_Seen.size(), 400u);
    mesh.SetArrays(nullptr, 0, nullptr, 0, nullptr, 0);
}

TEST(OvCollObject_MeshTest, LoadedMeshResolvesMaterialsOfItsOwnImageAndTheWalkTestsTheirFlags)
{
    OvTestBuildAndNumberClasses();
    OvTestImageApplication app;
    OvFileManager* pFiles = OvFileManager::Get();
    ASSERT_NE(pFiles, nullptr);
    // Until the physics manager lists the mesh class, the scene-graph manager does.
    ASSERT_NE(OvSgManager::Get(), nullptr);
    OvSgManager::Get()->AddClass(&OvCollObject_Mesh::s_Rtti);
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ovcollmesh-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    OvPackCollMeshInput input = SmallInput();
    input.m_bMaterialPastList = true;  // triangle 0 names header 7 of 3
    OvImageWriter writer;
    std::string error;
    uint32_t uiOwner = 0;
    ASSERT_TRUE(OvPackAddCollisionMesh(writer, input, &uiOwner, error)) << error;
    ASSERT_EQ(uiOwner, 2u);
    ASSERT_TRUE(writer.WriteFile((folder / "Yard.Epc").string())) << writer.GetError();
    {
        OvDefImage image(pFiles);
        OvDefImageRequest request;
        // The request names Yard.xml although only Yard.Epc was written, so the load succeeds only
        // if the loader finds the packed file from that name.
        const std::string name = (folder / "Yard.xml").string();
        request.m_pcFileName = name.c_str();
        OvDefFileNode* pRoot = image.Load(request);
        ASSERT_NE(pRoot, nullptr) << image.GetMessage();
        OvDefNode* pOwner = pRoot->GetChunkHeader(2) ? pRoot->GetChunkHeader(2)->m_pDefNode : nullptr;
        ASSERT_NE(pOwner, nullptr);
        auto* pMesh = dynamic_cast<OvCollObject_Mesh*>(pOwner->GetAssociatedNode());
        ASSERT_NE(pMesh, nullptr);
        auto* pGround = dynamic_cast<OvDefMaterialNodeBase*>(pRoot->GetChunkHeader(0)->m_pDefNode);
        auto* pWall = dynamic_cast<OvDefMaterialNodeBase*>(pRoot->GetChunkHeader(1)->m_pDefNode);
        ASSERT_TRUE(pGround && pWall);
        EXPECT_EQ(pWall->m_uiChunkWord, 0x100u);
        // The third value of a material's input, 9 for Wall, is stored in bits 4 to 11 of this
        // word.
        EXPECT_EQ((pWall->m_uiParticleWord >> 4) & 0xFF, 9u);

        EXPECT_EQ(pMesh->GetMaterial(0), nullptr) << "an index past the header list gives no material";
        EXPECT_EQ(pMesh->GetMaterial(1), pGround);
        EXPECT_EQ(pMesh->GetMaterial(2), pWall);
        EXPECT_EQ(pMesh->GetMaterial(3), nullptr);
        EXPECT_EQ(pMesh->GetTriangle(1)->m_pOwner, pMesh);
        EXPECT_EQ(pMesh->GetOwningDefinition(), pOwner);
        // The tint table came through the loader: triangle 1's value 5 tints it blue 25.
        OvCollDebugInfo() = 0;
        // Tint 5 replaces the grey passed in, while triangle 0 below has tint 0 and gets that grey
        // back unchanged.
        EXPECT_EQ(pMesh->GetTriangleDebugColour(1, 0xFF808080u, false, OvVector3()), 0xFF000019u);
        EXPECT_EQ(pMesh->GetTriangleDebugColour(0, 0xFF808080u, false, OvVector3()), 0xFF808080u);

        // Each triangle holds one reference; a release gives them back and a second
        // Init takes them again.
        const int32_t iGroundRefs = pGround->GetRefCount();
        pMesh->ReleaseResources();
        // The count falls by one, not two: triangle 0 also asked for Ground in the input, but its
        // index was broken, so only triangle 1 holds a reference.
        EXPECT_EQ(pGround->GetRefCount(), iGroundRefs - 1);
        EXPECT_EQ(pMesh->GetMaterial(1), nullptr);
        pMesh->InitWithImage(pRoot);
        EXPECT_EQ(pGround->GetRefCount(), iGroundRefs);
        EXPECT_EQ(pMesh->GetMaterial(1), pGround);

        // A header whose definition is not a material (the mesh's own owner) gives
        // no material either.
        pMesh->GetTriangle(3)->m_iMaterial = 2;
        pMesh->InitWithImage(pRoot);
        EXPECT_EQ(pMesh->GetMaterial(3), nullptr);
        EXPECT_EQ(pMesh->GetMaterial(2), pWall);
        pMesh->GetTriangle(3)->m_iMaterial = -1;

        // The walk: a mask passes a triangle whose flags share a bit with it; the
        // triangles without a material always pass.
        OvCollShapeMesh shape(pMesh);
        OvCollisionBounds everything;
        everything.SetCentreExtent(OvVector3(), OvVector3(100, 100, 100));
        struct Case
        {
            uint32_t uiMask;
            std::vector<uint32_t> expected;
        };
        // Ground has 0x80 and Wall 0x100. Triangles 0 and 3 have no material here and so appear in
        // every list; mask 0x80 adds triangle 1, mask 0x100 adds triangle 2, and mask 0x1 matches
        // neither.
        for (const Case& c : {Case{0xFFFFFFFFu, {0, 1, 2, 3}}, Case{0x80u, {0, 1, 3}}, Case{0x100u, {0, 2, 3}},
                              Case{0x1u, {0, 3}}})
        {
            RecordingCallBack seen;
            shape.ProcessTriangles(everything, &seen, c.uiMask);
            std::sort(seen.m_Seen.begin(), seen.m_Seen.end());
            EXPECT_EQ(seen.m_Seen, c.expected) << "mask " << c.uiMask;
        }
        // The root goes while the image object still exists, and the closing brace then ends the
        // image before the managers are drained.
        OvNodeBase::Release(pRoot);
    }
    OvTestDrainManagers(app, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance), OvSgManager::Get(),
                              dynamic_cast<OvManagerBase*>(OvMaterialManager::s_pInstance)});
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(folder, ec);
}

TEST(OvCollObject_MeshTest, WalkOverPackedMeshesMatchesBruteForceWithSurfaceMasks)
{
    OvTestApplication app;
    // A fixed seed gives the same meshes and queries on each run of a build, so a failing round
    // and query can be repeated.
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<float> pos(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.2f, 4.0f);
    const uint32_t auiFlags[3] = {0x80, 0x100, 0x480};
    std::vector<OvDefMaterialNode*> materials;
    for (uint32_t uiFlags : auiFlags)
    {
        auto* p = new OvDefMaterialNode;
        p->m_uiChunkWord = uiFlags;
        // This reference belongs to the test and keeps the materials alive through all six rounds,
        // whatever each mesh releases. It is given back at the end.
        p->AddRef();
        materials.push_back(p);
    }
    for (int iRound = 0; iRound < 6; ++iRound)
    {
        OvPackCollMeshInput input;
        input.m_Name = "Soup";
        input.m_Materials = {{"A", 0x80, 0}, {"B", 0x100, 0}, {"C", 0x480, 0}};
        const int iCount = 1 + int(rng() % 300);
        for (int i = 0; i < iCount; ++i)
        {
            const float x = pos(rng), y = pos(rng), z = pos(rng);
            // The edges are at least 0.2 long and at right angles, so no triangle is degenerate
            // and each has a normal. The material is -1 to 2, where -1 means none.
            input.m_Triangles.push_back(Tri(x, y, z, x + size(rng), y, z + size(rng), x, y + size(rng), z,
                                            int32_t(rng() % 4) - 1));
        }
        // The last round repeats the comparison on a one-sided tree, since the tree's shape must
        // not change the result.
        input.m_bOneSidedTree = iRound == 5;
        ReadImage read(WriteImage(input));
        ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
        const OvDefImageChunk& chunk = read.m_Image.GetChunk(3);
        OvCollObject_Mesh mesh;
        OvImageCheck check("soup");
        ASSERT_TRUE(OvCollObject_Mesh::ReadImageRecord(&mesh, OvImageBlockView(chunk.m_pDataBlock, chunk.m_uiDataSize),
                                                       0, check));
        mesh.InitWithImage(nullptr);
        // The stored indices name headers 0-2, the materials above in order.
        for (uint32_t i = 0; i < mesh.GetTriangleCount(); ++i)
        {
            const int32_t iMaterial = mesh.GetTriangle(i)->m_iMaterial;
            // InitWithImage had no image to resolve indices from, so the materials are set by hand
            // from the stored index.
            mesh.SetTriangleMaterial(i, iMaterial < 0 ? nullptr : materials[size_t(iMaterial)]);
        }
        OvCollShapeMesh shape(&mesh);
        for (int iQuery = 0; iQuery < 40; ++iQuery)
        {
            const OvVector3 lo(pos(rng), pos(rng), pos(rng));
            const OvVector3 hi = lo + OvVector3(size(rng) * 4, size(rng) * 4, size(rng) * 4);
            // The masks take turns: all bits, 0x80 (materials A and C), 0x400 (C alone) and 0x1,
            // which no material has, so only triangles without one pass.
            const uint32_t uiMask = iQuery % 4 == 0 ? 0xFFFFFFFFu : (iQuery % 4 == 1 ? 0x80u : (iQuery % 4 == 2 ? 0x400u : 0x1u));
            OvCollisionBounds q;
            q.SetCentreExtent((lo + hi) * 0.5f, (hi - lo) * 0.5f);
            RecordingCallBack seen;
            shape.ProcessTriangles(q, &seen, uiMask);
            // Brute force over every leaf of the stored tree.
            std::vector<uint32_t> expected;
            for (uint32_t n = 0; n < mesh.GetNodeCount(); ++n)
            {
                const OvCollMeshNode* pNode = mesh.GetNode(n);
                if (pNode->m_iTriangle < 0)
                    continue;
                bool bOverlap = true;
                // The limits come from the query object, not from lo and hi, because going through
                // centre and half extent may round the last bit and make the two sides disagree at
                // an edge.
                const float afLo[3] = {q.vMin2.x, q.vMin2.y, q.vMin2.z};
                const float afHi[3] = {q.vMax2.x, q.vMax2.y, q.vMax2.z};
                // Boxes that only touch count as overlapping, as both comparisons include
                // equality.
                for (int k = 0; k < 3; ++k)
                    bOverlap = bOverlap && pNode->m_afCentre[k] - pNode->m_afHalfExtents[k] <= afHi[k] &&
                               pNode->m_afCentre[k] + pNode->m_afHalfExtents[k] >= afLo[k];
                const int32_t iMaterial = mesh.GetTriangle(uint32_t(pNode->m_iTriangle))->m_iMaterial;
                // No material counts as all bits set, which passes each mask used here because
                // none of them is 0.
                const uint32_t uiFlags = iMaterial < 0 ? 0xFFFFFFFFu : auiFlags[iMaterial];
                if (bOverlap && (uiFlags & uiMask) != 0)
                    expected.push_back(uint32_t(pNode->m_iTriangle));
            }
            // The walk and the node array visit leaves in different orders, so both lists are
            // sorted; repeats survive the sort and would still show.
            std::sort(seen.m_Seen.begin(), seen.m_Seen.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(seen.m_Seen, expected) << "round " << iRound << " query " << iQuery;
        }
        // Materials are released while the triangle array can still be reached; the next line
        // drops the arrays, and the block itself goes at the end of the round.
        mesh.ReleaseResources();
        mesh.SetArrays(nullptr, 0, nullptr, 0, nullptr, 0);
    }
    for (OvDefMaterialNode* p : materials)
        OvNodeBase::Release(p);
}
