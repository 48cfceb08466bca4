/*
 * Draws collision meshes and shapes into recording sinks and compares the calls, batches, colours
 * and render-state words that arrive. The fixture swaps the global physics debug draw for a
 * RecordingDraw and zeroes the three global switches the mesh drawing reads, then puts both back
 * afterwards. Colour tests either ask the mesh for one triangle's colour or draw it and read the
 * colours written into the batch storage. The tree view draws through a separate line sink, which
 * its own test installs and restores. Tests that draw several times clear the recorded lists
 * between draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OvCollMeshTestData.h"
#include "core/OvDebugLineSink.h"
#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvRGBA.h"
#include "core/OvTestApplication.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
// Records every call of the debug-draw stand-in; AddPrims hands out storage.
class RecordingDraw : public OvPhysicsDebugDrawSink
{
public:
    // One entry per AddPrims call. AddPrims fills the members by position, so their order must
    // match its initialiser; the last three stay zero until Commit.
    struct Batch
    {
        OvNodeBase* pMaterial;
        uint32_t uiKind, uiVertices, uiIndices, uiList, uiFirst;
        std::vector<uint16_t> indices;
        std::vector<float> positions;
        std::vector<uint32_t> colours;
        uint32_t uiCommitVertices = 0, uiCommitPrims = 0;
        int32_t iCommitArg = 0;
    };
    std::vector<std::string> m_Calls;
    std::vector<Batch> m_Batches;
    std::vector<OvMatrix44> m_Matrices;
    std::vector<uint32_t> m_States;       // one render-state word per material taken
    OvVector3 m_ViewAxis{0, 0, -1};
    uint32_t m_uiHighlight = 0;
    // Batches get 100, 107, 114 and so on. The step is not the vertex count, so indices come out
    // right only if they are built on the first vertex the sink hands out, not on zero or a
    // running total.
    uint32_t m_uiNextFirst = 100;

    void DrawBox(const OvMatrix44& world, float x, float y, float z, int a5, int a6, int a7, int a8, uint32_t c,
                 int a10, int a11) override
    {
        char ac[256];
        // The x translation of the world matrix ends each text, which lets a test see which
        // transform a shape was drawn with.
        std::snprintf(ac, sizeof(ac), "box %g %g %g %d %d %d %d %08x %d %d at %g", x, y, z, a5, a6, a7, a8, c, a10,
                      a11, world.m[3][0]);
        m_Calls.push_back(ac);
    }
    void DrawSphere(uint32_t c, const OvMatrix44& world, float r, uint32_t n) override
    {
        char ac[128];
        std::snprintf(ac, sizeof(ac), "sphere %08x %g %u at %g", c, r, n, world.m[3][0]);
        m_Calls.push_back(ac);
    }
    void DrawCylinder(uint32_t c, const OvMatrix44& world, float h, float r) override
    {
        char ac[128];
        std::snprintf(ac, sizeof(ac), "cylinder %08x %g %g at %g", c, h, r, world.m[3][0]);
        m_Calls.push_back(ac);
    }
    // Storage is sized from the requested counts, with four floats per position and one colour
    // word per vertex. The mesh writes straight into it through rStream.
    bool AddPrims(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiVertices, uint32_t uiIndices,
                  OvPhysicsPrimStream& rStream, uint32_t uiList) override
    {
        Batch b{pMaterial, uiKind, uiVertices, uiIndices, uiList, m_uiNextFirst, {}, {}, {}};
        b.indices.resize(uiIndices);
        b.positions.resize(4 * uiVertices);
        b.colours.resize(uiVertices);
        m_Batches.push_back(std::move(b));
        // The stream must point into the stored batch, since b has been moved from. When m_Batches
        // grows later, the inner vectors are moved with their heap buffers, so pointers handed out
        // earlier stay valid.
        Batch& stored = m_Batches.back();
        rStream.m_uiFirstVertex = m_uiNextFirst;
        rStream.m_pusIndices = stored.indices.data();
        rStream.m_pfPositions = stored.positions.data();
        rStream.m_puiColours = stored.colours.data();
        m_uiNextFirst += 7;
        m_Calls.push_back("prims");
        return true;
    }
    // The counts go to the newest batch, so each AddPrims has to be committed before the next one
    // begins.
    void Commit(OvPhysicsPrimStream&, uint32_t uiVertices, uint32_t uiPrims, int32_t iArg) override
    {
        m_Batches.back().uiCommitVertices = uiVertices;
        m_Batches.back().uiCommitPrims = uiPrims;
        m_Batches.back().iCommitArg = iArg;
        m_Calls.push_back("commit");
    }
    void SetWorldMatrix(const OvMatrix44& world) override
    {
        m_Matrices.push_back(world);
        m_Calls.push_back("matrix");
    }
    OvVector3 GetCameraViewAxis() override { return m_ViewAxis; }
    uint32_t GetHighlightWord() override { return m_uiHighlight; }
    OvNodeBase* TakeTemporaryMaterial(uint32_t** ppuiState) override
    {
        // The caller keeps a pointer to its state word and changes it after this returns.
        // Reserving first stops growth from moving earlier words, for up to sixteen passes between
        // clears.
        m_States.reserve(16);
        m_States.push_back(m_uiStartState);
        *ppuiState = &m_States.back();
        return &m_Material;
    }
    uint32_t m_uiStartState = 0;
    OvDefNode m_Material;
};

// Lines drawn through the core sink (the tree view's boxes).
class RecordingLines : public OvDebugLineSink
{
public:
    // Each line list is reduced to the centre of its bounding box, which is enough to tell boxes
    // apart by position.
    void DrawLineList(uint32_t colour, const OvVector3* points, uint32_t count) override
    {
        m_Colours.push_back(colour);
        // The limits start reversed, so the first point replaces both of them.
        OvVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (uint32_t i = 0; i < count; ++i)
        {
            lo = OvVector3(std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z));
            hi = OvVector3(std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z));
        }
        m_Centres.push_back((lo + hi) * 0.5f);
    }
    std::vector<uint32_t> m_Colours;
    std::vector<OvVector3> m_Centres;
};

class OvCollDebugDrawTest : public ::testing::Test
{
protected:
    // The switches are global, so each test starts from zero whatever ran before it.
    void SetUp() override
    {
        m_pSavedDraw = OvSetPhysicsDebugDraw(&m_Draw);
        OvCollDebugInfo() = 0;
        OvCollShowPvs() = 0;
        OvCollShowOpaque() = 0;
        // The material is a member of the recorder and not a heap object. This extra reference
        // keeps its count above zero when the drawing takes and releases its own.
        m_Draw.m_Material.AddRef();
    }
    // The sink must be put back before the fixture's members are destroyed, or the global pointer
    // would outlive m_Draw.
    void TearDown() override
    {
        // The default drawing goes back for the tests after (the debug picture's).
        OvSetPhysicsDebugDraw(m_pSavedDraw);
        OvCollDebugInfo() = 0;
        OvCollShowPvs() = 0;
        OvCollShowOpaque() = 0;
    }
    // A material with the given surface flags and kind; held by the test.
    OvDefMaterialNode* Material(uint32_t uiFlags, uint32_t uiKind)
    {
        auto* p = new OvDefMaterialNode;
        p->m_uiChunkWord = uiFlags;
        // The kind takes bits 4 to 11 and the other bits keep their defaults; kind 20, for
        // example, is stored as 0x140.
        p->m_uiParticleWord = (p->m_uiParticleWord & ~0xFF0u) | (uiKind << 4);
        p->AddRef();
        m_Materials.emplace_back(p);
        return p;
    }
    // Gives back the test's reference instead of deleting, because a mesh may still hold one of
    // its own.
    struct Releaser
    {
        void operator()(OvDefMaterialNode* p) const { OvNodeBase::Release(p); }
    };

    // Declared first, so the application is built before the other members and destroyed after
    // them, including the materials.
    OvTestApplication m_App;
    RecordingDraw m_Draw;
    OvPhysicsDebugDrawSink* m_pSavedDraw = nullptr;
    std::vector<std::unique_ptr<OvDefMaterialNode, Releaser>> m_Materials;
};

// Channels are cut to whole bytes and not rounded: 128 at 0.2 is 25.6 and becomes 25. Shaded
// colours come out with alpha 255, while flat ones have their alpha scaled too.
uint32_t Scaled(OvRGBA c, float f, bool bAlpha255)
{
    return OvRGBA(uint8_t(c.r * f), uint8_t(c.g * f), uint8_t(c.b * f), bAlpha255 ? 255 : uint8_t(c.a * f)).GetWord();
}
}  // namespace

TEST_F(OvCollDebugDrawTest, VisibilityMeshesAreDrawnOnlyWhileShowPvsIsSet)
{
    struct Case
    {
        const char* pcName;
        uint32_t uiShowPvs;
        bool bDrawn;
    };
    // The name test ignores case and finds the text anywhere in the name. The switch chooses
    // between two groups, so ordinary meshes disappear while it is set; a mesh without a name
    // counts as ordinary.
    for (const Case& c : {Case{"Cave_ov_pvs_2", 0, false}, Case{"Cave_ov_pvs_2", 1, true}, Case{"OV_PVS", 1, true},
                          Case{"Yard", 1, false}, Case{"Yard", 0, true}, Case{nullptr, 0, true}})
    {
        OvCollTestMesh m;
        m.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
        m.AddNode(OvVector3(), OvVector3(1, 1, 1), -1, -1, 0);
        ASSERT_TRUE(m.Finish());
        if (c.pcName)
            m.m_pMesh->SetName(c.pcName);
        OvCollShowPvs() = c.uiShowPvs;
        // The recorder is shared by all cases, so a batch from an earlier one would count as
        // drawn.
        m_Draw.m_Batches.clear();
        m.m_pMesh->DrawDebug(OvMatrix44::Identity, 0xFF102030u, 1);
        EXPECT_EQ(!m_Draw.m_Batches.empty(), c.bDrawn) << (c.pcName ? c.pcName : "NoName") << " " << c.uiShowPvs;
    }
}

TEST_F(OvCollDebugDrawTest, TrianglesGoOutInBatchesOfAThousandWithVerticesZeroTwoOne)
{
    OvCollTestMesh m;
    // The x coordinate equals the triangle's index, so a drawn vertex shows which triangle it came
    // from.
    for (int i = 0; i < 2500; ++i)
        m.AddTriangle(OvVector3(float(i), 0, 0), OvVector3(float(i), 1, 0), OvVector3(float(i), 0, 1));
    // One leaf naming triangle 0 is enough, since the drawing is expected to cover all 2500
    // triangles whatever the tree refers to.
    m.AddNode(OvVector3(), OvVector3(1, 1, 1), -1, -1, 0);
    ASSERT_TRUE(m.Finish());
    OvMatrix44 world;
    world.SetRow(3, OvVector3(3, 4, 5));
    m.m_pMesh->DrawDebug(world, 0xFF808080u, 1);

    ASSERT_EQ(m_Draw.m_Batches.size(), 3u);
    // 2500 triangles split into two full batches and a remainder of 500.
    const uint32_t auiTriangles[] = {1000, 1000, 500};
    uint32_t uiTriangle = 0;
    for (uint32_t b = 0; b < 3; ++b)
    {
        const RecordingDraw::Batch& batch = m_Draw.m_Batches[b];
        EXPECT_EQ(batch.uiKind, 3u);
        EXPECT_EQ(batch.uiList, 9u);
        EXPECT_EQ(batch.uiVertices, 3 * auiTriangles[b]);
        EXPECT_EQ(batch.uiIndices, 3 * auiTriangles[b]);
        EXPECT_EQ(batch.uiCommitVertices, 3 * auiTriangles[b]);
        EXPECT_EQ(batch.uiCommitPrims, auiTriangles[b]);
        EXPECT_EQ(batch.iCommitArg, -1);
        EXPECT_EQ(batch.pMaterial, &m_Draw.m_Material);
        // Samples triangles 0, 499 and 998 of a full batch, and the first and last of the final
        // one.
        for (uint32_t k = 0; k < auiTriangles[b]; k += 499)
        {
            // Indices count up from the batch's own first vertex. In the second batch, which
            // starts at 107, triangle 499 has 107 + 1497 = 1604 for its first corner.
            for (uint32_t v = 0; v < 3; ++v)
                EXPECT_EQ(batch.indices[3 * k + v], batch.uiFirst + 3 * k + v);
            // Vertex 0, then 2, then 1 of the triangle.
            const float x = float(uiTriangle + k);
            // Twelve floats per triangle: three vertices of four floats each.
            const float* p = &batch.positions[4 * 3 * k];
            EXPECT_TRUE(p[0] == x && p[1] == 0 && p[2] == 0 && p[3] == 0);
            EXPECT_TRUE(p[4] == x && p[5] == 0 && p[6] == 1);
            EXPECT_TRUE(p[8] == x && p[9] == 1 && p[10] == 0);
        }
        uiTriangle += auiTriangles[b];
    }
    // The world matrix is set first and the identity afterwards.
    ASSERT_EQ(m_Draw.m_Matrices.size(), 2u);
    // Element [3][1] is the y translation, 4 for the caller's matrix and 0 for the identity.
    // Leaving the caller's matrix set would shift whatever is drawn next.
    EXPECT_EQ(m_Draw.m_Matrices[0].m[3][1], 4.0f);
    EXPECT_EQ(m_Draw.m_Matrices[1].m[3][1], 0.0f);
    EXPECT_EQ(m_Draw.m_Calls.front(), "matrix");
    EXPECT_EQ(m_Draw.m_Calls.back(), "matrix");
}

TEST_F(OvCollDebugDrawTest, ShadingFollowsTheLightAndFlatPassesDimLayerColours)
{
    OvCollTestMesh m;
    m.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));  // normal +z
    m.AddTriangle(OvVector3(0, 0, 0), OvVector3(0, 1, 0), OvVector3(1, 0, 0));  // normal -z
    m.AddTriangle(OvVector3(0, 0, 0), OvVector3(0, 1, 0), OvVector3(1, 0, 0));  // no material
    m.AddNode(OvVector3(), OvVector3(1, 1, 1), -1, -1, 0);
    ASSERT_TRUE(m.Finish());
    OvDefMaterialNode* pFloor = Material(0x80, 2);
    m.m_pMesh->SetTriangleMaterial(0, pFloor);
    m.m_pMesh->SetTriangleMaterial(1, pFloor);
    const OvVector3 L(0, 0, 1);
    const OvRGBA caller(200, 100, 40, 128);

    // Shading on: N = 0.75 along L, 0.25 against it, alpha 255.
    OvCollDebugInfo() = 0;
    // The shade is (dot + 1) * 0.25 + 0.25, so a normal along L gives 0.75 and one against it
    // 0.25. For the caller's 200, 100, 40 that makes 150, 75, 30 and 50, 25, 10.
    EXPECT_EQ(m.m_pMesh->GetTriangleDebugColour(0, caller.GetWord(), true, L), Scaled(caller, 0.75f, true));
    EXPECT_EQ(m.m_pMesh->GetTriangleDebugColour(1, caller.GetWord(), true, L), Scaled(caller, 0.25f, true));
    // Layer 2 ("LGC_FLOORWALLSSTAIRS") colours the floor green; flat it is a fifth.
    OvCollDebugInfo() = 2;
    // A fifth of 255 is 51, and without shading the alpha is reduced in the same way.
    EXPECT_EQ(m.m_pMesh->GetTriangleDebugColour(0, caller.GetWord(), false, L), OvRGBA(0, 51, 0, 51).GetWord());
    // No material, layer 0 and layer 9 keep the caller's colour.
    EXPECT_EQ(m.m_pMesh->GetTriangleDebugColour(2, caller.GetWord(), false, L), caller.GetWord());
    // Layer 0 means no layer colouring, and 9 lies past the last layer with colours, so both
    // return the caller's word undimmed even though the triangle has a material.
    for (uint32_t uiLayer : {0u, 9u})
    {
        OvCollDebugInfo() = uiLayer;
        EXPECT_EQ(m.m_pMesh->GetTriangleDebugColour(0, caller.GetWord(), false, L), caller.GetWord()) << uiLayer;
    }

    // Through the drawing: the camera looks down -z, so L = +z.
    OvCollDebugInfo() = 0;
    // The light direction is the view axis reversed and brought to unit length; the length of 3
    // shows that the scale has no effect.
    m_Draw.m_ViewAxis = OvVector3(0, 0, -3);
    m.m_pMesh->DrawDebug(OvMatrix44::Identity, caller.GetWord(), 1);
    ASSERT_EQ(m_Draw.m_Batches.size(), 1u);
    EXPECT_EQ(m_Draw.m_Batches[0].colours[0], Scaled(caller, 0.75f, true));
    // Colours are stored per vertex, so entry 3 is the first corner of the second triangle.
    EXPECT_EQ(m_Draw.m_Batches[0].colours[3], Scaled(caller, 0.25f, true));
    // A zero view axis falls back to the fixed light direction.
    m_Draw.m_Batches.clear();
    m_Draw.m_ViewAxis = OvVector3();
    m.m_pMesh->DrawDebug(OvMatrix44::Identity, caller.GetWord(), 1);
    // The fallback light has 1/sqrt(3) along z, giving a shade of about 0.644; the caller's red of
    // 200 becomes 128.
    const float N = (0.57735026f + 1.0f) * 0.25f + 0.25f;
    EXPECT_EQ(m_Draw.m_Batches[0].colours[0], Scaled(caller, N, true));
}

TEST_F(OvCollDebugDrawTest, AStoredNormalThatIsNotUnitLengthShadesWithinTheUnitRange)
{
    // A loaded mesh may store any normal: the shade stays between 0.25 and 0.75,
    // never a float too large for a byte.
    OvCollTestMesh m;
    m.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
    m.AddNode(OvVector3(), OvVector3(1, 1, 1), -1, -1, 0);
    ASSERT_TRUE(m.Finish());
    const OvRGBA caller(200, 100, 40, 128);
    // Without a limit, 3.0 would shade at 1.25, and 1e30 would give a float whose conversion to a
    // byte is undefined. A NaN has to end up at the dark end.
    const struct
    {
        float fZ;
        float fShade;
    } cases[] = {{1e30f, 0.75f}, {-1e30f, 0.25f}, {3.0f, 0.75f}, {std::nanf(""), 0.25f}};
    OvCollDebugInfo() = 0;
    for (const auto& c : cases)
    {
        // Set after Finish and directly in the triangle data. The other components are zero and
        // the light is +z, so the dot product is this value itself.
        m.m_Triangles[0].m_afNormal[2] = c.fZ;
        EXPECT_EQ(m.m_pMesh->GetTriangleDebugColour(0, caller.GetWord(), true, OvVector3(0, 0, 1)),
                  Scaled(caller, c.fShade, true))
            << c.fZ;
    }
}

TEST_F(OvCollDebugDrawTest, LayerColoursTintAndRenderStates)
{
    const OvRGBA grey(128, 128, 128, 255), black(0, 0, 0, 255), white(255, 255, 255, 255);
    const OvRGBA red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    struct Case
    {
        uint32_t uiLayer, uiFlags, uiKind;
        OvRGBA expected;
    };
    // Rows with two flags fix the order of precedence. In layer 2, 0x80 beats 0x100, which beats
    // 0x200; in layer 3, 0x800 beats 0x4000, which beats 0x8000. Layer 1 goes by the material's
    // kind instead. Rows without a matching flag or kind pin the layer's default, which is grey in
    // layers 1 to 4 and black in layer 8.
    const Case aCases[] = {
        {1, 0, 2, OvRGBA(255, 255, 0, 255)}, {1, 0, 9, OvRGBA(255, 128, 0, 255)},
        {1, 0, 16, OvRGBA(0, 128, 255, 255)}, {1, 0, 18, OvRGBA(128, 128, 255, 255)},
        {1, 0, 20, blue},                     {1, 0, 21, red},
        {1, 0, 3, grey},                      {2, 0x80 | 0x100, 0, green},
        {2, 0x100 | 0x200, 0, blue},          {2, 0x200, 0, red},
        {2, 0x1, 0, grey},                    {3, 0x800 | 0x4000, 0, OvRGBA(255, 0, 255, 255)},
        {3, 0x4000 | 0x8000, 0, OvRGBA(255, 128, 0, 255)}, {3, 0x8000, 0, OvRGBA(128, 128, 255, 255)},
        {3, 0x80, 0, grey},                   {4, 0x1000, 0, OvRGBA(128, 0, 0, 255)},
        {4, 0x80, 0, grey},                   {5, 0, 0, green},
        {6, 0x400, 0, grey},                  {7, 0x400, 0, black},
        {8, 0x1000, 0, white},                {8, 0x80, 0, black},
    };
    for (const Case& c : aCases)
    {
        OvCollTestMesh m;
        m.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
        m.AddNode(OvVector3(), OvVector3(1, 1, 1), -1, -1, 0);
        ASSERT_TRUE(m.Finish());
        m.m_pMesh->SetTriangleMaterial(0, Material(c.uiFlags, c.uiKind));
        OvCollDebugInfo() = c.uiLayer;
        // The caller's colour is an unrelated value that must not show in the result: the layer
        // colour replaces it and is then cut to a fifth, alpha included.
        EXPECT_EQ(m.m_pMesh->GetTriangleDebugColour(0, 0x11223344u, false, OvVector3(0, 0, 1)),
                  Scaled(c.expected, 0.2f, false))
            << "layer " << c.uiLayer << " flags " << c.uiFlags << " kind " << c.uiKind;
    }

    // A tint value v makes the blue byte (v + 20) mod 256 and clears red and green:
    // 250 wraps to 14.
    OvCollTestMesh tinted;
    // Both triangles are identical, so any difference in colour comes from their tint values.
    tinted.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
    tinted.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
    tinted.AddNode(OvVector3(), OvVector3(1, 1, 1), -1, -1, 0);
    ASSERT_TRUE(tinted.Finish());
    const int32_t aiTints[2] = {0, 250};
    tinted.m_pMesh->SetTintValues(aiTints, 2);
    OvCollDebugInfo() = 0;
    // A tint of 0 leaves the caller's word as it is. With 250 the alpha byte 0x80 survives and the
    // blue byte becomes 0x0E.
    EXPECT_EQ(tinted.m_pMesh->GetTriangleDebugColour(0, 0x80112233u, false, OvVector3()), 0x80112233u);
    EXPECT_EQ(tinted.m_pMesh->GetTriangleDebugColour(1, 0x80112233u, false, OvVector3()), 0x8000000Eu);

    // Render-state words of the passes.
    struct StateCase
    {
        int iSolid;
        uint32_t uiOpaque;
        uint32_t uiStart;
        std::vector<uint32_t> expected;
    };
    // These helpers rebuild the expected word step by step. In this one the opaque step writes
    // bits that are already in place, so a start of 0 gives 0x841820 with or without it.
    const auto solid = [](uint32_t w, bool bOpaque) {
        w |= 0x18;
        w = (w & 0xFF3FC7DFu) | 0x801820u;
        w = (w & 0xFFC1FFFFu) | 0x40000u;
        if (bOpaque)
            w = (w & 0xFFC1FFDFu) | 0x40020u;
        return w & ~0x18u;
    };
    // Here the opaque step does matter: from 0 the word is 0x883818 without it and 0x843838 with
    // it.
    const auto flat = [](uint32_t w, bool bOpaque) {
        w = (w & 0xFF3FC7C7u) | 0x803818u;
        w = (w & 0xFFC1FFFFu) | 0x80000u;
        if (bOpaque)
            w = (w & 0xFFC1FFDFu) | 0x40020u;
        return w;
    };
    // The opaque step changes just the bits under 0x3800, so from 0 the result goes from 0x483818
    // to 0x481818.
    const auto wire = [](uint32_t w, bool bOpaque) {
        w = ((w | 0x3818u) & 0xFF01FFDFu) | 0x480000u;
        if (bOpaque)
            w = (w & ~0x3800u) | 0x1800u;
        return w;
    };
    // Start words of all ones, all zeros and a mixed pattern show that bits outside the masks
    // survive. A solid draw takes one material, and a draw that is not solid takes two, flat first
    // and then wire.
    for (const StateCase& c : {StateCase{1, 0, 0xFFFFFFFFu, {solid(0xFFFFFFFFu, false)}},
                               StateCase{1, 1, 0x0u, {solid(0, true)}},
                               StateCase{0, 0, 0x12345678u, {flat(0x12345678u, false), wire(0x12345678u, false)}},
                               StateCase{0, 1, 0xFFFFFFFFu, {flat(0xFFFFFFFFu, true), wire(0xFFFFFFFFu, true)}}})
    {
        OvCollShowOpaque() = c.uiOpaque;
        m_Draw.m_States.clear();
        m_Draw.m_Batches.clear();
        m_Draw.m_uiStartState = c.uiStart;
        tinted.m_pMesh->DrawDebug(OvMatrix44::Identity, 0xFF000000u, c.iSolid);
        EXPECT_EQ(m_Draw.m_States, c.expected) << "solid " << c.iSolid << " opaque " << c.uiOpaque;
        if (!c.iSolid)
        {
            // Batch 0 is the flat pass and batch 1 the wire pass. The colour reads below depend on
            // both existing, hence the ASSERT.
            ASSERT_EQ(m_Draw.m_Batches.size(), 2u);
            EXPECT_EQ(m_Draw.m_Batches[1].colours[0] >> 24, 255u) << "the wire pass is shaded";
            EXPECT_EQ(m_Draw.m_Batches[0].colours[0], 0xFF000000u) << "the flat pass keeps the colour";
        }
    }
}

TEST_F(OvCollDebugDrawTest, RenderHookColoursFollowInstancesAndHighlight)
{
    OvCollTestMesh m;
    m.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
    m.AddNode(OvVector3(), OvVector3(1, 1, 1), -1, -1, 0);
    ASSERT_TRUE(m.Finish());
    m_Draw.m_ViewAxis = OvVector3(0, 0, -1);  // L = +z: N = 0.75 for this triangle
    // Clears the records, renders through the hook and returns the first vertex colour of the
    // first pass, or 0 when nothing was drawn.
    auto firstColour = [&] {
        m_Draw.m_Batches.clear();
        m_Draw.m_States.clear();
        m.m_pMesh->DebugRender();
        return m_Draw.m_Batches.empty() ? 0u : m_Draw.m_Batches[0].colours[0];
    };
    // Without an owning definition (no instance): dark red, flat and wire passes.
    EXPECT_EQ(firstColour(), 0x80150808u);
    EXPECT_EQ(m_Draw.m_Batches.size(), 2u);
    OvDefNode def;
    // The definition is a local, so the test holds a reference that keeps its count from reaching
    // zero when others let go of theirs.
    def.AddRef();
    m.m_pMesh->SetOwningDefinition(&def);
    // A definition without instances gives the same colour as no definition at all; it is the
    // instance added below that turns it green.
    EXPECT_EQ(firstColour(), 0x80150808u);
    OvSgNode instance;
    instance.AddRef();
    def.AddInstance(&instance);
    EXPECT_EQ(firstColour(), 0x80081508u);
    // Highlighted: white and solid (one shaded pass).
    m_Draw.m_uiHighlight = 1;
    // The solid pass is shaded, so white becomes 191 per channel with alpha 255, where the flat
    // pass before gave its colour unchanged.
    EXPECT_EQ(firstColour(), Scaled(OvRGBA(255, 255, 255, 255), 0.75f, true));
    EXPECT_EQ(m_Draw.m_Batches.size(), 1u);
    // The mesh was declared first and is destroyed last, so it has to forget the definition before
    // these locals go.
    def.RemoveInstance(&instance);
    m.m_pMesh->SetOwningDefinition(nullptr);
}

TEST_F(OvCollDebugDrawTest, ShapesPassTheirArgumentsAndTheTreeViewDrawsOneDepth)
{
    OvMatrix44 world;
    world.SetRow(3, OvVector3(7, 0, 0));
    const uint32_t uiColour = 0xFF00FF00u;
    // The box is built from half extents, so 1, 2, 3 reaches the sink as full sizes 2, 4, 6.
    OvCollShapeBox box(OvVector3(1, 2, 3));
    OvCollShapeSphere sphere(1.5f);
    OvCollShapeCylinder cylinder(0.5f, 2.0f);
    box.DebugDraw(world, &uiColour);
    sphere.DebugDraw(world, &uiColour);
    cylinder.DebugDraw(world, &uiColour);
    OvCollShapeGroup group;
    OvMatrix44 local;
    local.SetRow(3, OvVector3(1, 0, 0));
    group.AddChild(local, new OvCollShapeSphere(0.25f));
    group.DebugDraw(world, &uiColour);
    // The cylinder is built with radius then height, but the sink receives height first. The
    // group's child is drawn at x = 8, its local offset of 1 added to the group's 7.
    EXPECT_EQ(m_Draw.m_Calls, (std::vector<std::string>{"box 2 4 6 2 2 3 1 ff00ff00 1 3 at 7",
                                                          "sphere ff00ff00 1.5 32 at 7", "cylinder ff00ff00 2 0.5 at 7",
                                                          "sphere ff00ff00 0.25 32 at 8"}));

    // Tree view: root -> (1 -> 3, 4), 2; depth 1 draws nodes 1 and 2, depth 2 nodes 3
    // and 4, depth 5 nothing; red, in the mesh's frame.
    OvCollTestMesh m;
    for (int i = 0; i < 3; ++i)
        m.AddTriangle(OvVector3(float(i), 0, 0), OvVector3(float(i) + 1, 0, 0), OvVector3(float(i), 1, 0));
    // Nodes are numbered in the order they are added, and each centre's x equals its number, so
    // the recorded centres name the nodes drawn. The two numbers after the extents are the
    // children, and the last is a leaf's triangle, with -1 for none.
    m.AddNode(OvVector3(0, 0, 0), OvVector3(9, 9, 9), 1, 2, -1);
    m.AddNode(OvVector3(1, 0, 0), OvVector3(1, 1, 1), 3, 4, -1);
    m.AddNode(OvVector3(2, 0, 0), OvVector3(1, 1, 1), -1, -1, 2);
    m.AddNode(OvVector3(3, 0, 0), OvVector3(1, 1, 1), -1, -1, 0);
    m.AddNode(OvVector3(4, 0, 0), OvVector3(1, 1, 1), -1, -1, 1);
    ASSERT_TRUE(m.Finish());
    OvCollShapeMesh shape(m.m_pMesh.get());
    RecordingLines lines;
    // The fixture does not look after this sink. Use only EXPECT until it is restored: a failing
    // ASSERT would return early and leave the global pointing at a dead local.
    OvDebugLineSink* pPrevious = SetDebugLineSink(&lines);
    struct Case
    {
        uint32_t uiDepth;
        std::vector<float> centres;
    };
    // A level holds just the nodes at exactly that depth, so leaf 2 appears at depth 1 and is not
    // repeated at depth 2.
    for (const Case& c : {Case{0, {0}}, Case{1, {1, 2}}, Case{2, {3, 4}}, Case{5, {}}})
    {
        lines.m_Centres.clear();
        lines.m_Colours.clear();
        shape.DebugDrawTreeLevel(c.uiDepth);
        std::vector<float> seen;
        for (const OvVector3& v : lines.m_Centres)
            seen.push_back(v.x);
        EXPECT_EQ(seen, c.centres) << "depth " << c.uiDepth;
        for (uint32_t uiWord : lines.m_Colours)
            EXPECT_EQ(uiWord, 0xFFFF0000u);
    }
    SetDebugLineSink(pPrevious);
}
