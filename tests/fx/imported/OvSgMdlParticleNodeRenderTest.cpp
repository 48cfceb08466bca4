// The particle shape's drawing: the material fix-up, the batches of quads in
// ring order, the depth-sorted set and its radix sort, local space, the
// shadow-map gate and the debug lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "OvMdlShapeTestSupport.h"
#include "render/debug/OvDebugManager.h"

using namespace mdlshape;

namespace
{
// Fills the particle ring by hand, calls Render and compares the quads that the recording prim
// manager captured with corners, order and batch counts worked out beforehand. Update is not
// called, so particles stay exactly where a test puts them. The fixture adds a debug manager to
// the shape rig and can turn the camera, which decides both how quads face and which particles
// count as in front. SortByDepth is also called directly, to check its order without drawing.
constexpr uint32_t kLocalSpace = 1u << 3;
constexpr uint32_t kDepthSort = 1u << 4;

class MdlShapeRenderTest : public MdlShapeTest
{
protected:
    void SetUp() override
    {
        MdlShapeTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be checked here before building on its state.
        if (HasFatalFailure())
            return;
        m_pSavedDebug = OvDebugManager::s_pInstance;
        m_pDraw = new OvDebugManager;
        m_pDraw->m_uiExtFlags |= Bnf_Static;
        OvDebugManager::s_pInstance = m_pDraw;
        ASSERT_EQ(m_pDraw->Open(), 1);
        ASSERT_EQ(m_pDraw->CreateRuntimeData(), 1);
    }
    void TearDown() override
    {
        // SetUp may have stopped before the debug manager was made; in that case the saved pointer
        // was never taken and must not be put back. The manager goes before the base tears down
        // the prim manager.
        if (m_pDraw)
        {
            m_pDraw->DeleteRuntimeData();
            delete m_pDraw;
            OvDebugManager::s_pInstance = m_pSavedDebug;
        }
        MdlShapeTest::TearDown();
    }
    // A camera at the origin whose rows are the given axes.
    void Camera(const OvVector3& X, const OvVector3& Y, const OvVector3& Z)
    {
        OvMatrix44 m;
        for (int j = 0; j < 3; ++j)
        {
            // Reads the three components as consecutive floats starting at x.
            m.m[0][j] = (&X.x)[j];
            m.m[1][j] = (&Y.x)[j];
            m.m[2][j] = (&Z.x)[j];
        }
        SetWorld(m_pCamera, m);
    }
    // The centre of quad i of a batch.
    static OvVector3 Centre(const Batch& batch, uint32_t i)
    {
        // Each quad owns four consecutive vertices, so quad i starts at 4 * i, and the mean of its
        // corners is the particle's drawn position.
        const OvVector3* p = &batch.m_Positions[4 * i];
        return (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    }
    // This is the recorder's own list, not a copy: clearing it ends the life of any Batch
    // reference taken earlier.
    std::vector<Batch>& Batches() { return m_pRecorder->m_Strips; }

    OvDebugManager* m_pDraw = nullptr;
    OvNodeBase* m_pSavedDebug = nullptr;
};
}  // namespace

TEST_F(MdlShapeRenderTest, AQuadFacesTheCameraWithItsFullExtentsAsHalfAxes)
{
    MakeRig(0.0f, 4);
    m_pShapeDef->m_iRenderList = 9;
    FillRing(2, 1);
    OvMdlParticle& p = m_pShape->GetParticle(2);
    p.m_Position = OvVector3(1.0f, 2.0f, 3.0f);
    p.m_fWidth = 2.0f;
    p.m_fHeight = 1.0f;
    p.m_Colour = OvRGBA(10, 20, 30, 40);
    m_pShape->m_fTexOffsetU = 0.25f;
    m_pShape->m_fTexOffsetV = 0.5f;
    m_pShape->Render();
    ASSERT_EQ(Batches().size(), 1u);
    const Batch& b = Batches()[0];
    EXPECT_EQ(b.m_pMaterial, m_pMaterial);
    EXPECT_EQ(b.m_uiKind, OV_PRIM_TRIANGLE_LIST);
    EXPECT_EQ(b.m_uiIndices, 6u);
    EXPECT_EQ(b.m_uiVertices, 4u);
    EXPECT_EQ(b.m_uiList, 9u);
    EXPECT_EQ(b.m_uiPrimitives, 2u);
    // Width and height are used unhalved on either side of the centre (1, 2, 3): x is 1 + 2 = 3 or
    // 1 - 2 = -1, and y is 2 + 1 = 3 or 2 - 1 = 1.
    const OvVector3 aCorners[4] = {{3.0f, 3.0f, 3.0f}, {-1.0f, 3.0f, 3.0f}, {3.0f, 1.0f, 3.0f}, {-1.0f, 1.0f, 3.0f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(b.m_Positions[k].x, aCorners[k].x) << k;
        EXPECT_FLOAT_EQ(b.m_Positions[k].y, aCorners[k].y) << k;
        EXPECT_FLOAT_EQ(b.m_Positions[k].z, aCorners[k].z) << k;
        EXPECT_EQ(b.m_Colours[k], OvRGBA(10, 20, 30, 40).GetWord());
    }
    // The texture offset shifts the whole unit square, so u runs from 0.25 to 1.25 and v from 0.5
    // to 1.5.
    const std::vector<float> uvs = {0.25f, 0.5f, 1.25f, 0.5f, 0.25f, 1.5f, 1.25f, 1.5f};
    EXPECT_EQ(b.m_Uvs, uvs);
    const uint16_t f = b.m_uiFirstVertex;
    // Indices count from the batch's first vertex, not from 0. The two triangles share the edge
    // between corners 1 and 2.
    const std::vector<uint16_t> indices = {f, uint16_t(f + 1), uint16_t(f + 2), uint16_t(f + 2), uint16_t(f + 1),
                                           uint16_t(f + 3)};
    EXPECT_EQ(b.m_Indices, indices);

    // Turned a quarter: the width runs along the camera's up row, downwards.
    Batches().clear();
    p.m_fRotation = 1.5707964f;
    m_pShape->Render();
    ASSERT_EQ(Batches().size(), 1u);
    // Corner 0 is centre plus width plus height. The turn takes the width (2, 0) to (0, -2) and
    // the height (0, 1) to (1, 0), which gives the offset (1, -2).
    const OvVector3 d = Batches()[0].m_Positions[0] - p.m_Position;
    EXPECT_NEAR(d.x, 1.0f, 1e-5f);
    EXPECT_NEAR(d.y, -2.0f, 1e-5f);
}

TEST_F(MdlShapeRenderTest, AWrappedRingIsDrawnAsTwoBatchesInRingOrder)
{
    MakeRig(0.0f, 10);
    // Four particles from slot 8 in a ring of 10 occupy 8, 9, 0 and 1. The run breaks at the end
    // of the ring, so slots 8 and 9 form the first batch and 0 and 1 the second.
    FillRing(8, 4);
    for (uint32_t i = 0; i < 10; ++i)
        m_pShape->GetParticle(i).m_Position = OvVector3(float(i), 0.0f, 5.0f);
    m_pShape->Render();
    ASSERT_EQ(Batches().size(), 2u);
    const float afFirst[] = {8.0f, 0.0f};
    for (uint32_t b = 0; b < 2; ++b)
    {
        ASSERT_EQ(Batches()[b].m_uiVertices, 8u);
        EXPECT_EQ(Batches()[b].m_uiIndices, 12u);
        EXPECT_FLOAT_EQ(Centre(Batches()[b], 0).x, afFirst[b]);
        EXPECT_FLOAT_EQ(Centre(Batches()[b], 1).x, afFirst[b] + 1.0f);
    }
}

TEST_F(MdlShapeRenderTest, FiveHundredParticlesGoInOneReservationThePrimManagerAccepts)
{
    MakeRig(0.0f, 500);
    FillRing(0, 500);
    m_pShape->Render();
    ASSERT_EQ(m_pRecorder->m_uiReservations, 1u);
    ASSERT_EQ(Batches().size(), 1u) << "accepted";
    // Each particle takes 6 indices, 4 vertices and 2 triangles: 500 of them need 3000, 2000 and
    // 1000.
    EXPECT_EQ(Batches()[0].m_uiIndices, 3000u);
    EXPECT_EQ(Batches()[0].m_uiVertices, 2000u);
    EXPECT_EQ(Batches()[0].m_uiPrimitives, 1000u);
}

TEST_F(MdlShapeRenderTest, TheFirstRenderCopiesAMaterialOfSeveralUvSetsOntoSetZeroOnce)
{
    MakeRig(0.0f, 4);
    m_pShapeDef->SetName("a|b|emitShape1");
    FillRing(0, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m_pMaterial->AddStage(), i);
    m_pMaterial->m_Stages[0].m_uiFlags = 0x1001u;
    m_pMaterial->m_Stages[1].m_uiFlags = 0x2001u;
    m_pMaterial->m_Stages[2].m_uiFlags = 0x0101u;
    m_pShape->Render();
    auto* pCopy = dynamic_cast<OvDefMaterialNode*>(m_pShapeDef->GetMaterial());
    ASSERT_NE(pCopy, nullptr);
    ASSERT_NE(pCopy, m_pMaterial);
    EXPECT_STREQ(pCopy->GetName(), "emitShape1_dup_single_UVStream");
    ASSERT_EQ(pCopy->GetStageCount(), 3u);
    // The copy clears the top hex digit of each 16-bit flag value and keeps the rest: 0x1001 and
    // 0x2001 become 0x0001, while 0x0101 is unchanged. The copy's name uses only the part of the
    // definition's name after the last bar.
    const uint32_t auiFlags[] = {0x0001u, 0x0001u, 0x0101u};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(pCopy->m_Stages[i].m_uiFlags, auiFlags[i]) << i;
    EXPECT_EQ(m_pMaterial->m_Stages[1].m_uiFlags, 0x2001u) << "the original is untouched";
    ASSERT_EQ(Batches().size(), 1u);
    EXPECT_EQ(Batches()[0].m_pMaterial, pCopy);
    m_pShape->Render();
    EXPECT_EQ(m_pShapeDef->GetMaterial(), pCopy) << "once per definition";

    // Only the first stage on another set: kept.
    OvDefMaterialNode* pFirstOnly = NamedMaterial("FirstOnly");
    ASSERT_EQ(pFirstOnly->AddStage(), 0);
    ASSERT_EQ(pFirstOnly->AddStage(), 1);
    // Stage 1 keeps its default flags, so a non-zero set on stage 0 alone does not cause a copy.
    pFirstOnly->m_Stages[0].m_uiFlags = 0x3001u;
    m_pShapeDef->SetMaterial(pFirstOnly);
    m_pShape->Render();
    EXPECT_EQ(m_pShapeDef->GetMaterial(), pFirstOnly);
}

TEST_F(MdlShapeRenderTest, DepthSortingDrawsWhatIsInFrontNearestFirstAtHalfSizeTimesTheWorldScale)
{
    MakeRig(0.0f, 4);
    m_pShapeDef->m_uiParticleFlags = kDepthSort;
    FillRing(0, 3);
    // The particle at z -1 is behind the camera and is dropped, which leaves two quads, 8
    // vertices, drawn in the order 2, 3. The z scale of 4 does not touch these centres, because
    // without the local-space flag the world matrix scales only the quad's extents.
    const float afZ[] = {3.0f, -1.0f, 2.0f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        OvMdlParticle& p = m_pShape->GetParticle(i);
        p.m_Position = OvVector3(float(i), 0.0f, afZ[i]);
        p.m_fWidth = 2.0f;
        p.m_fHeight = 1.0f;
    }
    OvMatrix44 scale;
    scale.m[0][0] = 2.0f, scale.m[1][1] = 3.0f, scale.m[2][2] = 4.0f;
    SetWorld(m_pShape, scale);
    m_pShape->Render();
    ASSERT_EQ(Batches().size(), 1u);
    const Batch& b = Batches()[0];
    ASSERT_EQ(b.m_uiVertices, 8u);
    EXPECT_FLOAT_EQ(Centre(b, 0).z, 2.0f) << "nearest first";
    EXPECT_FLOAT_EQ(Centre(b, 1).z, 3.0f);
    // The sorted path halves the size, unlike the unsorted one: width 2 gives 1 to each side,
    // times 2 is 2, so the corners are 4 apart. Height 1 gives 0.5, times 3 is 1.5, so 3 apart.
    EXPECT_FLOAT_EQ(b.m_Positions[0].x - b.m_Positions[1].x, 4.0f) << "width 2 halved, times 2";
    EXPECT_FLOAT_EQ(b.m_Positions[0].y - b.m_Positions[2].y, 3.0f) << "height 1 halved, times 3";

    // Looking down -z only the particle behind the old view is in front.
    Batches().clear();
    // The third row now negates z, so the depths become -3, 1 and -2 and only the particle at z -1
    // remains.
    Camera(OvVector3(-1.0f, 0.0f, 0.0f), OvVector3(0.0f, 1.0f, 0.0f), OvVector3(0.0f, 0.0f, -1.0f));
    m_pShape->Render();
    ASSERT_EQ(Batches().size(), 1u);
    ASSERT_EQ(Batches()[0].m_uiVertices, 4u);
    EXPECT_FLOAT_EQ(Centre(Batches()[0], 0).z, -1.0f);
}

TEST_F(MdlShapeRenderTest, NegativeZeroDepthSortsAfterEveryPositiveDepth)
{
    MakeRig(0.0f, 4);
    FillRing(0, 3);
    // The camera's third row (-0, -0, -1): a particle at the camera has depth -0.0.
    Camera(OvVector3(-1.0f, 0.0f, 0.0f), OvVector3(0.0f, 1.0f, 0.0f), OvVector3(-0.0f, -0.0f, -1.0f));
    m_pShape->GetParticle(0).m_Position = OvVector3(0.0f, 0.0f, -2.0f);
    m_pShape->GetParticle(1).m_Position = OvVector3(0.0f, 0.0f, 0.0f);
    m_pShape->GetParticle(2).m_Position = OvVector3(0.0f, 0.0f, -1.0f);
    uint16_t auiOrder[4] = {};
    // The depths are 2, -0.0 and 1. All three count as in front, since -0.0 is not less than zero,
    // yet its sign bit makes its bit pattern larger than that of any positive float, so particle 1
    // comes last. The camera row needs its negative zeros: with a +0 term the sum would be +0.0
    // and the particle would sort first.
    ASSERT_EQ(m_pShape->SortByDepth(0, 3, auiOrder), 3u);
    EXPECT_EQ(auiOrder[0], 2);
    EXPECT_EQ(auiOrder[1], 0);
    EXPECT_EQ(auiOrder[2], 1);
}

TEST_F(MdlShapeRenderTest, TheRadixSortOrdersAsAStableSortByDepth)
{
    MakeRig(0.0f, 500);
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> depth(0, 400);
    // Two rings of 500, so 1000 depths, many of them equal.
    for (uint32_t uiFirst : {0u, 137u})
    {
        // Starting at 137 makes the ring wrap, so entry 363 is slot 0. Equal depths must keep ring
        // order, oldest first, which then differs from slot order.
        FillRing(uiFirst, 500);
        std::vector<std::pair<float, uint16_t>> expected;
        for (uint32_t j = 0; j < 500; ++j)
        {
            const uint16_t i = uint16_t((uiFirst + j) % 500);
            // There are only 401 possible depths for 500 particles, so ties are certain in each
            // ring. Multiples of 0.25 are exact in a float, so equal draws give identical depths.
            const float d = float(depth(generator)) * 0.25f;
            m_pShape->GetParticle(i).m_Position = OvVector3(0.0f, 0.0f, d);
            expected.emplace_back(d, i);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<uint16_t> order(500);
        ASSERT_EQ(m_pShape->SortByDepth(uiFirst, 500, order.data()), 500u);
        for (uint32_t j = 0; j < 500; ++j)
            ASSERT_EQ(order[j], expected[j].second) << "entry " << j;
    }
}

TEST_F(MdlShapeRenderTest, LocalSpaceMovesTheDrawnParticlesButNotTheSort)
{
    MakeRig(0.0f, 4);
    FillRing(0, 1);
    m_pShape->GetParticle(0).m_Position = OvVector3(0.0f, 0.0f, 2.0f);
    // The stored z of 2 is in front of the camera, but moved by the world matrix it becomes -98.
    // Sorting by the moved position would drop the particle, so the one recorded batch shows that
    // the stored one is used. With no flags the world matrix is ignored.
    SetWorld(m_pShape, Translation(10.0f, 0.0f, -100.0f));
    for (uint32_t uiFlags : {kLocalSpace, kLocalSpace | kDepthSort, 0u})
    {
        SCOPED_TRACE(uiFlags);
        Batches().clear();
        m_pShapeDef->m_uiParticleFlags = uiFlags;
        m_pShape->Render();
        ASSERT_EQ(Batches().size(), 1u) << "still in front by its stored position";
        const OvVector3 c = Centre(Batches()[0], 0);
        EXPECT_FLOAT_EQ(c.x, uiFlags ? 10.0f : 0.0f);
        EXPECT_FLOAT_EQ(c.z, uiFlags ? -98.0f : 2.0f);
    }
}

TEST_F(MdlShapeRenderTest, NothingIsDrawnInAShadowMapOrWithoutEmitterMaterialOrParticles)
{
    MakeRig(0.0f, 4);
    FillRing(0, 2);
    m_pShape->DebugRender();
    uint32_t uiLines = 0;
    // Only line batches are added up, so other primitives in the recorder cannot affect the count.
    for (const Batch& b : Batches())
        uiLines += b.m_uiKind == OV_PRIM_LINE_LIST ? b.m_uiPrimitives : 0;
    EXPECT_EQ(uiLines, 2u) << "one debug line a particle";

    // Each entry breaks one condition when passed true and restores it when passed false. The
    // single batch after restoring shows that this condition alone stopped the drawing and that
    // the next gate starts from a drawable shape.
    const std::vector<std::function<void(bool)>> gates = {
        [this](bool bOn) { m_pWindow->SetFlags(bOn ? OV_WINDOW_SHADOW_MAP : 0, OV_WINDOW_SHADOW_MAP); },
        [this](bool bOn) { m_pShape->m_pSourceEmitter = bOn ? nullptr : m_pEmitter; },
        [this](bool bOn) { m_pEmitter->m_bInitialised = bOn ? 0 : 1; },
        [this](bool bOn) { m_pShapeDef->SetMaterial(bOn ? nullptr : m_pMaterial); },
        [this](bool bOn) { m_pShape->m_uiLiveCount = bOn ? 0 : 2; },
    };
    for (size_t g = 0; g < gates.size(); ++g)
    {
        SCOPED_TRACE(g);
        Batches().clear();
        gates[g](true);
        m_pShape->Render();
        // Debug lines are checked against the shadow-map gate only; the other gates are tested
        // through Render alone.
        if (g == 0)
            m_pShape->DebugRender();
        EXPECT_TRUE(Batches().empty());
        gates[g](false);
        m_pShape->Render();
        EXPECT_EQ(Batches().size(), 1u);
    }
}
